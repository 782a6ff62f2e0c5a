// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/viewer_session.h"

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "core/screen_renderer.h"
#include "core/sprite_renderer.h"

namespace bytemosaic::e2e {

namespace {

std::string ShotFolder() {
  const char* folder = std::getenv("BYTEMOSAIC_SHOTS");
  return folder != nullptr ? folder : ".";
}

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

void ViewerTest::SetUp() {
  scratchFolder_ = std::make_unique<testing::TempFolder>("bytemosaic-e2e");
  scratch_ = scratchFolder_->path();
  ASSERT_FALSE(scratch_.empty());
  home_ = Path("home");
  std::filesystem::create_directory(home_);
  // ctest gives an end-to-end test 120 s.
  ArmHangWatch(90s, scratch_);
  server_ = std::make_unique<XvfbServer>(screen_);
  ASSERT_TRUE(server_->Running()) << "Xvfb did not start";
  x_ = std::make_unique<XClient>(server_->DisplayName());
  ASSERT_TRUE(x_->Connected());
  // The pointer starts in the middle of the screen, over the picture, where
  // its line under the tree would come whenever the viewer got to it; it
  // waits in the far corner until a test moves it.
  int width = 1280;
  int height = 1024;
  std::sscanf(screen_.c_str(), "%dx%d", &width, &height);
  x_->MoveTo(width - 1, height - 1);
}

void ViewerTest::TearDown() {
  if (HasFailure() && x_ && x_->Connected()) SaveScreenshot("failed");
  // A window that vanished is told apart from one that showed the wrong thing.
  if (HasFailure()) std::cerr << "the viewer at the failure: " << viewer_.EndText() << "\n";
  viewer_.Signal(SIGKILL);
  viewer_.WaitExit(5s);
  x_.reset();
  server_.reset();
  DisarmHangWatch();
  // The screenshot tells what went wrong; the scratch data (up to a hundred
  // megabytes) would only fill the disk, so it goes either way.
  scratchFolder_.reset();
}

void ViewerTest::SaveScreenshot(const std::string& name) {
  std::filesystem::create_directories(ShotFolder());
  x_->Capture().SavePng(ShotFolder() + "/" + TestName() + "-" + name + ".png");
}

void ViewerTest::Launch(const std::vector<std::string>& args) { LaunchProgram(ViewerProgram(), args); }

void ViewerTest::LaunchProgram(const std::string& program, const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& extraEnv) {
  ASSERT_TRUE(viewer_.Start(program, args, server_->DisplayName(), home_, workingDir_.empty() ? scratch_ : workingDir_,
                            extraEnv));
  ASSERT_TRUE(WaitFor([this] {
    window_ = x_->FindWindow("Bytemosaic");
    return window_ != 0 || viewer_.Exited();
  })) << "no window appeared";
  ASSERT_NE(window_, 0u) << "the viewer ended before it showed a window";
  x_->Focus(window_);

  // The client area begins under the menu bar; find it by the display area,
  // which has the dialog face all around it.
  int wx = 0, wy = 0;
  ASSERT_TRUE(x_->WindowOrigin(window_, wx, wy));
  constexpr layout::Rect kArea = layout::kDisplayArea;
  static_assert(kArea.x >= 5, "the face shows left of the display area");
  const bool found = WaitFor([&] {
    const Shot shot = x_->Capture();
    for (int y = wy + 1; y < wy + 120 && y + 3 < shot.height; ++y) {
      const int top = y - kArea.y;
      bool edge = true;
      for (int dy = 0; dy < 3 && edge; ++dy) {
        const std::uint32_t face = shot.At(wx + kArea.x - 4, y + dy);
        edge = shot.At(wx + kArea.x - 1, y + dy) == face && shot.At(wx + kArea.x, y + dy) != face &&
               shot.At(wx + kArea.Right() - 1, y + dy) != face && shot.At(wx + kArea.Right(), y + dy) == face;
      }
      // The row above the display area is all face colour.
      const std::uint32_t face = shot.At(wx + kArea.x - 4, y - 1);
      if (edge && shot.At(wx + kArea.x, y - 1) == face && shot.At(wx + kArea.MiddleX(), y - 1) == face) {
        clientX_ = wx;
        clientY_ = top;
        return true;
      }
    }
    return false;
  });
  ASSERT_TRUE(found) << "the display area was not found in the window";
}

void ViewerTest::QuitWithEsc() {
  x_->Focus(window_);
  // Held until the program has ended: the viewer polls the keys once a pass,
  // and on a loaded machine a pass can come later than a tap's release, so
  // a tap alone was once missed.
  x_->KeyDown("Escape");
  const int code = viewer_.WaitExit();
  x_->KeyUp("Escape");
  EXPECT_EQ(code, 0);
}

std::string ViewerTest::WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string path = Path(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string ViewerTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint32_t> ViewerTest::Expected(const ViewerState& state) {
  std::vector<std::uint32_t> pixels(kFramePixels, 0);
  const Palette palette = FillPalette();
  FrameBuffer frame(pixels.data(), kFramePixels);
  if (HasFlag(state, FlagSprite)) {
    RenderSpriteMode(state, palette, frame);
  } else {
    RenderScreenMode(state, palette, frame);
  }
  return pixels;
}

std::vector<std::uint32_t> ViewerTest::DisplayPixels(const Shot& shot) const {
  std::vector<std::uint32_t> pixels(kFramePixels, 0xFFFFFFFFu);
  const int left = DisplayScreenX(0);
  const int top = DisplayScreenY(0);
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      if (left + x < shot.width && top + y < shot.height) {
        pixels[static_cast<std::size_t>(y) * kFrameWidth + x] = shot.At(left + x, top + y);
      }
    }
  }
  return pixels;
}

std::vector<std::uint32_t> ViewerTest::ControlPixels(int id) {
  const Shot shot = x_->Capture();
  const layout::Rect place = layout::PlaceOf(id);
  std::vector<std::uint32_t> pixels;
  for (int y = place.y; y < place.Bottom(); ++y) {
    for (int x = place.x; x < place.Right(); ++x) pixels.push_back(shot.At(ScreenX(x), ScreenY(y)));
  }
  return pixels;
}

int ViewerTest::TextLines(const std::vector<std::uint32_t>& pixels, int id) {
  const auto width = static_cast<std::size_t>(layout::PlaceOf(id).width);
  int lines = 0;
  bool inked = false;
  for (std::size_t row = 0; (row + 1) * width <= pixels.size(); ++row) {
    const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row * width);
    const bool ink = std::any_of(begin, begin + static_cast<std::ptrdiff_t>(width),
                                 [&](std::uint32_t p) { return p != pixels.front(); });
    if (ink && !inked) ++lines;
    inked = ink;
  }
  return lines;
}

