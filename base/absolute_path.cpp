// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/absolute_path.h"

#include <unistd.h>

#include <memory>
#include <string_view>

namespace bytemosaic {

namespace {

std::string WorkingFolder() {
  std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? std::string(folder.get()) : std::string();
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::string whole = path;
  if (path.front() != '/') {
    const std::string folder = WorkingFolder();
    // getcwd also answers "(unreachable)/..." for a folder outside the root.
    if (folder.empty() || folder.front() != '/') return path;
    whole = folder + "/" + path;
  }
  std::string result;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string_view part(whole.data() + start, end - start);
    if (!part.empty() && part != ".") {
      result += '/';
      result += part;
    }
    start = end + 1;
  }
  if (result.empty()) result = "/";
  // A trailing slash said "a folder"; keep saying it.
  if (whole.back() == '/' && result.back() != '/') result += '/';
  return result;
}

}  // namespace bytemosaic
