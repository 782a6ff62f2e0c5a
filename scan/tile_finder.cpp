// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/tile_finder.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/attribute.h"
#include "core/sprite_layout.h"
#include "scan/bit_count.h"
#include "scan/padded_bytes.h"
#include "scan/row_likeness.h"

namespace bytemosaic {
namespace {

constexpr std::int64_t kBlock = TileFinder::kBlockBytes;
// Bytes of a block, other than blank ones, that come again within
// kRepeatReach: a block of filled tiles has most of its bytes so, random
// bytes about half of one, machine code and text a few.
constexpr std::int64_t kRepeatReach = 4;
constexpr int kMinRepeats = 16;
// Of them in the block's first half, at the least: random bytes seldom have
// one.
constexpr int kMinHalfRepeats = 4;
// Bytes of such a block with the top bit set, at the least: a filled tile
// has one or more in its eight.
constexpr int kMinLeftBytes = 3;
// Blocks either side of a run of such blocks read with it: a tileset's
// first or last tile may share a block with other bytes.
constexpr std::int64_t kMarginBlocks = 2;
// A blank tile or two among the tiles (a set's first tile is often blank)
// breaks the run of blocks for a block; the run goes on over it.
constexpr std::int64_t kBridgedBlocks = 1;
// Regions longer than this are read over their first kMaxRegionBytes only:
// 256 tiles with a colour each take 2304.
constexpr std::int64_t kMaxRegionBytes = 16384;

constexpr std::int64_t kTileBytes = 8;
constexpr int kMaxTileRows = 4;
// Fewer filled tiles in a row are as likely a table's bytes.
constexpr std::int32_t kMinTiles = 8;
// Tiles of one row over and over (a solid or blank tile) a run may hold in a
// row among its filled ones.
constexpr std::int64_t kMaxPlainTiles = 2;
constexpr std::int32_t kMinDistinctTiles = 3;
// The places of a tile (of eight rows) that may keep a solid row in three
// tiles in four of a set.
constexpr int kMaxFixedRows = 2;
// The largest step between tiles of a table's sorted entries.
constexpr int kMaxTableStep = 16;
// The share of a set's bytes, in percent, that may equal the byte one to
// kMaxWordBytes on.
constexpr std::int64_t kMaxPeriodicPercent = 85;
// The share of a set's bytes, in percent, that equal the byte one or three
// on, at the least.
constexpr std::int64_t kMinRowRepeatPercent = 10;
// Tiles' worth of bytes either side of a run judged with it.
constexpr std::int64_t kAroundTiles = 2;
// The longest word of a table the run is checked for.
constexpr std::int64_t kMaxWordBytes = 8;
// Rows no further apart than this, as numbers, are shades of a table's
// colours, not a tile's rows.
constexpr int kMaxShadeSpread = 16;
// Or two of its rows this close as numbers (0xFC and 0xFB): a tile's rows
// differ by whole pixels, seldom by a step of one or two in value.
constexpr int kMaxNearStep = 2;

// Whether a word has at least count bits set, by clearing its lowest set
// bits: cheaper than counting them all for the small counts the look at a
// block asks about, which random blocks fail.
bool AtLeastBits(unsigned word, int count) {
  for (int i = 1; i < count; ++i) word &= word - 1;
  return word != 0;
}

// Whether a block's bytes come again within four often enough for filled
// tiles. size: the bytes from the block's start to the end of the file.
bool RepeatsLikeTiles(const std::uint8_t* block, std::int64_t size) {
  if (size < kBlock + kRepeatReach) {
    int repeats = 0;
    int firstHalf = 0;
    int left = 0;
    for (std::int64_t i = 0; i < std::min(size, kBlock); ++i) {
      left += (block[i] & 0x80) != 0;
      if (block[i] == 0) continue;
      bool again = false;
      for (std::int64_t d = 1; d <= kRepeatReach && i + d < size; ++d) again = again || block[i] == block[i + d];
      repeats += again;
      firstHalf += again && i < kBlock / 2;
    }
    return left >= kMinLeftBytes && firstHalf >= kMinHalfRepeats && repeats >= kMinRepeats;
  }
  const auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i a = load(block);
  const __m128i b = load(block + 16);
  // Every filled tile draws its left column somewhere, so a block of them
  // has a few bytes with the top bit set; text has none, and is done with
  // here at the cost of one test.
  const auto left = static_cast<unsigned>(_mm_movemask_epi8(a)) | (static_cast<unsigned>(_mm_movemask_epi8(b)) << 16);
  if (!AtLeastBits(left, kMinLeftBytes)) return false;
  // The repeats of the first half, then of the second: random bytes, which
  // have none in most halves, are done with after the first.
  const __m128i zero = _mm_setzero_si128();
  const auto repeatsOf = [&](const __m128i& half, const std::uint8_t* at) {
    __m128i again = _mm_setzero_si128();
    for (int d = 1; d <= static_cast<int>(kRepeatReach); ++d) {
      again = _mm_or_si128(again, _mm_cmpeq_epi8(half, load(at + d)));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(half, zero), again)));
  };
  const unsigned firstHalf = repeatsOf(a, block);
  if (!AtLeastBits(firstHalf, kMinHalfRepeats)) return false;
  return BitCount(firstHalf | repeatsOf(b, block + 16) << 16) >= kMinRepeats;
}