bool ViewerTest::DisplayShows(const std::vector<std::uint32_t>& expected) {
  return DisplayPixels(x_->Capture()) == expected;
}

::testing::AssertionResult ViewerTest::WaitForPicture(const std::vector<std::uint32_t>& expected,
                                                      std::chrono::milliseconds deadline) {
  if (WaitFor([&] { return DisplayShows(expected); }, deadline)) return ::testing::AssertionSuccess();
  const std::vector<std::uint32_t> shown = DisplayPixels(x_->Capture());
  std::size_t wrong = 0, first = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != expected[i]) {
      if (wrong == 0) first = i;
      ++wrong;
    }
  }
  SaveScreenshot("picture");
  return ::testing::AssertionFailure() << wrong << " pixels differ; the first at (" << first % kFrameWidth << ", "
                                       << first / kFrameWidth << "): shown 0x" << std::hex << shown[first]
                                       << ", expected 0x" << expected[first];
}

ViewerState ViewOf(const std::vector<std::uint8_t>& bytes, std::uint8_t flag, std::int64_t position) {
  ViewerState state;
  FileBlock block = FileBlock::Allocate(bytes.size() + kSlack).value();
  std::copy(bytes.begin(), bytes.end(), block.data());
  state.FileBuffer = std::move(block);
  state.FileLength = static_cast<std::int64_t>(bytes.size());
  state.Flag = flag;
  state.Position = position;
  return state;
}

int ViewerTest::HoldUntilOneOf(const std::string& key, const std::vector<ViewerState>& candidates) {
  std::vector<std::vector<std::uint32_t>> pictures;
  for (const ViewerState& state : candidates) pictures.push_back(Expected(state));
  const auto match = [&] {
    const std::vector<std::uint32_t> shown = DisplayPixels(x_->Capture());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      if (shown == pictures[i]) return static_cast<int>(i);
    }
    return -1;
  };
  x_->KeyDown(key);
  const bool seen = WaitFor([&] { return match() >= 0; });
  x_->KeyUp(key);
  if (!seen) return -1;
  // After the release at most one more pass may still have seen the key down;
  // two looks in a row that agree mean the picture has settled.
  int settled = -1;
  WaitFor([&] {
    const int first = match();
    if (first < 0) return false;
    std::this_thread::sleep_for(200ms);
    settled = match();
    return settled == first;
  });
  return settled;
}

