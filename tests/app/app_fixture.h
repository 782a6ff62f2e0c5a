// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "tests/app/fake_platform.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic::testing {

// Passes of the main loop until `done` holds, as the window would run them
// while a scan or a load goes on in the background; false when it has not
// come in 30 s.
inline bool RedrawUntil(App& app, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    RedrawView(app);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The scan runs on its own thread; the passes pick its result up.
inline bool ScanFinishes(App& app) {
  return RedrawUntil(app, [&] { return app.found.complete; });
}

// Each test runs in a fresh folder that is both the home folder and the
// working directory, so settings, help and screen files stay inside it.
class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempFolder>("bytemosaic-app");
    dir_ = folder_->path();
    ASSERT_FALSE(dir_.empty());
    oldHome_ = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", dir_.c_str(), 1);
    oldConfig_ = std::getenv("XDG_CONFIG_HOME") != nullptr ? std::getenv("XDG_CONFIG_HOME") : "";
    ::unsetenv("XDG_CONFIG_HOME");
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Leave the folder before folder_ is released, so that the process does not stand in a
    // directory that is going away.
    std::filesystem::current_path(oldCwd_);
    ::setenv("HOME", oldHome_.c_str(), 1);
    // Empty stands for "was not set": SetUp has already removed the variable, so there is nothing
    // to put back.
    if (!oldConfig_.empty()) ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    folder_.reset();
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::string WriteText(const std::string& name, const std::string& text) const {
    return WriteFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // A missing file reads as an empty string; use Exists to tell the two apart.
  std::string ReadText(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  std::unique_ptr<TempFolder> folder_;
  std::string dir_;
  std::string oldHome_;
  std::string oldConfig_;
  std::filesystem::path oldCwd_;
};

}  // namespace bytemosaic::testing
