// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace bytemosaic {

// Looks over the framing of a snapshot or tape before libspectrum reads it.
// libspectrum 1.5 keeps every block of a tape as its own allocation many
// times the block's size, and loses a snapshot page each time an SZX file
// stores it again, so a small crafted file can take gigabytes. Each check
// answers nothing for a file that may go on, else the reason (the whole
// sentence for an error box). None of them judges what a block holds: that
// stays libspectrum's part.

// More blocks than any real tape holds.
inline constexpr std::size_t kMaxTapeBlocks = 10000;
// More chunks than any real SZX snapshot holds (the largest machines have 64
// RAM pages and a few dozen other chunks).
inline constexpr std::size_t kMaxSzxChunks = 256;

// A .tap (and its kin .spc, .sta, .ltp): blocks of a 16-bit length and the
// bytes. A last block cut short is left for libspectrum to report.
std::optional<std::string> CheckTapBlocks(std::span<const std::uint8_t> bytes);

// A .tzx: the header, then blocks whose lengths follow from their ids.
std::optional<std::string> CheckTzxBlocks(std::span<const std::uint8_t> bytes);

// A .pzx: blocks of a four-letter tag, a 32-bit length and the bytes.
std::optional<std::string> CheckPzxBlocks(std::span<const std::uint8_t> bytes);

// An .szx: the header, then chunks of a four-letter id, a 32-bit length and
// the bytes. Refuses a chunk that runs past the end of the file, a memory
// page stored twice, and more chunks than a real snapshot has.
std::optional<std::string> CheckSzxChunks(std::span<const std::uint8_t> bytes);

}  // namespace bytemosaic
