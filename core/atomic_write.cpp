#include "core/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace bytemosaic {

namespace {

WriteOutcome Failure(int error) { return {false, std::strerror(error)}; }

// /proc tells the umask without changing it; the umask(0)/umask(old) pair is
// only the fallback for kernels without the field, and the program has one
// thread, so nothing can create a file in the moment it is 0.
mode_t CurrentUmask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A link to the settings file (dotfiles kept in a repository) should stay a
// link: the new bytes replace the file it points to, not the link itself. A
// dangling link is replaced as it stands.
std::string ResolveTarget(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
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

}  // namespace

bool FlushFileSystem(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

WriteOutcome WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, FlushRule flush) {
  if (path.empty()) return Failure(ENOENT);
  const std::string target = ResolveTarget(path);

  // rename() would refuse a folder as well, but only after every byte had
  // been written to the temporary file.
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Failure(EISDIR);

  const SplitPath parts = Split(target);
  if (parts.name.empty()) return Failure(EISDIR);
  // The temporary name adds 8 bytes to the target's; cut a long name so the
  // temporary file still fits the file system's limit of 255.
  constexpr std::size_t kMaxStem = NAME_MAX - 8;
  const std::string stem = parts.name.substr(0, kMaxStem);
  std::string temp = parts.folder + "." + stem + ".XXXXXX";
  std::vector<char> templ(temp.begin(), temp.end());
  templ.push_back('\0');

  const int fd = ::mkstemp(templ.data());
  if (fd < 0) return Failure(errno);
  temp.assign(templ.data());

  int error = 0;
  bool ok = ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  if (!ok) error = errno;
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
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return Failure(error);
  }
  if (flush == FlushRule::EachFile) FlushFolder(parts.folder);
  return {true, {}};
}

}  // namespace bytemosaic
