// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/key_events.h"
#include "core/keyboard.h"

namespace bytemosaic {
namespace {

// One step of a person at the keyboard: a press or release of one key, the
// press marked when the window system says it is a Ctrl shortcut's, or a
// read of the table.
struct Step {
  enum Kind { Press, Release, Read } kind;
  std::uint8_t key = 0;
  bool shortcut = false;
  std::vector<std::uint8_t> down = {};  // for a read: every key it shows down
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

Step Down(std::uint8_t key, bool shortcut = false) { return {Step::Press, key, shortcut}; }
Step Up(std::uint8_t key) { return {Step::Release, key}; }
Step Shows(std::vector<std::uint8_t> down) { return {Step::Read, 0, false, std::move(down)}; }

class KeyEventTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(KeyEventTableTest, ReadsShowTheViewerKeys) {
  KeyEventTable table;
  int read = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case Step::Press:
        table.Press(step.key, step.shortcut);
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
    ::testing::Values(Case{"PlainKeysGoDownAndUp",
                           {Down(KeyC), Down(KeyRight), Shows({KeyC, KeyRight}), Up(KeyC), Shows({KeyRight})}},
                      // Ctrl+C, Ctrl let go first: C, still held, is no viewer key.
                      Case{"AShortcutsKeyNeverGoesDown",
                           {Down(KeyLeftCtrl), Down(KeyC, true), Shows({KeyLeftCtrl}), Up(KeyLeftCtrl), Shows({}),
                            Up(KeyC), Shows({})}},
                      // Any other key goes down under Ctrl as it does alone.
                      Case{"OtherKeysGoDownUnderCtrl",
                           {Down(KeyRightCtrl), Down(KeyX), Down(KeyRight), Shows({KeyX, KeyRightCtrl, KeyRight}),
                            Up(KeyX), Shows({KeyRightCtrl, KeyRight})}},
                      // A toggle let go under a quick Ctrl is let go all the same.
                      Case{"ToggleLetGoUnderCtrlIsUp",
                           {Down(KeyZ), Shows({KeyZ}), Down(KeyLeftCtrl), Up(KeyZ), Up(KeyLeftCtrl),
                            Shows({KeyLeftCtrl}), Shows({})}},
                      // A tap between two reads (both events handled in one go on a busy
                      // machine) is seen down once, then up: it is never lost.
                      Case{"QuickKeyIsSeenOnce", {Down(KeyZ), Up(KeyZ), Shows({KeyZ}), Shows({})}},
                      Case{"QuickKeyAfterOneHeldIsSeenOnce",
                           {Down(KeyF), Shows({KeyF}), Up(KeyF), Down(KeyZ), Up(KeyZ), Shows({KeyZ}), Shows({})}},
                      Case{"AfterAShortcutKeysCountAgain",
                           {Down(KeyLeftCtrl), Down(KeyC, true), Up(KeyC), Up(KeyLeftCtrl), Down(KeyZ),
                            Shows({KeyLeftCtrl, KeyZ}), Shows({KeyZ})}}),
    CaseName);

TEST(KeyEventTable, ClearForgetsKeysAndQuickTaps) {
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
