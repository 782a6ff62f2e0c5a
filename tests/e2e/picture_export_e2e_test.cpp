// SPDX-License-Identifier: GPL-3.0-or-later
// The picture and the bytes leave the viewer: the command line's --export
// against the window's own pixels, the export commands of the File menu, and
// Ctrl+C onto the clipboard, read back with xclip.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/sprite_renderer.h"
#include "tests/e2e/child_run.h"
#include "tests/e2e/viewer_session.h"
#include "tests/output/png_reader.h"
#include "tests/scan/test_pictures.h"

namespace bytemosaic::e2e {
namespace {

using testing::DecodePng;

// Compares two runs of the program: the window under test, and a second process that Export starts
// in the scratch folder. Relative output names in the arguments are therefore the names that
// ReadFile and ReadPngFile take.
class PictureExportTest : public ViewerTest {
 protected:
  // The window's display area as it is on screen now.
  std::vector<std::uint32_t> ShownPicture() { return DisplayPixels(x_->Capture()); }

  std::optional<testing::ReadPng> ReadPngFile(const std::string& name) {
    const std::string bytes = ReadFile(name);
    // The span only borrows the local string, which lives until the decoder has returned. Bytes
    // that do not decode give an empty optional, which SamePixels reports as a failure.
    return DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  ChildResult Export(std::vector<std::string> args) {
    // The arguments come in by value, so the program's name can be put in front without touching
    // the caller's list.
    args.insert(args.begin(), ViewerProgram());
    return RunChild(args, scratch_);
  }
};

// The 256x192 picture: one pixel of every 3x3 block of the display area.
std::vector<std::uint32_t> Shrunk(const std::vector<std::uint32_t>& frame) {
  std::vector<std::uint32_t> small;
  // Takes the top-left pixel of each block: x = 2 reads frame column 6, and the row pitch steps
  // over a whole row of blocks.
  for (int y = 0; y < kSpectrumHeight; ++y) {
    for (int x = 0; x < kSpectrumWidth; ++x)
      small.push_back(frame[std::size_t(y) * kSpectrumRowPitch + std::size_t(x) * kBlock]);
  }
  return small;
}

::testing::AssertionResult SamePixels(const std::optional<testing::ReadPng>& png, int width, int height,
                                      const std::vector<std::uint32_t>& expected) {
  if (!png) return ::testing::AssertionFailure() << "not a PNG";
  // The size comes first, so that index i means the same place in both pictures below.
  if (png->width != width || png->height != height) {
    return ::testing::AssertionFailure() << "size " << png->width << "x" << png->height;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Only the low 24 bits count; the top byte may differ. The message turns the index into a
    // place: at width 256, index 300 is pixel (44, 1).
    if ((png->pixels[i] & 0xFFFFFFU) != (expected[i] & 0xFFFFFFU)) {
      return ::testing::AssertionFailure()
             << "pixel (" << i % std::size_t(width) << ", " << i / std::size_t(width) << ") is 0x" << std::hex
             << png->pixels[i] << ", on screen 0x" << expected[i];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(PictureExportTest, CommandLineExportOfAScreenIsTheWindowsPicture) {
  // The screen after 300 other bytes: the window shows the file from its
  // start, the command line is told where the screen is.
  const std::vector<std::uint8_t> card = TestCard();
  // The card lies in the file twice, at 0 for the window and at 6912 + 300 = 7212 for the command
  // line. The filler between them makes an export that ignores the position differ.
  std::vector<std::uint8_t> bytes(card.begin(), card.end());
  bytes.insert(bytes.end(), 300, 0x3C);
  bytes.insert(bytes.end(), card.begin(), card.end());
  const std::string file = WriteFile("card.bin", bytes);
  Launch({file});
  x_->Tap("c");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes, FlagColor))));
  const std::vector<std::uint32_t> shown = ShownPicture();
  SaveScreenshot("screen");

