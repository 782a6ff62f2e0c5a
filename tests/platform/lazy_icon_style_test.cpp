// SPDX-License-Identifier: GPL-3.0-or-later
// The style that loads the menu bar's overflow arrow when it is first drawn:
// making a menu bar loads none of the image format plugins, and the arrow
// looks exactly as the desktop style's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/lazy_icon_style.h"

namespace bytemosaic {
namespace {

// Whether any of Qt's image format plugins is mapped into this process.
bool ImagePluginLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/imageformats/") != std::string::npos;
}

class LazyIconStyleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "lazy_icon_style_tests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setStyle(new LazyIconStyle);  // the application takes it over
  }
  static void TearDownTestSuite() { application_.reset(); }

  static inline std::unique_ptr<QApplication> application_;
};

// First in this program: any picture read before would have loaded them.
TEST_F(LazyIconStyleTest, AMenuBarIsMadeWithoutLoadingAnImageFormatPlugin) {
  if (ImagePluginLoaded()) GTEST_SKIP() << "a plugin was loaded before the test began";
  QMenuBar bar;
  bar.addMenu(QStringLiteral("File"));
  bar.resize(bar.sizeHint());
  EXPECT_FALSE(ImagePluginLoaded());
}

TEST_F(LazyIconStyleTest, TheArrowsLookAsTheDesktopStylesOwn) {
  const auto* style = dynamic_cast<const LazyIconStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  for (const QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_DirIcon}) {
    const QIcon shown = QApplication::style()->standardIcon(which);
    const QIcon own = style->baseStyle()->standardIcon(which);
    EXPECT_FALSE(shown.isNull()) << which;
    EXPECT_EQ(shown.availableSizes(), own.availableSizes()) << which;
    for (const int size : {12, 16, 24}) {
      EXPECT_EQ(shown.pixmap(size, size).toImage(), own.pixmap(size, size).toImage())
          << which << " at " << size << " pixels";
    }
  }
}

}  // namespace
}  // namespace bytemosaic
