// SPDX-License-Identifier: GPL-3.0-or-later
// Save as by the name's extension, the two export commands and the clipboard,
// through the fake platform.

#include "app/export_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.h"
#include "app/commands.h"
#include "output/picture.h"
#include "output/png_writer.h"
#include "output/sprite_sheet.h"
#include "tests/app/app_fixture.h"

namespace bytemosaic::testing {
namespace {

// Runs Save as, Export picture, Export bytes and Copy picture through the menu handler and
// compares the results with bytes computed from the same view. SetUp loads a 20000 byte patterned
// file and places the view at offset 100 with colour on, so that is the starting point unless a
// test changes it. Each command takes one scripted path from dialogAnswers, and the picture export
// also takes its type from dialogFilter. Expected pictures come from the program's own renderer
// and PNG encoder, so these tests check which view, scale and area is written, not how it is
// drawn.
class ExportCommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->palette = FillPalette();
    file_.resize(20000);
    // Neighbouring bytes differ, so an export that starts one byte off is noticed: byte 100 is
    // 3700 ^ 3, whose low byte is 0x77, and byte 101 is 3737 ^ 3, low byte 0x9A.
    for (std::size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 5));
    app_->state.CurrentFile = WriteFile("game.tap", file_);
    LoadAndShowCurrentFile(*app_);
    app_->state.Flag = FlagColor;
    // Not 0, so an export that reads from the start of the file instead of from the view gives
    // other bytes.
    app_->state.Position = 100;
  }
  // Renders the state as it is at the time of the call, so flags, sizes and position must be set
  // first and stay unchanged until the command has run.
  std::string PngOfView(int scale) { return AsText(EncodePng(RenderViewPicture(app_->state, app_->palette, scale))); }
  static std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  FakePlatform platform_;
  std::unique_ptr<App> app_;
  // The bytes written to game.tap, kept so that expected exports can be cut from them without the
  // program's buffer.
  std::vector<std::uint8_t> file_;
};

TEST_F(ExportCommandsTest, SaveAsWritesWhatTheNamesExtensionSays) {
  struct Case {
    const char* name;
    std::string expected;
  };
  // With colour on the view covers 6912 bytes, here 100 up to 7012, well inside the 20000 of the
  // file.
  const std::string bytes = AsText(std::vector<std::uint8_t>(file_.begin() + 100, file_.begin() + 100 + 6912));
  // Only the .png name gives a picture. The screen file, a name with no extension and an
  // upper-case .BIN all get the same raw bytes.
  const Case cases[] = {{"out.scr", bytes}, {"out", bytes}, {"OUT.BIN", bytes}, {"out.png", PngOfView(1)}};
  for (const Case& c : cases) {
    platform_.dialogAnswers = {Path(c.name)};
    HandleMenuCommand(*app_, MenuSaveAs);
    EXPECT_EQ(ReadText(c.name), c.expected) << c.name;
  }
  // The type list offers the three; the first is the screen file.
  const FileDialogRequest& asked = platform_.dialogs.back();
  EXPECT_EQ(asked.filterLabel, "*.scr");
  ASSERT_EQ(asked.moreFilters.size(), 2u);
  EXPECT_EQ(asked.moreFilters[0].second, std::vector<std::string>{"*.png"});
  EXPECT_EQ(asked.moreFilters[1].second, std::vector<std::string>{"*.bin"});
  EXPECT_TRUE(platform_.messageBoxes.empty());
}

TEST_F(ExportCommandsTest, ExportPictureTakesItsSizeFromTheTypeList) {
  // Two answers for two commands, taken in order. dialogFilter is 0 for the first and 1 for the
  // second.
  platform_.dialogAnswers = {Path("small.png"), Path("big.png")};
  HandleMenuCommand(*app_, MenuExportPicture);
  platform_.dialogFilter = 1;
  HandleMenuCommand(*app_, MenuExportPicture);
  EXPECT_EQ(ReadText("small.png"), PngOfView(1));
  // Type 1 means three times the size. The name has the same extension as the small one, so the
  // scale can only come from the chosen type.
  EXPECT_EQ(ReadText("big.png"), PngOfView(3));
  ASSERT_EQ(platform_.dialogs.size(), 2u);
  EXPECT_EQ(platform_.dialogs[0].title, "Export picture");
  // The name offered is the file's full name, a dash, the view's offset and the new extension, so
  // exports from different offsets don't collide.
  EXPECT_EQ(platform_.dialogs[0].fileName, "game.tap-100.png");
  EXPECT_EQ(platform_.dialogs[0].folder, dir_);
  EXPECT_EQ(platform_.dialogs[0].moreFilters.size(), 3u);
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 2);  // once for each file written
}

