// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where everything stands in the window's client area, in client pixels.
// The platform places its widgets from here and the end-to-end tests click
// and read the screen from here, so the two cannot drift apart. No Qt: the
// tests include it too.

#include <string_view>

#include "app/platform.h"
#include "core/frame_buffer.h"

namespace bytemosaic::layout {

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  constexpr int Right() const { return x + width; }    // the first column past it
  constexpr int Bottom() const { return y + height; }  // the first row past it
  constexpr int MiddleX() const { return x + width / 2; }
  constexpr int MiddleY() const { return y + height / 2; }
};

inline constexpr int kClientWidth = 1024;
inline constexpr int kClientHeight = 768;

// The picture, with the dialog face around it.
inline constexpr Rect kDisplayArea{8, 0, kFrameWidth, kFrameHeight};

// A control's id, the objectName its widget carries (so tests find it by
// name) and its place. The check boxes may grow to fit their texts, up to
// the next control in their row.
struct ControlPlace {
  int id;
  std::string_view name;
  Rect rect;
};

inline constexpr ControlPlace kControlPlaces[] = {
    {ControlColor, "colorBox", {8, 584, 64, 12}},
    {ControlInverse, "inverseBox", {80, 584, 70, 12}},
    {ControlFileTree, "fileTree", {784, 0, 232, 384}},
    {ControlCharPanel, "charPanel", {8, 600, 768, 110}},
    {ControlMode, "modeButton", {172, 580, 96, 18}},
    {ControlWidthLabel, "widthLabel", {284, 582, 64, 18}},
    {ControlHeightLabel, "heightLabel", {338, 582, 64, 18}},
    {ControlFill, "fillButton", {404, 580, 96, 18}},
    // The free space under the tree, down to the bottom of the client area:
    // three lines for the view's offset, the sprite view's choice, and its
    // place in a snapshot or tape or the byte under the pointer; then the
    // overview strip.
    {ControlLocation, "locationLabel", {784, 386, 232, 48}},
    {ControlOverview, "overviewStrip", {784, 436, 232, 332}},
};

constexpr const ControlPlace* FindPlace(int id) {
  for (const ControlPlace& place : kControlPlaces) {
    if (place.id == id) return &place;
  }
  return nullptr;
}

constexpr Rect PlaceOf(int id) {
  for (const ControlPlace& place : kControlPlaces) {
    if (place.id == id) return place.rect;
  }
  return {};
}

// The widgets that are not controls of the shell.
inline constexpr std::string_view kMainWindowName = "mainWindow";
inline constexpr std::string_view kClientName = "client";
inline constexpr std::string_view kDisplayName = "displayArea";
inline constexpr std::string_view kMenuBarName = "menuBar";
inline constexpr std::string_view kStatusBarName = "statusBar";
inline constexpr std::string_view kPositionFieldName = "positionField";
inline constexpr std::string_view kPathFieldName = "pathField";
inline constexpr std::string_view kClockFieldName = "clockField";

}  // namespace bytemosaic::layout
