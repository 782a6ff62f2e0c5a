// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/keyboard.h"
#include "core/keyboard_navigation.h"
#include "core/viewer_state.h"
#include "tests/core/fake_key_source.h"

namespace bytemosaic {
namespace {

using testing::FakeKeySource;

// Drives HandleKeyboard with scripted key states and compares the viewer state that results. Most
// tests are Script rows: a builder makes a start view, the passes and the expected end view, and
// one parameterized body plays them through a fake key source, calling UpdateSteps and then
// HandleKeyboard in each pass. Two further tests set up their own state, one for the sprite sheet
// and layouts, the other for a keyboard that failed to open. A key acts either while it is held or
// when its release is noticed, which is why some rows need several passes.
constexpr std::int64_t kLength = 100000;
constexpr std::int64_t kBig = 5'000'000'000;  // past 4 GiB: 32-bit offsets would wrap
// 2147483648, one more than the largest signed 32-bit value.
constexpr std::int64_t k2GiB = std::int64_t{1} << 31;
constexpr std::uint8_t kKeyA = 0x1E;
constexpr std::uint8_t kKeypadLeft = 0x4B;
// This code does not count as a key for redraws: holding it alone must leave RedrawPending false.
constexpr std::uint8_t kNoKey = 0xFF;

// The part of the viewer state that a script sets and compares. The defaults describe screen mode,
// with no flag set, so a builder names just the fields that differ. Width and height still matter
// in screen mode, because a later switch to sprite mode takes its steps from them.
struct View {
  std::uint8_t flag = 0;
  std::uint8_t width = 2;
  std::uint8_t height = 192;
  std::int64_t position = 0;
  std::int64_t fileLength = kLength;
};

// One pass of the main loop as the keyboard sees it: the keys down at the
// poll, or a window that is not in front (the read fails).
struct Pass {
  std::vector<std::uint8_t> down;
  bool inFront = true;
};
// Lists keys that would move the position, arm a toggle and quit if they got through. As the read
// fails, none of them may have an effect.
const Pass kAway{{KeyLeft, KeyC, KeyEsc}, false};

struct Script {
  std::string name;
  View start;
  std::vector<Pass> passes;
  View end;
  bool redraw;  // RedrawPending after the last pass
  bool quit = false;
};

// Steps the main loop would take: new step sizes, then the keyboard, then the
// redraw that clears the request at the end of every pass.
class HandleKeyboardTest : public ::testing::TestWithParam<Script> {};

// Plays all passes against one state and one poller, so a key seen down in one pass can be
// reported as released in a later one. The view is compared after the last pass, not in between.
TEST_P(HandleKeyboardTest, EndsInTheExpectedView) {
  const Script& script = GetParam();
  FakeKeySource keys;
  KeyboardPoller poller;
  OpenKeyboard(poller, keys);
  ViewerState state;
  state.Flag = script.start.flag;
  state.Width = script.start.width;
  state.Height = script.start.height;
  state.Position = script.start.position;
  state.FileLength = script.start.fileLength;
  for (const Pass& pass : script.passes) {
    // Esc may ask to quit in the last pass of a script but not earlier, since the real loop would
    // not run the passes that follow.
    ASSERT_FALSE(state.QuitRequested) << "the loop would have stopped";
    keys.down = pass.down;
    keys.inFront = pass.inFront;
    // Clearing the request here means the final check tells about the last pass alone. A script
    // whose key is let go in pass three and which idles in pass four therefore expects no redraw.
    state.RedrawPending = false;
    // The steps must be worked out before the keys are handled, so a pass uses the mode and size
    // it began with. With Z held in pass one and Down in passes two and three, pass two leaves
    // screen mode but still moves 256, and pass three moves one row of 2 bytes, ending at 258.
    UpdateSteps(state);
    HandleKeyboard(state, poller);
  }
  EXPECT_EQ(state.Position, script.end.position);
  // A std::uint8_t would be printed as a character when the check fails; as an int it is printed
  // as a number.
  EXPECT_EQ(int{state.Flag}, int{script.end.flag});
  EXPECT_EQ(int{state.Width}, int{script.end.width});
  EXPECT_EQ(int{state.Height}, int{script.end.height});
  // No key may change the file length, and the builders copy it unchanged from start to end.
  EXPECT_EQ(state.FileLength, script.end.fileLength);
  EXPECT_EQ(state.RedrawPending, script.redraw);
  EXPECT_EQ(state.QuitRequested, script.quit);
}

// GoogleTest finds this overload through the namespace of Script and prints the script's name for
// the parameter instead of its raw contents.
void PrintTo(const Script& script, std::ostream* out) { *out << script.name; }

// The name becomes part of the test's name, so it must be unique within its suite and hold just
// letters, digits and underscores.
std::string ScriptName(const ::testing::TestParamInfo<Script>& info) { return info.param.name; }

// One pass with `keys` held that only moves Position.
Script Move(std::string name, View start, std::vector<std::uint8_t> keys, std::int64_t position) {
  // Starting from a copy means that a key which also changes the mode, the size or the file length
  // fails the test.
  View end = start;
  end.position = position;
  // A redraw is expected even when the position stays where it was, as with Left at offset 0,
  // because a held key is enough to ask for one.
  return {std::move(name), start, {{std::move(keys)}}, end, true};
}

// A screen mode view, where the line step is 256 bytes and the page step 6912, or 27 lines.
View At(std::int64_t position, std::int64_t fileLength = kLength) {
  return {.position = position, .fileLength = fileLength};
}
// With the default size a row is 3 bytes and a whole sprite 3 * 8 = 24, which are the line and
// page steps the sprite rows expect.
View SpriteAt(std::int64_t position, std::uint8_t width = 3, std::uint8_t height = 8,
              std::int64_t fileLength = kLength) {
  return {.flag = FlagSprite, .width = width, .height = height, .position = position, .fileLength = fileLength};
}

// Moves stop at 0 and at the file length, which is itself a valid position. The rows sit on both
// sides of each limit: Up from 256 gives 0, from 257 gives 1, and from 255 gives 0 rather than a
// negative offset. A position already beyond the end is treated differently by key: Left still
// goes back one byte and Right stays put, while Down, Page Down and End bring it back to the
// length.
std::vector<Script> PlainSteps() {
  // Rows with two keys show which acts first. At 0, Left does nothing and Right then gives 1; in
  // the other order the result would be 0. Home runs before End, so holding both ends at the file
  // length.
  return {
      Move("LeftAtZero", At(0), {KeyLeft}, 0),
      Move("LeftStepsBack", At(5), {KeyLeft}, 4),
      Move("LeftBeyondTheEnd", At(kLength + 10), {KeyLeft}, kLength + 9),
      Move("RightAtTheEnd", At(kLength), {KeyRight}, kLength),
      Move("RightToTheEnd", At(kLength - 1), {KeyRight}, kLength),
      Move("RightBeyondTheEnd", At(kLength + 10), {KeyRight}, kLength + 10),
      Move("RightNothingLoaded", At(0, 0), {KeyRight}, 0),
      Move("UpAtLineStep", At(256), {KeyUp}, 0),
      Move("UpAboveLineStep", At(257), {KeyUp}, 1),
      Move("UpBelowLineStep", At(255), {KeyUp}, 0),
      Move("UpNothingLoaded", At(0, 0), {KeyUp}, 0),
      Move("DownAtEndMinusLineStep", At(kLength - 256), {KeyDown}, kLength),
      Move("DownBelowEndMinusLineStep", At(kLength - 257), {KeyDown}, kLength - 1),
      Move("DownBeyondTheEnd", At(kLength + 10), {KeyDown}, kLength),
      Move("DownFileShorterThanLine", At(0, 100), {KeyDown}, 100),
      Move("DownNothingLoaded", At(0, 0), {KeyDown}, 0),
      Move("Home", At(5000), {KeyHome}, 0),
      Move("HomeBeyondTheEnd", At(kLength + 10), {KeyHome}, 0),
      Move("End", At(0), {KeyEnd}, kLength),
      Move("EndBeyondTheEnd", At(kLength + 10), {KeyEnd}, kLength),
      Move("EndNothingLoaded", At(0, 0), {KeyEnd}, 0),
      Move("PageUpAtPageStep", At(6912), {KeyPageUp}, 0),
      Move("PageUpAbovePageStep", At(6913), {KeyPageUp}, 1),
      Move("PageUpNothingLoaded", At(0, 0), {KeyPageUp}, 0),
      Move("PageDownAtEndMinusPageStep", At(kLength - 6912), {KeyPageDown}, kLength),
      Move("PageDownBelowEndMinusPageStep", At(kLength - 6913), {KeyPageDown}, kLength - 1),
      Move("PageDownFileShorterThanPage", At(0, 5000), {KeyPageDown}, 5000),
      Move("PageDownBeyondTheEnd", At(kLength + 10), {KeyPageDown}, kLength),
      Move("PageDownNothingLoaded", At(0, 0), {KeyPageDown}, 0),
      // Several keys in one pass act in the order of the steps.
      Move("LeftAndRightAtZero", At(0), {KeyRight, KeyLeft}, 1),
      Move("LeftAndRightAtTheEnd", At(kLength), {KeyLeft, KeyRight}, kLength),
      Move("LeftAndRightInTheMiddle", At(50), {KeyLeft, KeyRight}, 50),
      Move("LeftAndRightNothingLoaded", At(0, 0), {KeyLeft, KeyRight}, 0),
      Move("HomeAndEnd", At(500), {KeyEnd, KeyHome}, kLength),
      Move("DownThenPageUp", At(10000), {KeyPageUp, KeyDown}, 10000 + 256 - 6912),
      Move("EndThenPageUp", At(0), {KeyEnd, KeyPageUp}, kLength - 6912),
      Move("KeypadArrowsDoNothing", At(500), {kKeypadLeft, 0x4D, 0x48, 0x50, 0x47, 0x4F, 0x49, 0x51}, 500),
      // In sprite mode a line is a sprite row and a page a whole sprite.
      Move("SpriteDownIsOneRow", SpriteAt(0), {KeyDown}, 3),
      Move("SpriteUpIsOneRow", SpriteAt(10), {KeyUp}, 7),
      Move("SpriteUpAtRowWidth", SpriteAt(3), {KeyUp}, 0),
      Move("SpritePageDownIsOneSprite", SpriteAt(0), {KeyPageDown}, 24),
      Move("SpritePageUpAtOneSprite", SpriteAt(24), {KeyPageUp}, 0),
      Move("SpritePageDownNearTheEnd", SpriteAt(kLength - 24), {KeyPageDown}, kLength),
      // Offsets past what 32 bits hold.
      Move("BigDown", At(4'000'000'000, kBig), {KeyDown}, 4'000'000'256),
      Move("BigEnd", At(0, kBig), {KeyEnd}, kBig),
      Move("BigPageUp", At(3'000'000'000, kBig), {KeyPageUp}, 3'000'000'000 - 6912),
      Move("BigLeftAt2GiB", At(std::int64_t{1} << 31, kBig), {KeyLeft}, (std::int64_t{1} << 31) - 1),
      Move("BigRightAt4GiB", At(std::int64_t{1} << 32, kBig), {KeyRight}, (std::int64_t{1} << 32) + 1),
      Move("BigPageDownAtEndMinusPage", At(kBig - 6912, kBig), {KeyPageDown}, kBig),
      // Just past 2 GiB a 32-bit comparison takes the position for negative.
      Move("DownPast2GiB", At(k2GiB + 5, k2GiB + 100), {KeyDown}, k2GiB + 100),
      Move("PageDownPast2GiB", At(k2GiB + 10, k2GiB + 3000), {KeyPageDown}, k2GiB + 3000),
      Move("UpPast2GiB", At(k2GiB + 10, k2GiB + 3000), {KeyUp}, k2GiB + 10 - 256),
      Move("PageUpPast2GiB", At(k2GiB + 10, k2GiB + 3000), {KeyPageUp}, k2GiB + 10 - 6912),
      Move("RightPast2GiB", At(k2GiB + 10, k2GiB + 3000), {KeyRight}, k2GiB + 11),
  };
}

// Each returned script becomes a test of its own, and the prefix Plain keeps its name apart from
// those of the other groups that share the same test body.
INSTANTIATE_TEST_SUITE_P(Plain, HandleKeyboardTest, ::testing::ValuesIn(PlainSteps()), ScriptName);

// One pass with Shift and `keys` held.
Script Size(std::string name, View start, std::vector<std::uint8_t> keys, std::uint8_t width, std::uint8_t height,
            std::int64_t position, std::uint8_t shift = KeyLeftShift) {
  // Shift turns the arrow keys from moving into resizing, and Page Up and Page Down into steps of
  // eight rows.
  keys.push_back(shift);
  View end = start;
  end.width = width;
  end.height = height;
  end.position = position;
  // The redraw is expected even where a limit stops the change, as when a width of 32 is asked to
  // grow.
  return {std::move(name), start, {{std::move(keys)}}, end, true};
}

// The position lies in the middle of a short file, so an arrow key that moved instead of resizing
// would show. The sizes are not limited here, which lets the rows start from 0 or from above the
// limits.
View Sized(std::uint8_t width, std::uint8_t height, std::int64_t position = 500, std::int64_t fileLength = 1000) {
  return {.flag = FlagSprite, .width = width, .height = height, .position = position, .fileLength = fileLength};
}

// Growing stops at width 32 and height 192, shrinking at 1. A size already above its limit cannot
// grow but still shrinks by one, so 200 becomes 199 and is not pulled down to 32. Width 0 stays 0
// when narrowed, where a plain decrement of the byte would wrap to 255, and it becomes 1 when
// widened.
std::vector<Script> SizeSteps() {
  // Narrower acts before wider: 32 goes to 31 and back to 32, while 1 stays 1 and then becomes 2.
  // Both act before the page keys, which use the new width in the same pass: widening 2 to 3 and
  // paging down moves 8 * 3 = 24 bytes, and narrowing 3 to 2 and paging up from 100 moves 16, to
  // 84.
  return {
      Size("NarrowerByOne", Sized(2, 8), {KeyLeft}, 1, 8, 500),
      Size("NarrowerStopsAtOne", Sized(1, 8), {KeyLeft}, 1, 8, 500),
      Size("NarrowerFromAboveTheLimit", Sized(200, 8), {KeyLeft}, 199, 8, 500),
      Size("NarrowerLeavesZero", Sized(0, 8), {KeyLeft}, 0, 8, 500),
      Size("WiderByOne", Sized(31, 8), {KeyRight}, 32, 8, 500),
      Size("WiderStopsAt32", Sized(32, 8), {KeyRight}, 32, 8, 500),
      Size("WiderNotAboveTheLimit", Sized(33, 8), {KeyRight}, 33, 8, 500),
      Size("WiderNotAt255", Sized(255, 8), {KeyRight}, 255, 8, 500),
      Size("WiderFromZero", Sized(0, 8), {KeyRight}, 1, 8, 500),
      Size("NarrowerAndWiderAt32", Sized(32, 8), {KeyLeft, KeyRight}, 32, 8, 500),
      Size("NarrowerAndWiderAtOne", Sized(1, 8), {KeyLeft, KeyRight}, 2, 8, 500),
      Size("LowerByOne", Sized(2, 2), {KeyUp}, 2, 1, 500),
      Size("LowerStopsAtOne", Sized(2, 1), {KeyUp}, 2, 1, 500),
      Size("LowerFromAboveTheLimit", Sized(2, 250), {KeyUp}, 2, 249, 500),
      Size("TallerByOne", Sized(2, 191), {KeyDown}, 2, 192, 500),
      Size("TallerStopsAt192", Sized(2, 192), {KeyDown}, 2, 192, 500),
      Size("TallerNotAboveTheLimit", Sized(2, 193), {KeyDown}, 2, 193, 500),
      Size("TallerFromZero", Sized(2, 0), {KeyDown}, 2, 1, 500),
      Size("RightShiftWorksToo", Sized(5, 8), {KeyLeft}, 4, 8, 500, KeyRightShift),
      Size("EightRowsBackAtTheStep", Sized(2, 8, 16), {KeyPageUp}, 2, 8, 0),
      Size("EightRowsBack", Sized(2, 8, 17), {KeyPageUp}, 2, 8, 1),
      Size("EightRowsOnAtEndMinusStep", Sized(2, 8, 984), {KeyPageDown}, 2, 8, 1000),
      Size("EightRowsOn", Sized(2, 8, 983), {KeyPageDown}, 2, 8, 999),
      Size("EightRowsOnShortFile", Sized(2, 8, 0, 10), {KeyPageDown}, 2, 8, 10),
      Size("EightRowsOnBeyondTheEnd", Sized(2, 8, 2000), {KeyPageDown}, 2, 8, 1000),
      Size("EightRowsOfTheNewWidth", Sized(2, 8, 0), {KeyRight, KeyPageDown}, 3, 8, 24),
      Size("EightRowsBackOfTheNewWidth", Sized(3, 8, 100), {KeyLeft, KeyPageUp}, 2, 8, 84),
      Size("EightRowsBigWidth", Sized(32, 8, 500), {KeyPageUp}, 32, 8, 244),
      Size("OtherKeysDoNothing", Sized(2, 8), {KeyHome, KeyEnd, KeyEsc}, 2, 8, 500),
      // In screen mode Shift stops everything, but the picture is redrawn.
      Size("ScreenModeLeft", At(500), {KeyLeft}, 2, 192, 500),
      Size("ScreenModeRight", At(500), {KeyRight}, 2, 192, 500),
      Size("ScreenModeUp", At(500), {KeyUp}, 2, 192, 500),
      Size("ScreenModeDown", At(500), {KeyDown}, 2, 192, 500),
      Size("ScreenModePageUp", At(10000), {KeyPageUp}, 2, 192, 10000),
      Size("ScreenModePageDown", At(10000), {KeyPageDown}, 2, 192, 10000),
      Size("ScreenModeHomeEnd", At(10000), {KeyHome, KeyEnd}, 2, 192, 10000),
  };
}

INSTANTIATE_TEST_SUITE_P(Size, HandleKeyboardTest, ::testing::ValuesIn(SizeSteps()), ScriptName);

// Here redraw is about the last pass: true while a key is held or when a release flips a flag,
// false for an idle pass after that.
Script Toggle(std::string name, std::uint8_t startFlag, std::vector<Pass> passes, std::uint8_t endFlag, bool redraw) {
  // A position away from both ends lets an unwanted move in either direction show up.
  View start{.flag = startFlag, .position = 500};
  View end = start;
  end.flag = endFlag;
  return {std::move(name), start, std::move(passes), end, redraw};
}

constexpr std::uint8_t kSprite = FlagSprite;

// A toggle flips its flag in the pass that finds the key up after an earlier pass saw it down, so
// holding it longer does not repeat it. A pass with Shift held, or one whose read fails, leaves
// the remembered press alone. C down, then C with Shift, then Shift alone, then nothing flips the
// colour flag in the fourth pass.
std::vector<Script> Toggles() {
  // In screen mode a release of F is used up without effect, so switching to sprite mode
  // afterwards does not bring it back. If F is still down when Z switches the mode, its later
  // release does set the fill flag.
  return {
      Toggle("HeldToggleWaitsForTheRelease", 0, {{{KeyC}}, {{KeyC}}}, 0, true),
      Toggle("ColourOnRelease", 0, {{{KeyC}}, {}}, FlagColor, true),
      Toggle("InverseOnRelease", 0, {{{KeyX}}, {}}, FlagInverse, true),
      Toggle("SpriteOnRelease", 0, {{{KeyZ}}, {}}, FlagSprite, true),
      Toggle("SpriteOffOnRelease", kSprite, {{{KeyZ}}, {}}, 0, true),
      Toggle("FillOnReleaseInSpriteMode", kSprite, {{{KeyF}}, {}}, kSprite | FlagFill, true),
      Toggle("FillOffOnReleaseInSpriteMode", kSprite | FlagFill, {{{KeyF}}, {}}, kSprite, true),
      Toggle("ColourAndInverseTogether", 0, {{{KeyC, KeyX}}, {}}, FlagColor | FlagInverse, true),
      Toggle("OnePressOneToggle", 0, {{{KeyC}}, {{KeyC}}, {}, {}}, FlagColor, false),
      Toggle("TwoPressesTwoToggles", 0, {{{KeyC}}, {}, {{KeyC}}, {}}, 0, true),
      Toggle("UnknownBitsKept", 0xA0, {{{KeyC}}, {}}, 0xA0 | FlagColor, true),
      // F is spent in screen mode: no change, no redraw, nothing later.
      Toggle("FReleasedInScreenMode", 0, {{{KeyF}}, {}}, 0, false),
      // F went down in screen mode and up in sprite mode: its release counts.
      Toggle("FHeldAcrossModeChange", 0, {{{KeyF}}, {{KeyF, KeyZ}}, {{KeyF}}, {}}, kSprite | FlagFill, true),
      Toggle("FSpentBeforeSpriteMode", 0, {{{KeyF}}, {}, {{KeyZ}}, {}, {}}, kSprite, false),
      // F acts before Z, so it sees the mode Z leaves.
      Toggle("FAndZInSpriteMode", kSprite, {{{KeyF, KeyZ}}, {}}, FlagFill, true),
      Toggle("FAndZInScreenMode", 0, {{{KeyF, KeyZ}}, {}}, kSprite, true),
      // No release test is made while Shift is down.
      Toggle("ToggleUnderShift", 0, {{{KeyLeftShift}}, {{KeyLeftShift, KeyC}}, {{KeyLeftShift}}, {}}, 0, false),
      Toggle("ToggleUnderShiftInSpriteMode", kSprite,
             {{{KeyRightShift}}, {{KeyRightShift, KeyZ, KeyF}}, {{KeyRightShift}}, {}}, kSprite, false),
      Toggle("ReleaseUnderShiftWaits", 0, {{{KeyC}}, {{KeyC, KeyLeftShift}}, {{KeyLeftShift}}}, 0, true),
      Toggle("ReleaseAfterShiftWentDown", 0, {{{KeyC}}, {{KeyC, KeyLeftShift}}, {{KeyLeftShift}}, {}}, FlagColor, true),
      // The window lost the front with the key down and got it back with the key up.
      Toggle("ReleaseWhileAwayWaits", 0, {{{KeyC}}, kAway}, 0, false),
      Toggle("ReleaseWhileAway", 0, {{{KeyC}}, kAway, {}}, FlagColor, true),
      Toggle("ReleaseWhileAwayTwice", 0, {{{KeyX}}, kAway, kAway, {}}, FlagInverse, true),
  };
}

INSTANTIATE_TEST_SUITE_P(Toggles, HandleKeyboardTest, ::testing::ValuesIn(Toggles()), ScriptName);

// The general builder: it takes the whole end view, for scripts where several fields change or
// nothing does. Quit defaults to false, so a row must ask for it.
Script Passes(std::string name, View start, std::vector<Pass> passes, View end, bool redraw, bool quit = false) {
  return {std::move(name), start, std::move(passes), end, redraw, quit};
}

// Esc acts while it is held, not on release, and not while Shift is down. With Shift and Esc down
// and then Esc alone, the second pass quits. That pass also expects a redraw, since Esc is a held
// key like the others.
std::vector<Script> RedrawAndQuit() {
  const View screen = At(500);
  const View sprite = SpriteAt(500);
  return {
      Passes("NoKeyNoRedraw", screen, {{}}, screen, false),
      Passes("AnyLetterRedraws", screen, {{{kKeyA}}}, screen, true),
      Passes("ShiftAloneRedraws", screen, {{{KeyRightShift}}}, screen, true),
      Passes("Code255IsNoKey", screen, {{{kNoKey}}}, screen, false),
      Passes("NothingWhileAway", screen, {kAway}, screen, false),
      Passes("EscQuits", screen, {{{KeyEsc}}}, screen, true, true),
      Passes("ShiftEscDoesNotQuit", screen, {{{KeyLeftShift, KeyEsc}}}, screen, true),
      Passes("ShiftEscDoesNotQuitInSpriteMode", sprite, {{{KeyRightShift, KeyEsc}}}, sprite, true),
      Passes("EscAfterShiftQuits", screen, {{{KeyLeftShift, KeyEsc}}, {{KeyEsc}}}, screen, true, true),
      // A key's mode change counts for the steps from the next pass on.
      Passes("ModeChangeStepsFromTheNextPass", At(0), {{{KeyZ}}, {{KeyDown}}, {{KeyDown}}},
             {.flag = FlagSprite, .position = 256 + 2}, true),
      // A size change counts for the line step from the next pass on.
      Passes("SizeChangeStepsFromTheNextPass", SpriteAt(0, 3, 8), {{{KeyLeftShift, KeyRight}}, {{KeyDown}}},
             SpriteAt(4, 4, 8), true),
  };
}

INSTANTIATE_TEST_SUITE_P(Redraw, HandleKeyboardTest, ::testing::ValuesIn(RedrawAndQuit()), ScriptName);

// Ctrl is no viewer key: the keys of Ctrl shortcuts never reach the table
// (the window system keeps them out), and with every other key Ctrl held
// changes nothing. Only Shift chooses the size steps.
std::vector<Script> CtrlKeys() {
  // Ctrl combined with a moving key must give the same result as the key alone, so Ctrl with Right
  // goes from 500 to 501. With Shift as well, Right and Down resize 3 by 8 to 4 by 9 and the
  // position stays.
  const View screen = At(500);
  const View sprite = SpriteAt(500);
  return {
      Passes("CtrlRightMoves", screen, {{{KeyLeftCtrl, KeyRight}}}, At(501), true),
      Passes("RightCtrlLeftMoves", screen, {{{KeyRightCtrl, KeyLeft}}}, At(499), true),
      Passes("CtrlPageDownMoves", screen, {{{KeyLeftCtrl, KeyPageDown}}}, At(500 + 6912), true),
      Passes("CtrlHomeAndEnd", screen, {{{KeyLeftCtrl, KeyEnd}}, {{KeyLeftCtrl, KeyHome}}}, At(0), true),
      Passes("CtrlShiftResizes", sprite, {{{KeyLeftCtrl, KeyLeftShift, KeyRight, KeyDown}}}, SpriteAt(500, 4, 9), true),
      // A toggle let go while Ctrl is held acts, as it does alone.
      Passes("ToggleReleasedUnderCtrl", screen, {{{KeyLeftCtrl, KeyZ}}, {{KeyLeftCtrl}}},
             {.flag = FlagSprite, .position = 500}, true),
      Passes("ToggleDownBeforeCtrl", screen, {{{KeyX}}, {{KeyX, KeyLeftCtrl}}, {{KeyLeftCtrl}}},
             {.flag = FlagInverse, .position = 500}, true),
  };
}

INSTANTIATE_TEST_SUITE_P(Ctrl, HandleKeyboardTest, ::testing::ValuesIn(CtrlKeys()), ScriptName);

// The sheet and the layouts: S, and the page keys that move by whole
// sprites or sheet rows of them.
struct ViewKeyCase {
  const char* name;
  std::uint8_t flag;
  SpriteViewOptions view;
  // The keys down in each pass. An empty inner list is a pass with no key held, which is what lets
  // a release be noticed.
  std::vector<std::vector<std::uint8_t>> passes;
  std::int64_t position;  // from 50000
  // The sheet setting expected after the last pass, not the one the case starts with; that one is
  // part of view.
  bool sheet;
};

// With the sheet on, Shift and Page Down move one sheet row, 10 * 30 = 300 bytes. With it off they
// move eight rows: 24 bytes in the plain layout, but 16 in cells with pairs, where the step does
// not follow the width of 3. Down in the column layout moves a single byte.
TEST(HandleKeyboardViewTest, SheetKeyAndPageSteps) {
  const SpriteViewOptions sheet{SpriteLayout::Rows, SpriteMask::None, SpriteAttributes::None, true, false};
  const SpriteViewOptions masked{SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells, false, false};
  // Differs from masked in the fourth value alone, which switches the sheet on.
  const SpriteViewOptions maskedSheet{SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells, true, false};
  // Width 3, height 10: a plain sprite is 30 bytes, a sheet row 10 of them;
  // cells with pairs and cell attributes take 3*16*2 + 3*2 = 102 bytes.
  const ViewKeyCase cases[] = {
      {"SActsOnRelease", FlagSprite, {}, {{KeyS}}, 50000, false},
      {"SPressAndRelease", FlagSprite, {}, {{KeyS}, {}}, 50000, true},
      {"SAgainTurnsItOff", FlagSprite, sheet, {{KeyS}, {}}, 50000, false},
      {"SDoesNothingInScreenMode", 0, {}, {{KeyS}, {}}, 50000, false},
      {"SWithShiftDoesNothing", FlagSprite, {}, {{KeyLeftShift, KeyS}, {KeyLeftShift}}, 50000, false},
      {"PageDownIsOneSprite", FlagSprite, {}, {{KeyPageDown}}, 50030, false},
      {"PageDownIsOneSpriteOnTheSheet", FlagSprite, sheet, {{KeyPageDown}}, 50030, true},
      {"PageUpIsOneMaskedSprite", FlagSprite, masked, {{KeyPageUp}}, 50000 - 102, false},
      {"ShiftPageDownIsASheetRow", FlagSprite, sheet, {{KeyLeftShift, KeyPageDown}}, 50300, true},
      {"ShiftPageUpIsASheetRowOfMaskedSprites",
       FlagSprite,
       maskedSheet,
       {{KeyRightShift, KeyPageUp}},
       50000 - 1020,
       true},
      {"ShiftPageDownWithoutSheetIsEightRows", FlagSprite, {}, {{KeyLeftShift, KeyPageDown}}, 50024, false},
      {"ShiftPageDownWithoutSheetInCellPairs", FlagSprite, masked, {{KeyLeftShift, KeyPageDown}}, 50016, false},
      {"DownIsOneRowOfColumns", FlagSprite, {SpriteLayout::Columns}, {{KeyDown}}, 50001, false},
  };
  for (const ViewKeyCase& c : cases) {
    // A new source, poller and state for each case, so a press remembered from one case cannot
    // count as a release in the next.
    FakeKeySource keys;
    KeyboardPoller poller;
    OpenKeyboard(poller, keys);
    ViewerState state;
    state.Flag = c.flag;
    state.Width = 3;
    // Height 10 keeps a whole sprite, 30 bytes, apart from the eight-row step of 24, so mixing up
    // the two would change the result.
    state.Height = 10;
    state.View = c.view;
    state.FileLength = kLength;
    // Far enough from both ends that no step is cut short; the largest one here is 1020 bytes.
    state.Position = 50000;
    for (const auto& pass : c.passes) {
      keys.down = pass;
      UpdateSteps(state);
      HandleKeyboard(state, poller);
    }
    EXPECT_EQ(state.Position, c.position) << c.name;
    EXPECT_EQ(state.View.sheet, c.sheet) << c.name;
  }
}

// A keyboard that could not be opened must act as if no key were ever pressed, while the loop goes
// on calling both functions as usual.
TEST(HandleKeyboardClosedTest, ClosedKeyboardChangesNothing) {
  FakeKeySource keys;
  // Has to be set before OpenKeyboard, which is where the source is created.
  keys.createSucceeds = false;
  KeyboardPoller poller;
  OpenKeyboard(poller, keys);
  ViewerState state;
  state.FileLength = kLength;
  state.Position = 500;
  // One key for each kind of effect: a move, a quit and a toggle on release.
  keys.Press({KeyLeft, KeyEsc, KeyC});
  for (int pass = 0; pass < 3; ++pass) {
    UpdateSteps(state);
    HandleKeyboard(state, poller);
  }
  // A last pass with the keys up would flip the colour flag if the press of C had been remembered.
  keys.Press({});
  UpdateSteps(state);
  HandleKeyboard(state, poller);
  EXPECT_EQ(state.Position, 500);
  EXPECT_EQ(state.Flag, 0);
  // This test does not clear the request between passes, so the one check covers all four.
  EXPECT_FALSE(state.RedrawPending);
  EXPECT_FALSE(state.QuitRequested);
}

}  // namespace
}  // namespace bytemosaic
