// SPDX-License-Identifier: GPL-3.0-or-later
// The control and menu handlers, and the refresh of the controls.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/commands.h"
#include "app/dialog_preset.h"
#include "app/memory_view.h"
#include "app/refresh.h"
#include "base/atomic_write.h"
#include "tests/app/app_fixture.h"
#include "tests/settings/special_files.h"

namespace bytemosaic::testing {
namespace {

// Drives the control and menu handlers against a recording platform, then checks the viewer state,
// the texts sent to the window and the files left on disk. A test scripts the dialog answers
// first, since the handler takes them from the queue during the call, and then sends one event or
// menu command. Handlers change the App's state, and tests of the control texts call
// RefreshControls or RefreshLocation themselves before reading what was shown. An answer left
// unscripted counts as Cancel or No, which the tests of untouched files rely on.
class CommandsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app_ = std::make_unique<App>(platform_);
    app_->palette = FillPalette();
  }
  // Returns a reference, so an assignment in a test changes the very state the handlers read next.
  ViewerState& State() { return app_->state; }

  // Declared before app_, because the App is built on this object. Members are destroyed in
  // reverse order, so the platform outlives the App.
  FakePlatform platform_;
  std::unique_ptr<App> app_;
};

TEST_F(CommandsTest, TreeClickOnAFileLoadsItFromItsStartEvenWhenItIsAlreadyShown) {
  // The first load has 10000 bytes and the rewritten file 20000, so the length alone tells whether
  // the second click read the disk again or kept the old buffer.
  const std::string file = WriteFile("a.bin", std::vector<std::uint8_t>(10000, 7));
  HandleControlEvent(*app_, TreeEvent(file));
  EXPECT_EQ(State().FileLength, 10000);
  EXPECT_EQ(State().CurrentFile, file);
  EXPECT_EQ(platform_.focused, ControlCharPanel);
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic") << "the tree leaves the title alone";

  // Moved away, and the file changed on disk: a second click reads it again.
  State().Position = 5000;
  WriteFile("a.bin", std::vector<std::uint8_t>(20000, 8));
  // Cleared by hand because the first load may have left it set. Without this the last check would
  // pass even if the second click asked for no redraw.
  State().RedrawPending = false;
  HandleControlEvent(*app_, TreeEvent(file));
  EXPECT_EQ(State().Position, 0);
  EXPECT_EQ(State().FileLength, 20000);
  EXPECT_TRUE(State().RedrawPending);
}

TEST_F(CommandsTest, TreeEventOnAFolderLoadsNothing) {
  // A position other than 0 makes a wrong load visible, since a click that loads a file sets it to
  // 0.
  State().Position = 12;
  HandleControlEvent(*app_, TreeEvent(""));
  EXPECT_EQ(State().CurrentFile, "");
  EXPECT_EQ(State().Position, 12);
  // The fake starts with focused at 0, so this means no control was given the focus, unlike a
  // click on a file, which moves it to the character panel.
  EXPECT_EQ(platform_.focused, 0);
}

TEST_F(CommandsTest, AnUnreadableFileKeepsThePictureButTakesNameAndPosition) {
  State().CurrentFile = WriteFile("shown.bin", std::vector<std::uint8_t>(300, 1));
  // A real load comes first, so there are 300 bytes on screen for the failed one to leave alone.
  LoadAndShowCurrentFile(*app_);
  State().Position = 200;
  // missing.bin is never created, so the read fails. The state is then split: name and position
  // belong to the new choice, while buffer, length and the path in the status bar still belong to
  // shown.bin.
  HandleControlEvent(*app_, TreeEvent(Path("missing.bin")));
  EXPECT_EQ(State().FileLength, 300);
  EXPECT_EQ(State().FileBuffer[0], 1);
  EXPECT_EQ(State().CurrentFile, Path("missing.bin"));
  EXPECT_EQ(State().Position, 0);
  EXPECT_EQ(platform_.statusTexts[StatusPath], Path("shown.bin"));
}

