#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_events.h"
#include "core/keyboard.h"

namespace bytemosaic {
namespace {

// One step of a person at the keyboard: a press or release of one key, with
// Ctrl held or not as the window system reports it, or a read of the table.
struct Step {
  enum Kind { Press, Release, Read } kind;
  std::uint8_t key = 0;
  bool ctrl = false;
  std::vector<std::uint8_t> down = {};  // for a read: every key it shows down
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

Step Down(std::uint8_t key, bool ctrl = false) { return {Step::Press, key, ctrl}; }
Step Up(std::uint8_t key) { return {Step::Release, key}; }
Step Shows(std::vector<std::uint8_t> down) { return {Step::Read, 0, false, std::move(down)}; }

class KeyEventTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyEventTableTest, ReadsShowTheViewerKeys) {
  KeyEventTable table;
  int read = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::Press:
        table.Press(step.key, step.ctrl);
        break;
      case Step::Release:
        table.Release(step.key);
        break;
      case Step::Read: {
        SCOPED_TRACE("read " + std::to_string(++read));
        KeyTable states;
        states.fill(0x55);
        table.Read(states);
        std::vector<std::uint8_t> down;
        for (unsigned key = 0; key < 256; ++key) {
          EXPECT_TRUE(states[key] == 0 || states[key] == 0x80) << key;
          if (states[key] != 0) down.push_back(static_cast<std::uint8_t>(key));
        }
        EXPECT_EQ(down, step.down);
        break;
      }
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Ctrl, KeyEventTableTest,
    ::testing::Values(
        Case{"PlainKeysGoDownAndUp",
             {Down(KeyC), Down(KeyRight), Shows({KeyC, KeyRight}), Up(KeyC), Shows({KeyRight})}},
        // Ctrl+G, Ctrl let go first: G, still held, is no viewer key.
        Case{"KeyPressedUnderCtrlNeverGoesDown",
             {Down(KeyLeftCtrl), Down(KeyC, true), Shows({KeyLeftCtrl}), Up(KeyLeftCtrl), Shows({}), Up(KeyC),
              Shows({})}},
        // The window system's word for Ctrl is enough, even when the press of
        // Ctrl itself went to another window.
        Case{"CtrlModifierAloneCounts", {Down(KeyRight, true), Shows({}), Up(KeyRight), Shows({})}},
        Case{"RightCtrlCounts", {Down(KeyRightCtrl), Down(KeyX), Shows({KeyRightCtrl}), Up(KeyRightCtrl), Shows({})}},
        // A Ctrl tapped between two reads still shows in the next one, so a
        // toggle let go under it is seen to be let go under Ctrl.
        Case{
            "QuickCtrlIsSeenOnce",
            {Down(KeyC), Shows({KeyC}), Down(KeyLeftCtrl), Up(KeyC), Up(KeyLeftCtrl), Shows({KeyLeftCtrl}), Shows({})}},
        Case{"QuickRightCtrlIsSeenOnce", {Down(KeyRightCtrl), Up(KeyRightCtrl), Shows({KeyLeftCtrl}), Shows({})}},
        // A tap between two reads (both events handled in one go on a busy
        // machine) is seen down once, then up: it is never lost.
        Case{"QuickKeyIsSeenOnce", {Down(KeyZ), Up(KeyZ), Shows({KeyZ}), Shows({})}},
        Case{"QuickKeyAfterOneHeldIsSeenOnce",
             {Down(KeyF), Shows({KeyF}), Up(KeyF), Down(KeyZ), Up(KeyZ), Shows({KeyZ}), Shows({})}},
        Case{"AfterCtrlKeysCountAgain",
             {Down(KeyLeftCtrl), Up(KeyLeftCtrl), Down(KeyZ), Shows({KeyLeftCtrl, KeyZ}), Shows({KeyZ})}}),
    CaseName);

TEST(KeyEventTable, ClearForgetsKeysAndAQuickCtrl) {
  KeyEventTable table;
  table.Press(KeyDown, false);
  table.Press(KeyC, false);
  table.Release(KeyC);
  table.Press(KeyLeftCtrl, false);
  table.Release(KeyLeftCtrl);
  table.Clear();
  KeyTable states;
  table.Read(states);
  for (const std::uint8_t entry : states) EXPECT_EQ(entry, 0);
}

}  // namespace
}  // namespace bytemosaic
