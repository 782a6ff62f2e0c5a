// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/atomic_write.h"
#include "base/fitted_name.h"
#include "headless/find_record.h"
#include "headless/inputs.h"

namespace bytemosaic {

// NAME-OFFSET-KIND: the start of both file names of a find. When the
// longest of them (with ".png") would pass `nameMax` bytes, NAME keeps its
// end (the file's own name, cut on a whole UTF-8 character) behind a short
// hash of the whole of it, so two long names that share their end still
// differ.
std::string RipBaseName(const std::string& name, const FindRecord& record, std::size_t nameMax = kDefaultNameMax);

// The picture and the bytes of one find, for --rip: a screen in colour when
// it has attributes (NAME-OFFSET-screen.png, 256x192) with its 6912 or 6144
// bytes (.scr); a font as its glyphs in a grid 16 wide (16x6, 128x48, for
// 96) with its 8 bytes a glyph (.bin: 512, 768 or 2048). Sets record.png and
// record.bytes; on failure says why. The files are handed to `behind` once
// they have their names. Sets record.sha1 too; when `writeThis` is given
// and answers false for the record (its names and sha1 set), nothing is
// written and the call succeeds.
// Every file is new or replaces a regular file: a symbolic link standing
// at the name is an error for that find, and nothing is written through it.
// `nameMax` is the longest name OUTDIR's file system takes.
bool WriteFindFiles(const std::string& outDir, const ScanSubject& subject, FindRecord& record, std::string& problem,
                    WriteBehind* behind = nullptr, std::size_t nameMax = kDefaultNameMax, int* error = nullptr,
                    const std::function<bool(const FindRecord&)>& writeThis = {});

// True for the errno of a failed write (WriteFindFiles' `error`) that every
// other file in OUTDIR would meet as well: a full disk, a read-only file
// system, an exceeded quota.
bool IsFolderWideFailure(int error);

}  // namespace bytemosaic
