// SPDX-License-Identifier: GPL-3.0-or-later
// Bytemosaic: the bytes of any file as ZX Spectrum graphics.

#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <span>
#include <string_view>

#include "app/app.h"
#include "base/ignored_signals.h"
#include "cli/command_line.h"
#include "headless/headless_commands.h"
#include "platform/qt_platform.h"

namespace {

int Print(std::string_view text, std::FILE* stream, int code) {
  std::fwrite(text.data(), 1, text.size(), stream);
  return code;
}

bool IsExistingFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  // The options are read, and the modes without a window run, before any
  // window system is asked for: --help, --export, --find and --rip work on a
  // terminal without a display, and Qt never sees the arguments.
  bytemosaic::CommandLine commandLine =
      bytemosaic::ParseCommandLine(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  bytemosaic::CheckLoneArgument(commandLine, IsExistingFile);
  switch (commandLine.action) {
    case bytemosaic::CommandLineAction::ShowUsage:
      return Print(bytemosaic::UsageText(), stdout, 0);
    case bytemosaic::CommandLineAction::ShowVersion:
      return Print(bytemosaic::VersionText(), stdout, 0);
    case bytemosaic::CommandLineAction::Error:
      std::fprintf(stderr, "bytemosaic: %s\n", commandLine.error.c_str());
      return Print(bytemosaic::UsageHint(), stderr, 2);
    case bytemosaic::CommandLineAction::Export:
      return bytemosaic::RunExportCommand(commandLine, stderr);
    case bytemosaic::CommandLineAction::Find:
      return bytemosaic::RunFindCommand(commandLine, stdout, stderr);
    case bytemosaic::CommandLineAction::Rip:
      return bytemosaic::RunRipCommand(commandLine, stderr);
    case bytemosaic::CommandLineAction::Run:
      break;
  }
  // A save past the file-size limit (ulimit -f), or a line to a standard
  // error whose reader has gone, is a write that fails and is told, not the
  // end of the window and of what the user had open.
  const bytemosaic::IgnoredSignals ignored{SIGPIPE, SIGXFSZ};
  bytemosaic::QtPlatform platform(argv[0]);
  return bytemosaic::RunViewer(platform, commandLine.file);
}
