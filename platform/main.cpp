// Bytemosaic: the bytes of any file as ZX Spectrum graphics.

#include <string>

#include "app/app.h"
#include "platform/qt_platform.h"

int main(int argc, char** argv) {
  // The first parameter is taken before Qt sees the command line, which it
  // would otherwise search for options of its own.
  const std::string firstArgument = argc > 1 ? argv[1] : "";
  bytemosaic::QtPlatform platform(argc, argv);
  return bytemosaic::RunViewer(platform, firstArgument);
}
