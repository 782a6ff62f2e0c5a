#include "headless/zip_members.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace bytemosaic {
namespace {

// The archive is handed to libarchive in small pieces, so the count of bytes
// it has taken tells how many packed bytes a member used, near enough for
// the ratio limit.
constexpr std::size_t kPiece = 4096;
// Below this a member cannot hurt, however well it packs: a blank 48K
// snapshot packs a thousandfold and is a fair find.
constexpr std::int64_t kRatioFloor = std::int64_t{1} << 20;

struct Source {
  std::span<const std::uint8_t> bytes;
  std::size_t next = 0;
};

la_ssize_t ReadPiece(struct archive*, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  const std::size_t count = std::min(kPiece, source->bytes.size() - source->next);
  *buffer = source->bytes.data() + source->next;
  source->next += count;
  return static_cast<la_ssize_t>(count);
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_read_free(a); }
};

std::string ErrorOf(struct archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "damaged archive";
}

std::string Megabytes(std::int64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

bool IsZipName(std::string_view name) {
  constexpr std::string_view kZip = ".zip";
  if (name.size() < kZip.size()) return false;
  return std::equal(kZip.begin(), kZip.end(), name.end() - kZip.size(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

std::vector<ZipProblem> ReadZipMembers(std::span<const std::uint8_t> archive,
                                       const std::function<void(ZipMember&&)>& visit) {
  std::vector<ZipProblem> problems;
  const std::unique_ptr<struct archive, ArchiveFree> reader(archive_read_new());
  struct archive* a = reader.get();
  if (a == nullptr) return {{"", "out of memory"}};
  // Zip only: a tar or a 7z renamed to .zip is not what the user asked for.
  archive_read_support_format_zip(a);
  Source source{archive, 0};
  if (archive_read_open(a, &source, nullptr, ReadPiece, nullptr) != ARCHIVE_OK) {
    problems.push_back({"", ErrorOf(a)});
    return problems;
  }
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      // After a fatal error libarchive cannot go on; a retry can.
      problems.push_back({"", ErrorOf(a)});
      if (status == ARCHIVE_FATAL) break;
      continue;
    }
    const char* path = archive_entry_pathname(entry);
    const std::string name = path != nullptr ? path : "";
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
      if (read < ARCHIVE_WARN) {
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
      if (static_cast<std::size_t>(end) > member.bytes.size()) member.bytes.resize(static_cast<std::size_t>(end));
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

}  // namespace bytemosaic
