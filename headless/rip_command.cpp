#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/atomic_write.h"
#include "core/work_pool.h"
#include "headless/finds.h"
#include "headless/headless_commands.h"
#include "headless/rip_files.h"
#include "headless/write_behind.h"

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

// The order the workers take the files in: largest first, so a big file
// (a zip of a whole collection) is not the last one started while every
// other worker has run out of work. Equal sizes keep the listed order; a
// file that cannot be measured goes last, where reading it reports why.
// The sizes are looked up on the workers, a slice of the list each: one
// stat after another on the main thread, before any worker has begun, would
// be a pause of milliseconds every few thousand files. One worker takes the
// files in the listed order, which ends in the same time.
std::vector<std::size_t> LargestFirst(const std::vector<InputFile>& files, WorkPool& pool) {
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (pool.Threads() <= 1) return order;
  constexpr std::size_t kSlice = 64;
  std::vector<std::uintmax_t> sizes(files.size(), 0);
  pool.ForEach((files.size() + kSlice - 1) / kSlice, [&](std::size_t slice) {
    const std::size_t end = std::min(files.size(), (slice + 1) * kSlice);
    for (std::size_t i = slice * kSlice; i < end; ++i) {
      std::error_code error;
      const std::uintmax_t size = std::filesystem::file_size(files[i].path, error);
      sizes[i] = error ? 0 : size;
    }
  });
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  return order;
}

// --unique: the files each sha1's writer wrote move to the names of the
// first find with that sha1 in the index's order, and every repeat names
// them. A move that fails is reported and its rows keep the writer's names,
// which are still on disk.
bool TakeFirstNames(const std::string& outDir, std::vector<FindRecord>& sorted,
                    const std::unordered_map<std::string, std::pair<std::string, std::string>>& writers,
                    std::FILE* err) {
  bool ok = true;
  std::unordered_map<std::string, std::pair<std::string, std::string>> names;
  for (FindRecord& record : sorted) {
    if (!record.duplicateOf.empty()) {
      const auto first = names.find(record.sha1);
      if (first != names.end()) std::tie(record.png, record.bytes) = first->second;
      continue;
    }
    const auto writer = writers.find(record.sha1);
    if (writer == writers.end()) continue;
    const auto& [png, bytes] = writer->second;
    if (png != record.png) {
      // The picture first: when it cannot move, neither file has moved.
      const std::pair<const std::string*, std::string*> moves[] = {{&png, &record.png}, {&bytes, &record.bytes}};
      for (std::size_t m = 0; m < std::size(moves); ++m) {
        const auto& [from, to] = moves[m];
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(outDir) / *from, std::filesystem::path(outDir) / *to, error);
        if (error) {
          std::fprintf(err, "bytemosaic: can't rename %s/%s to %s: %s\n", outDir.c_str(), from->c_str(), to->c_str(),
                       error.message().c_str());
          ok = false;
          for (std::size_t k = m; k < std::size(moves); ++k) *moves[k].second = *moves[k].first;
          break;
        }
      }
    }
    names.emplace(record.sha1, std::pair(record.png, record.bytes));
  }
  return ok;
}

}  // namespace

int RunRipCommand(const CommandLine& commandLine, std::FILE* err) {
  // Each file's blocks (its bytes, the unpacked memory, the scanner's
  // tables) are freed before the next file takes as much again. By default
  // the allocator hands the freed top of its heap back to the system and
  // the next file faults every page in afresh, cleared: a tenth of a rip's
  // time. Keeping up to this much per worker's heap costs a bounded amount,
  // whatever the size of the collection.
  constexpr int kKeptHeap = 32 << 20;
  mallopt(M_TRIM_THRESHOLD, kKeptHeap);
  mallopt(M_MMAP_THRESHOLD, kKeptHeap);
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
  // With several workers, once seven files in eight are done a flush of the
  // file system starts on a thread of its own: it takes most of the rip's
  // files and their folder entries to the disk while the last ones are
  // ripped, and the flush the index waits for has only the rest to do. Its
  // outcome is not checked: that last flush makes the promise. One worker
  // goes on alone, as a flush beside it slows it more than it saves.
  const std::size_t earlyFlushAt = pool.Threads() > 1 ? inputs.files.size() - inputs.files.size() / 8 : 0;
  std::size_t finished = 0;
  std::thread early;
  DiskWriteBehind behind;
  // Each file's finds go to its own place in the list whatever order the
  // files are taken in, so the index comes out the same every time.
  const std::vector<std::size_t> order = LargestFirst(inputs.files, pool);
  // --unique: the first worker to meet a sha1 writes its files, under its own
  // names; once the index's order is known they take the names of the first
  // find in that order, so the outcome does not hang on the workers' race.
  std::mutex claimMutex;
  std::unordered_map<std::string, std::pair<std::string, std::string>> writers;
  std::function<bool(const FindRecord&)> writeThis;
  if (commandLine.unique) {
    writeThis = [&](const FindRecord& record) {
      const std::lock_guard lock(claimMutex);
      return writers.try_emplace(record.sha1, record.png, record.bytes).second;
    };
  }
  pool.ForEach(inputs.files.size(), [&](std::size_t k) {
    const std::size_t i = order[k];
    std::vector<FindRecord> found;
    ForEachSubject(
        inputs.files[i], unpack,
        [&](const ScanSubject& subject) {
          for (FindRecord& record : FindsOf(subject)) {
            std::string problem;
            if (WriteFindFiles(outDir, subject, record, problem, &behind, writeThis)) {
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
    if (++finished == earlyFlushAt) early = std::thread([&outDir] { FlushFileSystem(outDir); });
  });
  progress.End();
  behind.Finish();
  if (early.joinable()) early.join();

  std::vector<FindRecord> all;
  for (std::vector<FindRecord>& list : records) {
    std::move(list.begin(), list.end(), std::back_inserter(all));
  }
  std::sort(all.begin(), all.end(), IndexOrder);
  MarkDuplicates(all);
  if (commandLine.unique && !TakeFirstNames(outDir, all, writers, err)) failed = true;
  // The index goes last and is the run's promise: once it is on disk, every
  // file it names is too. One flush of the file system brings all of the
  // rip's files to the disk at once (an fsync for each would wait for the
  // disk a thousand times); the index itself is then written with a flush of
  // its own and of its folder, as any single file is.
  if (!FlushFileSystem(outDir)) {
    std::fprintf(err, "bytemosaic: can't flush %s to disk: %s\n", outDir.c_str(), std::strerror(errno));
    failed = true;
  }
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
