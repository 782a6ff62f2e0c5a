#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/work_pool.h"
#include "headless/finds.h"
#include "headless/headless_commands.h"
#include "headless/inputs.h"
#include "scan/file_scanner.h"

namespace bytemosaic {

std::vector<FindRecord> FindsOf(const ScanSubject& subject) {
  std::vector<FindRecord> records;
  for (const Candidate& candidate : ScanFile(subject.bytes).candidates) {
    FindRecord record;
    record.file = subject.file;
    record.offset = candidate.offset;
    record.kind = candidate.kind;
    record.score = candidate.score;
    record.glyphs = candidate.glyphs;
    record.packer = candidate.packer;
    record.packedLength = candidate.packedLength;
    if (subject.memory != nullptr) record.place = PlaceInMemory(*subject.memory, candidate.offset);
    records.push_back(std::move(record));
  }
  return records;
}

int RunFindCommand(const CommandLine& commandLine, std::FILE* out, std::FILE* err) {
  const InputList inputs = CollectInputs(commandLine.inputs);
  std::mutex mutex;
  bool failed = !inputs.problems.empty();
  for (const std::string& problem : inputs.problems) std::fprintf(err, "bytemosaic: %s\n", problem.c_str());

  // Files are scanned in parallel, but their lines come out in the order of
  // the files, each file's as soon as every file before it is done.
  std::vector<std::optional<std::string>> texts(inputs.files.size());
  std::size_t printed = 0;
  WorkPool pool(commandLine.jobs);
  pool.ForEach(inputs.files.size(), [&](std::size_t i) {
    std::string text;
    const auto report = [&](const std::string& problem) {
      const std::lock_guard lock(mutex);
      std::fprintf(err, "bytemosaic: %s\n", problem.c_str());
      failed = true;
    };
    const UnpackRule unpack = commandLine.memory ? UnpackRule::Always : UnpackRule::Never;
    ForEachSubject(
        inputs.files[i], unpack,
        [&](const ScanSubject& subject) {
          for (const FindRecord& record : FindsOf(subject))
            text += commandLine.json ? FindJson(record) : FindLine(record);
        },
        report);
    const std::lock_guard lock(mutex);
    texts[i] = std::move(text);
    while (printed < texts.size() && texts[printed]) {
      std::fwrite(texts[printed]->data(), 1, texts[printed]->size(), out);
      texts[printed].reset();
      texts[printed].emplace();  // done and printed: an empty text stays
      ++printed;
    }
    std::fflush(out);
  });
  return failed ? 1 : 0;
}

}  // namespace bytemosaic
