// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/sprite_layout.h"

namespace bytemosaic {

enum class CommandLineAction {
  Run,          // start the viewer, with CommandLine::file as the first parameter
  ShowUsage,    // print UsageText() on standard output and end with 0
  ShowVersion,  // print VersionText() on standard output and end with 0
  Export,       // write CommandLine::output from the view of `file`; no window
  Find,         // list the scanner's finds in `inputs`; no window
  Rip,          // write every find of `inputs` into `outDir`; no window
  Error,        // print `error` and a usage hint on standard error, end with 2
};

// The view the window would show, as --export is told it. Plain values, so
// the parse needs no file and no state; the export fills a ViewerState from it.
struct ExportView {
  std::uint8_t flag = 0;  // FlagBit values
  std::uint8_t width = 2;
  std::uint8_t height = 192;
  std::int64_t position = 0;
  bool positionIsAddress = false;  // "@ADDR": a Z80 address in the memory view
  SpriteViewOptions view;
  bool memory = false;
  int scale = 1;          // a PNG's pixels per Spectrum pixel: 1 or 3
  bool crop = false;      // a PNG of only the area the sprites cover
  std::string framesDir;  // when set, each sprite shown also as DIR/NAME-OFFSET.png
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  // Run: the file to open at start; empty when none was named, and then the
  // viewer falls back on the last file of the settings. Export: the file read.
  std::string file;
  // Run: the file came as a lone argument that looks like an option, and it
  // opens only when such a file exists (see CheckLoneArgument).
  bool looksLikeOption = false;
  std::string error;  // Error: what was wrong, one line without the newline

  std::string output;  // Export: the file written
  ExportView view;     // Export

  std::vector<std::string> inputs;  // Find and Rip: files and folders
  bool memory = false;              // Find: unpack snapshots and tapes first
  bool json = false;                // Find: one JSON object per line
  std::string outDir;               // Rip
  bool raw = false;                 // Rip: never unpack
  unsigned jobs = 0;                // Find and Rip: worker threads, 0 for the default
  bool unique = false;              // Rip: the files of each distinct find once
};

// Reads argv as it stands, program name first (so pass {argv, argc}).
// Options come before the file, and "--" ends them, so that a file called
// "--help" can still be opened. "--help" or "-h" and "--version" answer at
// once. "--export", "--find" and "--rip" choose a mode that runs without a
// window; the options that follow belong to it. For the viewer the first
// argument that is not an option names the file, and anything after it is
// ignored. An argument that starts with '-' and is none of ours is an error,
// except that a lone one names the file (a file may be called "-x");
// CheckLoneArgument then decides.
CommandLine ParseCommandLine(std::span<const char* const> args);

// The second half of the parse, which asks the file system: a lone argument
// that looks like an option opens only when it is an existing file, and is
// otherwise the error of an unknown option.
void CheckLoneArgument(CommandLine& commandLine, const std::function<bool(const std::string&)>& fileExists);

// All end with a newline and are meant for standard output or standard
// error as they are.
std::string_view UsageText();
std::string_view VersionText();
// "Try 'bytemosaic --help' for more information."
std::string_view UsageHint();

}  // namespace bytemosaic
