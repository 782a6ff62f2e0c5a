// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "core/keyboard.h"

namespace bytemosaic::testing {

// A keyboard played from a script: the keys down now, whether the main
// window is in front, and a count of every call the poller makes.
class FakeKeySource : public KeySource {
 public:
  bool createSucceeds = true;
  bool inFront = true;
  std::vector<std::uint8_t> down;
  // Low bits in every entry, which must not count as a key down.
  std::uint8_t noise = 0x7F;

  int creates = 0;
  int acquires = 0;
  int reads = 0;
  int releases = 0;

  void Press(std::initializer_list<std::uint8_t> keys) { down.assign(keys.begin(), keys.end()); }

  bool CreateKeyDevice() override {
    ++creates;
    return createSucceeds;
  }
  void AcquireKeyDevice() override { ++acquires; }
  bool ReadKeyStates(std::span<std::uint8_t, 256> states) override {
    ++reads;
    if (!inFront) {
      // A failed read may leave anything behind.
      for (auto& entry : states) entry = 0xFF;
      return false;
    }
    for (auto& entry : states) entry = noise;
    for (std::uint8_t key : down) states[key] = 0x80;
    return true;
  }
  void ReleaseKeyDevice() override { ++releases; }
};

}  // namespace bytemosaic::testing
