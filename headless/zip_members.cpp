// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless/zip_members.h"

#include "headless/utf8_text.h"

#include <archive.h>
#include <archive_entry.h>

#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace bytemosaic {
namespace {

// The archive is handed to libarchive in small pieces, so the count of bytes
// it has taken tells how many packed bytes a member used, near enough for
// the ratio limit.
constexpr std::size_t kPiece = 4096;
// Below this a member cannot hurt, however well it packs: a blank 48K
// snapshot packs a thousandfold and is a fair find.
constexpr std::int64_t kRatioFloor = std::int64_t{1} << 20;

// Where libarchive takes the archive's bytes from: a block in memory, or an
// open file read into a buffer of its own.
struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t next = 0;
  int fd = -1;
  std::vector<std::uint8_t> buffer;
};

la_ssize_t ReadPiece(struct archive* a, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  if (source->fd >= 0) {
    for (;;) {
      const ssize_t got = ::read(source->fd, source->buffer.data(), source->buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        archive_set_error(a, errno, "%s", std::strerror(errno));
        return -1;
      }
      *buffer = source->buffer.data();
      return static_cast<la_ssize_t>(got);
    }
  }
  const std::size_t count = std::min(kPiece, source->bytes.size() - source->next);
  *buffer = source->bytes.data() + source->next;
  source->next += count;
  return static_cast<la_ssize_t>(count);
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

// libarchive ends some messages with a line break; the reason goes into a
// message line of its own, so the trailing breaks and spaces are dropped.
std::string ErrorOf(struct archive* a) {
  const char* text = archive_error_string(a);
  std::string reason = text != nullptr ? text : "";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) reason.pop_back();
  return reason.empty() ? "damaged archive" : reason;
}

// The member's path as the archive stores it, kept readable: each byte of
// a name that is no part of a UTF-8 character (a name not flagged UTF-8,
// in some old code page) becomes %XX. A name flagged UTF-8 whose bytes are
// not is one libarchive gives no bytes of at all; it is called by its place
// in the archive, "member-N", rather than by nothing.
std::string MemberName(struct archive_entry* entry, int ordinal) {
  const char* utf8 = archive_entry_pathname_utf8(entry);
  const char* raw = archive_entry_pathname(entry);
  const std::string_view text = utf8 != nullptr ? utf8 : raw != nullptr ? raw : "";
  if (text.empty()) return "member-" + std::to_string(ordinal);
  std::string name;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8CharLength(text, at);
    if (length == 0) {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", static_cast<unsigned char>(text[at]));
      name += escape;
      ++at;
    } else {
      name.append(text.substr(at, length));
      at += length;
    }
  }
  return name;
}