  const ChildResult big = Export({"--export", "big.png", "--color", "--position", "7212", "--scale", "3", file});
  ASSERT_EQ(big.code, 0) << big.err;
  EXPECT_TRUE(SamePixels(ReadPngFile("big.png"), kFrameWidth, kFrameHeight, shown));
  // The same place in hexadecimal: 0x1C2C is 7212. Without a scale the picture is 256x192, so the
  // window's pixels are shrunk to match.
  const ChildResult small = Export({"--export", "small.png", "--color", "--position", "0x1C2C", file});
  ASSERT_EQ(small.code, 0) << small.err;
  EXPECT_TRUE(SamePixels(ReadPngFile("small.png"), kSpectrumWidth, kSpectrumHeight, Shrunk(shown)));
  // And the bytes, as the screen file and raw.
  ASSERT_EQ(Export({"--export", "card.scr", "--color", "--position", "7212", file}).code, 0);
  EXPECT_EQ(ReadFile("card.scr"), std::string(card.begin(), card.end()));
  ASSERT_EQ(Export({"--export", "card.bin.out.bin", "--position", "7212", file}).code, 0);
  // Without --color only the 6144 bitmap bytes are written; the 768 attribute bytes that the .scr
  // export above carries are left out.
  EXPECT_EQ(ReadFile("card.bin.out.bin"), std::string(card.begin(), card.begin() + 6144));
  QuitWithEsc();
}

TEST_F(PictureExportTest, CommandLineExportOfFilledSpritesIsTheWindowsPicture) {
  std::vector<std::uint8_t> bytes(20000);
  // The product alone repeats every 256 bytes. The shifted index breaks that: byte 0 is 0, byte
  // 256 is 8, so a wrong position shows.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
  const std::string file = WriteFile("sprites.bin", bytes);
  Launch({file});
  x_->Tap("z");
  x_->Tap("f");
  x_->Tap("c");
  ViewerState state = ViewOf(bytes, FlagSprite | FlagFill | FlagColor);
  ASSERT_TRUE(WaitForPicture(Expected(state)));
  const std::vector<std::uint32_t> shown = ShownPicture();

  const ChildResult big =
      Export({"--export", "sprites.png", "--sprite", "2x192", "--fill", "--color", "--scale", "3", file});
  ASSERT_EQ(big.code, 0) << big.err;
  EXPECT_TRUE(SamePixels(ReadPngFile("sprites.png"), kFrameWidth, kFrameHeight, shown));
  // The bytes of the sixteen sprites shown, each 2 x 192.
  ASSERT_EQ(Export({"--export", "sprites.out.bin", "--sprite", "2x192", "--fill", "--position", "1", file}).code, 0);
  // One sprite is 2 * 192 = 384 bytes, and sixteen of them fill the 32 bytes across the screen.
  // Position 1 lies in the middle of a two-byte sprite row, so the export must not round it.
  EXPECT_EQ(ReadFile("sprites.out.bin"), std::string(bytes.begin() + 1, bytes.begin() + 1 + 16 * 384));
  // The window's picture from the tenth sprite row on: a position is a byte.
  ASSERT_EQ(Export({"--export", "later.png", "--sprite", "2x192", "--fill", "--position", "20", file}).code, 0);
  // The window still stands at position 0 in colour, so the reference is rendered for position 20
  // without colour instead of being captured.
  EXPECT_TRUE(SamePixels(ReadPngFile("later.png"), kSpectrumWidth, kSpectrumHeight,
                         Shrunk(Expected(ViewOf(bytes, FlagSprite | FlagFill, 20)))));
  QuitWithEsc();
}

// --crop keeps the top left area the sprites cover; --frames writes each
// sprite of it on its own, named by its first byte.
TEST_F(PictureExportTest, CommandLineCropAndFramesCutTheSpritesOut) {
  std::vector<std::uint8_t> bytes(2000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 73) ^ (i >> 3));
  const std::string file = WriteFile("sprites.bin", bytes);
  const std::vector<std::string> view = {"--sprite", "3x16", "--fill", "--color", "--position", "5"};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), view.begin(), view.end());
    args.push_back(file);
    return Export(args);
  };
  ASSERT_EQ(run({"--export", "full.png"}).code, 0);
  const ChildResult crop = run({"--export", "crop.png", "--crop", "--frames", "frames"});
  ASSERT_EQ(crop.code, 0) << crop.err;
  const auto full = ReadPngFile("full.png");
  ASSERT_TRUE(full.has_value());
  const auto region = [&](int left, int width, int height) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(full->pixels[std::size_t(y) * 256 + std::size_t(left + x)]);
    }
    return pixels;
  };
  // Ten sprites of 24 pixels fill the row.
  EXPECT_TRUE(SamePixels(ReadPngFile("crop.png"), 240, 16, region(0, 240, 16)));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("frames"))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected;
  for (int i = 0; i < 10; ++i) expected.push_back("sprites.bin-" + std::to_string(5 + 48 * i) + ".png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(SamePixels(ReadPngFile("frames/sprites.bin-" + std::to_string(5 + 48 * i) + ".png"), 24, 16,
                           region(24 * i, 24, 16)));
  }
}

