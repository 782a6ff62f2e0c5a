// SPDX-License-Identifier: GPL-3.0-or-later
// "Open as Spectrum memory..." in the real window, on a compressed 48K .z80
// written with libspectrum's own writer.

#include <gtest/gtest.h>
#include <libspectrum.h>

#include <cstring>
#include <memory>

#include "spectrum/spectrum_reader.h"
#include "tests/e2e/viewer_session.h"
#include "tests/support/trdos_image.h"

namespace bytemosaic::e2e {
namespace {

using MemoryTest = ViewerTest;

// RAM from 16384: the test card as the screen, then bytes that differ in
// every page, so each Page Down shows a picture of its own.
std::vector<std::uint8_t> Ram48() {
  std::vector<std::uint8_t> ram = TestCard();
  ram.resize(49152);
  for (std::size_t i = 6912; i < ram.size(); ++i) ram[i] = static_cast<std::uint8_t>((i / 7) ^ (i >> 9));
  return ram;
}

std::vector<std::uint8_t> CompressedZ80(const std::vector<std::uint8_t>& ram) {
  PrepareLibspectrum();
  std::unique_ptr<libspectrum_snap, decltype(&libspectrum_snap_free)> snap(libspectrum_snap_alloc(),
                                                                           &libspectrum_snap_free);
  libspectrum_snap_set_machine(snap.get(), LIBSPECTRUM_MACHINE_48);
  // Addresses 0x4000, 0x8000 and 0xC000 are pages 5, 2 and 0 of a 48K machine.
  const int pages[3] = {5, 2, 0};
  for (int slot = 0; slot < 3; ++slot) {
    auto* page = libspectrum_new(libspectrum_byte, 0x4000);
    std::memcpy(page, ram.data() + slot * 0x4000, 0x4000);
    libspectrum_snap_set_pages(snap.get(), pages[slot], page);
  }
  libspectrum_snap_set_pc(snap.get(), 0x8000);
  libspectrum_snap_set_sp(snap.get(), 0xFF00);
  libspectrum_byte* buffer = nullptr;
  std::size_t length = 0;
  int outFlags = 0;
  EXPECT_EQ(libspectrum_snap_write(&buffer, &length, &outFlags, snap.get(), LIBSPECTRUM_ID_SNAPSHOT_Z80, nullptr, 0),
            LIBSPECTRUM_ERROR_NONE);
  std::vector<std::uint8_t> bytes(buffer, buffer + length);
  libspectrum_free(buffer);
  return bytes;
}

TEST_F(MemoryTest, ACompressedZ80ShowsItsScreenAtTheStartAndAgainAfterARestart) {
  const std::vector<std::uint8_t> ram = Ram48();
  const std::vector<std::uint8_t> z80 = CompressedZ80(ram);
  ASSERT_LT(z80.size(), ram.size()) << "the snapshot is compressed";
  const std::string snapshot = WriteFile("game.z80", z80);

  Launch();
  ChooseFromMenu(kSpectrumMenu, 0);  // "Spectrum", "Open as Spectrum memory..."
  AnswerFileDialog("Open as Spectrum memory", snapshot);
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(ram))));
  EXPECT_EQ(x_->WindowTitle(window_), "Bytemosaic: " + snapshot + " (memory)");

  // The address line under the tree changes with the view.
  const auto addressLine = [&] { return ControlPixels(ControlLocation); };
  const std::vector<std::uint32_t> atStart = addressLine();
  std::vector<ViewerState> later;
  for (int page = 1; page <= 7; ++page) later.push_back(ViewOf(ram, 0, page * kScreenBytes));
  ASSERT_GE(HoldUntilOneOf("Next", later), 0);
  EXPECT_TRUE(WaitFor([&] { return addressLine() != atStart; })) << "the address line followed Page Down";
  x_->Tap("Home");
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(ram))));
  EXPECT_TRUE(WaitFor([&] { return addressLine() == atStart; }));
  SaveScreenshot("memory");
  QuitWithEsc();

  // A start without a file shows the unpacked memory again.
  Launch();
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(ram))));
  QuitWithEsc();
  EXPECT_NE(ReadFile("home/.config/bytemosaic/extras.ini").find(snapshot), std::string::npos);
}

TEST_F(MemoryTest, ADiskImageOpensAndTheListGoesToItsScreenFile) {
  std::vector<std::uint8_t> loader(300);
  for (std::size_t i = 0; i < loader.size(); ++i) loader[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::vector<std::uint8_t> card = TestCard();
  // A TR-DOS disk: the loader, then the test card saved as code.
  const std::string disk =
      WriteFile("demo.trd", testing::TrdImage({{"boot", 'B', static_cast<unsigned>(loader.size()), 280, loader},
                                               {"intro", 'C', 24576, 6912, card}}));
  std::vector<std::uint8_t> files = loader;
  files.insert(files.end(), card.begin(), card.end());

  Launch();
  ChooseFromMenu(kSpectrumMenu, 0);  // "Spectrum", "Open as Spectrum memory..."
  AnswerFileDialog("Open as Spectrum memory", disk);
  // The files one after another: the loader first.
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(files))));
  EXPECT_EQ(x_->WindowTitle(window_), "Bytemosaic: " + disk + " (memory)");

  ChooseFromMenu(kSpectrumMenu, 1);  // "Blocks and files..."
  unsigned long list = 0;
  ASSERT_TRUE(WaitFor([&] { return (list = x_->FindWindow("Files of the disk")) != 0; })) << "the list opened";
  x_->Focus(list);
  // The first row is chosen when the list opens; the second is the screen.
  x_->Tap("Down");
  x_->Tap("Return");
  ASSERT_TRUE(WaitFor([&] { return !x_->WindowExists(list); })) << "the list closed";
  x_->Focus(window_);
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(files, 0, static_cast<std::int64_t>(loader.size())))));
  SaveScreenshot("disk-files");
  QuitWithEsc();
}

}  // namespace
}  // namespace bytemosaic::e2e
