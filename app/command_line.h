#pragma once

#include <span>
#include <string>
#include <string_view>

namespace bytemosaic {

enum class CommandLineAction {
  Run,          // start the viewer, with CommandLine::file as the first parameter
  ShowUsage,    // print UsageText() on standard output and end with 0
  ShowVersion,  // print VersionText() on standard output and end with 0
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  // The file to open at start; empty when none was named, and then the
  // viewer falls back on the last file of the settings.
  std::string file;
};

// Reads argv as it stands, program name first (so pass {argv, argc}).
// "--help" or "-h" and "--version" are the only options; "--" ends them, so
// that a file called "--help" can still be opened. Anything else that comes
// first names the file, exactly as the viewer took its first parameter before
// it had options, so "-x" or "--foo" are file names too. Arguments after the
// file are ignored.
CommandLine ParseCommandLine(std::span<const char* const> args);

// Both end with a newline and are meant for standard output as they are.
std::string_view UsageText();
std::string_view VersionText();

}  // namespace bytemosaic
