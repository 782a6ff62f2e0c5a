// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <charconv>
#include <optional>

#include "core/view_commands.h"

#ifndef BYTEMOSAIC_VERSION
#error "BYTEMOSAIC_VERSION must come from the build, so that --version tells the truth"
#endif

namespace bytemosaic {
namespace {

// Turns the program's arguments into one CommandLine value, or into an error message, and holds
// the fixed texts for help, version and hint. Control runs in two stages: a left-to-right pass
// stores option values and notes which restricted options were typed, then a closing check
// compares those notes with the chosen mode. The split lets options come in any order before the
// file, since --crop may stand before or after --export. A separate step, run on the finished
// result, settles whether a lone unknown option was really a file name. The usage text is written
// by hand, so a changed option, range or key needs a matching edit here.
constexpr std::string_view kUsage =
    "Usage: bytemosaic [OPTION] [--] [FILE]\n"
    "       bytemosaic --export OUT [VIEW...] [--] FILE\n"
    "       bytemosaic --find [--memory] [--json] [-j N] [--] FILE...\n"
    "       bytemosaic --rip OUTDIR [--raw] [--unique] [-j N] [--] FILE|FOLDER...\n"
    "Show the bytes of any file as ZX Spectrum graphics: a 6912-byte screen,\n"
    "or a row of sprites. Without FILE the file of the last run is shown again.\n"
    "--export, --find and --rip open no window and need no display.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "      --         end of options: the next argument is the file\n"
    "\n"
    "  --export OUT   write the view of FILE to OUT as the window exports it:\n"
    "                 a PNG for OUT.png, the bytes the view covers for OUT.bin,\n"
    "                 the screen file (6912 or 6144 bytes) for any other name\n"
    "  --find         print the screens and fonts the scanner finds, one per\n"
    "                 line: file, offset, kind (screen, mono-screen, font),\n"
    "                 score 0..1, and in memory the address or tape block\n"
    "                 (or disk file), then where its bytes lie raw in FILE\n"
    "                 (screens at their first byte, fonts of 32 to 256 glyphs;\n"
    "                 not found: screens in pieces, fonts under 32 glyphs)\n"
    "                 (and sprite sets, kind sprites, then 3x32 rows none 4:\n"
    "                 size in bytes x rows, layout, mask, count), and screens\n"
    "                 packed with ZX0, ZX7 or aPLib, packer:length (zx0:2978)\n"
    "                 after the place\n"
    "      --json     one JSON object per line instead\n"
    "                 (fonts: glyphs, and glyph_width 4 for 64-column ones)\n"
    "  --rip OUTDIR   scan files and folders (recursively, zip members too),\n"
    "                 write every find as OUTDIR/NAME-OFFSET-KIND.png and .scr\n"
    "                 or .bin, and list them all in OUTDIR/index.csv; a packed\n"
    "                 screen's stream too, as .zx0, .zx0-classic, .zx7, .aplib\n"
    "      --raw      scan tapes, snapshots and disk images as they are, not\n"
    "                 unpacked (also with --find)\n"
    "      --unique   write the files of finds with the same bytes once; the\n"
    "                 index lists every find, a repeat naming the first's files\n"
    "  -j, --jobs N   use N worker threads (default: the cores less one)\n"
    "\n"
    "View (with --export):\n"
    "  --position N        first byte shown: decimal, or hex as 0x4000; with\n"
    "                      --memory @ADDR is a Z80 address, as in @0x4000\n"
    "  --sprite WxH        sprite mode, W bytes (1-32) by H rows (1-192)\n"
    "  --layout rows|columns|cells|zigzag   how a sprite's bytes are ordered\n"
    "  --mask none|pairs|pairs-graphic-first|after   where its mask is\n"
    "  --attributes none|cells|one|table:OFFSET   where its colours are; with a\n"
    "                      table, sprite i's start at OFFSET + i x its 8x8 cells\n"
    "  --sheet, --fill     a sheet of sprite rows; a row filled with sprites\n"
    "  --color, --inverse  colour; ink and paper swapped\n"
    "  --scale 1|3         PNG pixels per Spectrum pixel (default 1)\n"
    "  --crop              a PNG of only the area the sprites cover\n"
    "  --frames DIR        also each sprite shown as DIR/NAME-OFFSET.png\n"
    "  --memory            unpack a snapshot or tape first (also with --find)\n"
    "\n"
    "Exit: 0 done, 1 a file could not be read or written, 2 a bad command line.\n"
    "\n"
    "Examples:\n"
    "  bytemosaic --export title.png --color game.scr\n"
    "  bytemosaic --export font.png --position 0x3D00 --sprite 1x8 --sheet rom\n"
    "  bytemosaic --find --memory game.z80\n"
    "  bytemosaic --rip out -j 8 ~/spectrum/tapes\n"
    "  find tapes -type f | parallel -X bytemosaic --rip out/{#} -j 1 --\n"
    "  (every run its own OUTDIR; merge by concatenating the index.csv files)\n"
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
    "  F4, Shift+F4         next or previous font found in the file\n"
    "  F5, Shift+F5         next or previous sprite set found in the file\n"
    "  U, Backspace         unpack the stream at the view; back to the file\n"
    "  Ctrl+G               go to a typed offset (16384, 0x4000, +256, @32768)\n"
    "  Ctrl+R               type the sprite width and height\n"
    "  Ctrl+E, Ctrl+C       export the picture; copy it to the clipboard\n"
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
    "  *.scr, *.png, *.bin     written by File > Save as... and the exports\n";

// The literals join at compile time, so BYTEMOSAIC_VERSION has to be defined as a quoted string,
// not as bare digits.
constexpr std::string_view kVersion = "bytemosaic " BYTEMOSAIC_VERSION "\n";
constexpr std::string_view kHint = "Try 'bytemosaic --help' for more information.\n";

// The error message for -j spells out 1024 as text, so change both together.
constexpr unsigned kMaxJobs = 1024;

// A whole argument as a number, decimal or 0x hexadecimal.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  // The prefix counts only when something follows it. "0x10" becomes "10" in base 16, giving 16,
  // while a bare "0x" stays decimal, stops at the x and is refused below.
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars would take a minus sign by itself, so signs are turned away first. The test comes
  // after the prefix is cut, which refuses "0x-5" as well as "-5", and a returned number is
  // therefore zero or more.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Both tests are needed: "12k" parses as 12 without an error but ends at the k, and
  // 9223372036854775808 is one too large for the type and reports out of range.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Only the text is folded to lower case, and only for A to Z, so the caller must pass the ending
// in lower case. "TITLE.PNG" matches ".png", but nothing would match ".PNG" unless it held no
// letters to fold.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = text[text.size() - end.size() + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != end[i]) return false;
  }
  return true;
}

