// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a session from outside: SIGTERM, SIGINT and SIGHUP end the
// viewer as Esc does, also while a dialog or message box is open.

#include <gtest/gtest.h>

#include <csignal>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

struct SignalCase {
  int signal;
  const char* name;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalTest : public ViewerTest, public ::testing::WithParamInterface<SignalCase> {
 protected:
  // Starts on a file and turns colour on, so the saved settings show that
  // the shutdown ran.
  void StartAndMove() {
    bytes_ = PagedFile(3);
    path_ = WriteFile("pages.bin", bytes_);
    Launch({path_});
    ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_))));
    ClickControl(ControlColor, 6, 6);  // "Color (C)", on its tick mark
    ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes_, FlagColor))));
  }

  void SignalEndsItAndSaves() {
    viewer_.Signal(GetParam().signal);
    // Well within the few seconds a logout leaves before SIGKILL.
    EXPECT_EQ(viewer_.WaitExit(3s), 0);
    const std::string settings = ReadFile("home/bytemosaic.ini");
    EXPECT_NE(settings.find("Flag = " + std::to_string(FlagColor) + "\r\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("LastFile = " + path_ + "\r\n"), std::string::npos) << settings;
  }

  std::vector<std::uint8_t> bytes_;
  std::string path_;
};

TEST_P(SignalTest, EndsTheViewerAndSavesTheSettings) {
  ASSERT_NO_FATAL_FAILURE(StartAndMove());
  SignalEndsItAndSaves();
}

TEST_P(SignalTest, ClosesAnOpenMessageBoxFirst) {
  ASSERT_NO_FATAL_FAILURE(StartAndMove());
  std::vector<int> items;
  ASSERT_TRUE(WaitFor([&] { return (items = MenuBarItems()).size() >= 2; }));
  x_->Click(items[0], clientY_ - 10);  // the help box
  ASSERT_TRUE(WaitFor([&] { return x_->FindWindow("Bytemosaic: \xD0\xA1\xD0\xBF\xD1\x80") != 0; }));
  SignalEndsItAndSaves();
}

TEST_P(SignalTest, ClosesAnOpenDialogFirst) {
  ASSERT_NO_FATAL_FAILURE(StartAndMove());
  x_->KeyDown("Control_L");
  x_->Tap("g");
  x_->KeyUp("Control_L");
  ASSERT_TRUE(WaitFor([&] { return x_->FindWindow("Go to") != 0; }));
  SignalEndsItAndSaves();
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGINT, "SIGINT"},
                                           SignalCase{SIGHUP, "SIGHUP"}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace bytemosaic::e2e
