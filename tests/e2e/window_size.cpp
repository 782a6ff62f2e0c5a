// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from the tests: Xlib's macros (None, Status) break GoogleTest's
// headers.

#include <X11/Xlib.h>

#include <string>

namespace bytemosaic::e2e {

// The size of a window, asked of the X server directly.
bool WindowSize(const std::string& displayName, unsigned long window, int& width, int& height) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) return false;
  XWindowAttributes attributes;
  const bool ok = XGetWindowAttributes(display, window, &attributes) != 0;
  if (ok) {
    width = attributes.width;
    height = attributes.height;
  }
  XCloseDisplay(display);
  return ok;
}

}  // namespace bytemosaic::e2e