bool TileBlock(std::span<const std::uint8_t> bytes, std::int64_t block) {
  const std::int64_t at = block * kBlock;
  const std::int64_t size = static_cast<std::int64_t>(bytes.size()) - at;
  if (size <= 0) return false;
  return RepeatsLikeTiles(bytes.data() + at, size);
}

using Tile = std::array<std::uint8_t, kTileBytes>;

// The distinct rows of a tile that fills its 8x8 cell, or 0 for any other
// eight bytes: no blank row, every column drawn in some row, and only two
// to four distinct rows that change at least twice down the tile (a pattern,
// not a run of one value cut by the tile's edge). Eight random bytes have
// four distinct values or fewer about once in a few million; text never sets
// the top bit in every column, and a level map's small numbers leave columns
// blank.
int FilledTileRows(const Tile& tile) {
  std::uint8_t columns = 0;
  int distinct = 0;
  int changes = 0;
  for (std::size_t r = 0; r < tile.size(); ++r) {
    if (tile[r] == 0) return 0;
    columns |= tile[r];
    bool seen = false;
    for (std::size_t q = 0; q < r; ++q) seen = seen || tile[q] == tile[r];
    distinct += !seen;
    changes += r > 0 && tile[r] != tile[r - 1];
  }
  return columns == 0xFF && distinct >= 2 && distinct <= kMaxTileRows && changes >= 2 ? distinct : 0;
}

bool PlainTile(const Tile& tile) {
  return std::all_of(tile.begin(), tile.end(), [&](std::uint8_t row) { return row == tile[0]; });
}

// One way of reading a stretch as tiles: eight bytes a tile, or nine with a
// colour after each.
struct TileReading {
  SpriteAttributes attributes = SpriteAttributes::None;
  std::int64_t stride = kTileBytes;
  std::int64_t start = 0;
  std::int32_t count = 0;
  std::int64_t rows = 0;
};

Tile TileAt(const PaddedBytes& bytes, std::int64_t at) {
  Tile tile{};
  for (std::size_t r = 0; r < tile.size(); ++r) tile[r] = bytes.At(at + static_cast<std::int64_t>(r));
  return tile;
}

