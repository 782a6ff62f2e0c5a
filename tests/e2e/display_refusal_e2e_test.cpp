// SPDX-License-Identifier: GPL-3.0-or-later
// A display that turns connections away now and then: the start either
// works or ends cleanly with exit code 0, never with Qt's abort.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/viewer_session.h"

namespace bytemosaic::e2e {
namespace {

// A TCP display (127.0.0.1:N) in front of the test's Xvfb. Each connection
// it takes is either passed on to the server's socket or closed at once,
// which the client sees as the server turning it away; `refuse` decides by
// the connection's number, counting from 0.
class RefusingProxy {
 public:
  RefusingProxy(const std::string& serverDisplay, std::function<bool(int)> refuse) : refuse_(std::move(refuse)) {
    socketPath_ = "/tmp/.X11-unix/X" + serverDisplay.substr(serverDisplay.find(':') + 1);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    for (int number = 40; number < 100 && display_.empty(); ++number) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(listener_, 16) == 0) {
        display_ = "127.0.0.1:" + std::to_string(number);
      }
    }
    if (!display_.empty() && ::pipe(stop_) == 0) thread_ = std::thread([this] { Run(); });
  }
  ~RefusingProxy() {
    if (thread_.joinable()) {
      const char byte = 0;
      const ssize_t ignored = ::write(stop_[1], &byte, 1);
      (void)ignored;
      thread_.join();
    }
    // Ending both ways of every connection wakes its pumps.
    for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
    for (std::thread& pump : pumps_) pump.join();
    for (const int fd : open_) ::close(fd);
    for (const int fd : {listener_, stop_[0], stop_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  RefusingProxy(const RefusingProxy&) = delete;
  RefusingProxy& operator=(const RefusingProxy&) = delete;

  const std::string& Display() const { return display_; }
  int Taken() const { return taken_; }

 private:
  int ConnectToServer() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath_.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // Copies one way until that side ends. Each way has a thread of its own:
  // the X server stops reading a client whose replies are not read, so one
  // thread that blocks on either side could stall both.
  static void Pump(int from, int to) {
    char buffer[65536];
    for (;;) {
      const ssize_t got = ::read(from, buffer, sizeof buffer);
      if (got <= 0) break;
      ssize_t done = 0;
      while (done < got) {
        const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
        if (put <= 0) break;
        done += put;
      }
      if (done < got) break;
    }
    ::shutdown(to, SHUT_WR);
  }

  // Takes the connections until told to stop.
  void Run() {
    for (;;) {
      pollfd fds[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents != 0) return;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const int number = taken_++;
      const int server = refuse_(number) ? -1 : ConnectToServer();
      if (server < 0) {
        ::close(client);
        continue;
      }
      open_.push_back(client);
      open_.push_back(server);
      pumps_.emplace_back(Pump, client, server);
      pumps_.emplace_back(Pump, server, client);
    }
  }

  std::function<bool(int)> refuse_;
  std::string socketPath_;
  std::string display_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<int> taken_{0};
  // Touched by the accepting thread only until it is joined.
  std::vector<int> open_;
  std::vector<std::thread> pumps_;
  std::thread thread_;
};

using DisplayRefusalTest = ViewerTest;

// The first two tries are turned away; the start waits them out and shows
// the file.
TEST_F(DisplayRefusalTest, ARefusalAtTheFirstTriesIsRiddenOut) {
  RefusingProxy proxy(server_->DisplayName(), [](int number) { return number < 2; });
  ASSERT_FALSE(proxy.Display().empty()) << "no free TCP display number";
  // Shared-memory images hand a descriptor over the X socket, which a TCP
  // display cannot carry.
  LaunchProgram(ViewerProgram(), {WriteFile("card.scr", TestCard())},
                {{"DISPLAY", proxy.Display()}, {"QT_XCB_NO_MITSHM", "1"}});
  EXPECT_TRUE(WaitForPicture(Expected(ViewOf(TestCard()))));
  x_->RequestClose(window_);
  const int exitCode = viewer_.WaitExit();
  if (exitCode != 0) SaveScreenshot("still-running");
  EXPECT_EQ(exitCode, 0);
  EXPECT_GE(proxy.Taken(), 4) << "two refused, the probe and Qt's own";
}

// The program's own try gets through and Qt's is turned away: the start ends
// with exit code 0 and writes nothing, as without any display.
TEST_F(DisplayRefusalTest, ARefusalOfQtsOwnConnectionEndsCleanly) {
  RefusingProxy proxy(server_->DisplayName(), [](int number) { return number >= 1; });
  ASSERT_FALSE(proxy.Display().empty()) << "no free TCP display number";
  ViewerProcess viewer;
  ASSERT_TRUE(viewer.Start(ViewerProgram(), {}, proxy.Display(), home_, scratch_));
  EXPECT_EQ(viewer.WaitExit(), 0) << "not Qt's abort";
  EXPECT_GE(proxy.Taken(), 2);
  EXPECT_FALSE(std::filesystem::exists(Path("home/bytemosaic.ini"))) << "no settings are written";
}

}  // namespace
}  // namespace bytemosaic::e2e
