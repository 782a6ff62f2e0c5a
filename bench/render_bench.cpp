// The renderers against the cheapest thing that touches every frame pixel:
// filling the frame with one value. The ratios to BM_ClearFrame are what
// bench.sh reports.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/frame_buffer.h"
#include "core/screen_renderer.h"
#include "core/sprite_layout.h"
#include "core/sprite_renderer.h"
#include "core/viewer_state.h"

namespace bytemosaic {
namespace {

// A loaded screen's worth of bytes that no lookup can shortcut: every bitmap
// byte and every attribute differs from its neighbours.
ViewerState VariedScreenState(std::uint8_t flag, std::uint8_t width, std::uint8_t height) {
  ViewerState state;
  state.FileLength = kScreenBytes;
  FileBlock block = FileBlock::Allocate(static_cast<std::size_t>(kScreenBytes + kSlack)).value();
  std::uint32_t seed = 0x2545F491;
  for (std::int64_t i = 0; i < kScreenBytes; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seed);
  }
  state.FileBuffer = std::move(block);
  state.Flag = flag;
  state.Width = width;
  state.Height = height;
  return state;
}

class Frame {
 public:
  Frame() : pixels_(kFramePixels, 0) {}
  FrameBuffer view() { return FrameBuffer{pixels_.data(), kFramePixels}; }

 private:
  std::vector<std::uint32_t> pixels_;
};

void BM_ClearFrame(benchmark::State& bench) {
  Frame frame;
  std::uint32_t value = 0;
  for (auto _ : bench) {
    FrameBuffer view = frame.view();
    std::fill(view.begin(), view.end(), value);
    benchmark::DoNotOptimize(view.data());
    benchmark::ClobberMemory();
    ++value;
  }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMicrosecond);

template <typename Render>
void RunRender(benchmark::State& bench, const ViewerState& state, Render render) {
  const Palette palette = FillPalette();
  Frame frame;
  for (auto _ : bench) {
    render(state, palette, frame.view());
    benchmark::DoNotOptimize(frame.view().data());
    benchmark::ClobberMemory();
  }
}

void BM_RenderScreenMono(benchmark::State& bench) {
  RunRender(bench, VariedScreenState(0, kDefaultWidth, kDefaultHeight), RenderScreenMode);
}
BENCHMARK(BM_RenderScreenMono)->Unit(benchmark::kMicrosecond);

void BM_RenderScreenColor(benchmark::State& bench) {
  RunRender(bench, VariedScreenState(FlagColor, kDefaultWidth, kDefaultHeight), RenderScreenMode);
}
BENCHMARK(BM_RenderScreenColor)->Unit(benchmark::kMicrosecond);

void BM_RenderSpriteDefault(benchmark::State& bench) {
  RunRender(bench, VariedScreenState(FlagSprite, kDefaultWidth, kDefaultHeight), RenderSpriteMode);
}
BENCHMARK(BM_RenderSpriteDefault)->Unit(benchmark::kMicrosecond);

// One byte wide and filled: 32 sprites cover the whole frame, the most a
// sprite picture ever draws.
void BM_RenderSpriteFill(benchmark::State& bench) {
  RunRender(bench, VariedScreenState(FlagSprite | FlagFill, 1, kDefaultHeight), RenderSpriteMode);
}
BENCHMARK(BM_RenderSpriteFill)->Unit(benchmark::kMicrosecond);

// A sheet of one-byte-wide, eight-row sprites in the plain rows: 768 sprites
// over the whole picture, as a font is shown.
void BM_RenderSpriteSheet(benchmark::State& bench) {
  ViewerState state = VariedScreenState(FlagSprite | FlagColor, 1, 8);
  state.View.sheet = true;
  RunRender(bench, state, RenderSpriteMode);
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
  RunRender(bench, state, RenderSpriteMode);
}
BENCHMARK(BM_RenderSpriteMasked)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bytemosaic
