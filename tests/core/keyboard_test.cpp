// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "core/keyboard.h"
#include "tests/core/fake_key_source.h"

namespace bytemosaic {
namespace {

using testing::FakeKeySource;

// Tests the poller by itself against a fake source that counts creates, acquires, reads and
// releases. Opening leaves the poller waiting to acquire, the next poll acquires and reads, and a
// failed read sends it back to acquire again. A failed open or a close leaves it closed, and polls
// then fail without touching the source. KeyHeld and AnyKeyHeld answer from the last poll, while
// KeyReleased also keeps a mark in SeenDown between calls.
class KeyboardPollerTest : public ::testing::Test {
 protected:
  // Declared before the poller, so it is destroyed after it. The tests change this object once it
  // is open, and later polls see the change.
  FakeKeySource keys;
  KeyboardPoller poller;
};

TEST_F(KeyboardPollerTest, OpenCreatesButDoesNotAcquire) {
  OpenKeyboard(poller, keys);
  EXPECT_EQ(keys.creates, 1);
  EXPECT_EQ(keys.acquires, 0);
  EXPECT_EQ(poller.State, PollerState::NeedsAcquire);
  // Nothing is seen before the first poll.
  keys.Press({KeyEsc});
  EXPECT_FALSE(KeyHeld(poller, KeyEsc));
  EXPECT_FALSE(AnyKeyHeld(poller));
}

TEST_F(KeyboardPollerTest, FailedOpenStaysClosedForGood) {
  keys.createSucceeds = false;
  OpenKeyboard(poller, keys);
  EXPECT_EQ(poller.State, PollerState::Closed);
  keys.Press({KeyEsc, KeyC});
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_FALSE(PollKeyboard(poller));
    EXPECT_FALSE(KeyHeld(poller, KeyEsc));
    EXPECT_FALSE(KeyReleased(poller, KeyC));
    EXPECT_FALSE(AnyKeyHeld(poller));
  }
  EXPECT_EQ(keys.reads, 0);
  EXPECT_EQ(keys.acquires, 0);
  // Asking a closed poller about a release must not leave a mark either.
  EXPECT_EQ(poller.SeenDown[KeyC], 0);
}

TEST_F(KeyboardPollerTest, AcquiresOnceThenReadsEveryPoll) {
  OpenKeyboard(poller, keys);
  keys.Press({KeyLeft});
  EXPECT_TRUE(PollKeyboard(poller));
  EXPECT_EQ(poller.State, PollerState::Ready);
  EXPECT_TRUE(PollKeyboard(poller));
  // Two polls but one acquire: the device is kept as long as reads succeed.
  EXPECT_EQ(keys.acquires, 1);
  EXPECT_EQ(keys.reads, 2);
  EXPECT_TRUE(KeyHeld(poller, KeyLeft));
  EXPECT_FALSE(KeyHeld(poller, KeyRight));
}

TEST_F(KeyboardPollerTest, FailedReadShowsNothingAndAcquiresAgain) {
  OpenKeyboard(poller, keys);
  keys.Press({KeyC, KeyLeft});
  ASSERT_TRUE(PollKeyboard(poller));
  // The answer is false, but the call is needed: it marks C as seen down, which the release check
  // at the end relies on.
  EXPECT_FALSE(KeyReleased(poller, KeyC));  // seen down
  keys.inFront = false;
  EXPECT_FALSE(PollKeyboard(poller));
  EXPECT_EQ(poller.State, PollerState::NeedsAcquire);
  EXPECT_FALSE(KeyHeld(poller, KeyLeft));
  EXPECT_FALSE(AnyKeyHeld(poller));
  EXPECT_FALSE(KeyReleased(poller, KeyC));
  EXPECT_EQ(poller.SeenDown[KeyC], 1) << "a failed poll keeps what was seen";

  keys.inFront = true;
  keys.Press({});
  EXPECT_TRUE(PollKeyboard(poller));
  EXPECT_EQ(keys.acquires, 2);
  // The key went up while the window was away: its release counts now.
  EXPECT_TRUE(KeyReleased(poller, KeyC));
}

TEST_F(KeyboardPollerTest, OnlyBit7MeansDown) {
  OpenKeyboard(poller, keys);
  // Sets bits 0 to 6 and leaves bit 7 clear.
  keys.noise = 0x7F;
  ASSERT_TRUE(PollKeyboard(poller));
  EXPECT_FALSE(AnyKeyHeld(poller));
  for (unsigned key = 0; key < 256; ++key) EXPECT_FALSE(KeyHeld(poller, static_cast<std::uint8_t>(key))) << key;
}

TEST_F(KeyboardPollerTest, AnyKeyHeldLooksAtCodes0To254) {
  OpenKeyboard(poller, keys);
  for (unsigned key = 0; key < 256; ++key) {
    keys.down = {static_cast<std::uint8_t>(key)};
    ASSERT_TRUE(PollKeyboard(poller));
    // Code 255 is left out here, although KeyHeld still reports it when asked directly.
    EXPECT_EQ(AnyKeyHeld(poller), key != 255) << "key " << key;
    EXPECT_TRUE(KeyHeld(poller, static_cast<std::uint8_t>(key))) << "key " << key;
  }
}

TEST_F(KeyboardPollerTest, ReportsEachReleaseOnce) {
  OpenKeyboard(poller, keys);
  struct Step {
    bool down;
    bool released;
  };
  // Up without having been seen down; down twice; up (the release); up again.
  const Step steps[] = {{false, false}, {true, false}, {true, false}, {false, true}, {false, false}};
  for (const Step& step : steps) {
    keys.down.clear();
    if (step.down) keys.down.push_back(KeyX);
    ASSERT_TRUE(PollKeyboard(poller));
    // Must run before the SeenDown check, because this call sets the mark while the key is down
    // and clears it when it reports the release.
    EXPECT_EQ(KeyReleased(poller, KeyX), step.released);
    EXPECT_EQ(poller.SeenDown[KeyX], step.down ? 1 : 0);
  }
}

TEST_F(KeyboardPollerTest, ReleaseNeedsATestWhileTheKeyWasDown) {
  OpenKeyboard(poller, keys);
  keys.Press({KeyZ});
  // Polling alone sets no mark, so the key going up afterwards is not reported.
  ASSERT_TRUE(PollKeyboard(poller));  // down, but nobody asks
  keys.Press({});
  ASSERT_TRUE(PollKeyboard(poller));
  EXPECT_FALSE(KeyReleased(poller, KeyZ));
}

TEST_F(KeyboardPollerTest, CloseGivesTheDeviceUp) {
  OpenKeyboard(poller, keys);
  keys.Press({KeyEsc});
  ASSERT_TRUE(PollKeyboard(poller));
  CloseKeyboard(poller);
  EXPECT_EQ(keys.releases, 1);
  EXPECT_EQ(poller.State, PollerState::Closed);
  EXPECT_FALSE(KeyHeld(poller, KeyEsc));
  EXPECT_FALSE(PollKeyboard(poller));
  // Still the one read from before the close.
  EXPECT_EQ(keys.reads, 1);
}

// A poller that was never opened has no source, so closing it must cope with that and leave it
// closed.
TEST(KeyboardPollerClosedTest, CloseWithoutOpenTouchesNothing) {
  KeyboardPoller poller;
  CloseKeyboard(poller);
  EXPECT_EQ(poller.State, PollerState::Closed);
  EXPECT_FALSE(PollKeyboard(poller));
}

}  // namespace
}  // namespace bytemosaic