// Whether a run of tiles is a tileset rather than a table of another
// machine's code or data that passes for one a tile at a time: judged over
// the whole run, as what gives a table away is how its words repeat from
// tile to tile, and one tile over and over is a fill pattern.
bool LooksLikeTileset(const PaddedBytes& bytes, const TileReading& run) {
  std::vector<std::uint64_t> tiles;
  tiles.reserve(static_cast<std::size_t>(run.count));
  for (std::int32_t k = 0; k < run.count; ++k) {
    const Tile tile = TileAt(bytes, run.start + run.stride * k);
    std::uint64_t word = 0;
    for (const std::uint8_t row : tile) word = word << 8 | row;
    tiles.push_back(word);
  }
  std::vector<std::uint64_t> sorted = tiles;
  std::sort(sorted.begin(), sorted.end());
  const auto distinct = static_cast<std::int32_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
  if (distinct < kMinDistinctTiles || distinct * 4 < run.count) return false;
  // The fixed bytes of a table's words keep their places tile after tile: a
  // word's high bytes, an index's constant half, a number's exponent. A
  // tileset's bricks, floors and checkers share a row here and there, never
  // most of their places, and the row they share in most tiles is a solid
  // edge.
  int fixedRows = 0;
  for (std::size_t r = 0; r < kTileBytes; ++r) {
    std::array<std::int32_t, 256> seen{};
    std::int32_t most = 0;
    std::uint8_t mostRow = 0;
    for (std::int32_t k = 0; k < run.count; ++k) {
      const auto row = static_cast<std::uint8_t>(tiles[static_cast<std::size_t>(k)] >> (8 * (kTileBytes - 1 - r)));
      if (++seen[row] > most) {
        most = seen[row];
        mostRow = row;
      }
    }
    if (most * 4 < run.count * 3) continue;
    if (mostRow != 0xFF) return false;
    ++fixedRows;
  }
  if (fixedRows > kMaxFixedRows) return false;
  // A table's sorted entries: one place of the tile that climbs or falls in
  // small steps from tile to tile (an index, a gradient). A set's tiles
  // follow no order.
  for (std::size_t r = 0; r < kTileBytes; ++r) {
    const auto rowOf = [&](std::int32_t k) {
      return static_cast<int>((tiles[static_cast<std::size_t>(k)] >> (8 * (kTileBytes - 1 - r))) & 0xFF);
    };
    bool rising = true;
    bool falling = true;
    bool small = true;
    for (std::int32_t k = 1; k < run.count; ++k) {
      const int step = rowOf(k) - rowOf(k - 1);
      rising = rising && step >= 0;
      falling = falling && step <= 0;
      small = small && std::abs(step) <= kMaxTableStep;
    }
    if ((rising || falling) && small && rowOf(0) != rowOf(run.count - 1)) return false;
  }
  // A table of words or of pixels in another machine's format, read at a
  // stride of nine or eight as tiles: every word's fixed byte (a high byte,
  // an alpha) at one place of a period of two to eight bytes through the
  // whole run, across the seams of its tiles, or the whole word again at
  // that period.
  // Judged with a few bytes either side, as a table goes on past the part of
  // it that passes for tiles.
  const std::int64_t end = std::min(bytes.Size(), run.start + run.stride * (run.count + kAroundTiles));
  const std::int64_t first = std::max<std::int64_t>(0, run.start - run.stride * kAroundTiles);
  for (std::int64_t period = 1; period <= kMaxWordBytes; ++period) {
    std::int64_t same = 0;
    for (std::int64_t i = first; i + period < end; ++i) same += bytes.At(i) == bytes.At(i + period);
    if (same * 100 >= (end - first - period) * kMaxPeriodicPercent) return false;
    // The eight places of a tile are its rows, which fixedRows judged.
    if (period == 1 || period == kTileBytes) continue;
    for (std::int64_t place = 0; place < period; ++place) {
      std::array<std::int32_t, 256> seen{};
      std::int32_t most = 0;
      std::int32_t all = 0;
      for (std::int64_t i = first + place; i < end; i += period) {
        most = std::max(most, ++seen[bytes.At(i)]);
        ++all;
      }
      if (most * 3 >= all * 2) return false;
    }
  }
  // Tiles of a set each draw something of their own; a table's entries that
  // come in pairs, or whose values lie close together (a gradient, a colour
  // ramp, grey pixels), make tiles of one tile twice over or of rows a few
  // shades apart.
  std::int32_t twins = 0;
  std::int32_t shades = 0;
  for (std::int32_t k = 0; k < run.count; ++k) {
    const Tile tile = TileAt(bytes, run.start + run.stride * k);
    twins += k > 0 && tiles[static_cast<std::size_t>(k)] == tiles[static_cast<std::size_t>(k - 1)];
    const auto [low, high] = std::minmax_element(tile.begin(), tile.end());
    bool nearRows = false;
    for (const std::uint8_t a : tile) {
      for (const std::uint8_t b : tile) nearRows = nearRows || (a > b && a - b <= kMaxNearStep);
    }
    shades += *high - *low <= kMaxShadeSpread || nearRows;
  }
  if (twins * 4 >= run.count || shades * 4 > run.count) return false;
  // A filled tile's few rows run down it (a brick's mortar, a box's sides),
  // so some repeat the row above or come again three rows on. The words of
  // a table of two or four bytes repeat at two or four only, and so does a
  // checker, which alone is a fill pattern rather than a set.
  const std::int64_t runEnd = run.start + run.stride * run.count;
  const auto repeatShare = [&](std::int64_t period) {
    std::int64_t same = 0;
    for (std::int64_t i = run.start; i + period < runEnd; ++i) same += bytes.At(i) == bytes.At(i + period);
    return same * 100 / std::max<std::int64_t>(1, runEnd - run.start - period);
  };
  return repeatShare(1) >= kMinRowRepeatPercent || repeatShare(3) >= kMinRowRepeatPercent;
}