std::vector<int> ViewerTest::MenuBarItems() {
  const Shot shot = x_->Capture();
  std::vector<int> middles;
  int start = -1, lastInk = -1000;
  for (int x = clientX_; x < clientX_ + 400; ++x) {
    bool ink = false;
    for (int y = clientY_ - 2; y > clientY_ - 40 && y > 0 && !ink; --y) {
      const std::uint32_t p = shot.At(x, y);
      ink = ((p >> 16) & 0xFF) < 0x70 && ((p >> 8) & 0xFF) < 0x70 && (p & 0xFF) < 0x70;
    }
    if (ink) {
      // A gap wider than a space between letters ends a word.
      if (x - lastInk > 12) {
        if (start >= 0) middles.push_back((start + lastInk) / 2);
        start = x;
      }
      lastInk = x;
    }
  }
  if (start >= 0) middles.push_back((start + lastInk) / 2);
  return middles;
}

void ViewerTest::ChooseFromMenu(int menu, int item) {
  std::vector<int> items;
  ASSERT_TRUE(WaitFor([&] {
    items = MenuBarItems();
    return static_cast<int>(items.size()) > menu;
  })) << "the menu bar shows its items";
  x_->Focus(window_);
  x_->Click(items[static_cast<std::size_t>(menu)], clientY_ - 10);
  ASSERT_TRUE(WaitFor([&] { return x_->PopupShown(); })) << "the File menu opened";
  // Down from no item picks the first; separators are passed over.
  for (int i = 0; i <= item; ++i) x_->Tap("Down");
  x_->Tap("Return");
}

void ViewerTest::AnswerFileDialog(const std::string& title, const std::string& path) {
  unsigned long dialog = 0;
  ASSERT_TRUE(WaitFor([&] { return (dialog = x_->FindWindow(title)) != 0; })) << "the dialog " << title;
  x_->Focus(dialog);
  // The name field has the focus; whatever it offers is replaced.
  x_->KeyDown("Control_L");
  x_->Tap("a");
  x_->KeyUp("Control_L");
  x_->Type(path);
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(dialog); })) << "the dialog closed";
  x_->Focus(window_);
}

::testing::AssertionResult ViewerTest::ChooseInTree(const std::string& name,
                                                    const std::vector<std::uint32_t>& picture) {
  if (name.size() < 2 || name[0] < '0' || name[0] > '9' || name[1] != '-') {
    return ::testing::AssertionFailure() << name << " must begin with a digit and a dash";
  }
  for (const auto& entry : std::filesystem::directory_iterator(scratch_)) {
    const std::string other = entry.path().filename().string();
    if (other != name && other.front() == name.front()) {
      return ::testing::AssertionFailure() << other << " begins with the same digit as " << name;
    }
  }
  const std::string prefix = name.substr(0, 2);
  const bool chosen = WaitFor([&] {
    // The tree's left border takes the focus and leaves the selection as
    // it is. Both keys come within the tree's type-ahead interval, so if
    // the digit alone first meets someone else's entry (the folder may not
    // be listed yet), the dash moves on to the file; digits and the dash
    // are no keys of the viewer.
    ClickControl(ControlFileTree, 0, layout::PlaceOf(ControlFileTree).height / 2);
    x_->Type(prefix);
    return WaitFor([&] { return DisplayShows(picture); }, 2s);
  });
  if (chosen) return ::testing::AssertionSuccess();
  SaveScreenshot("tree");
  return ::testing::AssertionFailure() << "typing " << prefix << " in the tree never loaded " << name;
}

std::vector<std::uint8_t> TestCard() {
  std::ifstream in(std::string(BYTEMOSAIC_SOURCE_DIR) + "/data/testcard.scr", std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::uint8_t> PagedFile(int pages) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pages) * kScreenBytes, 0);
  for (int page = 0; page < pages; ++page) {
    std::uint8_t* screen = bytes.data() + static_cast<std::size_t>(page) * kScreenBytes;
    for (int i = 0; i < 6144; ++i) {
      // Stripes whose width and phase tell the pages apart.
      screen[i] = static_cast<std::uint8_t>(((i / (page + 1)) % 2) != 0 ? 0xF0 >> (page % 4) : 0x0F << (page % 4));
    }
    for (int i = 6144; i < kScreenBytes; ++i) {
      screen[i] = static_cast<std::uint8_t>(((page * 8 + i) % 7 + 1) | ((i % 5) << 3) | (page % 2 ? 0x40 : 0));
    }
  }
  return bytes;
}

}  // namespace bytemosaic::e2e