TEST_F(CommandsTest, OpenCancelledChangesNothing) {
  State().CurrentFile = "before";
  State().Position = 3;
  // No dialog answer is scripted, so the fake returns an empty path, which is how it plays a
  // cancelled dialog.
  HandleMenuCommand(*app_, MenuOpen);
  ASSERT_EQ(platform_.dialogs.size(), 1u);
  // Refers to an element inside the vector, so it must not be used after a further dialog is
  // recorded, which may move the elements.
  const FileDialogRequest& asked = platform_.dialogs[0];
  EXPECT_EQ(asked.title, "Please choose file to load");
  EXPECT_EQ(asked.folder, "");
  EXPECT_EQ(asked.fileName, "");
  EXPECT_EQ(asked.filterLabel, "*.*");
  EXPECT_EQ(State().CurrentFile, "before");
  EXPECT_EQ(State().Position, 3);
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic");
}

TEST_F(CommandsTest, OpenChosenLoadsAndNamesTheFileInTheTitle) {
  const std::string file = WriteFile("game.tap", std::vector<std::uint8_t>(42, 9));
  // Must be set before the command runs, because the dialog is answered inside HandleMenuCommand.
  platform_.dialogAnswers = {file};
  State().Position = 3;
  HandleMenuCommand(*app_, MenuOpen);
  EXPECT_EQ(State().CurrentFile, file);
  EXPECT_EQ(State().FileLength, 42);
  EXPECT_EQ(State().Position, 0);
  // File > Open puts the full path in the title, while a click in the tree leaves the title as it
  // was.
  EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + file);
}

