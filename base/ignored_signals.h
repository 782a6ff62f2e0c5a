// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <initializer_list>

namespace bytemosaic {

// Signals ignored for as long as this lives, their old handling put back
// after. SIGPIPE and SIGXFSZ are the ones a command that writes files wants
// ignored: a message to a standard error whose reader has gone, or a file
// past the size limit (ulimit -f), is then a failed write the command tells
// and counts, not the end of the process halfway through its files.
class IgnoredSignals {
 public:
  IgnoredSignals(std::initializer_list<int> signals) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signal : signals) {
      if (count_ == kMost) break;
      Saved& saved = saved_[count_];
      saved.signal = signal;
      if (::sigaction(signal, &ignore, &saved.before) == 0) ++count_;
    }
  }
  ~IgnoredSignals() {
    for (std::size_t i = count_; i > 0; --i) ::sigaction(saved_[i - 1].signal, &saved_[i - 1].before, nullptr);
  }
  IgnoredSignals(const IgnoredSignals&) = delete;
  IgnoredSignals& operator=(const IgnoredSignals&) = delete;

 private:
  static constexpr std::size_t kMost = 4;
  struct Saved {
    int signal = 0;
    struct sigaction before {};
  };
  std::array<Saved, kMost> saved_{};
  std::size_t count_ = 0;
};

}  // namespace bytemosaic
