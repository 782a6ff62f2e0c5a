// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/inputs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "base/file_reader.h"
#include "headless/zip_members.h"
#include "spectrum/spectrum_reader.h"

namespace bytemosaic {
namespace {

namespace fs = std::filesystem;

std::string Flatten(std::string path) {
  std::replace(path.begin(), path.end(), '/', '_');
  return path;
}

std::string BaseName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& relative) {
  if (!folder.empty() && folder.back() == '/') return folder + relative;
  return folder + '/' + relative;
}

// A folder by the device and inode it lives at, as the walk meets it.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool set = false;
};

// The files below one open folder (`fd`, which this takes over), their paths
// relative to the folder given, depth first. The walk goes through the
// system's own directory calls, each folder opened relative to the one
// above: the file system library builds and takes apart a path object for
// every entry, which over a collection of many thousand files is
// milliseconds while every worker waits. Links to folders are not followed;
// a link to a regular file is taken, as the file it leads to. A folder that
// may not be read goes to `unreadable` as "RELATIVE: reason", and the walk
// goes on beside it. False, with the reason, when the walk cannot go on.
bool WalkFolder(int fd, const std::string& relative, const FolderId& skip, std::vector<std::string>& found,
                std::vector<std::string>& unreadable, std::string& reason) {
  DIR* const dir = ::fdopendir(fd);
  if (dir == nullptr) {
    reason = std::strerror(errno);
    ::close(fd);
    return false;
  }
  bool ok = true;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        reason = std::strerror(errno);
        ok = false;
      }
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    struct stat info {};
    if (type == DT_UNKNOWN) {
      // Some file systems do not tell the type in the entry.
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(info.st_mode)   ? DT_DIR
             : S_ISREG(info.st_mode) ? DT_REG
             : S_ISLNK(info.st_mode) ? DT_LNK
                                     : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) type = DT_REG;
    }
    std::string path = relative.empty() ? std::string(name) : relative + '/' + std::string(name);
    if (type == DT_REG) {
      found.push_back(std::move(path));
      continue;
    }
    if (type != DT_DIR) continue;
    const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      // One gone meanwhile holds nothing to scan; one that may not be read
      // may hold much, and the user is told.
      if (errno == ENOENT) continue;
      if (errno == EACCES || errno == EPERM) {
        unreadable.push_back(path + ": " + std::strerror(errno));
        continue;
      }
      reason = std::strerror(errno);
      ok = false;
      break;
    }
    if (skip.set && ::fstat(sub, &info) == 0 && info.st_dev == skip.device && info.st_ino == skip.inode) {
      ::close(sub);
      continue;
    }
    if (!WalkFolder(sub, path, skip, found, unreadable, reason)) {
      ok = false;
      break;
    }
  }
  ::closedir(dir);
  return ok;
}

void AddFolder(const std::string& folder, const FolderId& skip, InputList& list, NameBook& names) {
  std::vector<std::string> found;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string reason;
  if (fd < 0) {
    list.problems.push_back(folder + ": " + std::strerror(errno));
    return;
  }
  // What the walk found before a failure is still ripped.
  std::vector<std::string> unreadable;
  if (!WalkFolder(fd, {}, skip, found, unreadable, reason)) list.problems.push_back(folder + ": " + reason);
  for (const std::string& problem : unreadable) list.problems.push_back(Join(folder, problem));
  std::sort(found.begin(), found.end());
  for (const std::string& relative : found) {
    list.files.push_back({Join(folder, relative), names.Take(Flatten(relative))});
  }
}

// Whether `path` is `folder` or lies below it, by their real paths (links
// and "..", as the system resolves them). False when either is not there.
bool AtOrBelow(const std::string& path, const std::string& folder) {
  std::error_code error;
  const fs::path real = fs::canonical(path, error);
  if (error) return false;
  const fs::path top = fs::canonical(folder, error);
  if (error) return false;
  auto [end, at] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
  return end == top.end();
}

}  // namespace

std::string NameBook::Take(const std::string& name) {
  const std::lock_guard lock(mutex_);
  int& count = seen_[name];
  ++count;
  if (count == 1) return name;
  std::string unique = name + '~' + std::to_string(count);
  while (seen_.count(unique) != 0) unique += '~';
  seen_[unique] = 1;
  return unique;
}

InputList CollectInputs(const std::vector<std::string>& arguments, const std::string& skip) {
  InputList list;
  NameBook& names = *list.names;
  FolderId skipped;
  struct stat info {};
  if (!skip.empty() && ::stat(skip.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    skipped = {info.st_dev, info.st_ino, true};
  }
  for (const std::string& argument : arguments) {
    if (skipped.set && AtOrBelow(argument, skip)) {
      list.problems.push_back(argument + ": is the output folder or inside it; not read as input");
      continue;
    }
    std::error_code error;
    const fs::file_status status = fs::status(argument, error);
    if (fs::is_directory(status)) {
      AddFolder(argument, skipped, list, names);
    } else {
      // Anything else is tried as a file, so its own reason is told when it
      // cannot be read.
      list.files.push_back({argument, names.Take(Flatten(BaseName(argument)))});
    }
  }
  return list;
}

bool IsSpectrumName(const std::string& name) {
  static constexpr std::string_view kExtensions[] = {".tap", ".tzx", ".pzx", ".z80", ".sna", ".szx",
                                                     ".snp", ".zxs", ".slt", ".trd", ".scl", ".dsk"};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                     [&lower](std::string_view extension) { return lower.ends_with(extension); });
}