TEST_F(ExportCommandsTest, CropToTheSpritesWritesOnlyTheirArea) {
  ViewerState& state = app_->state;
  state.Flag = FlagSprite | FlagFill;
  // Width counts bytes, so 3 means 24 pixels. Ten such sprites take 240 of the 256 pixels, and the
  // 16 left over are what the crop removes.
  state.Width = 3;
  state.Height = 20;
  struct Case {
    int filter;
    const char* name;
    int scale;
  };
  const Case cases[] = {{2, "crop1.png", 1}, {3, "crop3.png", 3}};
  for (const Case& c : cases) {
    platform_.dialogAnswers = {Path(c.name)};
    platform_.dialogFilter = c.filter;
    HandleMenuCommand(*app_, MenuExportPicture);
    // The crop is given in pixels of the scaled picture, so the area grows with it: 240 x 20 at
    // scale 1, 720 x 60 at scale 3.
    const Picture full = RenderViewPicture(state, app_->palette, c.scale);
    // Ten sprites of 24 pixels fill the row, 20 rows high.
    EXPECT_EQ(ReadText(c.name), AsText(EncodePng(CropPicture(full, 240 * c.scale, 20 * c.scale)))) << c.name;
  }
  // Type 0 is the dialog's main filter, so entry 1 of moreFilters is the type that dialogFilter
  // picks as 2.
  EXPECT_NE(platform_.dialogs[0].moreFilters[1].first.find("Crop to the sprites"), std::string::npos);
}

TEST_F(ExportCommandsTest, ExportBytesWritesTheSpritesShown) {
  ViewerState& state = app_->state;
  state.Flag = FlagSprite | FlagFill;
  state.Width = 4;
  state.Height = 16;
  platform_.dialogAnswers = {Path("sprites.bin")};
  HandleMenuCommand(*app_, MenuExportBytes);
  // A sprite of 4 bytes by 16 rows is 64 bytes and 32 pixels wide. Eight fit across 256 pixels, so
  // 512 bytes are written from offset 100.
  EXPECT_EQ(ReadText("sprites.bin"),
            AsText(std::vector<std::uint8_t>(file_.begin() + 100, file_.begin() + 100 + 8 * 64)));
  EXPECT_EQ(platform_.dialogs[0].fileName, "game.tap-100.bin");
}

TEST(ExportFolder, TheLastExportsElseTheFilesWhenWritableElseHome) {
  struct Case {
    const char* last;
    const char* file;
    const char* expected;
  };
  const std::string tmp = std::filesystem::temp_directory_path().string();
  // The rows go by rank: the last export's folder wins even beside a file folder that doesn't
  // exist, then the file's own folder, then home. The rows hold pointers into tmp, which therefore
  // has to live as long as they do.
  const Case cases[] = {
      {"/some/exports", "/no/such/folder", "/some/exports"},
      {"", tmp.c_str(), tmp.c_str()},
      {"", "/no/such/folder", "/home/someone"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportFolder(c.last, c.file, "/home/someone"), c.expected) << c.file;
  // The old extension stays in the name, so exports of title.scr and title.tap at one offset keep
  // different names.
  EXPECT_EQ(ExportFileName("title.scr", 6912, "png"), "title.scr-6912.png");
}

// Every save and export says under the tree what it wrote, until the view
// moves; the next export dialog starts in the folder of the last one.
TEST_F(ExportCommandsTest, TheNoteSaysWhatWasWrittenUntilTheNextMove) {
  std::filesystem::create_directory(Path("out"));
  struct Case {
    int menu;
    const char* name;
    const char* note;
  };
  const Case cases[] = {
      {MenuExportPicture, "out/title.png", "Wrote title.png (256x192)"},
      {MenuExportBytes, "out/title.bin", "Wrote title.bin (6912 bytes)"},
      {MenuSaveAs, "out/title.scr", "Wrote title.scr (6912 bytes)"},
  };
  for (const Case& c : cases) {
    platform_.dialogAnswers = {Path(c.name)};
    HandleMenuCommand(*app_, c.menu);
    // The note is read straight after the command with no refresh in between. Each write replaces
    // the note before it, and the offset line above stays the same.
    EXPECT_EQ(platform_.controlTexts[ControlLocation], std::string("Offset 100 (0x0064)\n") + c.note);
  }
  // The loop used up one answer per command, so the queue is empty and this dialog is cancelled.
  // It is still recorded, which is what lets the next lines read its folder.
  HandleMenuCommand(*app_, MenuExportPicture);  // cancelled
  ASSERT_GE(platform_.dialogs.size(), 4u);
  EXPECT_EQ(platform_.dialogs.back().folder, Path("out"));
  RedrawView(*app_);
  // Neither the cancelled export nor a redraw at the same offset removes the note.
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 100 (0x0064)\nWrote title.scr (6912 bytes)");
  app_->state.Position = 101;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 101 (0x0065)");
  // Going back to offset 100 must not bring the note back, so it has to be dropped at the move and
  // not just hidden while the offsets differ.
  app_->state.Position = 100;
  RedrawView(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation], "Offset 100 (0x0064)") << "once gone, it stays gone";
}

