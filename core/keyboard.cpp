// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/keyboard.h"

namespace bytemosaic {

namespace {

bool IsDown(const KeyboardPoller& poller, std::uint8_t key) { return (poller.KeyStates[key] & 0x80) != 0; }

}  // namespace

void OpenKeyboard(KeyboardPoller& poller, KeySource& source) {
  poller.source = &source;
  poller.State = source.CreateKeyDevice() ? PollerState::NeedsAcquire : PollerState::Closed;
}

bool PollKeyboard(KeyboardPoller& poller) {
  if (poller.State == PollerState::Closed || poller.source == nullptr) return false;
  if (poller.State == PollerState::NeedsAcquire) {
    // The answer is not looked at: if binding failed, the read below fails
    // too and the next poll tries again.
    poller.source->AcquireKeyDevice();
    poller.State = PollerState::Ready;
  }
  if (!poller.source->ReadKeyStates(poller.KeyStates)) {
    // Whatever a failed read left in the table is no snapshot of the keys.
    poller.KeyStates.fill(0);
    poller.State = PollerState::NeedsAcquire;
    return false;
  }
  return true;
}

bool KeyHeld(const KeyboardPoller& poller, std::uint8_t key) {
  return poller.State == PollerState::Ready && IsDown(poller, key);
}

bool KeyReleased(KeyboardPoller& poller, std::uint8_t key) {
  if (poller.State != PollerState::Ready) return false;
  if (IsDown(poller, key)) {
    poller.SeenDown[key] = 1;
    return false;
  }
  if (poller.SeenDown[key] != 0) {
    poller.SeenDown[key] = 0;
    return true;
  }
  return false;
}

bool AnyKeyHeld(const KeyboardPoller& poller) {
  if (poller.State != PollerState::Ready) return false;
  // Code 255 names no key of the set-1 table and stays out of the test.
  for (unsigned key = 0; key < 255; ++key) {
    if (IsDown(poller, static_cast<std::uint8_t>(key))) return true;
  }
  return false;
}

void CloseKeyboard(KeyboardPoller& poller) {
  if (poller.State != PollerState::Closed && poller.source != nullptr) poller.source->ReleaseKeyDevice();
  poller.State = PollerState::Closed;
}

}  // namespace bytemosaic