// The best run of tiles in from .. to - 1 for one stride and phase: the
// longest, and of runs as long the one whose tiles have the fewest rows (read
// a byte off, a tile takes in its neighbour's colour or row as another row).
void ReadRuns(const PaddedBytes& bytes, std::int64_t from, std::int64_t to, SpriteAttributes attributes,
              std::int64_t phase, TileReading& best) {
  const std::int64_t stride = attributes == SpriteAttributes::Cells ? kTileBytes + 1 : kTileBytes;
  TileReading run{attributes, stride, 0, 0, 0};
  std::int64_t runStart = -1;
  std::int64_t lastFilled = -1;
  std::int32_t filled = 0;
  std::int64_t plainStreak = 0;
  std::int64_t rows = 0;
  std::int64_t rowsAtLast = 0;
  const auto close = [&] {
    if (runStart >= 0 && filled >= kMinTiles) {
      run.start = from + phase + runStart * stride;
      run.count = static_cast<std::int32_t>(lastFilled - runStart + 1);
      run.rows = rowsAtLast;
      const std::int64_t runBytes = run.count * stride;
      const std::int64_t bestBytes = best.count * best.stride;
      if (runBytes > bestBytes || (runBytes == bestBytes && run.rows < best.rows)) {
        best = run;
      }
    }
    runStart = -1;
    filled = 0;
    plainStreak = 0;
    rows = 0;
  };
  for (std::int64_t k = 0; from + phase + (k + 1) * stride <= to; ++k) {
    const std::int64_t base = from + phase + k * stride;
    const Tile tile = TileAt(bytes, base);
    // A colour whose ink is its paper would hide its tile: such a tile is
    // no tile of a set with colours.
    bool hidden = false;
    if (attributes == SpriteAttributes::Cells) {
      const std::uint8_t colour = bytes.At(base + kTileBytes);
      hidden = InkIsPaper(colour);
    }
    const int tileRows = hidden ? 0 : FilledTileRows(tile);
    if (tileRows > 0) {
      if (runStart < 0) runStart = k;
      lastFilled = k;
      ++filled;
      plainStreak = 0;
      rows += tileRows;
      rowsAtLast = rows;
    } else if (PlainTile(tile) && runStart >= 0 && ++plainStreak <= kMaxPlainTiles) {
      continue;
    } else {
      close();
    }
  }
  close();
}

// Whether the count bytes after a run of tiles at a stride of eight are a
// table of their colours, one byte a tile: every filled tile's ink differs
// from its paper (else the tile would not be seen), FLASH is seldom set, and
// the colours come again, as a game colours its tiles by kind. count random
// bytes are that about never.
bool ColourTableFollows(const PaddedBytes& bytes, const TileReading& run) {
  if (run.attributes != SpriteAttributes::None) return false;
  const std::int64_t table = run.start + kTileBytes * run.count;
  if (table + run.count > bytes.Size()) return false;
  std::array<bool, 256> seen{};
  std::int32_t distinct = 0;
  std::int32_t flashing = 0;
  for (std::int32_t k = 0; k < run.count; ++k) {
    const std::uint8_t colour = bytes.At(table + k);
    const bool filled = FilledTileRows(TileAt(bytes, run.start + kTileBytes * k)) > 0;
    if (filled && InkIsPaper(colour)) return false;
    flashing += (colour & 0x80) != 0;
    distinct += !seen[colour];
    seen[colour] = true;
  }
  return flashing * 4 <= run.count && distinct * 2 <= run.count;
}