TEST_F(CommandsTest, ViewTogglesFromTheControls) {
  struct Case {
    int control;
    std::uint8_t flagBefore, flagAfter;
    bool redraw;
  };
  // Each row turns over one bit and expects the others to stay: with colour and sprite set, the
  // colour control leaves just the sprite bit, and 0x80 comes through the inverse control
  // unchanged. The fill control acts only while FlagSprite is set. A row that changes no flag must
  // not ask for a redraw either.
  const Case cases[] = {
      {ControlColor, 0, FlagColor, true},
      {ControlColor, FlagColor | FlagSprite, FlagSprite, true},
      {ControlInverse, 0x80, 0x80 | FlagInverse, true},
      {ControlMode, FlagFill, FlagFill | FlagSprite, true},
      {ControlMode, FlagSprite | FlagFill, FlagFill, true},
      {ControlFill, FlagSprite, FlagSprite | FlagFill, true},
      {ControlFill, 0, 0, false},  // screen mode: the button's own turn is undone by the refresh
      {ControlWidthLabel, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    State().Flag = c.flagBefore;
    // Flag and RedrawPending are both set anew for each row, or a redraw asked for by one row
    // would hide a missing one in the next.
    State().RedrawPending = false;
    HandleControlEvent(*app_, ControlEvent(c.control));
    EXPECT_EQ(State().Flag, c.flagAfter);
    EXPECT_EQ(State().RedrawPending, c.redraw);
  }
}

TEST_F(CommandsTest, TheFillingButtonInScreenModeShowsFlagFillAgainAfterTheRefresh) {
  State().Flag = FlagFill;                       // screen mode, filling remembered as on
  platform_.controlStates[ControlFill] = false;  // the click turned it over
  HandleControlEvent(*app_, ControlEvent(ControlFill));
  // The click handler leaves Flag alone in screen mode, so the button is out of step until this
  // call writes its state and text again from Flag.
  RefreshControls(*app_);
  EXPECT_TRUE(platform_.controlStates[ControlFill]);
  EXPECT_EQ(platform_.controlTexts[ControlFill], "Filling On (F)");
}

TEST_F(CommandsTest, RefreshShowsTheWholeView) {
  // The length is passed because a string made from the bare literal would stop at the zero byte:
  // 5 letters, the zero and 5 more make 11.
  State().CurrentFile = WriteText("hello.txt", std::string("HELLO\0world", 11));
  LoadAndShowCurrentFile(*app_);
  // Inverse is the one view flag left out, so the checks below see a button shown as off as well
  // as three shown as on.
  State().Flag = FlagSprite | FlagFill | FlagColor;
  State().Width = 32;
  State().Height = 192;
  State().Position = 0;
  RefreshControls(*app_);
  // The panel text ends at the zero byte, while the position line still counts all 11 bytes of the
  // file.
  EXPECT_EQ(platform_.controlTexts[ControlCharPanel], "HELLO");
  EXPECT_EQ(platform_.statusTexts[StatusPosition], " Position: 0 of 11");
  EXPECT_EQ(platform_.controlTexts[ControlMode], "Sprite mode (Z)");
  EXPECT_EQ(platform_.controlTexts[ControlFill], "Filling On (F)");
  EXPECT_EQ(platform_.controlTexts[ControlWidthLabel], "Width: 32");
  EXPECT_EQ(platform_.controlTexts[ControlHeightLabel], "Hight: 192");
  EXPECT_TRUE(platform_.controlStates[ControlMode]);
  EXPECT_TRUE(platform_.controlStates[ControlFill]);
  EXPECT_TRUE(platform_.controlStates[ControlColor]);
  EXPECT_FALSE(platform_.controlStates[ControlInverse]);
}

TEST_F(CommandsTest, PanelBytesReachTheWindowAsUtf8) {
  // 0x80 and 0xE0 are the code page 866 letters A and r in Cyrillic.
  State().CurrentFile = WriteFile("cyr.bin", {0x80, 0xE0, '<', 'b', '>'});
  LoadAndShowCurrentFile(*app_);
  RefreshControls(*app_);
  // 0x80 becomes U+0410, in UTF-8 D0 90, and 0xE0 becomes U+0440, D1 80. The ASCII bytes pass
  // through as they are, so the angle brackets are not escaped as markup.
  EXPECT_EQ(platform_.controlTexts[ControlCharPanel], "\xD0\x90\xD1\x80<b>");
}

TEST_F(CommandsTest, TheClockShowsTheLocalTime) {
  // The fake's clock is fixed, so the expected text doesn't depend on when the test runs.
  platform_.time = {23, 59, 59};
  UpdateClock(platform_);
  EXPECT_EQ(platform_.statusTexts[StatusClock], "  23:59:59");
}

TEST_F(CommandsTest, HelpShowsTheTextUpToItsFirstZeroByte) {
  const std::string title = "Bytemosaic: \xD0\xA1\xD0\xBF\xD1\x80\xD0\xB0\xD0\xB2\xD0\xBA\xD0\xB0.";
  struct Case {
    const char* name;
    bool inWorkingDir;
    bool inDataFolder;
    std::string text;
    std::string shown;
  };
  // The first text is 16 bytes long, 9 before the zero byte, then the zero and 6 that must not
  // appear. The last is 1 MiB, of which 65536 bytes are shown. The fourth row tells a missing file
  // from an empty one: an empty file in the working directory still wins over the data folder.
  const Case cases[] = {
      {"working directory", true, true, std::string("Keys\nmore\0hidden", 16), "Keys\nmore"},
      {"data folder when the working directory has none", false, true, "from data", "from data"},
      {"neither: an empty box", false, false, "", ""},
      {"an empty file in the working directory wins", true, true, "", ""},
      {"a huge file: its first 64 KiB", true, true, std::string(1 << 20, 'h'), std::string(65536, 'h')},
  };
  std::filesystem::create_directory(Path("share"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both copies go before each row, since a file left by the row before would be found where
    // this row expects none.
    std::filesystem::remove(Path("bytemosaic.txt"));
    std::filesystem::remove(Path("share/bytemosaic.txt"));
    if (c.inWorkingDir) WriteText("bytemosaic.txt", c.text);
    // When both places have a file, the one in the data folder holds a decoy, so reading the wrong
    // one shows up in the text.
    if (c.inDataFolder) WriteText("share/bytemosaic.txt", c.inWorkingDir ? "not this" : c.text);
    platform_.dataFolder = Path("share/");
    platform_.textBoxes.clear();
    HandleMenuCommand(*app_, MenuHelp);
    // Stops the test when no box was shown, because the next lines read element 0.
    ASSERT_EQ(platform_.textBoxes.size(), 1u);
    EXPECT_EQ(platform_.textBoxes[0].first, title);
    EXPECT_EQ(platform_.textBoxes[0].second, c.shown);
  }
}

TEST_F(CommandsTest, ExitAsksTheLoopToEnd) {
  HandleMenuCommand(*app_, MenuExit);
  // Exit only raises this flag. No event loop runs in this test, so nothing acts on it.
  EXPECT_TRUE(State().QuitRequested);
}

TEST(DialogPreset, SplitsAtTheLastSeparatorAndDropsNamesNoFileMayHave) {
  struct Case {
    const char* preset;
    const char* folder;
    const char* name;
  };
  // The cut is at the last slash. A file directly under the root keeps "/" as its folder, and a
  // path ending in a slash has no name. A name holding a question mark, bar, tab, backslash or
  // quote is dropped whole, but its folder is still kept, so the dialog can open in the right
  // place.
  const Case cases[] = {
      {"/data/game.scr", "/data", "game.scr"},
      {"scr", "", "scr"},
      {"", "", ""},
      {"/pic.scr", "/", "pic.scr"},
      {"/data/sub/", "/data/sub", ""},
      {"/data/what?.scr", "/data", ""},
      {"/data/a|b", "/data", ""},
      {"/data/tab\there", "/data", ""},
      {"/data/back\\slash", "/data", ""},
      {"/data/quote\"d", "/data", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    const DialogPreset split = SplitDialogPreset(c.preset);
    EXPECT_EQ(split.folder, c.folder);
    EXPECT_EQ(split.fileName, c.name);
  }
}

TEST_F(CommandsTest, SaveAsOffersTheDefaultNameAndWritesTheScreen) {
  // 7000 bytes are more than one screen, so the check below also shows that the export stops at
  // the screen's size and not at the file's end.
  State().CurrentFile = WriteFile("game.tap", std::vector<std::uint8_t>(7000, 0xAA));
  LoadAndShowCurrentFile(*app_);
  platform_.dialogAnswers = {Path("out.scr")};
  HandleMenuCommand(*app_, MenuSaveAs);
  ASSERT_EQ(platform_.dialogs.size(), 1u);
  EXPECT_EQ(platform_.dialogs[0].title, "Please choose file to save");
  EXPECT_EQ(platform_.dialogs[0].folder, dir_);
  // The extension is replaced, not added: game.tap is offered as game.scr.
  EXPECT_EQ(platform_.dialogs[0].fileName, "game.scr");
  EXPECT_EQ(platform_.dialogs[0].filterLabel, "*.scr");
  // 256 x 192 pixels at 8 to a byte make 6144 bytes. FlagColor is not set here; with it set, as in
  // the export tests, the file has 6912.
  EXPECT_EQ(ReadText("out.scr"), std::string(6144, '\xAA'));
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 1);
  EXPECT_TRUE(platform_.messageBoxes.empty());
}

TEST_F(CommandsTest, SaveAsCancelledTouchesNothing) {
  HandleMenuCommand(*app_, MenuSaveAs);
  ASSERT_EQ(platform_.dialogs.size(), 1u);
  EXPECT_EQ(platform_.dialogs[0].folder, "");
  // With no file opened the offered name is the bare "scr", the same folder and name as the "scr"
  // row of the DialogPreset table.
  EXPECT_EQ(platform_.dialogs[0].fileName, "scr");
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 0);
  EXPECT_TRUE(platform_.messageBoxes.empty());
}

TEST_F(CommandsTest, AFailedExportKeepsTheOldFileSaysWhyAndLeavesTheTree) {
  std::filesystem::create_directory(Path("target.scr"));  // a folder where the file should go
  platform_.dialogAnswers = {Path("target.scr")};
  HandleMenuCommand(*app_, MenuSaveAs);
  // The failed write must not have removed or replaced the folder that was in its way.
  EXPECT_TRUE(std::filesystem::is_directory(Path("target.scr")));
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 0);
  ASSERT_EQ(platform_.messageBoxes.size(), 1u);
  EXPECT_EQ(platform_.messageBoxes[0].first, "Error");
  EXPECT_NE(platform_.messageBoxes[0].second.find(Path("target.scr")), std::string::npos);
}

