// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace bytemosaic {

namespace {

WriteOutcome Failure(int error) { return {false, std::strerror(error), error}; }

// The owner's write bit is the user's own word that a file stays as it is.
// Root passes every access() test, so the bits are read instead.
bool ReadOnlyByMode(const struct stat& info) { return (info.st_mode & S_IWUSR) == 0; }

// Where the new bytes go, and what stood there.
struct Target {
  std::string path;                     // the regular file itself, past any link
  std::optional<struct stat> existing;  // empty when the name is new
};

WriteOutcome Refusal(std::string_view reason) { return {false, std::string(reason)}; }

// A link to the settings file (dotfiles kept in a repository) should stay a
// link: the new bytes replace the file it points to, not the link itself.
// Anything but a regular file is left alone: a link to /dev/null says "keep
// nothing", and replacing a device, FIFO or socket would break whatever uses
// it.
WriteOutcome FindTarget(const std::string& path, Target& target, LinkRule links = LinkRule::Follow) {
  if (path.empty()) return Failure(ENOENT);
  target.path = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode) && links == LinkRule::Refuse) return Refusal(kLinkInTheWay);
    if (S_ISLNK(info.st_mode)) {
      // A link that leads nowhere is kept as the user made it: writing
      // through it would make a file wherever it points.
      if (::stat(path.c_str(), &info) != 0) return Failure(errno);
      std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
      if (!real) return Failure(errno);
      target.path = real.get();
    }
    if (S_ISDIR(info.st_mode)) return Failure(EISDIR);
    if (!S_ISREG(info.st_mode)) return Refusal(kNotARegularFile);
    if (ReadOnlyByMode(info)) return Failure(EACCES);
    target.existing = info;
  } else if (errno != ENOENT) {
    return Failure(errno);
  }
  return {true, {}};
}

struct SplitPath {
  std::string folder;  // with its trailing '/', or empty for the current one
  std::string name;
};

SplitPath Split(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The folder must take a new file; one without its owner's write bit is
// read-only for root too.
WriteOutcome CheckFolder(const std::string& folder) {
  const std::string name = folder.empty() ? "." : folder;
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return Failure(errno);
  if (!S_ISDIR(info.st_mode)) return Failure(ENOTDIR);
  if (ReadOnlyByMode(info) || ::access(name.c_str(), W_OK | X_OK) != 0) return Failure(EACCES);
  return {true, {}};
}

// The replaced file's owner and group where the process may set them (root
// always may; anyone may keep their own group), then its permission bits,
// which a change of owner would otherwise clear. Set-user and set-group bits
// are dropped, as the kernel drops them on any write by a non-root user.
// A new file needs nothing here: it was made with 0666 and the kernel took
// off the umask (or applied the folder's default ACL) as it does for any
// new file.
bool TakeOverIdentity(int fd, const std::optional<struct stat>& existing, int& error) {
  if (!existing) return true;
  if (::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    const int ignored = ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    (void)ignored;
  }
  if (::fchmod(fd, existing->st_mode & 0777) != 0) {
    error = errno;
    return false;
  }
  return true;
}

// Tries fresh names made from the template until `make` takes one: the
// template's last six characters are replaced, as mkstemp does. `make`
// answers -1 with errno EEXIST for a name already taken.
template <typename Make>
int TryTemporaryNames(std::vector<char>& templ, Make make) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  char* const suffix = templ.data() + templ.size() - 7;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = random();
    for (int i = 0; i < 6; ++i, bits >>= 6) suffix[i] = kLetters[bits % (sizeof kLetters - 1)];
    const int result = make(templ.data());
    if (result >= 0 || errno != EEXIST) return result;
  }
  errno = EEXIST;
  return -1;
}

// The temporary name beside `name` in `folder`, as a template for
// TryTemporaryNames. It adds 8 bytes to the name; a long name is cut so the
// temporary one still fits the file system's limit of 255.
std::vector<char> TemporaryTemplate(const SplitPath& parts) {
  constexpr std::size_t kMaxStem = NAME_MAX - 8;
  const std::string temp = parts.folder + "." + parts.name.substr(0, kMaxStem) + ".XXXXXX";
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');
  return templ;
}

