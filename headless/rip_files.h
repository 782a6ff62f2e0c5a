#pragma once

#include <string>

#include "headless/find_record.h"
#include "headless/inputs.h"

namespace bytemosaic {

// NAME-OFFSET-KIND: the start of both file names of a find.
std::string RipBaseName(const std::string& name, const FindRecord& record);

// The picture and the bytes of one find, for --rip: a screen in colour when
// it has attributes (NAME-OFFSET-screen.png, 256x192) with its 6912 or 6144
// bytes (.scr); a font as its 96 glyphs in a 16x6 grid (128x48) with its 768
// bytes (.bin). Sets record.png and record.bytes; on failure says why.
bool WriteFindFiles(const std::string& outDir, const ScanSubject& subject, FindRecord& record, std::string& problem);

}  // namespace bytemosaic