// The picture types people reach for that the export does not write: such a
// name is refused rather than answered with a screen file under it.
std::string_view RefusedPictureType(std::string_view output) {
  // Returns the matching type in lower case for the error message, so "out/Title.GIF" gives
  // ".gif". An empty result means that the name is acceptable. The returned view points at a
  // string literal and outlives the call.
  const std::size_t slash = output.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? output : output.substr(slash + 1);
  for (const std::string_view type : {".gif", ".jpg", ".jpeg", ".bmp", ".webp", ".tif", ".tiff"}) {
    if (EndsWithNoCase(name, type)) return type;
  }
  return {};
}

// Holds the state of one parse: the result under construction, the mode, and the options seen so
// far. Parse drives it, Option handles one option and its value, and Finish applies the rules that
// need the whole line. It keeps only a view of the arguments, so they must outlive it, and it is
// meant for a single parse because nothing resets the notes.
class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  CommandLine Parse();

 private:
  // An argument may be null, and a string_view must not be built from a null pointer, so null
  // reads as empty text. The index is not checked here; callers do that.
  std::string_view Arg(std::size_t i) const { return args_[i] != nullptr ? args_[i] : ""; }
  // Keeps the first message and ignores later ones, so the user reads about the earliest problem.
  // It returns false in every case, which lets a caller fail and leave in one statement.
  bool Fail(std::string message) {
    if (result_.action != CommandLineAction::Error) {
      result_.action = CommandLineAction::Error;
      result_.error = std::move(message);
    }
    return false;
  }
  bool SetMode(CommandLineAction mode, std::string_view option);
  // The value of an option: "--opt=value" or the next argument.
  std::optional<std::string_view> Value(std::size_t& i, std::string_view option, std::optional<std::string_view> inl);
  // False once the parse has failed.
  bool Option(std::size_t& i, std::string_view arg);
  bool Finish();

  std::span<const char* const> args_;
  CommandLine result_;
  // Run doubles as "no mode chosen yet", which is how SetMode notices a second one. It is copied
  // to the result's action only at the end of a successful Finish.
  CommandLineAction mode_ = CommandLineAction::Run;
  std::string viewOption_;  // the first option that only --export takes
  // Each holds the option as typed, for use in messages, and is empty when the option was not
  // given. ripOption_ is set by --raw, which --find accepts too.
  std::string memoryOption_, jsonOption_, ripOption_, uniqueOption_, jobsOption_;
  // Set once a file has been named; the main loop reads it after an option, to stop when a lone
  // unknown option was taken as the file.
  bool haveFile_ = false;
};