// The most tiles a table of colours is read for: a whole character set.
constexpr std::int64_t kMaxTableTiles = 256;
// The most distinct rows a drawn tile has on average, times two: a game's
// tiles are patterns and figures of a few rows (bricks, ladders, platforms,
// coins, shaded stones of six or seven), where eight random bytes are nearly
// always eight.
constexpr std::int32_t kMaxTwiceMeanTileRows = 12;
// A tile's pixels draw lines and shapes: nearly every set pixel has a set
// neighbour (across, down or corner to corner). Records of small numbers and
// the sparse words of tables leave one pixel in five or ten alone, text and
// random bytes pass this but not the few rows above.
constexpr std::int32_t kMaxIsolatedShare = 25;  // one pixel in this many
// Colours that flash (lava, a prize): one in this many at the most.
constexpr std::int32_t kMaxFlashShare = 8;
// A drawn tile whose ink is its paper would not be seen: one in this many at
// the most, for a tile a game colours as it draws it.
constexpr std::int32_t kMaxHiddenShare = 32;
// Of the drawn tiles, at least one in this many reach the cell's left
// column (a brick, a floor, a wall), which text and tables of small numbers
// read as tiles never do.
constexpr std::int32_t kMinLeftShare = 8;

// Whether a table of colours is a line of text (printable bytes, with
// spaces between words: a colour table seldom holds black on green, 0x20,
// at all) or two values in turn, a fill pattern's or a map's.
bool TableIsNoColours(const PaddedBytes& bytes, std::int64_t table, std::int32_t count) {
  std::int32_t printable = 0;
  std::int32_t spaces = 0;
  std::int32_t inTurn = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t byte = bytes.At(table + k);
    printable += byte >= 0x20 && byte < 0x7F;
    spaces += byte == 0x20;
    inTurn += k + 2 < count && bytes.At(table + k + 2) == byte && bytes.At(table + k + 1) != byte;
  }
  return (printable * 4 >= count * 3 && spaces * 16 >= count) || inTurn * 4 >= count * 3;
}

// One reading of the bytes before a table of colours as the tiles it colours.
struct TableTiles {
  std::int64_t start = 0;
  std::int32_t count = 0;
  // The distinct rows of each tile but one, over all tiles, per tile: read a
  // byte off, a tile takes in its neighbour's row as another row.
  float excessRows = 0.0f;
};

// Whether bytes hold records of two to seven bytes: one place of the
// record's length that keeps a value other than blank or solid in two
// records in three (a field's high byte, a flag), where a set's tiles and
// colours keep nothing in step with any length but a tile's.
bool HoldsWords(const PaddedBytes& bytes, std::int64_t from, std::int64_t to) {
  for (std::int64_t period = 2; period < kTileBytes; ++period) {
    for (std::int64_t place = 0; place < period; ++place) {
      std::array<std::int32_t, 256> seen{};
      std::int32_t most = 0;
      std::int32_t all = 0;
      for (std::int64_t i = from + place; i < to; i += period) {
        const std::uint8_t byte = bytes.At(i);
        ++all;
        if (byte != 0 && byte != 0xFF) most = std::max(most, ++seen[byte]);
      }
      if (most * 3 >= all * 2) return true;
    }
  }
  return false;
}

