// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace bytemosaic {

// Control ids and menu command ids, as the window builds them.
enum ControlId : int {
  ControlColor = 1,
  ControlInverse = 2,
  ControlFileTree = 3,
  ControlCharPanel = 4,
  ControlMode = 5,
  ControlWidthLabel = 6,
  ControlHeightLabel = 7,
  ControlFill = 8,
  // After the eight controls under the picture: the whole-file overview beside it.
  ControlOverview = 9,
  // Where the view stands in an unpacked snapshot or tape.
  ControlLocation = 10,
  // The picture itself: the wheel turned over it.
  ControlPicture = 11,
};

enum MenuId : int {
  MenuOpen = 0,
  MenuSaveAs = 1,
  MenuExit = 2,
  MenuHelp = 99,
  // The "Find" menu.
  MenuNextScreen = 10,
  MenuPreviousScreen = 11,
  MenuNextFont = 12,
  MenuPreviousFont = 13,
  MenuNextSprites = 14,
  MenuPreviousSprites = 15,
  MenuUnpackHere = 16,
  MenuBackToFile = 17,
  // The "Spectrum" menu.
  MenuOpenMemory = 20,
  MenuBlocksAndFiles = 21,
  // The "View" menu: typed places and sizes.
  MenuGoTo = 30,
  MenuSpriteSize = 31,
  // The "View" menu: the sprite view's layout, mask, attributes and sheet.
  MenuViewRows = 40,
  MenuViewColumns = 41,
  MenuViewCells = 42,
  MenuViewZigzag = 43,
  MenuMaskNone = 44,
  MenuMaskPairs = 45,
  MenuMaskPairsGraphicFirst = 46,
  MenuMaskAfter = 47,
  MenuMaskOnly = 48,
  MenuAttributesNone = 49,
  MenuAttributesCells = 50,
  MenuAttributesOne = 51,
  MenuViewSheet = 52,
  MenuAttributesTable = 53,
  // The exports of the "File" menu and the "Edit" menu.
  MenuExportPicture = 60,
  MenuExportBytes = 61,
  MenuCopyPicture = 62,
};

}  // namespace bytemosaic
