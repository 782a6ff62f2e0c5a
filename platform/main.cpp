// Bytemosaic: the bytes of any file as ZX Spectrum graphics.

#include <cstdio>
#include <span>
#include <string_view>

#include "app/app.h"
#include "app/command_line.h"
#include "platform/qt_platform.h"

namespace {

int Print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The options are read before any window system is asked for, so --help
  // works on a terminal without a display.
  const bytemosaic::CommandLine commandLine =
      bytemosaic::ParseCommandLine(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  switch (commandLine.action) {
    case bytemosaic::CommandLineAction::ShowUsage:
      return Print(bytemosaic::UsageText());
    case bytemosaic::CommandLineAction::ShowVersion:
      return Print(bytemosaic::VersionText());
    case bytemosaic::CommandLineAction::Run:
      break;
  }
  bytemosaic::QtPlatform platform(argv[0]);
  return bytemosaic::RunViewer(platform, commandLine.file);
}
