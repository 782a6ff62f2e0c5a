// SPDX-License-Identifier: GPL-3.0-or-later
// Starts the real bytemosaic the way a shell or a desktop does and checks what
// its command line does: --help and --version answer without a display, and
// "--" lets a file called --help be opened.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "tests/support/temp_folder.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Generous: a loaded machine running the whole suite in parallel may take
// seconds to start a Qt program; a healthy one takes well under one.
constexpr auto kDeadline = 30s;

// The caller's environment less everything that would point the program at
// a real display or a real home, plus `extra`.
std::vector<std::string> ChildEnvironment(const fs::path& home, std::vector<std::string> extra) {
  static const std::array<std::string_view, 6> kDropped = {
      "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME=", "XDG_SESSION_TYPE="};
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    bool dropped = false;
    for (std::string_view prefix : kDropped) {
      dropped = dropped || text.starts_with(prefix);
    }
    if (!dropped) {
      env.emplace_back(text);
    }
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
  for (std::string& e : extra) {
    env.push_back(std::move(e));
  }
  return env;
}

// One child process with its standard output and error captured. The
// destructor kills what is still running, so a failed test leaves nothing
// behind.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) {
      envp.push_back(const_cast<char*>(e.c_str()));
    }
    envp.push_back(nullptr);
    const std::string dir = cwd.string();

    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to execve.
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      if (chdir(dir.c_str()) == 0) {
        execve(argv[0], argv.data(), envp.data());
      }
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
  }

  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool exited() const { return exited_; }
  int status() const { return status_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  // Reads whatever output is ready, waiting at most `wait` for some, and
  // notes the child's end. `extraFd`, when given, is polled along and its
  // readiness returned.
  bool Pump(std::chrono::milliseconds wait, int extraFd = -1) {
    std::array<pollfd, 3> fds{{{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}, {extraFd, POLLIN, 0}}};
    poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
    Drain(fds[0], outFd_, out_);
    Drain(fds[1], errFd_, err_);
    if (!exited_ && pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = status;
      }
    }
    return extraFd >= 0 && (fds[2].revents & POLLIN) != 0;
  }

  // True when the child ended and both pipes are at their end before the
  // deadline.
  bool WaitForExit(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      Pump(50ms);
      if (exited_ && outFd_ < 0 && errFd_ < 0) {
        return true;
      }
    }
    return false;
  }

 private:
  static void Drain(const pollfd& p, int& fd, std::string& sink) {
    if (fd < 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      return;
    }
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      close(fd);
      fd = -1;
    }
  }

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string out_;
  std::string err_;
};

std::string Describe(const Child& child) {
  std::ostringstream text;
  if (!child.exited()) {
    text << "still running";
  } else if (WIFEXITED(child.status())) {
    text << "exit code " << WEXITSTATUS(child.status());
  } else if (WIFSIGNALED(child.status())) {
    text << "killed by signal " << WTERMSIG(child.status());
  }
  text << "\n--- stdout ---\n" << child.out() << "\n--- stderr ---\n" << child.err();
  return text.str();
}

bool ExitedWithZero(const Child& child) {
  return child.exited() && WIFEXITED(child.status()) && WEXITSTATUS(child.status()) == 0;
}

// Whether the process catches or blocks SIGTERM yet: before that, a SIGTERM
// would end it on the spot, without its shutdown.
bool HandlesSigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::uint64_t bit = std::uint64_t{1} << (SIGTERM - 1);
  std::string line;
  bool handled = false;
  while (std::getline(status, line)) {
    if (line.starts_with("SigCgt:") || line.starts_with("SigBlk:")) {
      handled = handled || (std::strtoull(line.c_str() + 7, nullptr, 16) & bit) != 0;
    }
  }
  return handled;
}

// The value of `key` in an INI file as the viewer writes it ("Key = value",
// CR LF), or nothing when the file or the key is missing.
std::optional<std::string> IniValue(const fs::path& file, std::string_view key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    std::string name = line.substr(0, equals);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
      name.pop_back();
    }
    if (name == key) {
      const std::size_t valueStart = line.find_first_not_of(" \t", equals + 1);
      return valueStart == std::string::npos ? std::string() : line.substr(valueStart);
    }
  }
  return std::nullopt;
}

class ProgramOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    home_ = fs::path(scratch_.path()) / "home";
    work_ = fs::path(scratch_.path()) / "work";
    fs::create_directories(home_);
    fs::create_directories(work_);
  }

  // Runs to the end with no display at all: an option must be answered
  // before the window system is asked for anything.
  std::string RunWithoutDisplay(const std::string& option) {
    Child child({BYTEMOSAIC_PROGRAM, option}, ChildEnvironment(home_, {}), work_);
    EXPECT_TRUE(child.started());
    EXPECT_TRUE(child.WaitForExit(Clock::now() + kDeadline)) << Describe(child);
    EXPECT_TRUE(ExitedWithZero(child)) << option << ": " << Describe(child);
    EXPECT_FALSE(fs::exists(home_ / "bytemosaic.ini")) << option << " wrote the settings file";
    return child.out();
  }

  testing::TempFolder scratch_{"bytemosaic-cli"};
  fs::path home_;
  fs::path work_;
};

TEST_F(ProgramOptions, HelpPrintsTheUsageAndEnds) {
  EXPECT_EQ(RunWithoutDisplay("--help"), UsageText());
  EXPECT_EQ(RunWithoutDisplay("-h"), UsageText());
}

TEST_F(ProgramOptions, VersionIsTheProjectVersion) {
  const std::string out = RunWithoutDisplay("--version");
  EXPECT_EQ(out, "bytemosaic " BYTEMOSAIC_EXPECTED_VERSION "\n");
  EXPECT_EQ(out, VersionText());
}

struct OpenCase {
  const char* name;
  std::vector<std::string> args;
  const char* file;  // the name the program must open and remember
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class ProgramOpensFile : public ProgramOptions, public ::testing::WithParamInterface<OpenCase> {};

// The program starts on the offscreen platform, opens the file named on the
// command line, and on SIGTERM shuts down normally: exit code 0 and the file
// in LastFile of the settings.
TEST_P(ProgramOpensFile, AndRemembersIt) {
  const OpenCase& c = GetParam();
  {
    std::ofstream screen(work_ / c.file, std::ios::binary);
    const std::string bytes(6912, '\x55');
    screen.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Told when the program opens the file, so that SIGTERM comes after it.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, work_.c_str(), IN_OPEN), 0);

  std::vector<std::string> args{BYTEMOSAIC_PROGRAM};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Child child(args, ChildEnvironment(home_, {"QT_QPA_PLATFORM=offscreen"}), work_);
  ASSERT_TRUE(child.started());

  bool opened = false;
  bool ready = false;
  const auto deadline = Clock::now() + kDeadline;
  while (!(opened && ready) && !child.exited() && Clock::now() < deadline) {
    if (child.Pump(20ms, watch)) {
      alignas(inotify_event) char events[4096];
      ssize_t n;
      while ((n = read(watch, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          opened = opened || (event->len > 0 && std::string_view(event->name) == c.file);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    }
    ready = ready || HandlesSigterm(child.pid());
  }
  close(watch);
  ASSERT_FALSE(child.exited()) << "the program ended by itself: " << Describe(child);
  ASSERT_TRUE(opened) << "the program never opened " << c.file << ": " << Describe(child);
  ASSERT_TRUE(ready) << "the program never took SIGTERM in hand: " << Describe(child);

  ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
  ASSERT_TRUE(child.WaitForExit(Clock::now() + kDeadline)) << Describe(child);
  EXPECT_TRUE(ExitedWithZero(child)) << Describe(child);
  EXPECT_EQ(child.out().find("Usage:"), std::string::npos) << "took " << c.file << " for an option";
  // Named relative to the working folder, remembered absolute.
  EXPECT_EQ(IniValue(home_ / "bytemosaic.ini", "LastFile"), std::optional<std::string>((work_ / c.file).string()));
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramOpensFile,
                         ::testing::Values(OpenCase{"FileNamedHelpAfterDashes", {"--", "--help"}, "--help"},
                                           OpenCase{"FileNamedLikeAnOption", {"-x"}, "-x"}),
                         [](const ::testing::TestParamInfo<OpenCase>& testCase) {
                           return std::string(testCase.param.name);
                         });

}  // namespace
}  // namespace bytemosaic