// Save as onto the file being viewed, by its name or through a link, asks
// first and keeps it on No; any other file is replaced without a question.
TEST_F(CommandsTest, SaveAsAsksBeforeReplacingTheFileBeingViewed) {
  // One repeated byte, so only the length can tell old from new: the file starts with 6912 bytes
  // and a save writes 6144.
  const std::vector<std::uint8_t> shown(6912, 0x5A);
  State().CurrentFile = WriteFile("x.scr", shown);
  LoadAndShowCurrentFile(*app_);
  // The link has another path but leads to the same file, so comparing names alone would miss it.
  std::filesystem::create_symlink(Path("x.scr"), Path("link.scr"));
  for (const std::string name : {"x.scr", "link.scr"}) {
    SCOPED_TRACE(name);
    platform_.questions.clear();
    platform_.dialogAnswers = {Path(name)};
    // No answer is scripted in yesNoAnswers, so the fake says No to the question.
    HandleMenuCommand(*app_, MenuSaveAs);
    ASSERT_EQ(platform_.questions.size(), 1u);
    EXPECT_EQ(platform_.questions[0].first, "Save as");
    EXPECT_NE(platform_.questions[0].second.find(Path(name)), std::string::npos);
    EXPECT_EQ(ReadText("x.scr"), std::string(6912, '\x5A'));
    // The log is not cleared between rounds, so 0 here covers every round so far.
    EXPECT_EQ(platform_.Count("RebuildFileTree"), 0);
  }

  platform_.questions.clear();
  platform_.dialogAnswers = {Path("other.scr")};
  // This file exists too, which shows that the question depends on the file being viewed and not
  // on the target being there.
  WriteText("other.scr", "old");
  HandleMenuCommand(*app_, MenuSaveAs);
  EXPECT_TRUE(platform_.questions.empty());
  EXPECT_EQ(ReadText("other.scr"), std::string(6144, '\x5A'));

  platform_.dialogAnswers = {Path("x.scr")};
  platform_.yesNoAnswers = {true};
  HandleMenuCommand(*app_, MenuSaveAs);
  EXPECT_EQ(platform_.questions.size(), 1u);
  // Yes lets the write through: the file shrinks from 6912 to 6144 bytes.
  EXPECT_EQ(ReadText("x.scr"), std::string(6144, '\x5A'));
  EXPECT_TRUE(platform_.messageBoxes.empty());
}

