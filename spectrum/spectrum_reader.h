// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "spectrum/spectrum_memory.h"

namespace bytemosaic {

// Either the unpacked memory or, when there is none, why: libspectrum's own
// reason where it gave one ("Can't read this snapshot: not enough data in
// buffer"), else ours. A failure never leaves a partly filled memory behind.
struct UnpackResult {
  std::optional<SpectrumMemory> memory;
  std::string error;
  // Set with the error when the file holds nothing these readers show as
  // memory and is not a damaged one of their formats: a file of no format
  // libspectrum knows, a disk image of another system (a CPC data disk
  // named .dsk), one whose catalogue lists no file. Its bytes are still
  // worth a scan as they are.
  bool nothingToUnpack = false;
};

// Reads a snapshot (.z80, .sna, .szx, .snp, .zxs, +D) or a tape (.tap,
// .tzx, .pzx and the others libspectrum knows) and unpacks it into plain
// bytes:
//  - a 48K snapshot gives the 49152 bytes from 0x4000 to 0xFFFF, a 16K one
//    the 16384 bytes from 0x4000 to 0x7FFF;
//  - a paged machine's snapshot gives its banks in order, bank n at offset
//    n x 16384;
//  - a tape gives the bytes of its data blocks one after another, each
//    without its first byte (the flag) and its last (the checksum). Data
//    blocks are the standard-speed, turbo-speed and pure data blocks of TZX
//    and .tap and the data blocks of PZX. Every other block (pauses, tones,
//    pulses, group and loop markers, texts, archive info, sampled and
//    generalised data) carries no bytes to show and is not counted, nor is a
//    data block of two bytes or less, which holds nothing but flag and
//    checksum. Checksums are not checked: a tape whose checksum is off still
//    loads on many loaders, and its bytes are worth seeing.
// A file libspectrum does not recognise, cannot read, or reads as something
// else (a disk image, an input recording), a snapshot that lacks a RAM bank
// its machine has (libspectrum reads a truncated .z80 header without
// complaint, and then no bank at all), a tape without a data block, an empty
// file and anything that is not a regular file give an error.
// WAV and CSW recordings are refused without asking libspectrum: a recording
// of the signal holds pulses, never data blocks, and libspectrum would open a
// WAV file again by name. Warajevo tapes, .sp snapshots and compressed files
// (gzip, bzip2, zip) are refused too, for faults of libspectrum 1.5: it
// crashes on a damaged Warajevo tape, writes past its own buffer on every .sp
// file, never returns from a damaged bzip2 file, and reads past the end of
// what it unpacked when the file inside is cut short.
// The file is read with the same care as any other (a FIFO never blocks).
// Safe to call from any thread; calls into libspectrum take turns.
UnpackResult UnpackSpectrumFile(const std::string& path);

// The same for bytes already in memory. `nameForIdentify` is only a hint for
// libspectrum's guess of the format from the extension ("game.tzx"); the
// contents decide where they carry a signature.
UnpackResult UnpackSpectrumBytes(std::span<const std::uint8_t> bytes, std::string_view nameForIdentify);

// Initialises libspectrum once for the whole process and routes its messages
// into the unpack results instead of standard error. The unpack functions call
// it themselves; code that uses libspectrum directly (a test writing its own
// files) calls it first. Messages from such direct use are dropped.
void PrepareLibspectrum();

}  // namespace bytemosaic
