#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/file_reader.h"

namespace bytemosaic {

// Files from this size on are read on a thread of their own: reading
// gigabytes takes seconds, and the window must answer meanwhile.
inline constexpr std::int64_t kBackgroundLoadBytes = std::int64_t{64} << 20;

// Reads one file at a time on a thread of its own, with the file buffer's
// slack after it. Like the scan worker it never waits for its thread: a
// cancelled read runs on to the end of its piece, frees what it read and is
// joined later (or when the loader goes).
class FileLoader {
 public:
  FileLoader() = default;
  FileLoader(const FileLoader&) = delete;
  FileLoader& operator=(const FileLoader&) = delete;
  ~FileLoader();

  // Cancels any read under way and starts reading this file of `length`
  // bytes (its size when looked at; the read takes what is there then).
  void Start(const std::string& path, std::int64_t length);
  // Stops the read under way, without waiting for it.
  void Cancel();

  // A read has been started and not yet taken or cancelled.
  bool Busy() const { return current_ != nullptr; }
  // It has ended: TakeFile answers at once.
  bool Finished() const;
  // The read file, or nothing when it could not be read; the read is over.
  std::optional<LoadedFile> TakeFile();

  const std::string& Path() const { return path_; }
  std::int64_t Length() const { return length_; }
  std::int64_t Loaded() const;

  // For tests: called on the reading thread before every piece with the
  // bytes read so far, so a test can hold a load part-way through.
  void SetPieceGate(std::function<void(std::int64_t loaded)> gate) { gate_ = std::move(gate); }

 private:
  struct Read {
    std::atomic<bool> cancel{false};
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> progress{0};
    std::mutex mutex;
    std::optional<LoadedFile> file;  // guarded by mutex
  };
  struct Job {
    std::shared_ptr<Read> read;
    std::thread thread;
  };
  void JoinEnded();

  std::function<void(std::int64_t)> gate_;
  std::unique_ptr<Job> current_;
  std::vector<Job> cancelled_;
  std::string path_;
  std::int64_t length_ = 0;
};

}  // namespace bytemosaic
