// SPDX-License-Identifier: GPL-3.0-or-later
// An idle viewer costs next to nothing, even while the folders the tree
// shows keep changing, as a busy /tmp does.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

// CPU seconds per second of the process over `span`.
double CpuShare(const ViewerProcess& viewer, std::chrono::milliseconds span) {
  const double before = viewer.CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(span);
  const double after = viewer.CpuSeconds();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (before < 0 || after < 0) return 1;
  return (after - before) / elapsed.count();
}

// Creates and removes a file in each folder ten times a second.
class FolderChurn {
 public:
  explicit FolderChurn(std::vector<std::string> folders) : folders_(std::move(folders)), thread_([this] { Run(); }) {}
  ~FolderChurn() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    for (int round = 0; !stop_; ++round) {
      for (const std::string& folder : folders_) {
        std::ofstream(folder + "/churn-" + std::to_string(round)) << round;
        std::filesystem::remove(folder + "/churn-" + std::to_string(round - 1));
      }
      std::this_thread::sleep_for(100ms);
    }
  }

  std::vector<std::string> folders_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(ViewerTest, AnIdleViewerUsesUnderOnePercentOfACoreWhileItsFoldersChange) {
  const std::string parent = Path("parent");
  workingDir_ = parent + "/work";
  std::filesystem::create_directories(workingDir_);
  const std::vector<std::uint8_t> bytes = PagedFile(1);
  const std::string file = workingDir_ + "/page.scr";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Launch({file});
  ASSERT_TRUE(WaitForPicture(Expected(ViewOf(bytes))));
  // Start-up work (the tree fills in after the first picture) is over once
  // a quiet half second has passed.
  ASSERT_TRUE(WaitFor([&] { return CpuShare(viewer_, 500ms) < 0.01; }, 20s)) << "the viewer never went quiet";

  FolderChurn churn({workingDir_, parent});
  const double share = CpuShare(viewer_, 10s);
  EXPECT_LT(share, 0.01) << "an idle viewer used " << share * 100 << "% of a core";
  EXPECT_FALSE(viewer_.Exited());
}

}  // namespace
}  // namespace bytemosaic::e2e
