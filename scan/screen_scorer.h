// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/scored_offset.h"

namespace bytemosaic {

// What makes a run of 6912 bytes a screen, and the bars it has to clear.
//
// The one structure no other data has: the eight pixel lines of a character
// cell lie 256 bytes apart, so a real picture has equal bytes 256, 512 and
// 1024 bytes apart (1, 2 and 4 lines down: plain drawing repeats from one line
// to the next, dithering every second or fourth line). Any data has some such
// equal pairs by chance, and as many sixteen bytes further on; the byte one
// line down and sixteen columns right serves as that baseline. Line art
// changes by a pixel from line to line, so a byte equal to the one below
// shifted by a pixel counts as alike too, and thin lines that step by a few
// pixels leave ink in the byte below that touches this byte's ink. So the
// vertical likeness of an offset is
//
//   (equal pairs 1, 2 and 4 lines down + pixel-shifted pairs 1 line down
//    + touching pairs 1 line down - the same three kinds of pair 1 line
//    down and 16 columns right, equal pairs counted 3 times) / non-blank
//    bytes,
//
// counted for the first 5888 bytes of the bitmap (all that have a byte one
// line down in the bitmap) and for non-blank bytes only: 0x00 is paper and
// 0xFF solid ink, and two blank bytes being alike says nothing. Random,
// compressed and text data score about 0; drawn screens 0.2 to 1.5.
//
// All pairs from one contiguous run of bytes count, also those that step from
// a cell's last line into the next third (they merely dilute the rate), so
// that moving the offset by a byte changes only pairs of the bytes that enter
// or leave at the two ends. The score has its peak where the screen really
// starts: a byte of foreign data that comes in adds ink without likeness,
// while the bytes that leave are the screen's own.

// Below this many non-blank bytes in the bitmap a screen is blank, and a blank
// screen is no find.
inline constexpr std::int32_t kMinScreenInkBytes = 64;
// Below this many alike pairs beyond chance the likeness is too small a count
// to tell from noise, whatever the rate.
inline constexpr std::int32_t kMinScreenAlikePairs = 24;
// The chance count wanders by about the square root of the ink (a little
// more for text, whose bytes repeat more often), so the alike pairs must also
// reach this many times that: a few hundred bytes of text after a run of
// zeros otherwise pass the rate now and then.
inline constexpr std::int32_t kMinAlikeSignificance = 4;
// Vertical likeness a bitmap needs. Eight-bit text peaks near 0.3 in tables
// of aligned lines, but such text has no blank byte (see below); drawn screens
// start at about 0.2.
// (A ratio of small integers, 19/128, so the test on every offset needs no
// division.)
inline constexpr std::int32_t kLikenessNumerator = 19;
inline constexpr std::int32_t kLikenessDenominator = 128;
// A picture has paper somewhere: at least 1/16 of its bitmap bytes in the
// file are 0x00 or 0xFF. Text, code tables and random data almost never do.
inline constexpr std::int32_t kMinScreenBlankBytes = 6144 / 16;
// Tables of records whose length divides 256 (pointers, 16-bit words, text in
// UTF-16) repeat every 256 bytes as well. They give themselves away by
// repeating at their own short period more than between neighbouring bytes,
// which in a picture are the most alike of all; this is the margin, as a rate
// per non-blank byte.
inline constexpr float kPeriodicMargin = 0.1f;
// A screen cut short by the end of the file is still scored: the bytes past
// the end count as blank, so they add no evidence either way, and the true
// start keeps its edge over its neighbours. It needs at least half its
// bitmap in the file (less is a fragment), and at least half its attributes
// to be judged a colour screen (on the attributes that are there).
inline constexpr std::int32_t kMinBitmapBytesPresent = 6144 / 2;
inline constexpr std::int32_t kMinAttributeBytesPresent = 768 / 2;
// Tables of 2- and 4-byte records (UTF-16 text, 16-bit words) leave the same
// byte of every record blank, so in screen mode whole byte columns stay
// empty. A picture has ink in at least this many of the eight column classes
// (column mod 8); a class counts when it holds 1/32 of its fair share of ink.
inline constexpr int kMinInkedColumnClasses = 5;
// Likewise a picture inks at least this many of the eight pixel lines of its
// cells, where a short run of other data (a font, a table) lying among zeros
// fills only the two or three lines its few hundred bytes cover.
inline constexpr int kMinInkedLineClasses = 6;
// The 768 bytes after a bitmap are its attributes when they look like
// attributes and show the picture: FLASH is rare (this many times the share
// of flashing cells must stay below 1, and each costs), cells mostly share
// the colour of the cell beside or below them (at least this share of such
// pairs), and at least one inked cell in this many has ink unlike paper.
// Otherwise the bitmap is reported as a mono screen. The share of alike
// pairs also ranks neighbouring offsets: taken a few bytes early or late the
// attributes include foreign bytes and fall out of their areas.
inline constexpr float kMaxFlashShare = 8.0f;
inline constexpr float kMinAttributeCoherence = 0.3f;
inline constexpr std::int32_t kMinVisibleShare = 16;
// A mono screen's score is its bitmap score times this, so a bitmap with
// believable attributes always ranks above the same bitmap without them.
inline constexpr float kMonoScoreWeight = 0.7f;
// The bitmap score is likeness / (likeness + this): 0.5 at this likeness,
// rising towards 1, and strictly rising, so that equal-looking neighbours of a
// peak never tie with it.
inline constexpr float kLikenessHalfScore = 0.25f;
// It is weighed by the alike pairs beyond chance, n / (n + this), so that of
// two overlapping readings the one with more of the picture ranks higher.
inline constexpr float kEvidenceHalfScore = 30.0f;
// A reading scoring below this is too little of a picture to be a find: a
// third of a picture among random bytes, say, where the file ends. Whole
// screens, sparse or without attributes, score well above it.
inline constexpr float kMinScreenScore = 0.2f;

// Scores every offset of one stretch of a file as the start of a screen. It
// keeps its scratch buffers between calls, so one scorer serves a whole scan
// without allocating per stretch.
class ScreenScorer {
 public:
  // Bytes beyond the last offset of a stretch that scoring reads: the rest of
  // the screen there. The window passed in is this much longer again (kPad),
  // so the per-byte passes can run on without a bounds test.
  static constexpr std::int32_t kLookahead = 6912;
  static constexpr std::int32_t kPad = 32;