std::string Megabytes(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

bool IsZipName(std::string_view name) {
  constexpr std::string_view kZip = ".zip";
  if (name.size() < kZip.size()) return false;
  return std::equal(kZip.begin(), kZip.end(), name.end() - kZip.size(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

std::int64_t ZipTotalLimit(std::int64_t archiveBytes) {
  const std::int64_t byRatio =
      archiveBytes > kMaxZipTotalBytes / kMaxZipTotalRatio ? kMaxZipTotalBytes : archiveBytes * kMaxZipTotalRatio;
  return std::clamp(byRatio, kZipTotalFloor, kMaxZipTotalBytes);
}

namespace {

// UTF-8 for this thread's conversions while it lives. libarchive turns a
// member's name into the locale's character set, and under the C locale a
// command line starts in, every name flagged UTF-8 that is not plain ASCII
// fails to convert and comes out empty. The thread's own locale leaves the
// process's, and the other workers', as they are.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_ != static_cast<locale_t>(nullptr)) before_ = ::uselocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  ~Utf8Locale() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    ::uselocale(before_);
    ::freelocale(locale_);
  }

 private:
  locale_t locale_;
  locale_t before_ = static_cast<locale_t>(nullptr);
};

std::vector<ZipProblem> ReadMembers(Source& source, std::int64_t archiveBytes,
                                    const std::function<void(ZipMember&&)>& visit) {
  const Utf8Locale utf8;
  std::vector<ZipProblem> problems;
  const std::unique_ptr<struct archive, ArchiveFree> reader(archive_read_new());
  struct archive* a = reader.get();
  if (a == nullptr) return {{"", "out of memory"}};
  // Zip only: a tar or a 7z renamed to .zip is not what the user asked for.
  archive_read_support_format_zip(a);
  if (archive_read_open(a, &source, nullptr, ReadPiece, nullptr) != ARCHIVE_OK) {
    problems.push_back({"", ErrorOf(a)});
    return problems;
  }
  const std::int64_t totalLimit = ZipTotalLimit(archiveBytes);
  std::int64_t total = 0;
  bool overTotal = false;
  int ordinal = 0;
  while (!overTotal) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      // After a fatal error libarchive cannot go on; a retry can.
      problems.push_back({"", ErrorOf(a)});
      if (status == ARCHIVE_FATAL) break;
      continue;
    }
    const std::string name = MemberName(entry, ++ordinal);
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > kMaxZipMemberBytes) {
      problems.push_back({name, "refused: it unpacks to more than " + Megabytes(kMaxZipMemberBytes)});
      continue;
    }

    ZipMember member{name, {}};
    const la_int64_t packedStart = archive_filter_bytes(a, -1);
    std::string refusal;
    for (;;) {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int read = archive_read_data_block(a, &block, &size, &offset);
      if (read == ARCHIVE_EOF) break;
      // A warning here is the zip reader's word that the bytes do not match
      // the member's CRC: damaged bytes are no find.
      if (read != ARCHIVE_OK) {
        refusal = ErrorOf(a);
        break;
      }
      // Sparse members give an offset past what came before; the gap is zeros.
      const auto end = static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(size);
      if (offset < 0 || end > kMaxZipMemberBytes) {
        refusal = "refused: it unpacks to more than " + Megabytes(kMaxZipMemberBytes);
        break;
      }
      const std::int64_t packed = std::max<std::int64_t>(1, archive_filter_bytes(a, -1) - packedStart);
      if (end > kRatioFloor && end > kMaxZipRatio * packed) {
        refusal =
            "refused: it unpacks to more than " + std::to_string(kMaxZipRatio) + " times its packed size (a zip bomb?)";
        break;
      }
      if (static_cast<std::size_t>(end) > member.bytes.size()) {
        total += end - static_cast<std::int64_t>(member.bytes.size());
        if (total > totalLimit) {
          // The rest of the archive is left unread: each member would only
          // say the same.
          refusal = "refused: the archive's members unpack to more than " + Megabytes(totalLimit) + " in all";
          overTotal = true;
          break;
        }
        member.bytes.resize(static_cast<std::size_t>(end));
      }
      std::copy_n(static_cast<const std::uint8_t*>(block), size, member.bytes.begin() + offset);
    }
    if (!refusal.empty()) {
      problems.push_back({name, refusal});
      continue;
    }
    visit(std::move(member));
  }
  return problems;
}

}  // namespace

std::vector<ZipProblem> ReadZipMembers(std::span<const std::uint8_t> archive,
                                       const std::function<void(ZipMember&&)>& visit) {
  Source source{archive, 0, -1, {}};
  return ReadMembers(source, static_cast<std::int64_t>(archive.size()), visit);
}

std::vector<ZipProblem> ReadZipFile(int fd, const std::function<void(ZipMember&&)>& visit) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {{"", std::strerror(errno)}};
  if (!S_ISREG(info.st_mode)) return {{"", "not a regular file"}};
  // Pieces as small as the block's, for the same measure of a member's
  // packed size.
  Source source{{}, 0, fd, std::vector<std::uint8_t>(kPiece)};
  return ReadMembers(source, static_cast<std::int64_t>(info.st_size), visit);
}

}  // namespace bytemosaic