// A link at a frame's name is not written through: the file it leads to
// outside the frames folder keeps its bytes, and the export fails.
TEST_F(PictureExportTest, CommandLineFramesWriteNothingThroughALink) {
  std::vector<std::uint8_t> bytes(2000, 0x5A);
  const std::string file = WriteFile("sprites.bin", bytes);
  const std::string kept = WriteFile("kept.txt", std::vector<std::uint8_t>{'k', 'e', 'e', 'p'});
  std::filesystem::create_directories(Path("frames"));
  std::filesystem::create_symlink(kept, Path("frames/sprites.bin-0.png"));
  const ChildResult run = Export({"--export", "out.png", "--sprite", "2x16", "--frames", "frames", file});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_EQ(ReadFile("kept.txt"), "keep");
}

// A file whose name fills the file system's limit still gives every frame
// a name: its end behind a hash, each under the limit and each its own.
TEST_F(PictureExportTest, CommandLineFramesOfAFileWithALongNameFitTheFileSystem) {
  const std::string name = std::string(240, 'n') + "_sprites.bin";
  const std::string file = WriteFile(name, std::vector<std::uint8_t>(200, 0x3C));
  const ChildResult run = Export({"--export", "out.png", "--sprite", "1x8", "--fill", "--frames", "frames", file});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path("frames"))) {
    names.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(names.size(), 25u);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  for (const std::string& frame : names) {
    EXPECT_LE(frame.size(), 255u) << frame;
    EXPECT_NE(frame.find("_sprites.bin-"), std::string::npos) << frame;
    EXPECT_TRUE(frame.ends_with(".png")) << frame;
  }
}

