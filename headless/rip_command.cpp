// SPDX-License-Identifier: GPL-3.0-or-later
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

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

#include "base/atomic_write.h"
#include "base/ignored_signals.h"
#include "base/work_pool.h"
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

// SIGINT, SIGTERM and SIGHUP (the terminal closing) while the rip runs:
// taken on a thread of its own through a signalfd (no handler, no global),
// so the workers finish the files they hold, take no more, and the index of
// what is done is still written. The signals are blocked for the whole
// process meanwhile, and unblocked (and the thread gone) when this goes.
// SIGPIPE and SIGXFSZ are ignored meanwhile (IgnoredSignals), so that the
// index is still written.
class Interruption {
 public:
  Interruption() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGHUP);
    if (::pthread_sigmask(SIG_BLOCK, &signals_, &before_) != 0) return;
    blocked_ = true;
    signalFd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
    doneFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (signalFd_ >= 0 && doneFd_ >= 0) thread_ = std::thread([this] { Watch(); });
  }
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;
  ~Interruption() {
    Stop();
    if (signalFd_ >= 0) ::close(signalFd_);
    if (doneFd_ >= 0) ::close(doneFd_);
    if (blocked_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }

  // The signal that came, or 0.
  int Signal() const { return signal_.load(std::memory_order_acquire); }

  // Ends the watch; a signal sent before this call is seen by Signal() after it.
  void Stop() {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      const ssize_t wrote = ::write(doneFd_, &one, sizeof one);
      (void)wrote;
      thread_.join();
    }
    // A signal sent to this thread alone is read only here.
    if (signalFd_ >= 0) TakePending();
  }

 private:
  void Watch() {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {doneFd_, POLLIN, 0}};
    for (;;) {
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // Pending signals are read even when the end has come at the same
      // time, so none sent before Stop() is lost.
      TakePending();
      if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
    }
  }

  // Reads what the signalfd holds for the calling thread: the signals sent
  // to the process, and those sent to this thread.
  void TakePending() {
    signalfd_siginfo info{};
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      int expected = 0;
      signal_.compare_exchange_strong(expected, static_cast<int>(info.ssi_signo), std::memory_order_acq_rel);
    }
  }

  sigset_t signals_{};
  sigset_t before_{};
  bool blocked_ = false;
  IgnoredSignals ignored_{SIGPIPE, SIGXFSZ};
  int signalFd_ = -1;
  int doneFd_ = -1;
  std::atomic<int> signal_{0};
  std::thread thread_;
};

const char* SignalName(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGHUP) return "SIGHUP";
  return "SIGTERM";
}

void PrintProblem(std::FILE* err, const std::string& problem) {
  std::fprintf(err, "bytemosaic: %s\n", TerminalSafe(problem).c_str());
}

// OUTDIR as it must be before anything is ripped: there, or made; a folder;
// one that takes new files. Empty when all is well, else the one message.
std::string PrepareOutDir(const std::string& outDir) {
  struct stat info {};
  if (::lstat(outDir.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && ::stat(outDir.c_str(), &info) != 0) {
    return outDir + " is a symbolic link that leads nowhere (" + std::strerror(errno) + ")";
  }
  std::error_code error;
  std::filesystem::create_directories(outDir, error);
  if (error) return "can't make " + outDir + ": " + error.message();
  const WriteOutcome takes = CheckFolderTakesFiles(outDir);
  if (!takes.ok) return "can't write into " + outDir + ": " + takes.reason;
  return {};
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
          PrintProblem(err, "can't rename " + outDir + "/" + *from + " to " + *to + ": " + error.message());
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
  if (const std::string problem = PrepareOutDir(outDir); !problem.empty()) {
    PrintProblem(err, problem);
    return 1;
  }
  const std::size_t nameMax = NameMaxOf(outDir);
  Interruption interruption;

  const InputList inputs = CollectInputs(commandLine.inputs, outDir);
  std::mutex mutex;
  bool failed = !inputs.problems.empty();
  for (const std::string& problem : inputs.problems) PrintProblem(err, problem);
  Progress progress(err, inputs.files.size());
  const auto report = [&](const std::string& problem) {
    const std::lock_guard lock(mutex);
    progress.Clear();
    PrintProblem(err, problem);
    failed = true;
    progress.Show();
  };
  // A full disk, a read-only file system or a spent quota fails every file
  // alike: it is told once, and the rip takes no more files.
  std::atomic<bool> outDirFailed{false};
  const auto writeFailed = [&](const std::string& problem, int error) {
    if (!IsFolderWideFailure(error)) {
      report(problem);
      return;
    }
    if (!outDirFailed.exchange(true)) report(problem + "; the rip stops");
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
  std::vector<bool> done(inputs.files.size(), false);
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
    if (interruption.Signal() != 0 || outDirFailed.load()) return;
    std::vector<FindRecord> found;
    ForEachSubject(
        inputs.files[i], unpack,
        [&](const ScanSubject& subject) {
          for (FindRecord& record : FindsOf(subject)) {
            if (outDirFailed.load()) return;
            std::string problem;
            int error = 0;
            if (WriteFindFiles(outDir, subject, record, problem, &behind, nameMax, &error, writeThis)) {
              found.push_back(std::move(record));
            } else {
              writeFailed(problem, error);
            }
          }
        },
        report, inputs.names.get());
    const std::lock_guard lock(mutex);
    progress.AddFinds(found.size());
    records[i] = std::move(found);
    done[i] = true;
    progress.Done();
    if (++finished == earlyFlushAt) early = std::thread([&outDir] { FlushFileSystem(outDir); });
  });
  progress.End();
  behind.Finish();
  if (early.joinable()) early.join();
  interruption.Stop();
  const int signal = interruption.Signal();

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
    PrintProblem(err, "can't flush " + outDir + " to disk: " + std::strerror(errno));
    failed = true;
  }
  std::string index(IndexHeader());
  for (const FindRecord& record : all) index += IndexLine(record);
  const std::string indexPath = (std::filesystem::path(outDir) / "index.csv").string();
  const WriteOutcome outcome =
      WriteFileAtomically(indexPath, std::span(reinterpret_cast<const std::uint8_t*>(index.data()), index.size()),
                          FlushRule::EachFile, nullptr, LinkRule::Refuse);
  if (!outcome.ok) {
    PrintProblem(err, "can't write " + indexPath + ": " + outcome.reason);
    return signal != 0 ? 128 + signal : 1;
  }
  if (signal != 0) {
    const auto count = static_cast<std::size_t>(std::count(done.begin(), done.end(), true));
    PrintProblem(err, std::string("interrupted (") + SignalName(signal) + "): " + indexPath +
                          " is partial, with the finds of " + std::to_string(count) + " of " +
                          std::to_string(inputs.files.size()) + " files");
    return 128 + signal;
  }
  return failed ? 1 : 0;
}

}  // namespace bytemosaic
