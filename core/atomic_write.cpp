#include "core/atomic_write.h"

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
#include <vector>

namespace bytemosaic {

namespace {

WriteOutcome Failure(int error) { return {false, std::strerror(error)}; }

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
WriteOutcome FindTarget(const std::string& path, Target& target) {
  if (path.empty()) return Failure(ENOENT);
  target.path = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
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

// Makes the temporary file under a fresh name: the template's last six
// characters are replaced, as mkstemp does, but the file is made with
// `mode`, so a new file gets the rights the kernel gives any new file
// without the umask being read (from /proc, or by setting it, which would
// race with other threads). A replaced file's temporary is made 0600, as
// mkstemp makes it: nobody may open it before it has the old file's rights.
int MakeTemporary(std::vector<char>& templ, mode_t mode) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  char* const suffix = templ.data() + templ.size() - 7;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t bits = random();
    for (int i = 0; i < 6; ++i, bits >>= 6) suffix[i] = kLetters[bits % (sizeof kLetters - 1)];
    const int fd = ::open(templ.data(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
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

// The result of trying to give a new name its bytes with a file that has no
// name until it is whole.
enum class Unnamed { Written, Failed, NotHere };

// For a name that does not exist yet: the bytes go into a file without a
// name (O_TMPFILE), which is linked under the name only once it is whole.
// linkat never replaces anything, so the name appears complete or not at
// all, as with a rename, with one change to the folder instead of two (a
// create and a rename) and no temporary name to look up: many writers in one
// folder wait less on its lock. NotHere when the file system or /proc
// cannot do it, or the name was taken in the meantime; then the caller takes
// the way of a named temporary file, which handles every case.
Unnamed WriteUnnamed(const SplitPath& parts, const std::string& path, std::span<const std::uint8_t> bytes,
                     FlushRule flush, int& error) {
  const int fd = ::open(parts.folder.empty() ? "." : parts.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return Unnamed::NotHere;
  bool ok = WriteAll(fd, bytes, error);
  if (ok && flush == FlushRule::EachFile && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  Unnamed outcome = ok ? Unnamed::Written : Unnamed::Failed;
  if (ok) {
    // The file systems that make unnamed files (ext4, XFS, Btrfs, tmpfs)
    // report a lack of room at write(), not at close(), so the link may
    // come first; a file without a name vanishes when it is closed.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      error = errno;
      outcome = error == EEXIST || error == ENOENT || error == EXDEV ? Unnamed::NotHere : Unnamed::Failed;
    }
  }
  ::close(fd);
  if (outcome == Unnamed::Written && flush == FlushRule::EachFile) FlushFolder(parts.folder);
  return outcome;
}

// Checked before a byte is written: rename() would refuse a folder as well,
// but only after the whole temporary file had been written.
WriteOutcome CheckTarget(const std::string& path, Target& target, SplitPath& parts) {
  if (WriteOutcome found = FindTarget(path, target); !found.ok) return found;
  parts = Split(target.path);
  if (parts.name.empty()) return Failure(EISDIR);
  return CheckFolder(parts.folder);
}

}  // namespace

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

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, FlushRule flush) {
  Target target;
  SplitPath parts;
  if (WriteOutcome checked = CheckTarget(path, target, parts); !checked.ok) return checked;
  if (!target.existing) {
    int error = 0;
    switch (WriteUnnamed(parts, target.path, bytes, flush, error)) {
      case Unnamed::Written:
        return {true, {}};
      case Unnamed::Failed:
        return Failure(error);
      case Unnamed::NotHere:
        break;
    }
    // The name may have been taken meanwhile: look again, by the same
    // rules, and take a named temporary file.
    if (WriteOutcome checked = CheckTarget(path, target, parts); !checked.ok) return checked;
  }
  return WriteThroughRename(target, parts, bytes, flush);
}

namespace {

WriteOutcome WriteThroughRename(const Target& target, const SplitPath& parts, std::span<const std::uint8_t> bytes,
                                FlushRule flush) {
  // The temporary name adds 8 bytes to the target's; cut a long name so the
  // temporary file still fits the file system's limit of 255.
  constexpr std::size_t kMaxStem = NAME_MAX - 8;
  const std::string stem = parts.name.substr(0, kMaxStem);
  std::string temp = parts.folder + "." + stem + ".XXXXXX";
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');

  const int fd = MakeTemporary(templ, target.existing ? 0600 : 0666);
  if (fd < 0) return Failure(errno);
  temp.assign(templ.data());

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