// The count tiles before a table of as many colours that ends at end, when
// they read as such a set: most of them drawn, of few distinct rows each
// with their pixels in lines, each drawn one in a colour whose ink is not its
// paper, the colours coming again as a game colours its tiles by kind. Count
// 0 when not.
TableTiles ReadTilesBefore(const PaddedBytes& bytes, std::int64_t end, std::int32_t count) {
  TableTiles none;
  const std::int64_t start = end - (kTileBytes + 1) * count;
  if (start < 0) return none;
  const std::int64_t table = start + kTileBytes * count;
  std::array<bool, 256> seenColour{};
  std::int32_t distinctColours = 0;
  std::int32_t drawn = 0;
  std::int32_t hidden = 0;
  std::int32_t drawnRows = 0;
  std::int32_t excess = 0;
  std::int32_t pixels = 0;
  std::int32_t isolated = 0;
  std::int32_t left = 0;
  std::int32_t flashing = 0;
  // Drawn tiles of eight distinct rows: code and random bytes read as tiles
  // are mostly so, a set's tiles seldom.
  std::int32_t busy = 0;
  // Drawn tiles of one row eight times over: a table's repeated entries.
  std::int32_t plain = 0;
  std::vector<std::uint64_t> tiles;
  tiles.reserve(static_cast<std::size_t>(count));
  for (std::int32_t k = 0; k < count; ++k) {
    const std::uint8_t colour = bytes.At(table + k);
    flashing += (colour & 0x80) != 0;
    distinctColours += !seenColour[colour];
    seenColour[colour] = true;
    const Tile tile = TileAt(bytes, start + kTileBytes * k);
    std::uint64_t word = 0;
    int rows = 0;
    for (std::size_t r = 0; r < tile.size(); ++r) {
      word = word << 8 | tile[r];
      bool seen = false;
      for (std::size_t q = 0; q < r; ++q) seen = seen || tile[q] == tile[r];
      rows += !seen;
    }
    excess += rows - 1;
    if (word == 0) continue;
    tiles.push_back(word);
    ++drawn;
    drawnRows += rows;
    busy += rows == static_cast<int>(kTileBytes);
    plain += rows == 1;
    hidden += InkIsPaper(colour);
    left += (word & 0x8080808080808080ull) != 0;
    for (std::size_t r = 0; r < tile.size(); ++r) {
      const unsigned row = tile[r];
      const unsigned up = r > 0 ? tile[r - 1] : 0u;
      const unsigned down = r + 1 < tile.size() ? tile[r + 1] : 0u;
      const unsigned around = up | down;
      const unsigned neighbours = (around | around << 1 | around >> 1 | row << 1 | row >> 1) & 0xFFu;
      pixels += BitsOf(tile[r]);
      isolated += BitsOf(static_cast<std::uint8_t>(row & ~neighbours));
    }
  }
  // A character set keeps unused blank cells among its tiles; most are drawn.
  if (drawn * 8 < count * 3 || hidden * kMaxHiddenShare > drawn || distinctColours * 2 > count) return none;
  if (flashing * kMaxFlashShare > count) return none;
  if (left * kMinLeftShare < drawn || busy * 4 > drawn || plain * 4 > drawn) return none;
  if (TableIsNoColours(bytes, table, count) || HoldsWords(bytes, start, end)) return none;
  if (drawnRows * 2 > kMaxTwiceMeanTileRows * drawn || isolated * kMaxIsolatedShare > pixels) return none;
  std::sort(tiles.begin(), tiles.end());
  const auto distinctTiles = static_cast<std::int32_t>(std::unique(tiles.begin(), tiles.end()) - tiles.begin());
  if (distinctTiles * 4 < drawn * 3) return none;
  return {start, count, static_cast<float>(excess) / static_cast<float>(count)};
}

// The find of count 8x8 tiles, one cell each, from start.
Candidate TilesetFind(std::int64_t start, std::int32_t count, SpriteAttributes attributes) {
  Candidate found{CandidateKind::Sprites, start, 1.0f, 0};
  found.spriteWidth = 1;
  found.spriteHeight = 8;
  found.layout = SpriteLayout::Cells;
  found.mask = SpriteMask::None;
  found.attributes = attributes;
  found.count = count;
  return found;
}

}  // namespace