// Makes the temporary file under a fresh name with `mode`, so a new file
// gets the rights the kernel gives any new file without the umask being read
// (from /proc, or by setting it, which would race with other threads). A
// replaced file's temporary is made 0600, as mkstemp makes it: nobody may
// open it before it has the old file's rights.
int MakeTemporary(std::vector<char>& templ, mode_t mode) {
  return TryTemporaryNames(
      templ, [mode](const char* name) { return ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    // A regular file never takes zero bytes without an error; treat it as a
    // full disk rather than loop for ever.
    if (wrote == 0) {
      error = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// After the rename the new name lives only in the folder's cached entry;
// flushing the folder makes it survive a power cut. A folder that cannot be
// opened or flushed (some network file systems) costs that guarantee only.
void FlushFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

WriteOutcome WriteThroughRename(const Target& target, const SplitPath& parts, std::span<const std::uint8_t> bytes,
                                FlushRule flush);

// A file without a name (O_TMPFILE) in a folder, holding the bytes once
// they are written, and closed (vanishing, if it got no name) when it goes.
class UnnamedFile {
 public:
  // fd() is -1 when the file system cannot make one (or the folder is gone).
  explicit UnnamedFile(const std::string& folder)
      : fd_(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)) {}
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
  ~UnnamedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // The descriptor for someone else to close.
  int Release() { return std::exchange(fd_, -1); }

  // Gives the file the name `path`, which must be new: linkat never
  // replaces anything, so the name appears complete or not at all. The file
  // systems that make unnamed files (ext4, XFS, Btrfs, tmpfs) report a lack
  // of room at write(), not at close(), so the name may come before the
  // close.
  bool Link(const char* path) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0;
  }

 private:
  int fd_;
};

// The bytes in the file, and on disk as well for FlushRule::EachFile.
bool WriteAndFlush(int fd, std::span<const std::uint8_t> bytes, FlushRule flush, int& error) {
  if (!WriteAll(fd, bytes, error)) return false;
  if (flush == FlushRule::EachFile && ::fsync(fd) != 0) {
    error = errno;
    return false;
  }
  return true;
}

// Replaces the regular file `target` with the written unnamed file: it
// takes the old file's owner and rights while it has no name, is linked
// under a temporary name beside the target and renamed over it. False with
// `fallBack` set when it cannot be linked there (another file system, where
// a link from here cannot go); the caller then writes a temporary file there.
WriteOutcome ReplaceWithUnnamed(const UnnamedFile& file, const Target& target, const SplitPath& parts, FlushRule flush,
                                bool& fallBack) {
  fallBack = false;
  int error = 0;
  if (!TakeOverIdentity(file.fd(), target.existing, error)) return Failure(error);
  std::vector<char> templ = TemporaryTemplate(parts);
  if (TryTemporaryNames(templ, [&file](const char* name) { return file.Link(name) ? 0 : -1; }) != 0) {
    fallBack = errno == EXDEV;
    return Failure(errno);
  }
  const std::string temp(templ.data());
  // What stood at the name may have changed while the bytes were written;
  // only a regular file (or still no file) is replaced.
  struct stat now {};
  if (::lstat(target.path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
    ::unlink(temp.c_str());
    return S_ISDIR(now.st_mode) ? Failure(EISDIR) : Refusal(kNotARegularFile);
  }
  if (::rename(temp.c_str(), target.path.c_str()) != 0) {
    error = errno;
    ::unlink(temp.c_str());
    return Failure(error);
  }
  if (flush == FlushRule::EachFile) FlushFolder(parts.folder);
  return {true, {}};
}

// Checked before a byte is written: rename() would refuse a folder as well,
// but only after the whole temporary file had been written.
WriteOutcome CheckTarget(const std::string& path, Target& target, SplitPath& parts, LinkRule links) {
  if (WriteOutcome found = FindTarget(path, target, links); !found.ok) return found;
  parts = Split(target.path);
  if (parts.name.empty()) return Failure(EISDIR);
  return CheckFolder(parts.folder);
}

}  // namespace

WriteOutcome CheckFolderTakesFiles(const std::string& folder) { return CheckFolder(folder); }

bool FlushFileSystem(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

WriteOutcome CheckReplaceable(const std::string& path) {
  Target target;
  if (WriteOutcome found = FindTarget(path, target); !found.ok) return found;
  const SplitPath parts = Split(target.path);
  if (parts.name.empty()) return Failure(EISDIR);
  return CheckFolder(parts.folder);
}

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, FlushRule flush,
                                 WriteBehind* behind, LinkRule links) {
  if (path.empty()) return Failure(ENOENT);
  const SplitPath named = Split(path);
  if (named.name.empty()) return Failure(EISDIR);
  // Most names are new (a rip makes thousands in one folder), so the bytes
  // go first into a file without a name in the folder, which is linked
  // under the name once it is whole: one change to the folder, and the name
  // is looked up once, by the link, while the folder is locked for it. A
  // look beforehand would be a second lookup, which many writers in one
  // folder would wait for behind each other's links. Only when the name is
  // taken is what stands there looked at, by the same rules as always, and
  // a regular file is replaced with these same bytes.
  // A caller of FlushRule::Later writes many files into one folder and has
  // checked it once with CheckFolderTakesFiles; a look at it before every
  // file would be one more lookup each.
  struct stat folder {};
  if (flush == FlushRule::Later || (::stat(named.folder.empty() ? "." : named.folder.c_str(), &folder) == 0 &&
                                    S_ISDIR(folder.st_mode) && !ReadOnlyByMode(folder))) {
    UnnamedFile file(named.folder);
    if (file.fd() >= 0) {
      int error = 0;
      if (!WriteAndFlush(file.fd(), bytes, flush, error)) return Failure(error);
      if (file.Link(path.c_str())) {
        if (flush == FlushRule::EachFile) FlushFolder(named.folder);
        if (flush == FlushRule::Later && behind != nullptr) behind->Take(file.Release());
        return {true, {}};
      }
      if (errno == EEXIST) {
        Target target;
        SplitPath parts;
        if (WriteOutcome checked = CheckTarget(path, target, parts, links); !checked.ok) return checked;
        // A name that went away again since the link was refused is new
        // once more: the way below makes it.
        if (target.existing) {
          bool fallBack = false;
          WriteOutcome replaced = ReplaceWithUnnamed(file, target, parts, flush, fallBack);
          if (!fallBack) return replaced;
        }
      }
    }
  }
  // No unnamed file here (a file system or /proc that cannot make one, a
  // folder that refuses it), or a target on another file system: a named
  // temporary file beside the target handles every case.
  Target target;
  SplitPath parts;
  if (WriteOutcome checked = CheckTarget(path, target, parts, links); !checked.ok) return checked;
  return WriteThroughRename(target, parts, bytes, flush);
}

namespace {

WriteOutcome WriteThroughRename(const Target& target, const SplitPath& parts, std::span<const std::uint8_t> bytes,
                                FlushRule flush) {
  std::vector<char> templ = TemporaryTemplate(parts);
  const int fd = MakeTemporary(templ, target.existing ? 0600 : 0666);
  if (fd < 0) return Failure(errno);
  const std::string temp(templ.data());

  int error = 0;
  bool ok = TakeOverIdentity(fd, target.existing, error);
  if (ok) ok = WriteAll(fd, bytes, error);
  if (ok && flush == FlushRule::EachFile && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // close() is where some file systems (NFS, quotas) first report that the
  // data did not fit, so its answer counts as much as write()'s.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // What stood at the name may have changed while the bytes were written;
  // only a regular file (or still no file) is replaced.
  std::string refusal;
  if (ok) {
    struct stat now {};
    if (::lstat(target.path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
      ok = false;
      refusal = S_ISDIR(now.st_mode) ? std::strerror(EISDIR) : std::string(kNotARegularFile);
    }
  }
  if (ok && ::rename(temp.c_str(), target.path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return refusal.empty() ? Failure(error) : Refusal(refusal);
  }
  if (flush == FlushRule::EachFile) FlushFolder(parts.folder);
  return {true, {}};
}

}  // namespace

}  // namespace bytemosaic
