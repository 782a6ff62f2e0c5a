/*
 * Turns the program's arguments into one decision: run the viewer, perhaps with a file, or show
 * one of two fixed texts. The first argument after the program name settles it, so the loop
 * returns from its first step, and a later argument counts only as the name behind "--". Parsing
 * prints nothing and opens nothing; it only reports the action and the name. Both texts are
 * compile-time constants, so the views handed out stay valid for the whole run.
 */
#include "app/command_line.h"

#ifndef BYTEMOSAIC_VERSION
#error "BYTEMOSAIC_VERSION must come from the build, so that --version tells the truth"
#endif

namespace bytemosaic {
namespace {

constexpr std::string_view kUsage =
    "Usage: bytemosaic [OPTION] [--] [FILE]\n"
    "Show the bytes of any file as ZX Spectrum graphics: a 6912-byte screen,\n"
    "or a row of sprites. Without FILE the file of the last run is shown again.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "      --         end of options: the next argument is the file\n"
    "\n"
    "Keys:\n"
    "  Left, Right          one byte back or on\n"
    "  Up, Down             one line: 256 bytes, or the sprite width\n"
    "  Page Up, Page Down   one screen (6912 bytes), or one sprite\n"
    "  Home, End            start or end of the file\n"
    "  C, X                 colour, inverse\n"
    "  Z                    screen or sprite mode\n"
    "  F                    fill the row with sprites (sprite mode)\n"
    "  S                    sheet: rows of sprites over the whole picture\n"
    "  Shift+arrows         sprite width 1-32 and height 1-192 (sprite mode)\n"
    "  Shift+Page Up/Down   eight sprite rows, or one sheet row (sprite mode)\n"
    "  F3, Shift+F3         next or previous screen found in the file\n"
    "  Esc                  quit\n"
    "\n"
    "The View menu sets how a sprite's bytes lie: rows, columns, 8x8 cells or\n"
    "zigzag; a mask in pairs or after the sprite; attributes per cell or one\n"
    "byte; and the sheet.\n"
    "\n"
    "Files:\n"
    "  ~/bytemosaic.ini        view, position and last file; written on exit\n"
    "  ~/.config/bytemosaic/extras.ini\n"
    "                          settings of the extra features, the View menu's\n"
    "                          choices among them (the folder is\n"
    "                          $XDG_CONFIG_HOME/bytemosaic when that is set)\n"
    "  bytemosaic.txt          help text, from the current folder, else from\n"
    "                          share/bytemosaic/ of the installation\n"
    "  *.scr                   screens written by File > Save as...\n";

// The adjacent literals join at compile time, so BYTEMOSAIC_VERSION has to be defined as a quoted
// string; a bare number would not compile.
constexpr std::string_view kVersion = "bytemosaic " BYTEMOSAIC_VERSION "\n";

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) {
  CommandLine result;
  // args[0] is the program's own name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    // A string_view must not be built from a null pointer, so a null entry is read as "" and ends
    // as an empty file name with the action Run.
    const std::string_view arg = args[i] != nullptr ? args[i] : "";
    if (arg == "--") {
      // A trailing "--" leaves the name empty, as if no file was given. With "-- --help" the file
      // is "--help", because the word behind "--" is not compared with the options.
      if (i + 1 < args.size() && args[i + 1] != nullptr) {
        result.file = args[i + 1];
      }
      return result;
    }
    if (arg == "--help" || arg == "-h") {
      result.action = CommandLineAction::ShowUsage;
      return result;
    }
    if (arg == "--version") {
      result.action = CommandLineAction::ShowVersion;
      return result;
    }
    result.file = std::string(arg);
    return result;
  }
  return result;
}

std::string_view UsageText() { return kUsage; }

std::string_view VersionText() { return kVersion; }

}  // namespace bytemosaic
