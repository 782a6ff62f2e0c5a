#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/atomic_write.h"
#include "core/work_pool.h"
#include "headless/finds.h"
#include "headless/headless_commands.h"
#include "headless/rip_files.h"

namespace bytemosaic {
namespace {

// One line on a terminal, rewritten in place; nothing when standard error
// is a file or a pipe, so logs stay clean.
class Progress {
 public:
  Progress(std::FILE* err, std::size_t total) : err_(err), total_(total), shown_(isatty(fileno(err)) != 0) {}

  // Every call holds the caller's lock.
  void Done() {
    ++done_;
    Show();
  }
  void Clear() {
    if (shown_) std::fprintf(err_, "\r\033[K");
  }
  void Show() {
    if (shown_) std::fprintf(err_, "\rbytemosaic: %zu of %zu files, %zu finds", done_, total_, finds_);
    std::fflush(err_);
  }
  void AddFinds(std::size_t count) { finds_ += count; }
  void End() {
    if (shown_) std::fprintf(err_, "\n");
  }

 private:
  std::FILE* err_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::size_t finds_ = 0;
  bool shown_;
};

}  // namespace

int RunRipCommand(const CommandLine& commandLine, std::FILE* err) {
  const std::string& outDir = commandLine.outDir;
  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  if (error) {
    std::fprintf(err, "bytemosaic: can't make %s: %s\n", outDir.c_str(), error.message().c_str());
    return 1;
  }

  const InputList inputs = CollectInputs(commandLine.inputs, outDir);
  std::mutex mutex;
  bool failed = !inputs.problems.empty();
  for (const std::string& problem : inputs.problems) std::fprintf(err, "bytemosaic: %s\n", problem.c_str());
  Progress progress(err, inputs.files.size());
  const auto report = [&](const std::string& problem) {
    const std::lock_guard lock(mutex);
    progress.Clear();
    std::fprintf(err, "bytemosaic: %s\n", problem.c_str());
    failed = true;
    progress.Show();
  };

  // Each worker holds one file (and one zip member) at a time; what stays
  // behind for the index is a few dozen bytes a find.
  const UnpackRule unpack = commandLine.raw ? UnpackRule::Never : UnpackRule::ByExtension;
  std::vector<std::vector<FindRecord>> records(inputs.files.size());
  WorkPool pool(commandLine.jobs);
  pool.ForEach(inputs.files.size(), [&](std::size_t i) {
    std::vector<FindRecord> found;
    ForEachSubject(
        inputs.files[i], unpack,
        [&](const ScanSubject& subject) {
          for (FindRecord& record : FindsOf(subject)) {
            std::string problem;
            if (WriteFindFiles(outDir, subject, record, problem)) {
              found.push_back(std::move(record));
            } else {
              report(problem);
            }
          }
        },
        report);
    const std::lock_guard lock(mutex);
    progress.AddFinds(found.size());
    records[i] = std::move(found);
    progress.Done();
  });
  progress.End();

  std::vector<FindRecord> all;
  for (std::vector<FindRecord>& list : records) {
    std::move(list.begin(), list.end(), std::back_inserter(all));
  }
  // The index goes last and is the run's promise: once it is on disk, every
  // file it names is too.
  if (!FlushFileSystem(outDir)) {
    std::fprintf(err, "bytemosaic: can't flush %s to disk: %s\n", outDir.c_str(), std::strerror(errno));
    failed = true;
  }
  std::sort(all.begin(), all.end(), IndexOrder);
  std::string index(IndexHeader());
  for (const FindRecord& record : all) index += IndexLine(record);
  const std::string indexPath = (std::filesystem::path(outDir) / "index.csv").string();
  const WriteOutcome outcome =
      WriteFileAtomically(indexPath, std::span(reinterpret_cast<const std::uint8_t*>(index.data()), index.size()));
  if (!outcome.ok) {
    std::fprintf(err, "bytemosaic: can't write %s: %s\n", indexPath.c_str(), outcome.reason.c_str());
    return 1;
  }
  return failed ? 1 : 0;
}

}  // namespace bytemosaic
