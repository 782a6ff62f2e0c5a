// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace bytemosaic {

// Physical key codes: PC set-1 scan codes, 0x80 added for the extended keys.
enum KeyCode : std::uint8_t {
  KeyEsc = 0x01,
  KeyLeftCtrl = 0x1D,
  KeyS = 0x1F,
  KeyF = 0x21,
  KeyLeftShift = 0x2A,
  KeyZ = 0x2C,
  KeyX = 0x2D,
  KeyC = 0x2E,
  KeyRightShift = 0x36,
  KeyRightCtrl = 0x9D,
  KeyHome = 0xC7,
  KeyUp = 0xC8,
  KeyPageUp = 0xC9,
  KeyLeft = 0xCB,
  KeyRight = 0xCD,
  KeyEnd = 0xCF,
  KeyDown = 0xD0,
  KeyPageDown = 0xD1,
};

using KeyTable = std::array<std::uint8_t, 256>;

// Where key snapshots come from. The window toolkit supplies one; tests
// script one.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // Creates the device; false when there is no keyboard to be had.
  virtual bool CreateKeyDevice() = 0;
  // Binds the device to the main window; the answer is not looked at.
  virtual void AcquireKeyDevice() = 0;
  // Fills all 256 entries (bit 7 set = down). False while the main window is
  // not the active window, or when the device was lost.
  virtual bool ReadKeyStates(std::span<std::uint8_t, 256> states) = 0;
  virtual void ReleaseKeyDevice() = 0;
};

enum class PollerState { Closed, NeedsAcquire, Ready };

struct KeyboardPoller {
  KeySource* source = nullptr;
  PollerState State = PollerState::Closed;
  KeyTable KeyStates{};
  KeyTable SeenDown{};
};

void OpenKeyboard(KeyboardPoller& poller, KeySource& source);
bool PollKeyboard(KeyboardPoller& poller);
bool KeyHeld(const KeyboardPoller& poller, std::uint8_t key);
bool KeyReleased(KeyboardPoller& poller, std::uint8_t key);
bool AnyKeyHeld(const KeyboardPoller& poller);
void CloseKeyboard(KeyboardPoller& poller);

}  // namespace bytemosaic