// What the command line refuses, with exit 2 and the words that put it right;
// nothing is written.
TEST_F(PictureExportTest, CommandLineRefusesPictureTypesItDoesNotWriteAndNamesTheValuesTaken) {
  const std::string file = WriteFile("card.scr", TestCard());
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {{"--export", "x.gif"}, {".gif", ".png", ".bin", ".scr"}},
      {{"--export", "x.JPG"}, {".jpg", ".png"}},
      {{"--export", "x.jpeg"}, {".jpeg", ".png"}},
      {{"--export", "x.bmp"}, {".bmp", ".png"}},
      {{"--export", "x.webp"}, {".webp", ".png"}},
      {{"--export", "x.tif"}, {".tif", ".png"}},
      {{"--export", "x.png", "--layout", "diagonal"}, {"rows, columns, cells or zigzag", "diagonal"}},
      {{"--export", "x.png", "--mask", "Pairs"}, {"none, pairs, pairs-graphic-first or after"}},
      {{"--export", "x.png", "--attributes", "all"}, {"none, cells, one or table:OFFSET"}},
      {{"--export", "x.png", "--attributes", "table:-1"}, {"table:OFFSET", "table:-1"}},
      {{"--export", "x.scr", "--crop"}, {"--crop", ".png"}},
      {{"--export", "x.png", "--frames", "f"}, {"--frames", "--sprite"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(file);
    SCOPED_TRACE(args[1]);
    const ChildResult result = Export(args);
    EXPECT_EQ(result.code, 2);
    for (const std::string& word : c.told) EXPECT_NE(result.err.find(word), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(Path(args[1])));
  }
}

TEST_F(PictureExportTest, CommandLineExportOfAFontSheetIsTheWindowsPicture) {
  // A font after 100 other bytes, viewed as 8-row sprites one byte wide.
  std::vector<std::uint8_t> bytes(100, 0x81);
  const std::vector<std::uint8_t> font = testing::TestFont();
  bytes.insert(bytes.end(), font.begin(), font.end());
  // Padding after the font leaves 8900 bytes from position 100 on, more than the sheet can show.
  bytes.resize(9000, 0x18);
  const std::string file = WriteFile("font.bin", bytes);
  const std::string settings = "[Viewer]\nFlag = 4\nWidth = 1\nHeight = 8\nPosition = 100\nLastFile = " + file + "\n";
  // Written before the start below, which names no file and so takes the file, sprite size and
  // position from these settings.
  WriteFile("home/bytemosaic.ini", std::vector<std::uint8_t>(settings.begin(), settings.end()));

  const ChildResult sheet =
      Export({"--export", "sheet.png", "--sprite", "1x8", "--sheet", "--position", "100", "--scale", "3", file});
  ASSERT_EQ(sheet.code, 0) << sheet.err;
  const auto png = ReadPngFile("sheet.png");
  ASSERT_TRUE(png.has_value());
  ASSERT_EQ(png->width, kFrameWidth);
  // Here the exported sheet is the reference and the window is checked against it. The top byte is
  // cleared because WaitForPicture gets the list directly, without the masking in SamePixels.
  std::vector<std::uint32_t> expected(png->pixels.size());
  std::transform(png->pixels.begin(), png->pixels.end(), expected.begin(),
                 [](std::uint32_t p) { return p & 0xFFFFFFU; });

  Launch();
  // XTest keys go to the window that has the focus, so the viewer needs it before S is pressed.
  x_->Focus(window_);
  x_->Tap("s");  // the sheet
  EXPECT_TRUE(WaitForPicture(expected));
  SaveScreenshot("font-sheet");
  // The sheet's bytes: every glyph cell it shows, from the font on.
  ASSERT_EQ(Export({"--export", "sheet.bin", "--sprite", "1x8", "--sheet", "--position", "100", file}).code, 0);
  const std::string shownBytes = ReadFile("sheet.bin");
  EXPECT_EQ(shownBytes.substr(0, 768), std::string(font.begin(), font.end()));
  // The sheet holds 6144 bytes, or 768 cells of 8, so the smaller bound applies and the file's
  // last bytes stay out.
  EXPECT_EQ(shownBytes, std::string(bytes.begin() + 100, bytes.begin() + 100 + std::min<std::ptrdiff_t>(6144, 8900)));
  QuitWithEsc();
}

TEST_F(PictureExportTest, ExportPictureExportBytesAndSaveAsWriteWhatTheWindowShows) {
  const std::vector<std::uint8_t> card = TestCard();
  const std::string file = WriteFile("card.scr", card);
  Launch({file});
  x_->Tap("c");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card, FlagColor))));
  // Captured before a dialog opens, as the one reference for both PNG files below.
  const std::vector<std::uint32_t> shown = ShownPicture();

  // Ctrl+E: the picture at the Spectrum's size, the first entry of the types.
  x_->KeyDown("Control_L");
  x_->Tap("e");
  x_->KeyUp("Control_L");
  AnswerFileDialog("Export picture", Path("exported.png"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Path("exported.png")); }));
  EXPECT_TRUE(SamePixels(ReadPngFile("exported.png"), kSpectrumWidth, kSpectrumHeight, Shrunk(shown)));

  ChooseFromFileMenu(3);  // "Export bytes..."
  AnswerFileDialog("Export bytes", Path("exported.bin"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Path("exported.bin")); }));
  // Colour is on in the window, so the export holds all 6912 bytes, attributes included.
  EXPECT_EQ(ReadFile("exported.bin"), std::string(card.begin(), card.end()));

  // Save as goes by the name: a PNG for .png.
  ChooseFromFileMenu(1);
  AnswerFileDialog("Please choose file to save", Path("saved.png"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(Path("saved.png")); }));
  EXPECT_TRUE(SamePixels(ReadPngFile("saved.png"), kSpectrumWidth, kSpectrumHeight, Shrunk(shown)));
  QuitWithEsc();
}

