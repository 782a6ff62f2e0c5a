// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/background_job.h"
#include "base/file_reader.h"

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
  // Cancels any read under way and starts reading this file of `length`
  // bytes (its size when looked at; the read takes what is there then).
  void Start(const std::string& path, std::int64_t length);
  // Stops the read under way, without waiting for it.
  void Cancel() { job_.Cancel(); }

  // A read has been started and not yet taken or cancelled.
  bool Busy() const { return job_.Busy(); }
  // It has ended: TakeFile answers at once.
  bool Finished() const { return job_.Finished(); }
  // The read file, or nothing when it could not be read; the read is over.
  std::optional<LoadedFile> TakeFile() { return job_.Take(); }

  const std::string& Path() const { return path_; }
  std::int64_t Length() const { return length_; }
  std::int64_t Loaded() const { return job_.Progress(); }

  // For tests: called on the reading thread before every piece with the
  // bytes read so far, so a test can hold a load part-way through.
  void SetPieceGate(std::function<void(std::int64_t loaded)> gate) { gate_ = std::move(gate); }

 private:
  std::function<void(std::int64_t)> gate_;
  BackgroundJob<LoadedFile> job_;
  std::string path_;
  std::int64_t length_ = 0;
};

}  // namespace bytemosaic
