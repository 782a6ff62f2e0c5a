// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/candidate.h"

namespace bytemosaic {

class WorkPool;

// How far from a merged screen find its first byte is looked for. A sparse
// picture, or one among zeros, scores nearly as well read hundreds of bytes
// off as at its start.
inline constexpr std::int64_t kPlacementReach = 1024;
// The readings a find may move to score at least this share of its own.
inline constexpr float kPlacementMinShare = 0.5f;
// A reading this close to the start of the file or of a tape block, scoring
// at least this share of the best one, starts there.
inline constexpr std::int64_t kPreferredStartReach = 16;
inline constexpr float kPreferredStartShare = 0.85f;

// Where screens begin when they are saved whole: the first byte of a file
// hardly longer than a screen, and the first data byte (after the flag) of
// every block when the file is a tape. Sorted.
std::vector<std::int64_t> PreferredStarts(std::span<const std::uint8_t> bytes);

// Moves every screen find to the reading near it that explains its bytes
// best (ScreenScorer::ScorePlacements); of two next to each other that then
// overlap, one gives way to the other, whichever way explains more bytes. The score tells whether there is a screen;
// which of its readings a few bytes apart starts at its first byte is told by how well each explains the cells at the
// seams of its thirds, the edges of its attribute area and the bytes at its two ends, which a score over the whole
// screen weighs too little. Fonts are left as they are. The result depends only on the bytes and the finds, so a scan
// gives the same finds however it was split into stretches. candidates: merged and sorted by offset, as the merger
// gives them.
std::vector<Candidate> PlaceScreens(std::span<const std::uint8_t> bytes, std::vector<Candidate> candidates);
// As above, with the PreferredStarts of bytes worked out once by the caller.
// Every find keeps to the file: a colour screen has its 6912 bytes in it, a
// mono one its 6144; a file of just a screen's bytes holding a picture is
// that screen at its first byte. With a pool, the finds' readings are weighed
// on its workers, all at once (each find's depend on the bytes and the find
// alone), and the choices between neighbours made after them in order: the
// same result. The caller must not be one of the pool's workers.
std::vector<Candidate> PlaceScreens(std::span<const std::uint8_t> bytes, std::vector<Candidate> candidates,
                                    std::span<const std::int64_t> preferredStarts, WorkPool* pool = nullptr);

// The finds of a scan from all the candidates the merger kept
// (CandidateMerger::Kept): merged, placed, and then once more with the
// candidates the merge dropped for overlapping a find that has since moved
// away from them (a screen right after one first found a few hundred bytes
// late): those that now lie clear of every placed screen are merged and
// placed in turn, and of finds that then overlap the better is kept.
// Sorted by offset, none overlapping. moreStarts: places the caller knows
// a screen would begin at besides the PreferredStarts of the bytes (the
// blocks and files of unpacked memory), in any order.
std::vector<Candidate> PlaceFinds(std::span<const std::uint8_t> bytes, const std::vector<Candidate>& kept,
                                  WorkPool* pool = nullptr, std::span<const std::int64_t> moreStarts = {});

}  // namespace bytemosaic
