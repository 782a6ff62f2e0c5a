#include "app/file_loader.h"

#include <limits>

#include "core/viewer_state.h"

namespace bytemosaic {

FileLoader::~FileLoader() {
  Cancel();
  for (Job& job : cancelled_) job.thread.join();
}

void FileLoader::Start(const std::string& path, std::int64_t length) {
  Cancel();
  path_ = path;
  length_ = length;
  auto read = std::make_shared<Read>();
  current_ = std::make_unique<Job>();
  current_->read = read;
  // The thread keeps its own share of what it reports into, so a cancelled
  // read may end whenever it likes.
  current_->thread = std::thread([path, read, gate = gate_] {
    std::optional<LoadedFile> file =
        ReadRegularFile(path, static_cast<std::size_t>(kSlack), std::numeric_limits<std::size_t>::max(),
                        ReadControl{&read->cancel, &read->progress, gate});
    {
      const std::lock_guard lock(read->mutex);
      read->file = std::move(file);
    }
    read->ended.store(true, std::memory_order_release);
  });
}

void FileLoader::Cancel() {
  JoinEnded();
  if (current_ == nullptr) return;
  current_->read->cancel.store(true);
  cancelled_.push_back(std::move(*current_));
  current_.reset();
}

void FileLoader::JoinEnded() {
  std::erase_if(cancelled_, [](Job& job) {
    if (!job.read->ended.load(std::memory_order_acquire)) return false;
    job.thread.join();
    return true;
  });
}

bool FileLoader::Finished() const {
  return current_ != nullptr && current_->read->ended.load(std::memory_order_acquire);
}

std::int64_t FileLoader::Loaded() const {
  return current_ != nullptr ? current_->read->progress.load(std::memory_order_relaxed) : 0;
}

std::optional<LoadedFile> FileLoader::TakeFile() {
  JoinEnded();
  if (!Finished()) return std::nullopt;
  std::optional<LoadedFile> file;
  {
    const std::lock_guard lock(current_->read->mutex);
    file.swap(current_->read->file);
  }
  current_->thread.join();
  current_.reset();
  return file;
}

}  // namespace bytemosaic
