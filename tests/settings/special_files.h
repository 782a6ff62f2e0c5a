// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

namespace bytemosaic::testing {

// The nodes a save must never replace. Only root may make a device node, so
// a test of one runs as root and skips otherwise; a FIFO and a socket can be
// made by anyone.
enum class NodeKind { Fifo, Socket, NullDevice };

inline std::string_view NodeName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Fifo:
      return "Fifo";
    case NodeKind::Socket:
      return "Socket";
    case NodeKind::NullDevice:
      return "NullDevice";
  }
  return "";
}

// Makes the node at `path`; false when this process may not.
inline bool MakeNode(NodeKind kind, const std::string& path) {
  switch (kind) {
    case NodeKind::Fifo:
      return ::mkfifo(path.c_str(), 0666) == 0;
    case NodeKind::Socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      if (path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (fd < 0) return false;
      const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      // The name stays in the folder after the socket is closed.
      ::close(fd);
      return bound;
    }
    case NodeKind::NullDevice:
      // The same device as /dev/null (major 1, minor 3), in the test's folder.
      return ::geteuid() == 0 && ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  }
  return false;
}

// Whether `path` is still the node `kind` made.
inline bool IsNode(NodeKind kind, const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  switch (kind) {
    case NodeKind::Fifo:
      return S_ISFIFO(info.st_mode);
    case NodeKind::Socket:
      return S_ISSOCK(info.st_mode);
    case NodeKind::NullDevice:
      return S_ISCHR(info.st_mode) && info.st_rdev == ::makedev(1, 3);
  }
  return false;
}

// Names the cases of a test run over every kind of node.
inline std::string NodeTestName(const ::testing::TestParamInfo<NodeKind>& param) {
  return std::string(NodeName(param.param));
}

constexpr NodeKind kNodeKinds[] = {NodeKind::Fifo, NodeKind::Socket, NodeKind::NullDevice};

}  // namespace bytemosaic::testing