void TileFinder::Find(std::span<const std::uint8_t> bytes, std::int64_t start, std::int64_t count,
                      std::vector<SpriteRegion>& out) {
  const std::int64_t length = static_cast<std::int64_t>(bytes.size());
  const std::int64_t firstBlock = start / kBlock;
  const std::int64_t endBlock = std::min((start + count + kBlock - 1) / kBlock, (length + kBlock - 1) / kBlock);
  const std::int64_t lastBlock = (length + kBlock - 1) / kBlock;
  // The last tile block before the one looked at: a tile block goes on
  // the run of one no further back than the gap a run bridges. Kept as the
  // blocks go by, so each is looked at once but for those of the runs.
  std::int64_t lastTileBlock = -2 - kBridgedBlocks;
  for (std::int64_t b = std::max<std::int64_t>(0, firstBlock - 1 - kBridgedBlocks); b < firstBlock; ++b) {
    if (TileBlock(bytes, b)) lastTileBlock = b;
  }
  for (std::int64_t block = firstBlock; block < endBlock; ++block) {
    if (!TileBlock(bytes, block)) continue;
    const bool continues = block - lastTileBlock <= kBridgedBlocks + 1;
    lastTileBlock = block;
    if (continues) continue;
    std::int64_t runEnd = block + 1;
    // Cut at the longest: a run of blocks as long as a disk's empty sectors
    // (one byte over and over) would be read whole at the end of the scan.
    for (std::int64_t b = block + 1;
         b < lastBlock && b - runEnd <= kBridgedBlocks && (b - block) * kBlock < kMaxRegionBytes; ++b) {
      if (TileBlock(bytes, b)) runEnd = b + 1;
    }
    // A run of eight tiles spans two blocks at the least.
    if (runEnd - block < 2) continue;
    SpriteRegion region;
    region.from = std::max<std::int64_t>(0, block - kMarginBlocks) * kBlock;
    region.to = std::min(length, (runEnd + kMarginBlocks) * kBlock);
    region.tiles = true;
    out.push_back(region);
  }
}

Candidate ReadTileset(std::span<const std::uint8_t> fileBytes, std::int64_t from, std::int64_t to) {
  const PaddedBytes bytes(fileBytes);
  TileReading best;
  for (const SpriteAttributes attributes : {SpriteAttributes::None, SpriteAttributes::Cells}) {
    const std::int64_t stride = attributes == SpriteAttributes::Cells ? kTileBytes + 1 : kTileBytes;
    for (std::int64_t phase = 0; phase < stride; ++phase) ReadRuns(bytes, from, to, attributes, phase, best);
  }
  // Only the best reading is judged: a table that fails as a whole does not
  // leave a shorter part of itself to pass for a set.
  Candidate found{CandidateKind::Sprites, from, 0.0f, 0};
  if (best.count == 0 || !LooksLikeTileset(bytes, best)) return found;
  return TilesetFind(best.start, best.count,
                     ColourTableFollows(bytes, best) ? SpriteAttributes::Table : best.attributes);
}

Candidate ReadWholeCharacterSet(std::span<const std::uint8_t> fileBytes) {
  const PaddedBytes bytes(fileBytes);
  const std::int64_t count = bytes.Size() / (kTileBytes + 1);
  Candidate found{CandidateKind::Sprites, 0, 0.0f, 0};
  if (bytes.Size() % (kTileBytes + 1) != 0 || count < kMinTiles || count > kMaxTableTiles) return found;
  const TableTiles whole = ReadTilesBefore(bytes, bytes.Size(), static_cast<std::int32_t>(count));
  return whole.count > 0 ? TilesetFind(0, whole.count, SpriteAttributes::Table) : found;
}

