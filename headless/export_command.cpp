// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>
#include <string>

#include "base/atomic_write.h"
#include "base/file_reader.h"
#include "base/fitted_name.h"
#include "base/ignored_signals.h"
#include "headless/find_record.h"
#include "headless/headless_commands.h"
#include "output/png_writer.h"
#include "output/sprite_sheet.h"
#include "output/view_export.h"
#include "spectrum/spectrum_memory.h"
#include "spectrum/spectrum_reader.h"

namespace bytemosaic {
namespace {

int Fail(std::FILE* err, const std::string& text) {
  std::fprintf(err, "bytemosaic: %s\n", TerminalSafe(text).c_str());
  return 1;
}

// --frames: each sprite shown as DIR/NAME-OFFSET.png, NAME the file's own.
int WriteFrames(const ViewerState& state, const ExportView& view, std::FILE* err) {
  std::error_code error;
  std::filesystem::create_directories(view.framesDir, error);
  if (error) return Fail(err, "can't make " + view.framesDir + ": " + error.message());
  const std::size_t nameMax = NameMaxOf(view.framesDir);
  for (const SpriteFrame& frame : SpriteFrames(state, FillPalette(), view.scale)) {
    const std::string path =
        (std::filesystem::path(view.framesDir) / FrameFileName(state.CurrentFile, frame.offset, nameMax)).string();
    const std::vector<std::uint8_t> png = EncodePng(frame.picture);
    if (png.empty()) return Fail(err, "can't make the picture for " + path);
    // The names are made here, not typed: a link met at one was put there
    // by someone else, and nothing goes through it, as in a rip's OUTDIR.
    const WriteOutcome outcome = WriteFileAtomically(path, png, FlushRule::EachFile, nullptr, LinkRule::Refuse);
    if (!outcome.ok) return Fail(err, "can't write " + path + ": " + outcome.reason);
  }
  return 0;
}

}  // namespace

int RunExportCommand(const CommandLine& commandLine, std::FILE* err) {
  // A picture past the file-size limit, or a message nobody reads, is a
  // failed write to tell with exit 1, as the rip's are.
  const IgnoredSignals ignored{SIGPIPE, SIGXFSZ};
  const ExportView& view = commandLine.view;
  ViewerState state;
  state.CurrentFile = commandLine.file;
  // OUT that is FILE itself, by another name or a link, would lose the very
  // bytes the picture is made of: the window asks first, and a command has
  // no one to ask.
  const std::optional<FileIdentity> input = IdentityOf(commandLine.file);
  const std::optional<FileIdentity> output = IdentityOf(commandLine.output);
  if (input && output && *input == *output) {
    return Fail(err, commandLine.output + " is the input file " + commandLine.file + "; it is not replaced");
  }
  std::optional<SpectrumMemory> memory;
  if (view.memory) {
    if (const std::string problem = OpenProblem(commandLine.file); !problem.empty()) {
      return Fail(err, commandLine.file + ": " + problem);
    }
    UnpackResult unpacked = UnpackSpectrumFile(commandLine.file);
    if (!unpacked.memory) return Fail(err, commandLine.file + ": " + unpacked.error);
    memory = std::move(unpacked.memory);
    state.FileBuffer = std::move(memory->block);
    state.FileLength = memory->size;
  } else if (!LoadCurrentFile(state)) {
    return Fail(err, commandLine.file + ": " + UnreadableReason(commandLine.file));
  }

  state.Flag = view.flag;
  state.Width = view.width;
  state.Height = view.height;
  state.View = view.view;
  std::int64_t position = view.position;
  if (view.positionIsAddress) {
    const auto offset = OffsetOfAddress(*memory, view.position);
    if (!offset) {
      const bool headers = memory->kind == MemoryKind::Tape || memory->kind == MemoryKind::DiskImage;
      return Fail(err, commandLine.file + ": address " + std::to_string(view.position) +
                           (headers ? " is in no block or file its headers load" : " is not in its RAM"));
    }
    position = *offset;
  }
  if (position > state.FileLength) {
    return Fail(err, commandLine.file + ": position " + std::to_string(position) + " is past its end (" +
                         std::to_string(state.FileLength) + " bytes)");
  }
  state.Position = position;

  const std::vector<std::uint8_t> bytes =
      BuildExport(state, FillPalette(), FormatForPath(commandLine.output), view.scale, view.crop);
  if (bytes.empty() && FormatForPath(commandLine.output) != ExportFormat::Bytes) {
    return Fail(err, "can't make the picture for " + commandLine.output);
  }
  const WriteOutcome outcome = WriteFileAtomically(commandLine.output, bytes);
  if (!outcome.ok) return Fail(err, "can't write " + commandLine.output + ": " + outcome.reason);
  if (!view.framesDir.empty()) return WriteFrames(state, view, err);
  return 0;
}

}  // namespace bytemosaic