// Refuses any second mode option, even the same one repeated, because mode_ has then already left
// Run.
bool Parser::SetMode(CommandLineAction mode, std::string_view option) {
  if (mode_ != CommandLineAction::Run) {
    return Fail("only one of --export, --find and --rip at a time, not also " + std::string(option));
  }
  mode_ = mode;
  return true;
}

std::optional<std::string_view> Parser::Value(std::size_t& i, std::string_view option,
                                              std::optional<std::string_view> inl) {
  // An inline value counts even when empty, so "--position=" arrives as empty text and is left to
  // the option's own check instead of taking the next argument.
  if (inl) return inl;
  if (i + 1 >= args_.size() || args_[i + 1] == nullptr) {
    Fail("option " + std::string(option) + " needs a value");
    return std::nullopt;
  }
  // Moving the caller's index is what keeps the main loop from reading the value again as an
  // option or a file. Whatever comes next is taken, dashes or not: in "--export --find" the output
  // is named "--find".
  return Arg(++i);
}

// Splits the argument into name and inline value, then tries the known names in turn. Limits on a
// single value are checked here; which options go together is left to Finish, since the mode may
// come later in the line.
bool Parser::Option(std::size_t& i, std::string_view arg) {
  std::string_view name = arg;
  std::optional<std::string_view> inl;
  if (arg.starts_with("--")) {
    // The split is at the first equals sign, so "--export=a=b.png" gives the value "a=b.png".
    const std::size_t equals = arg.find('=');
    if (equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      inl = arg.substr(equals + 1);
    }
  } else if (arg.starts_with("-j") && arg.size() > 2) {
    // Everything after -j is the value: "-j8" gives "8". An equals sign is not cut off here, so
    // "-j=8" gives "=8", which is not a number and is refused.
    name = "-j";
    inl = arg.substr(2);
  }
  const std::string option(name);
  const auto takesNoValue = [&] {
    if (inl) return Fail("option " + option + " takes no value");
    return true;
  };
  ExportView& view = result_.view;
  // Notes only the first view option, which Finish names if the mode is not --export.
  const auto viewOption = [&] {
    if (viewOption_.empty()) viewOption_ = option;
  };

  // The value is read before the mode is set, so a missing or empty name is reported ahead of a
  // clash between modes.
  if (name == "--export" || name == "--rip") {
    const auto value = Value(i, option, inl);
    if (!value) return false;
    if (value->empty()) return Fail("option " + option + " needs a non-empty name");
    if (name == "--export") {
      result_.output = std::string(*value);
      return SetMode(CommandLineAction::Export, option);
    }
    result_.outDir = std::string(*value);
    return SetMode(CommandLineAction::Rip, option);
  }
  if (name == "--unique") {
    if (!takesNoValue()) return false;
    result_.unique = true;
    uniqueOption_ = option;
    return true;
  }
  if (name == "--find") return takesNoValue() && SetMode(CommandLineAction::Find, option);
  if (name == "--json" || name == "--raw" || name == "--memory") {
    if (!takesNoValue()) return false;
    if (name == "--json") {
      result_.json = true;
      jsonOption_ = option;
    } else if (name == "--raw") {
      result_.raw = true;
      ripOption_ = option;
    } else {
      // The flag is kept twice because --find and --export both take it: once for the whole
      // command line and once in the view.
      result_.memory = true;
      view.memory = true;
      memoryOption_ = option;
    }
    return true;
  }
  if (name == "-j" || name == "--jobs") {
    const auto value = Value(i, option, inl);
    if (!value) return false;
    const auto jobs = ParseNumber(*value);
    // The range test has to come before the cast below, which would silently cut a 64-bit number
    // down to the width of unsigned.
    if (!jobs || *jobs < 1 || *jobs > kMaxJobs)
      return Fail("option " + option + " needs a number of threads, 1 to 1024");
    result_.jobs = static_cast<unsigned>(*jobs);
    jobsOption_ = option;
    return true;
  }
  if (name == "--position") {
    const auto value = Value(i, option, inl);
    if (!value) return false;
    std::string_view text = *value;
    // Assigned on every --position, so a repeated option replaces the earlier kind along with the
    // number: "--position @0x4000 --position 16" ends as file offset 16.
    view.positionIsAddress = text.starts_with('@');
    if (view.positionIsAddress) text.remove_prefix(1);
    const auto number = ParseNumber(text);
    if (!number)
      return Fail("option --position needs a number (decimal, 0x hex, or @ADDR), not '" + std::string(*value) + "'");
    view.position = *number;
    viewOption();
    return true;
  }
  if (name == "--sprite") {
    const auto value = Value(i, option, inl);
    if (!value) return false;
    // The split is at the first x. "2x24" gives width 2 and height 24, and "2x0x18" gives the same
    // because the height may be hexadecimal. A hexadecimal width cannot be given: "0x2x24" splits
    // into "0" and "2x24" and is refused.
    const std::size_t x = value->find('x');
    const auto width = x == std::string_view::npos ? std::nullopt : ParseNumber(value->substr(0, x));
    const auto height = x == std::string_view::npos ? std::nullopt : ParseNumber(value->substr(x + 1));
    if (!width || !height || *width < 1 || *width > 32 || *height < 1 || *height > 192) {
      return Fail("option --sprite needs WxH, W 1-32 and H 1-192, not '" + std::string(*value) + "'");
    }
    // The limits above, 32 and 192, fit in eight bits, so these casts lose nothing. Raising a
    // limit past 255 would need wider fields.
    view.width = static_cast<std::uint8_t>(*width);
    view.height = static_cast<std::uint8_t>(*height);
    SetViewCommand(view.flag, view.view, ViewCommand::SpriteMode, true);
    viewOption();
    return true;
  }
  if (name == "--layout" || name == "--mask" || name == "--attributes" || name == "--scale") {
    const auto value = Value(i, option, inl);
    if (!value) return false;
    bool ok = false;
    if (name == "--layout") {
      const auto layout = ParseLayoutWord(*value);
      if (layout) view.view.layout = *layout;
      ok = layout.has_value();
    } else if (name == "--mask") {
      const auto mask = ParseMaskWord(*value);
      if (mask) view.view.mask = *mask;
      ok = mask.has_value();
    } else if (name == "--attributes") {
      ok = ParseAttributesChoice(*value, view.view);
    } else {
      ok = *value == "1" || *value == "3";
      if (ok) view.scale = *value == "1" ? 1 : 3;
    }
    // The four options share one failure path; the chain below picks the list of accepted words by
    // name, so a new option in this group needs its own entry there.
    if (!ok) {
      const std::string_view takes = name == "--layout"       ? "rows, columns, cells or zigzag"
                                     : name == "--mask"       ? "none, pairs, pairs-graphic-first or after"
                                     : name == "--attributes" ? "none, cells, one or table:OFFSET"
                                                              : "1 or 3";
      return Fail("option " + option + " takes " + std::string(takes) + ", not '" + std::string(*value) + "'");
    }
    viewOption();
    return true;
  }
  if (name == "--crop") {
    if (!takesNoValue()) return false;
    view.crop = true;
    viewOption();
    return true;
  }
  if (name == "--frames") {
    const auto value = Value(i, option, inl);
    if (!value) return false;
    if (value->empty()) return Fail("option --frames needs a non-empty folder name");
    view.framesDir = std::string(*value);
    viewOption();
    return true;
  }
  // The switches of the view command table (--fill, --color, --inverse,
  // --sheet) turn their command on.
  if (const ViewCommandRow* row = ViewCommandForOption(name)) {
    if (!takesNoValue()) return false;
    SetViewCommand(view.flag, view.view, row->command, true);
    viewOption();
    return true;
  }
  // A lone unknown argument names the file: the viewer takes any name it is given.
  if (args_.size() == 2) {
    result_.file = std::string(arg);
    result_.looksLikeOption = true;
    haveFile_ = true;
    return true;
  }
  return Fail("unknown option '" + std::string(arg) + "'");
}

