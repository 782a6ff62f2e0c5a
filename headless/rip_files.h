#pragma once

#include <functional>
#include <string>

#include "core/atomic_write.h"
#include "headless/find_record.h"
#include "headless/inputs.h"

namespace bytemosaic {

// NAME-OFFSET-KIND: the start of both file names of a find.
std::string RipBaseName(const std::string& name, const FindRecord& record);

// The picture and the bytes of one find, for --rip: a screen in colour when
// it has attributes (NAME-OFFSET-screen.png, 256x192) with its 6912 or 6144
// bytes (.scr); a font as its glyphs in a grid 16 wide (16x6, 128x48, for
// 96) with its 8 bytes a glyph (.bin: 512, 768 or 2048). Sets record.png and
// record.bytes; on failure says why. The files are handed to `behind` once
// they have their names. Sets record.sha1 too; when `writeThis` is given
// and answers false for the record (its names and sha1 set), nothing is
// written and the call succeeds.
bool WriteFindFiles(const std::string& outDir, const ScanSubject& subject, FindRecord& record, std::string& problem,
                    WriteBehind* behind = nullptr, const std::function<bool(const FindRecord&)>& writeThis = {});

}  // namespace bytemosaic