namespace {

bool VisitBytes(const std::string& file, const std::string& name, std::span<const std::uint8_t> bytes, bool inFile,
                UnpackRule unpack, const std::function<void(const ScanSubject&)>& visit,
                const std::function<void(const std::string&)>& report) {
  const bool unpacking = unpack == UnpackRule::Always || (unpack == UnpackRule::ByExtension && IsSpectrumName(file));
  if (!unpacking) {
    visit({file, name, bytes, nullptr, nullptr, inFile});
    return true;
  }
  UnpackResult result = UnpackSpectrumBytes(bytes, file);
  if (!result.memory) {
    if (!IsSpectrumName(file) || result.nothingToUnpack) {
      visit({file, name, bytes, nullptr, nullptr, inFile});
      return true;
    }
    report(file + ": " + result.error);
    return false;
  }
  const SpectrumMemory& memory = *result.memory;
  visit({file, name, std::span<const std::uint8_t>(memory.block.data(), static_cast<std::size_t>(memory.size)), &memory,
         nullptr, inFile});
  return true;
}

// The members of a zip, read from the file as they come: the archive is
// never in memory whole.
bool ForEachMember(const InputFile& input, UnpackRule unpack, const std::function<void(const ScanSubject&)>& visit,
                   const std::function<void(const std::string&)>& report, NameBook* names) {
  // Looked at before it is opened, as any input is: a FIFO named .zip must
  // not hold the worker.
  const std::optional<std::int64_t> size = RegularFileSize(input.path);
  const int fd = size ? ::open(input.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
  if (fd < 0) {
    report(input.path + ": " + UnreadableReason(input.path));
    return false;
  }
  NameBook own;
  NameBook& book = names != nullptr ? *names : own;
  bool ok = true;
  const std::vector<ZipProblem> problems = ReadZipFile(fd, [&](ZipMember&& member) {
    const std::string file = input.path + '/' + member.name;
    const std::string name = book.Take(input.name + '_' + Flatten(member.name));
    ok = VisitBytes(file, name, member.bytes, false, unpack, visit, report) && ok;
  });
  ::close(fd);
  for (const ZipProblem& problem : problems) {
    report(problem.member.empty() ? input.path + ": " + problem.reason
                                  : input.path + '/' + problem.member + ": " + problem.reason);
    ok = false;
  }
  return ok;
}

}  // namespace

bool ForEachSubject(const InputFile& input, UnpackRule unpack, const std::function<void(const ScanSubject&)>& visit,
                    const std::function<void(const std::string&)>& report, NameBook* names) {
  const bool zip = IsZipName(input.path);
  if (!zip && (unpack == UnpackRule::Always || (unpack == UnpackRule::ByExtension && IsSpectrumName(input.path)))) {
    // Straight from the file: the reader takes it in once, with the padding
    // libspectrum wants, instead of a copy of a copy.
    UnpackResult result = UnpackSpectrumFile(input.path);
    if (result.memory) {
      const SpectrumMemory& memory = *result.memory;
      visit({input.path, input.name,
             std::span<const std::uint8_t>(memory.block.data(), static_cast<std::size_t>(memory.size)), &memory,
             nullptr, true});
      return true;
    }
    // A file that cannot even be opened says why, as any other input does.
    const std::string problem = OpenProblem(input.path);
    // A file whose name is no container's, or a disk image that holds
    // nothing to unpack, is scanned as it is below.
    if (!problem.empty() || (IsSpectrumName(input.path) && !result.nothingToUnpack)) {
      report(input.path + ": " + (problem.empty() ? result.error : problem));
      return false;
    }
  }
  if (zip) return ForEachMember(input, unpack, visit, report, names);
  // A big file as it stands is mapped, not read: the scan holds a window of
  // it at a time (FindsOf).
  struct stat info {};
  if (!zip && ::stat(input.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > kMapFilesAbove) {
    if (const std::unique_ptr<MappedFile> mapped = MappedFile::Open(input.path)) {
      visit({input.path, input.name, mapped->Bytes(), nullptr, mapped.get(), true});
      if (!mapped->Shrank()) return true;
      report(input.path + ": the file shrank while it was read");
      return false;
    }
  }
  const std::optional<LoadedFile> loaded = ReadRegularFile(input.path, 0);
  if (!loaded) {
    report(input.path + ": " + UnreadableReason(input.path));
    return false;
  }
  const std::span<const std::uint8_t> bytes(loaded->block.data(), static_cast<std::size_t>(loaded->size));
  return VisitBytes(input.path, input.name, bytes, true, UnpackRule::Never, visit, report);
}

}  // namespace bytemosaic