// Checks the rules that span several options, then publishes the mode as the action. The first
// broken rule decides the message, so the order of the tests is visible to the user.
bool Parser::Finish() {
  const auto onlyWith = [this](const std::string& option, std::string_view modes) {
    return Fail("option " + option + " goes only with " + std::string(modes));
  };
  const bool exporting = mode_ == CommandLineAction::Export;
  const bool finding = mode_ == CommandLineAction::Find;
  const bool ripping = mode_ == CommandLineAction::Rip;
  // Any view option without --export stops here, so the later tests of crop and frames concern
  // exports only.
  if (!viewOption_.empty() && !exporting) return onlyWith(viewOption_, "--export");
  if (!memoryOption_.empty() && !exporting && !finding) return onlyWith(memoryOption_, "--export or --find");
  if (!jsonOption_.empty() && !finding) return onlyWith(jsonOption_, "--find");
  if (!ripOption_.empty() && !ripping && !finding) return onlyWith(ripOption_, "--rip or --find");
  if (!uniqueOption_.empty() && !ripping) return onlyWith(uniqueOption_, "--rip");
  // By this point only --find can have both: the tests above have already refused --raw with
  // --export and --memory with --rip.
  if (!ripOption_.empty() && !memoryOption_.empty()) return Fail("options --raw and --memory exclude each other");
  if (!jobsOption_.empty() && !finding && !ripping) return onlyWith(jobsOption_, "--find or --rip");
  // Catches a missing file and an empty argument alike, since both leave the name empty.
  if (exporting && result_.file.empty()) return Fail("--export needs the FILE to read");
  if (exporting) {
    const std::string_view type = RefusedPictureType(result_.output);
    if (!type.empty()) {
      return Fail("--export does not write " + std::string(type) +
                  " pictures; it writes .png (a picture), .bin (the bytes shown) and .scr or any other name (a screen "
                  "file)");
    }
    // Letter case is ignored, so "OUT.PNG" passes.
    if (result_.view.crop && !EndsWithNoCase(result_.output, ".png")) return Fail("--crop needs a .png OUT");
    // Tested on the finished view, so --frames may come before the --sprite that turns the mode
    // on.
    if (!result_.view.framesDir.empty() &&
        !ViewCommandIsOn(result_.view.flag, result_.view.view, ViewCommand::SpriteMode)) {
      return Fail("--frames needs sprite mode (--sprite WxH)");
    }
  }
  if ((finding || ripping) && result_.inputs.empty()) {
    return Fail(std::string(finding ? "--find" : "--rip") + " needs at least one FILE");
  }
  if (result_.view.positionIsAddress && !result_.view.memory) {
    return Fail("--position @ADDR is an address in memory and needs --memory");
  }
  result_.action = mode_;
  return true;
}

