// SPDX-License-Identifier: GPL-3.0-or-later
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/ignored_signals.h"
#include "base/work_pool.h"
#include "headless/finds.h"
#include "headless/headless_commands.h"
#include "headless/inputs.h"
#include "scan/file_scanner.h"
#include "scan/parallel_scanner.h"

namespace bytemosaic {

namespace {

// A mapped file on a pool of its own, every core at it, giving back the
// pages the scan has passed, a megabyte at a time, so that what the process
// holds stays the stretches the workers have in hand and the readings
// around the finds.
std::vector<Candidate> ScanMapped(const MappedFile& file) {
  constexpr std::int64_t kReleaseBytes = std::int64_t{1} << 20;
  WorkPool pool;
  ParallelScanner scanner(file.Bytes(), pool);
  // Only the thread taking stretches in touches it, one at a time.
  std::int64_t released = 0;
  scanner.FollowTakenIn([&file, &released, length = scanner.FileLength()](std::int64_t taken) {
    if (taken - released < kReleaseBytes && taken < length) return;
    file.Release(released, taken);
    released = taken;
  });
  while (!scanner.Done()) scanner.Step();
  std::vector<Candidate> candidates = scanner.Candidates();
  // Placing the finds read the pages around them once more.
  file.Release(0, scanner.FileLength());
  return candidates;
}

}  // namespace

std::vector<FindRecord> FindsOf(const ScanSubject& subject) {
  std::vector<FindRecord> records;
  // In unpacked memory a screen is saved from the start of its block or file.
  std::vector<std::int64_t> starts;
  if (subject.memory != nullptr) {
    for (const MemorySegment& segment : subject.memory->segments) starts.push_back(segment.offset);
  }
  ScanControl control;
  control.preferredStarts = starts;
  const std::vector<Candidate> candidates =
      subject.mapped != nullptr ? ScanMapped(*subject.mapped) : ScanFile(subject.bytes, control).candidates;
  // A file that shrank under its mapping read as zeros past its new end:
  // its finds are not the file's.
  if (subject.mapped != nullptr && subject.mapped->Shrank()) return records;
  for (const Candidate& candidate : candidates) {
    FindRecord record;
    record.file = subject.file;
    record.candidate = candidate;
    if (subject.memory != nullptr) {
      record.place = PlaceInMemory(*subject.memory, candidate.offset, CandidateLength(candidate));
    } else {
      record.place.rawOffset = candidate.offset;
    }
    // Bytes from inside an archive lie nowhere in the file as they are, nor
    // do the bytes a stream unpacks to.
    if (!subject.inFile || candidate.packer != Packer::None) record.place.rawOffset.reset();
    records.push_back(std::move(record));
  }
  return records;
}

int RunFindCommand(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
  // Lines past the file-size limit (ulimit -f) are a write that fails and
  // is told, as a full disk's are. SIGPIPE keeps its default: a reader that
  // has gone (| head -1) ends the run quietly, as it ends any filter.
  const IgnoredSignals ignored{SIGXFSZ};
  const InputList inputs = CollectInputs(commandLine.inputs);
  std::mutex mutex;
  bool failed = !inputs.problems.empty();
  for (const std::string& problem : inputs.problems) {
    std::fprintf(err, "bytemosaic: %s\n", TerminalSafe(problem).c_str());
  }

  // Files are scanned in parallel, but their lines come out in the order of
  // the files, each file's as soon as every file before it is done.
  std::vector<std::optional<std::string>> texts(inputs.files.size());
  std::size_t printed = 0;
  // The first failed write to out, told once at the end: lines a full disk
  // did not take are finds lost, and the run is no success.
  int writeError = 0;
  WorkPool pool(commandLine.jobs);
  pool.ForEach(inputs.files.size(), [&](std::size_t i) {
    std::string text;
    const auto report = [&](const std::string& problem) {
      const std::lock_guard lock(mutex);
      std::fprintf(err, "bytemosaic: %s\n", TerminalSafe(problem).c_str());
      failed = true;
    };
    // Containers are unpacked by their names as the rip unpacks them, so
    // both give the same offsets; --memory tries every file.
    const UnpackRule unpack = commandLine.raw      ? UnpackRule::Never
                              : commandLine.memory ? UnpackRule::Always
                                                   : UnpackRule::ByExtension;
    ForEachSubject(
        inputs.files[i], unpack,
        [&](const ScanSubject& subject) {
          for (const FindRecord& record : FindsOf(subject))
            text += commandLine.json ? FindJson(record) : FindLine(record);
        },
        report, inputs.names.get());
    const std::lock_guard lock(mutex);
    texts[i] = std::move(text);
    while (printed < texts.size() && texts[printed]) {
      std::fwrite(texts[printed]->data(), 1, texts[printed]->size(), out);
      texts[printed].reset();
      texts[printed].emplace();  // done and printed: an empty text stays
      ++printed;
    }
    if ((std::fflush(out) != 0 || std::ferror(out) != 0) && writeError == 0) writeError = errno != 0 ? errno : EIO;
  });
  if (writeError != 0) {
    std::fprintf(err, "bytemosaic: can't write the finds: %s\n", std::strerror(writeError));
    failed = true;
  }
  return failed ? 1 : 0;
}

}  // namespace bytemosaic