  // window: the stretch's bytes, count + kLookahead + kPad of them, zero where
  // the file has ended; fileBytes: how many bytes of the window belong to the
  // file. Appends each offset in 0..count-1 that passes as a screen to out.
  void Score(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
             std::vector<ScoredOffset>& out);

  // Bytes before the window that ScorePlacements reads: the neighbours two
  // pixel lines up of the window's first bytes.
  static constexpr std::int32_t kHistory = 512;

  // As Score, and each find also says how well its reading explains the bytes
  // around it (ScoredOffset::placement), so that of the readings of one
  // screen a few bytes apart the one at its first byte can be told. The
  // kHistory bytes before the window must be readable (zero before the file).
  void ScorePlacements(std::span<const std::uint8_t> window, std::int32_t count, std::int64_t fileBytes,
                       std::vector<ScoredOffset>& out);

  // What the last Score counted on the side for the font scorer, so that the
  // bytes are read once for both: entry k is the number of non-zero bytes in
  // the window's first 8 k bytes. Empty when it scored nothing, and after
  // ScorePlacements, which needs no such counts.
  std::span<const std::uint32_t> DrawnByBlock() const { return drawnByBlock_; }

 private:
  void ScoreCluster(const std::uint8_t* bytes, std::size_t firstPassed, std::size_t lastPassed, std::int64_t fileBytes,
                    std::vector<ScoredOffset>& out);

  // An offset that passed the cheap test, with its two window counts.
  struct Passed {
    std::int32_t offset = 0;
    std::int32_t alike = 0;
    std::int32_t ink = 0;
  };
  std::vector<std::uint32_t> blockSums_;
  std::vector<std::uint32_t> drawnByBlock_;
  std::vector<Passed> passing_;
  std::vector<Passed> survivors_;
  std::vector<std::uint16_t> features_;
  std::vector<std::uint8_t> cellInk_;
  std::vector<std::uint8_t> values_;
  bool placing_ = false;
  // ByteValue of each byte for the offsets one at a time, and which runs of
  // them are made: those of bytes from .. to - 1 once asked for here, of the
  // valueSpan_ bytes whose values the last Score may read.
  static constexpr std::int32_t kValueRun = 64;
  void MakeByteValues(const std::uint8_t* b, std::int32_t from, std::int32_t to);
  std::vector<std::uint8_t> byteValues_;
  std::vector<std::uint8_t> valuesMade_;
  std::int32_t valueSpan_ = 0;
};

}  // namespace bytemosaic