// Walks the arguments until one names a file, asks for help or version, or fails. Options must
// therefore come before the file; with --find and --rip everything from the first file on is an
// input, even if it starts with a dash.
CommandLine Parser::Parse() {
  // args[0] is the program's own name.
  for (std::size_t i = 1; i < args_.size() && result_.action != CommandLineAction::Error; ++i) {
    const std::string_view arg = Arg(i);
    const bool many = mode_ == CommandLineAction::Find || mode_ == CommandLineAction::Rip;
    if (arg == "--") {
      // Uses the mode known so far, so --find or --rip has to stand before the "--" for all the
      // names after it to be gathered. A null entry ends the list.
      if (many) {
        for (std::size_t j = i + 1; j < args_.size() && args_[j] != nullptr; ++j) result_.inputs.emplace_back(Arg(j));
      } else if (i + 1 < args_.size() && args_[i + 1] != nullptr) {
        result_.file = std::string(Arg(i + 1));
        haveFile_ = true;
        // Without a mode, arguments after the file are ignored; an export refuses them, so that
        // nobody takes a second file as exported too.
        if (mode_ == CommandLineAction::Export && i + 2 < args_.size() && args_[i + 2] != nullptr) {
          Fail("--export reads one FILE, but more followed");
        }
      }
      break;
    }
    // Clears whatever was gathered and skips Finish, so "--crop --help" shows the help although
    // --crop alone would be refused. An earlier error has already ended the loop and wins over
    // help.
    if (arg == "--help" || arg == "-h") {
      result_ = {};
      result_.action = CommandLineAction::ShowUsage;
      return result_;
    }
    if (arg == "--version") {
      result_ = {};
      result_.action = CommandLineAction::ShowVersion;
      return result_;
    }
    // The length test lets a single "-" through as a file name.
    if (arg.size() > 1 && arg[0] == '-') {
      // The returned bool is not needed: a failure shows in the action, which the loop condition
      // tests before the next argument.
      Option(i, arg);
      if (haveFile_) break;
      continue;
    }
    // The first argument that is not an option.
    if (many) {
      for (std::size_t j = i; j < args_.size() && args_[j] != nullptr; ++j) result_.inputs.emplace_back(Arg(j));
      break;
    }
    result_.file = std::string(arg);
    haveFile_ = true;
    if (mode_ == CommandLineAction::Export && i + 1 < args_.size() && args_[i + 1] != nullptr) {
      Fail("--export reads one FILE, but more followed");
    }
    break;
  }
  // Finish must not run after a failure, because on success it overwrites the action with the mode
  // and the error would be lost.
  if (result_.action == CommandLineAction::Error) return result_;
  Finish();
  if (result_.action == CommandLineAction::Error) {
    // The message is copied out first because the reset on the next line would erase it. The
    // caller then gets the error without leftovers of the refused command.
    const std::string error = result_.error;
    result_ = {};
    result_.action = CommandLineAction::Error;
    result_.error = error;
  }
  return result_;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> args) { return Parser(args).Parse(); }

// Second step after parsing, for a lone argument that looked like an option. If the caller's test
// finds a file of that name it stays the file to show; otherwise the result becomes an error and
// the name is cleared. Other results pass through unchanged, and the file test is not called for
// them.
void CheckLoneArgument(CommandLine& commandLine, const std::function<bool(const std::string&)>& fileExists) {
  if (commandLine.action != CommandLineAction::Run || !commandLine.looksLikeOption) return;
  if (fileExists(commandLine.file)) return;
  commandLine.action = CommandLineAction::Error;
  // The message has to be built before the name is cleared below, since it quotes it.
  commandLine.error = "unknown option '" + commandLine.file + "' (and no file of that name)";
  commandLine.file.clear();
}

// This view and the two below refer to string literals, so they stay valid for the whole run and
// callers need not copy them.
std::string_view UsageText() { return kUsage; }

std::string_view VersionText() { return kVersion; }

std::string_view UsageHint() { return kHint; }

}  // namespace bytemosaic
