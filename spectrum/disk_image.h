// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "spectrum/spectrum_reader.h"

namespace bytemosaic {

// Readers of the disk images Spectrum software is kept on. Each gives the
// image's files one after another in catalogue order as MemoryKind::DiskImage,
// one segment per file with its name, type and address; deleted files and
// files of no bytes are left out, and a name an earlier file has is told
// apart as "name~2". A damaged image (a catalogue pointing past
// the end of the image, files that overlap, a bad track table) is refused with
// the reason, and nothing is read past the end of `bytes`.

// A TR-DOS .trd: a linear image of 256-byte sectors, 16 to a track, whose
// track 0 holds the catalogue (128 entries of 16 bytes) and the disk's
// information sector. Files lie in one piece from their first sector on.
UnpackResult ReadTrdImage(std::span<const std::uint8_t> bytes);

// An .scl: "SINCLAIR", the number of files, a 14-byte entry for each (a TR-DOS
// catalogue entry without its place on the disk), then the files' sectors one
// after another.
UnpackResult ReadSclImage(std::span<const std::uint8_t> bytes);

// A CPC-format .dsk (standard or extended) holding a +3DOS file system. The
// sectors are read through libdsk from a copy of the bytes held in memory, so
// libdsk never opens the user's file (it opens images for writing when it
// can); the directory and the +3DOS file headers are read here. A file's
// 128-byte +3DOS header is left out of its bytes and gives its type, address
// and length.
UnpackResult ReadPlus3Dsk(std::span<const std::uint8_t> bytes);

// Looks over the track table of a CPC-format .dsk before libdsk reads it:
// the header's signature, tracks that together fit in the image, each track
// starting with its "Track-Info" block, and sector lists that fit their
// tracks. Answers nothing for a sound table, else the reason.
std::optional<std::string> CheckDskTrackTable(std::span<const std::uint8_t> bytes);

// A name from a tape header or a disk catalogue as text that is safe to show
// and to write into any output: printable ASCII kept, every other byte '?',
// the trailing blanks left out.
std::string SpectrumName(std::span<const std::uint8_t> bytes);

}  // namespace bytemosaic