// Save as onto a device, FIFO or socket says why in the "Error" box and
// leaves the node as it was; onto an existing file keeps that file's rights.
TEST_F(CommandsTest, SaveAsOntoANodeFailsAndAFileKeepsItsRights) {
  for (const NodeKind kind : kNodeKinds) {
    SCOPED_TRACE(NodeName(kind));
    const std::string node = Path(std::string(NodeName(kind)));
    if (!MakeNode(kind, node)) continue;  // a device node needs root
    platform_.messageBoxes.clear();
    platform_.dialogAnswers = {node};
    HandleMenuCommand(*app_, MenuSaveAs);
    // A save that wrote a new file and renamed it over the target would leave a regular file here
    // instead of the node.
    EXPECT_TRUE(IsNode(kind, node));
    ASSERT_EQ(platform_.messageBoxes.size(), 1u);
    EXPECT_EQ(platform_.messageBoxes[0].first, "Error");
    // The whole message is compared, so the path and the reason must both be in it, in this order.
    EXPECT_EQ(platform_.messageBoxes[0].second, "Can't save " + node + ": " + std::string(kNotARegularFile));
  }
  EXPECT_EQ(platform_.Count("RebuildFileTree"), 0);

  WriteText("kept.scr", "old");
  // 0640 is set by hand because a newly made file often gets 0644 or 0600, and such a change of
  // rights would then show.
  std::filesystem::permissions(Path("kept.scr"), std::filesystem::perms(0640));
  platform_.dialogAnswers = {Path("kept.scr")};
  HandleMenuCommand(*app_, MenuSaveAs);
  // No file is loaded in this test, and the save still writes a full screen of 6144 bytes.
  EXPECT_EQ(ReadText("kept.scr").size(), 6144u);
  EXPECT_EQ(std::filesystem::status(Path("kept.scr")).permissions(), std::filesystem::perms(0640));
}

