// SPDX-License-Identifier: GPL-3.0-or-later
// The renderers against the cheapest thing that touches every frame pixel:
// memset of the frame. The ratios to BM_MemsetFrame are what bench.sh
// reports, for the fastest variant of the row expander this processor runs
// and for the plain x86-64 one (SSE2), each as BM_Render.../<variant>.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/aligned_frame.h"
#include "core/frame_buffer.h"
#include "core/row_expander.h"
#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
#include "core/sprite_renderer.h"
#include "core/viewer_state.h"
#include "tests/support/random_bytes.h"

namespace bytemosaic {
namespace {

// A loaded screen's worth of bytes that no lookup can shortcut: every bitmap
// byte and every attribute differs from its neighbours.
ViewerState VariedScreenState(std::uint8_t flag, std::uint8_t width, std::uint8_t height) {
  ViewerState state;
  state.FileLength = kScreenBytes;
  FileBlock block = FileBlock::Allocate(static_cast<std::size_t>(kScreenBytes + kSlack)).value();
  testing::XorShift32 random(0x2545F491u);
  for (std::int64_t i = 0; i < kScreenBytes; ++i) {
    block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random.Next());
  }
  state.FileBuffer = std::move(block);
  state.Flag = flag;
  state.Width = width;
  state.Height = height;
  return state;
}

// A std::fill with a changing value is no floor: its time wanders from one
// run to the next by a factor of two here, memset's does not.
void BM_MemsetFrame(benchmark::State& bench) {
  AlignedFrame frame;
  for (auto _ : bench) {
    std::memset(frame.Data(), 0, kFramePixels * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(frame.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFrame)->Unit(benchmark::kMicrosecond);

using Renderer = void (*)(const ViewerState&, const Palette&, FrameBuffer, const RowExpander&);

void RunRender(benchmark::State& bench, const ViewerState& state, Renderer render, const RowExpander& expander) {
  const Palette palette = FillPalette();
  AlignedFrame frame;
  for (auto _ : bench) {
    render(state, palette, frame.View(), expander);
    benchmark::DoNotOptimize(frame.Data());
    benchmark::ClobberMemory();
  }
}

struct RenderCase {
  const char* name;
  Renderer render;
  std::uint8_t flag, width, height;
};

// One byte wide and filled: 32 sprites cover the whole frame, the most a
// sprite picture ever draws.
const RenderCase kRenderCases[] = {
    {"BM_RenderScreenMono", RenderScreenMode, 0, kDefaultWidth, kDefaultHeight},
    {"BM_RenderScreenColor", RenderScreenMode, FlagColor, kDefaultWidth, kDefaultHeight},
    {"BM_RenderSpriteDefault", RenderSpriteMode, FlagSprite, kDefaultWidth, kDefaultHeight},
    {"BM_RenderSpriteFill", RenderSpriteMode, FlagSprite | FlagFill, 1, kDefaultHeight},
};

// Every case with every variant but the scalar model, named after both.
const bool kRegistered = [] {
  for (const RenderCase& c : kRenderCases) {
    for (const RowExpander& expander : AvailableRowExpanders()) {
      if (std::string_view(expander.name) == "scalar") continue;
      const std::string name = std::string(c.name) + "/" + expander.name;
      benchmark::RegisterBenchmark(name.c_str(), [c, &expander](benchmark::State& bench) {
        RunRender(bench, VariedScreenState(c.flag, c.width, c.height), c.render, expander);
      })->Unit(benchmark::kMicrosecond);
    }
  }
  return true;
}();

// A sheet of one-byte-wide, eight-row sprites in the plain rows: 768 sprites
// over the whole picture, as a font is shown.
void BM_RenderSpriteSheet(benchmark::State& bench) {
  ViewerState state = VariedScreenState(FlagSprite | FlagColor, 1, 8);
  state.View.sheet = true;
  RunRender(bench, state, RenderSpriteMode, BestRowExpander());
}
BENCHMARK(BM_RenderSpriteSheet)->Unit(benchmark::kMicrosecond);

// The decoding path at its heaviest over the whole picture: a sheet of
// character-cell sprites, each byte after its mask, with an attribute per
// cell, in colour.
void BM_RenderSpriteMasked(benchmark::State& bench) {
  ViewerState state = VariedScreenState(FlagSprite | FlagColor, 2, 16);
  state.View = {SpriteLayout::Cells, SpriteMask::Pairs, SpriteAttributes::Cells, true, false};
  // The sheet reads 96 sprites of 68 bytes, past the screen the state was
  // made with; a file that long keeps every read inside it.
  const std::int64_t length = SpriteBytes(state) * SpritesShown(state);
  FileBlock block = FileBlock::Allocate(static_cast<std::size_t>(length + kSlack)).value();
  for (std::int64_t i = 0; i < length; ++i)
    block[static_cast<std::size_t>(i)] = state.FileBuffer[static_cast<std::size_t>(i % kScreenBytes)];
  state.FileBuffer = std::move(block);
  state.FileLength = length;
  RunRender(bench, state, RenderSpriteMode, BestRowExpander());
}
BENCHMARK(BM_RenderSpriteMasked)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bytemosaic