Candidate ReadTableTileset(std::span<const std::uint8_t> fileBytes, std::int64_t from, std::int64_t to) {
  const PaddedBytes bytes(fileBytes);
  Candidate found{CandidateKind::Sprites, from, 0.0f, 0};
  std::int64_t end = std::min(to, bytes.Size());
  while (end > from && bytes.At(end - 1) == 0) --end;
  // The table ends the file, or blank bytes follow it. Where the region
  // stops among other bytes, the table goes on past it (its colours have
  // none of the blank or solid bytes the regions are found by): it ends
  // where the first blank bytes or the file's end do, within a few tables' length.
  const auto blankFrom = [&](std::int64_t at) {
    for (std::int64_t i = at; i < at + kTileBytes && i < bytes.Size(); ++i) {
      if (bytes.At(i) != 0) return false;
    }
    return true;
  };
  if (!blankFrom(end)) {
    const std::int64_t limit = std::min(bytes.Size(), end + 4 * (kMaxTableTiles + kTileBytes));
    while (end < limit && !blankFrom(end)) ++end;
    if (!blankFrom(end)) return found;
  }
  // The table is the run of colours that ends at the last drawn byte: FLASH
  // clear in every one, where about half of a tile's rows set their left
  // pixel. The run may take in a last row or two of the tiles as well.
  std::int64_t run = 0;
  while (run < end && run < kMaxTableTiles + kTileBytes && (bytes.At(end - run - 1) & 0x80) == 0) ++run;
  // Of the counts the run allows, the one whose tiles have the fewest rows
  // (the others read the tiles a byte or more off), and of those as good
  // the one with the longer table: a last tile that passes for colours is
  // seldom all its rows.
  TableTiles best;
  for (std::int64_t count = std::max<std::int64_t>(kMinTiles, run - kTileBytes); count <= std::min(run, kMaxTableTiles);
       ++count) {
    const TableTiles tiles = ReadTilesBefore(bytes, end, static_cast<std::int32_t>(count));
    if (tiles.count > 0 && (best.count == 0 || tiles.excessRows <= best.excessRows)) best = tiles;
  }
  if (best.count == 0) return found;
  return TilesetFind(best.start, best.count, SpriteAttributes::Table);
}

void AddTilesets(std::span<const std::uint8_t> bytes, std::vector<Candidate>& finds,
                 const std::vector<SpriteRegion>& regions) {
  // A set is added where the finds over its bytes are the drawn sets'
  // readings of some of them, which it stands for; any other find there is
  // what those bytes are.
  const auto add = [&](const Candidate& found, const auto& standsFor) {
    const std::int64_t end = found.offset + CandidateLength(found);
    const auto overlaps = [&](const Candidate& c) {
      return c.offset < end && found.offset < c.offset + CandidateLength(c);
    };
    if (!std::all_of(finds.begin(), finds.end(), [&](const Candidate& c) { return !overlaps(c) || standsFor(c); })) {
      return;
    }
    std::erase_if(finds, overlaps);
    finds.push_back(found);
  };
  // Tiles of every kind with a table of their colours: the set stands for
  // any set read inside its tiles and table (a run of its filled tiles, a
  // few of its drawn ones), and for a font among its tiles, a character
  // set's letters before its tiles, when the set is more than twice the
  // font.
  const auto addTable = [&](const Candidate& table) {
    if (table.count == 0) return;
    const std::int64_t end = table.offset + CandidateLength(table);
    add(table, [&](const Candidate& c) {
      const bool inside = c.offset >= table.offset && c.offset + CandidateLength(c) <= end;
      const bool font = c.kind == CandidateKind::Font && c.packer == Packer::None && table.count >= 2 * c.glyphs;
      return inside && (c.kind == CandidateKind::Sprites || font);
    });
  };
  for (const SpriteRegion& region : regions) {
    if (region.tiles) {
      const Candidate found = ReadTileset(bytes, region.from, region.to);
      // The drawn sets' readings may take the same tiles as one byte
      // across and eight rows, without the colours of a table after them,
      // which their reading of blank bytes does not see.
      if (found.count > 0) {
        add(found, [](const Candidate& c) {
          return c.kind == CandidateKind::Sprites && c.spriteWidth == 1 && c.spriteHeight == 8 &&
                 c.mask == SpriteMask::None && c.layout != SpriteLayout::Rows;
        });
      }
    }
    addTable(ReadTableTileset(bytes, region.from, region.to));
  }
  // A file that is a character set saved whole, once for the file: it
  // stands for the sets its regions read.
  if (!regions.empty()) addTable(ReadWholeCharacterSet(bytes));
}

}  // namespace bytemosaic