// Export picture from the window writes the file, and the lines under the
// tree say so until the view moves.
TEST_F(PictureExportTest, ExportFromTheWindowWritesTheFileAndSaysSoUntilTheNextMove) {
  const std::vector<std::uint8_t> card = TestCard();
  const std::string file = WriteFile("card.scr", card);
  Launch({file});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card))));
  const std::vector<std::uint32_t> shown = ShownPicture();
  // The offset's line, once it is painted.
  std::vector<std::uint32_t> plain;
  ASSERT_TRUE(WaitFor([&] { return TextLines(plain = ControlPixels(ControlLocation), ControlLocation) == 1; }));

  x_->KeyDown("Control_L");
  x_->Tap("e");
  x_->KeyUp("Control_L");
  AnswerFileDialog("Export picture", Path("title.png"));
  ASSERT_TRUE(WaitFor([&] { return ReadPngFile("title.png").has_value(); }));
  EXPECT_TRUE(SamePixels(ReadPngFile("title.png"), kSpectrumWidth, kSpectrumHeight, Shrunk(shown)));
  EXPECT_TRUE(WaitFor([&] { return ControlPixels(ControlLocation) != plain; })) << "the note appears";
  SaveScreenshot("export-note");

  // A move there and back: the lines are the plain ones again.
  x_->Tap("End");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card, 0, static_cast<std::int64_t>(card.size())))));
  x_->Tap("Home");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card))));
  EXPECT_TRUE(WaitFor([&] { return ControlPixels(ControlLocation) == plain; })) << "the note is gone";
  QuitWithEsc();
}

TEST_F(PictureExportTest, CtrlCPutsThePictureOnTheClipboard) {
  const std::vector<std::uint8_t> card = TestCard();
  Launch({WriteFile("card.scr", card)});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(card))));
  const std::vector<std::uint32_t> shown = ShownPicture();

  // Control must be down before C and up after it, since C alone switches colour.
  x_->KeyDown("Control_L");
  x_->Tap("c");
  x_->KeyUp("Control_L");
  const std::string display = server_->DisplayName();
  // Declared outside the wait, so that the last attempt's output is there for the failure message.
  ChildResult targets;
  ASSERT_TRUE(WaitFor([&] {
    // The viewer takes the clipboard some time after the key press, so xclip is asked again until
    // the offered types include a PNG.
    targets = RunChild({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"}, scratch_, display, 10s);
    return targets.code == 0 && targets.out.find("image/png") != std::string::npos;
  })) << targets.out
      << targets.err;
  const ChildResult png =
      RunChild({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}, scratch_, display, 10s);
  ASSERT_EQ(png.code, 0) << png.err;
  const auto read = DecodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.out.data()), png.out.size()));
  EXPECT_TRUE(SamePixels(read, kSpectrumWidth, kSpectrumHeight, Shrunk(shown)));
  // The quit comes last because an X selection is served by the program that owns it: xclip needs
  // the viewer still running.
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
