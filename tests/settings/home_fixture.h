// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/settings/test_files.h"

namespace bytemosaic::testing {

// Points HOME at a fresh folder for the test and puts the old value back.
class HomeFixture {
 public:
  HomeFixture() {
    if (const char* old = std::getenv("HOME")) oldHome_ = old;
    ::setenv("HOME", home_.path().c_str(), 1);
  }
  ~HomeFixture() {
    if (oldHome_) {
      ::setenv("HOME", oldHome_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }
  HomeFixture(const HomeFixture&) = delete;
  HomeFixture& operator=(const HomeFixture&) = delete;

  TempFolder& home() { return home_; }
  std::string SettingsPath() const { return home_ / "bytemosaic.ini"; }

 private:
  TempFolder home_;
  std::optional<std::string> oldHome_;
};

}  // namespace bytemosaic::testing