// A failed load (by File > Open, the tree, or the name the program was
// started with) keeps the name, title and place it is specified to take,
// but the bytes on screen are still the old file's: the lines under the
// tree say the new one could not be read and why, and Save as onto the file
// really shown asks first, while the unread file's name asks nothing.
TEST_F(CommandsTest, AfterAFailedLoadTheQuestionFollowsTheBytesShown) {
  // The three ways differ in who sets the name: the menu and tree handlers do it themselves, while
  // for Start the test sets CurrentFile before it calls the load.
  enum class Way { OpenMenu, Tree, Start };
  struct Case {
    Way way;
    std::string name;  // what is chosen, made below
    std::string reason;
  };
  const Case cases[] = {
      {Way::OpenMenu, "fifo.scr", "a FIFO, not a regular file"}, {Way::Tree, "fifo.scr", "a FIFO, not a regular file"},
      {Way::Start, "fifo.scr", "a FIFO, not a regular file"},    {Way::OpenMenu, "folder.scr", "a folder, not a file"},
      {Way::Tree, "missing.scr", "No such file or directory"},
  };
  // Opening a FIFO for reading blocks while it has no writer, so a load that simply opened it
  // would hang this test instead of failing.
  ASSERT_EQ(::mkfifo(Path("fifo.scr").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder.scr"));
  const std::vector<std::uint8_t> shown(6912, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " by way " + std::to_string(static_cast<int>(c.way)));
    // Written and loaded again for each row, so that every failure starts from the same 6912 bytes
    // on screen and not from the state the row before left.
    WriteFile("shown.scr", shown);
    State().CurrentFile = Path("shown.scr");
    LoadAndShowCurrentFile(*app_, LoadPlace::Start);
    RefreshLocation(*app_);
    // Proves that the good load removed the reason left by the previous row, so the one found
    // further down comes from this row.
    EXPECT_EQ(platform_.controlTexts[ControlLocation].find("Can't read"), std::string::npos);

    const std::string chosen = Path(c.name);
    switch (c.way) {
      case Way::OpenMenu:
        platform_.dialogAnswers = {chosen};
        HandleMenuCommand(*app_, MenuOpen);
        EXPECT_EQ(platform_.windowTitle, "Bytemosaic: " + chosen);
        break;
      case Way::Tree:
        HandleControlEvent(*app_, TreeEvent(chosen));
        break;
      case Way::Start:
        State().CurrentFile = chosen;
        LoadAndShowCurrentFile(*app_);
        break;
    }
    EXPECT_EQ(State().CurrentFile, chosen);
    // The length is still that of shown.scr although CurrentFile already names the other file. The
    // question below has to follow this buffer and not the name.
    EXPECT_EQ(State().FileLength, 6912);
    RefreshLocation(*app_);
    const std::string& lines = platform_.controlTexts[ControlLocation];
    EXPECT_NE(lines.find("Can't read it: " + c.reason), std::string::npos) << lines;

    // Onto the file shown: asked, and No keeps all its 6912 bytes.
    platform_.questions.clear();
    platform_.dialogAnswers = {Path("shown.scr")};
    HandleMenuCommand(*app_, MenuSaveAs);
    // CurrentFile names the unread file here, so a check against that name would ask nothing and
    // the file on screen would be overwritten.
    ASSERT_EQ(platform_.questions.size(), 1u);
    EXPECT_EQ(ReadText("shown.scr"), std::string(shown.begin(), shown.end()));
    // The same question before Export picture writes over it.
    platform_.questions.clear();
    platform_.dialogAnswers = {Path("shown.scr")};
    HandleMenuCommand(*app_, MenuExportPicture);
    EXPECT_EQ(platform_.questions.size(), 1u);
    EXPECT_EQ(ReadText("shown.scr"), std::string(shown.begin(), shown.end()));
  }
  // A file shown again clears the line.
  HandleControlEvent(*app_, TreeEvent(Path("shown.scr")));
  RefreshLocation(*app_);
  EXPECT_EQ(platform_.controlTexts[ControlLocation].find("Can't read"), std::string::npos);
}

}  // namespace
}  // namespace bytemosaic::testing