TEST_F(ExportCommandsTest, AFailedWriteSaysWhyAndKeepsTheOldFile) {
  WriteFile("kept.png", {1, 2, 3});
  // A folder where the name's folder should be: the temporary file cannot be made.
  platform_.dialogAnswers = {Path("no/such/folder/x.png")};
  HandleMenuCommand(*app_, MenuExportPicture);
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].first, "Error");
  EXPECT_NE(platform_.messageBoxes[0].second.find(Path("no/such/folder/x.png")), std::string::npos);
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 0);
  // Cancelled: nothing happens at all.
  HandleMenuCommand(*app_, MenuExportBytes);
  // The list was not cleared, so a count still at 1 means the cancelled export added no box to
  // that of the failed one.
  EXPECT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(ReadText("kept.png"), std::string("\x01\x02\x03"));
}

// Save as and both exports take the one flow: onto the file being viewed
// they ask first and keep it on No, with Yes they write it and rebuild the
// tree, and a cancelled dialog asks nothing and writes nothing.
TEST_F(ExportCommandsTest, EverySaveAsksBeforeReplacingTheFileBeingViewed) {
  const std::string shown = ReadText("game.tap");
  for (const int command : {MenuSaveAs, MenuExportPicture, MenuExportBytes}) {
    SCOPED_TRACE(command);
    // Cleared for each command, so the rebuild count checked below belongs to this round alone.
    platform_.log.clear();
    platform_.questions.clear();
    // Empties the queue, so the first call of each round meets a cancelled dialog before the
    // second one gets a path.
    platform_.dialogAnswers = {};
    HandleMenuCommand(*app_, command);
    EXPECT_TRUE(platform_.questions.empty()) << "cancelled";

    platform_.dialogAnswers = {app_->state.CurrentFile};
    platform_.yesNoAnswers = {false};
    HandleMenuCommand(*app_, command);
    ASSERT_EQ(platform_.questions.size(), 1u);
    EXPECT_EQ(platform_.questions[0].first, "Save as");
    EXPECT_EQ(platform_.questions[0].second,
              app_->state.CurrentFile + " is the file being viewed.\nReplace it with the saved screen?");
    EXPECT_EQ(ReadText("game.tap"), shown);
    EXPECT_EQ(platform_.Count("RebuildFileTree"), 0);
    EXPECT_TRUE(platform_.messageBoxes.empty());
  }
  // Yes: the last one, the bytes the view covers, replaces the file.
  platform_.dialogAnswers = {app_->state.CurrentFile};
  platform_.yesNoAnswers = {true};
  HandleMenuCommand(*app_, MenuExportBytes);
  // One question is left from the last round of the loop and one is new, because the list was not
  // cleared in between.
  EXPECT_EQ(platform_.questions.size(), 2u);
  // The file now holds just the bytes the view covered, 6912 from offset 100, and the rest of its
  // 20000 are gone.
  EXPECT_EQ(ReadText("game.tap"), shown.substr(100, 6912));
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 1);
}

TEST_F(ExportCommandsTest, CopyPicturePutsThePngAtOneTimesOnTheClipboard) {
  HandleMenuCommand(*app_, MenuCopyPicture);
  ASSERT_EQ(platform_.clipboard.size(), 1u);
  EXPECT_EQ(AsText(platform_.clipboard[0]), PngOfView(1));
  // The fake now refuses the picture. Both attempts leave a status message, so the one about the
  // failure is the second.
  platform_.clipboardWorks = false;
  HandleMenuCommand(*app_, MenuCopyPicture);
  ASSERT_EQ(platform_.statusMessages.size(), 2u);
  EXPECT_NE(platform_.statusMessages[1].find("could not"), std::string::npos);
}

}  // namespace
}  // namespace bytemosaic::testing
