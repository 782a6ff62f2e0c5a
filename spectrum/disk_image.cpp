// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/disk_image.h"

#include <libdsk.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/viewer_state.h"

namespace bytemosaic {

namespace {

constexpr std::int64_t kTrdSector = 256;
constexpr std::int64_t kTrdSectorsPerTrack = 16;
// Track 0: eight sectors of catalogue, then the disk's information sector.
constexpr std::int64_t kTrdCatalogueEntries = 128;
constexpr std::int64_t kTrdEntryBytes = 16;
constexpr std::int64_t kTrdSystemEnd = 9 * kTrdSector;
constexpr std::int64_t kTrdTrackBytes = kTrdSectorsPerTrack * kTrdSector;

UnpackResult Failed(std::string error) {
  UnpackResult result;
  result.error = std::move(error);
  return result;
}

UnpackResult NothingToUnpack(std::string error) {
  UnpackResult result = Failed(std::move(error));
  result.nothingToUnpack = true;
  return result;
}

unsigned Word(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<unsigned>(bytes[at]) | (static_cast<unsigned>(bytes[at + 1]) << 8);
}

// One file of an image, before its bytes are copied.
struct DiskFile {
  MemorySegment segment;
  std::vector<std::uint8_t> bytes;  // Filled only where the bytes are not in the image in one piece.
};

// The files laid out one after another, as a result.
UnpackResult Assemble(std::span<const std::uint8_t> image, std::vector<DiskFile> files) {
  std::erase_if(files, [](const DiskFile& file) { return file.segment.length <= 0; });
  if (files.empty()) return NothingToUnpack("This disk image holds no files");
  // Two files of one name (a +3 disk keeps one per user number) are told
  // apart as "name~2", so that Go to and the rip's file names find each.
  std::map<std::string, int> seen;
  for (DiskFile& file : files) {
    const int count = ++seen[file.segment.name];
    if (count > 1) file.segment.name += "~" + std::to_string(count);
  }
  SpectrumMemory memory;
  memory.kind = MemoryKind::DiskImage;
  std::int64_t total = 0;
  for (DiskFile& file : files) {
    file.segment.offset = total;
    total += file.segment.length;
  }
  auto block = FileBlock::AllocateToFill(static_cast<std::size_t>(total + kSlack), static_cast<std::size_t>(total));
  if (!block) return Failed("Not enough memory for the disk image");
  memory.block = std::move(*block);
  memory.size = total;
  int number = 0;
  for (DiskFile& file : files) {
    file.segment.number = ++number;
    const std::uint8_t* from = file.segment.rawOffset >= 0 ? image.data() + file.segment.rawOffset : file.bytes.data();
    std::memcpy(memory.block.data() + file.segment.offset, from, static_cast<std::size_t>(file.segment.length));
    memory.segments.push_back(std::move(file.segment));
  }
  UnpackResult result;
  result.memory = std::move(memory);
  return result;
}

// A TR-DOS catalogue entry (16 bytes in a .trd, the first 14 of them in an
// .scl): name, type letter, two words whose meaning the type decides, the
// length in sectors.
struct TrdosEntry {
  std::string name;
  FileType type = FileType::Unknown;
  std::int64_t address = -1;
  std::int64_t length = 0;
  std::int64_t sectors = 0;
};

TrdosEntry ReadTrdosEntry(std::span<const std::uint8_t> entry) {
  TrdosEntry file;
  const std::uint8_t letter = entry[8];
  file.name = SpectrumName(entry.first(8)) + "." + SpectrumName(entry.subspan(8, 1));
  file.sectors = entry[13];
  // A BASIC file's first word is its length with the variables, a code
  // file's its start address, and the second word the variables' offset or
  // the length.
  std::int64_t length = Word(entry, 11);
  switch (letter) {
    case 'B':
      file.type = FileType::Program;
      length = Word(entry, 9);
      break;
    case 'C':
      file.type = FileType::Code;
      file.address = Word(entry, 9);
      break;
    case 'D':
      file.type = FileType::Data;
      break;
    case '#':
      file.type = FileType::Stream;
      break;
    default:
      break;
  }
  // A length the sectors cannot hold, or none at all, is not believed: the
  // sectors are the file's bytes then, so that nothing on the disk is lost.
  const std::int64_t room = file.sectors * kTrdSector;
  file.length = length > 0 && length <= room ? length : room;
  return file;
}

std::string FileLabel(std::size_t index, const std::string& name) {
  return "file " + std::to_string(index + 1) + " (" + name + ")";
}

// A +3DOS / CP/M disk's layout, from the format record in its boot
// sector.
struct Plus3Layout {
  int sides = 1;
  int tracks = 40;
  int sectors = 9;
  std::size_t sectorBytes = 512;
  int reservedTracks = 1;
  std::size_t blockBytes = 1024;
  int directoryBlocks = 2;
};

// The +3's own check of a boot sector's format record: a standard +3 disk when the
// boot sector is unused (its first byte 0xE5), else formats 0 and 3 with
// values the +3's controller can handle.
std::optional<Plus3Layout> ReadLayout(std::span<const std::uint8_t> boot) {
  Plus3Layout layout;
  if (boot[0] == 0xE5) return layout;
  if (boot[0] != 0 && boot[0] != 3) return std::nullopt;
  layout.sides = (boot[1] & 0x03) == 0 ? 1 : 2;
  layout.tracks = boot[2];
  layout.sectors = boot[3];
  if (boot[4] > 3 || boot[6] < 3 || boot[6] > 7) return std::nullopt;
  layout.sectorBytes = std::size_t{128} << boot[4];
  layout.reservedTracks = boot[5];
  layout.blockBytes = std::size_t{128} << boot[6];
  layout.directoryBlocks = boot[7];
  if (layout.tracks < 1 || layout.tracks > 100 || layout.sectors < 1 || layout.sectors > 26) return std::nullopt;
  if (layout.directoryBlocks < 1 || layout.directoryBlocks > 16) return std::nullopt;
  if (layout.reservedTracks >= layout.tracks * layout.sides) return std::nullopt;
  return layout;
}

// libdsk keeps process-wide state (its report hooks, its driver list) and
// says nothing of threads, so its calls take turns.
std::mutex& DskMutex() {
  static std::mutex mutex;
  return mutex;
}

struct DriverClose {
  void operator()(DSK_PDRIVER driver) const { dsk_close(&driver); }
};
using Driver = std::unique_ptr<std::remove_pointer_t<DSK_PDRIVER>, DriverClose>;

// A file descriptor closed at the end of its scope.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The sectors of a +3 disk by their logical number, counted from track 0
// side 0 sector 1, sides taking turns track by track.
class Plus3Sectors {
 public:
  Plus3Sectors(DSK_PDRIVER driver, const Plus3Layout& layout) : driver_(driver) {
    dg_stdformat(&geometry_, FMT_180K, nullptr, nullptr);
    geometry_.dg_sidedness = SIDES_ALT;
    geometry_.dg_cylinders = static_cast<dsk_pcyl_t>(layout.tracks);
    geometry_.dg_heads = static_cast<dsk_phead_t>(layout.sides);
    geometry_.dg_sectors = static_cast<dsk_psect_t>(layout.sectors);
    geometry_.dg_secbase = 1;
    geometry_.dg_secsize = layout.sectorBytes;
  }
  bool Read(std::int64_t sector, std::uint8_t* into) const {
    return dsk_lread(driver_, &geometry_, into, static_cast<dsk_lsect_t>(sector)) == DSK_ERR_OK;
  }

 private:
  DSK_PDRIVER driver_;
  DSK_GEOMETRY geometry_{};
};

// One directory entry of a file: its extent number and its blocks.
struct Extent {
  int number = 0;
  int records = 0;
  std::vector<unsigned> blocks;
};

UnpackResult ReadPlus3Files(const Plus3Sectors& sectors, const Plus3Layout& layout) {
  const std::int64_t sectorsPerBlock = static_cast<std::int64_t>(layout.blockBytes / layout.sectorBytes);
  if (sectorsPerBlock < 1) return Failed("This +3 disk's blocks are smaller than its sectors");
  const std::int64_t firstSector = static_cast<std::int64_t>(layout.reservedTracks) * layout.sectors;
  const std::int64_t allSectors = static_cast<std::int64_t>(layout.tracks) * layout.sides * layout.sectors;
  const std::int64_t blockCount = (allSectors - firstSector) / sectorsPerBlock;
  if (blockCount <= layout.directoryBlocks) return Failed("This +3 disk has no room beyond its directory");
  const bool wideBlocks = blockCount > 256;
  const std::size_t pointers = wideBlocks ? 8 : 16;

  const auto readBlock = [&](unsigned block, std::uint8_t* into) {
    for (std::int64_t i = 0; i < sectorsPerBlock; ++i) {
      if (!sectors.Read(firstSector + block * sectorsPerBlock + i,
                        into + i * static_cast<std::int64_t>(layout.sectorBytes)))
        return false;
    }
    return true;
  };

  std::vector<std::uint8_t> directory(static_cast<std::size_t>(layout.directoryBlocks) * layout.blockBytes);
  for (int block = 0; block < layout.directoryBlocks; ++block) {
    if (!readBlock(static_cast<unsigned>(block), directory.data() + block * layout.blockBytes))
      return Failed("Can't read this +3 disk's directory: a sector is missing");
  }

  // Files by user and name, in the order the directory first names them.
  std::vector<std::pair<std::string, std::vector<Extent>>> files;
  std::map<std::string, std::size_t> index;
  std::map<unsigned, std::string> owners;
  for (std::size_t at = 0; at + 32 <= directory.size(); at += 32) {
    const std::span<const std::uint8_t> entry(directory.data() + at, 32);
    if (entry[0] > 15) continue;  // 0xE5 is a deleted or unused entry; above 15 labels and time stamps.
    std::array<std::uint8_t, 11> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = entry[1 + i] & 0x7F;  // High bits are attributes.
    std::string name = SpectrumName(std::span<const std::uint8_t>(raw).first(8));
    const std::string extension = SpectrumName(std::span<const std::uint8_t>(raw).subspan(8, 3));
    if (!extension.empty()) name += "." + extension;
    const std::string key = std::to_string(entry[0]) + ":" + name;

    Extent extent;
    extent.number = entry[12] + 32 * (entry[14] & 0x3F);
    extent.records = std::min<int>(entry[15], 128);
    for (std::size_t i = 0; i < pointers; ++i) {
      const unsigned block = wideBlocks ? Word(entry, 16 + 2 * i) : entry[16 + i];
      if (block == 0) continue;
      if (block < static_cast<unsigned>(layout.directoryBlocks) || block >= blockCount) {
        return Failed("This +3 disk is damaged: " + name + " points at block " + std::to_string(block) +
                      ", outside the disk's data");
      }
      const auto [owner, fresh] = owners.emplace(block, key);
      if (!fresh && owner->second != key) {
        return Failed("This +3 disk is damaged: " + name + " and " + owner->second.substr(owner->second.find(':') + 1) +
                      " overlap (both use block " + std::to_string(block) + ")");
      }
      extent.blocks.push_back(block);
    }
    auto [place, added] = index.emplace(key, files.size());
    if (added) files.emplace_back(name, std::vector<Extent>{});
    files[place->second].second.push_back(std::move(extent));
  }

  std::vector<DiskFile> result;
  std::vector<std::uint8_t> blockBytes(layout.blockBytes);
  for (auto& [name, extents] : files) {
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.number < b.number; });
    const Extent& last = extents.back();
    const std::int64_t records = static_cast<std::int64_t>(last.number) * 128 + last.records;
    DiskFile file;
    file.segment.name = name;
    // A sector that cannot be read (a copy protection's odd track, a track
    // the image left out) ends the file there: it is read up to the fault,
    // and the other files stay whole.
    bool readable = true;
    for (const Extent& extent : extents) {
      for (const unsigned block : extent.blocks) {
        readable = readable && readBlock(block, blockBytes.data());
        if (!readable) break;
        file.bytes.insert(file.bytes.end(), blockBytes.begin(), blockBytes.end());
      }
      if (!readable) break;
    }
    file.bytes.resize(std::min<std::size_t>(file.bytes.size(), static_cast<std::size_t>(records * 128)));

    // The +3DOS header: "PLUS3DOS", 0x1A, and a checksum of its first 127
    // bytes in the last.
    constexpr std::size_t kHeader = 128;
    const auto& bytes = file.bytes;
    if (bytes.size() >= kHeader && std::memcmp(bytes.data(), "PLUS3DOS\x1A", 9) == 0) {
      unsigned sum = 0;
      for (std::size_t i = 0; i < kHeader - 1; ++i) sum += bytes[i];
      if ((sum & 0xFF) == bytes[kHeader - 1]) {
        const std::uint64_t total =
            static_cast<std::uint64_t>(Word(bytes, 11)) | (std::uint64_t{Word(bytes, 13)} << 16);
        static constexpr std::array<FileType, 4> kTypes{FileType::Program, FileType::NumberArray,
                                                        FileType::CharacterArray, FileType::Code};
        if (bytes[15] < kTypes.size()) file.segment.type = kTypes[bytes[15]];
        if (file.segment.type == FileType::Code) file.segment.address = Word(bytes, 18);
        const std::size_t end = total >= kHeader ? std::min<std::uint64_t>(total, bytes.size()) : bytes.size();
        file.bytes.erase(file.bytes.begin() + static_cast<std::ptrdiff_t>(end), file.bytes.end());
        file.bytes.erase(file.bytes.begin(), file.bytes.begin() + kHeader);
      }
    }
    file.segment.length = static_cast<std::int64_t>(file.bytes.size());
    result.push_back(std::move(file));
  }
  return Assemble({}, std::move(result));
}

}  // namespace

std::string SpectrumName(std::span<const std::uint8_t> bytes) {
  std::string name;
  for (const std::uint8_t byte : bytes) name += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

UnpackResult ReadTrdImage(std::span<const std::uint8_t> bytes) {
  const std::int64_t size = static_cast<std::int64_t>(bytes.size());
  if (size < kTrdSystemEnd) return Failed("This TR-DOS image is too short to hold a catalogue");
  struct Placed {
    std::int64_t start;
    std::int64_t end;
    std::size_t index;
    std::string name;
  };
  std::vector<Placed> placed;
  std::vector<DiskFile> files;
  for (std::int64_t i = 0; i < kTrdCatalogueEntries; ++i) {
    const auto entry = bytes.subspan(static_cast<std::size_t>(i * kTrdEntryBytes), kTrdEntryBytes);
    if (entry[0] == 0x00) break;     // The end of the catalogue.
    if (entry[0] == 0x01) continue;  // A deleted file.
    const TrdosEntry read = ReadTrdosEntry(entry);
    const std::string label = FileLabel(static_cast<std::size_t>(i), read.name);
    if (entry[14] >= kTrdSectorsPerTrack) {
      return Failed("This TR-DOS image is damaged: the catalogue gives " + label + " sector " +
                    std::to_string(entry[14]) + " of a 16-sector track");
    }
    const std::int64_t start = (static_cast<std::int64_t>(entry[15]) * kTrdSectorsPerTrack + entry[14]) * kTrdSector;
    const std::int64_t end = start + read.sectors * kTrdSector;
    if (start < kTrdTrackBytes && read.sectors > 0) {
      return Failed("This TR-DOS image is damaged: the catalogue puts " + label + " in the catalogue's own track");
    }
    if (start + read.length > size) {
      return Failed("This TR-DOS image is damaged: the catalogue puts " + label + " past the end of the image");
    }
    if (read.sectors > 0) placed.push_back({start, end, static_cast<std::size_t>(i), read.name});
    DiskFile file;
    file.segment.name = read.name;
    file.segment.type = read.type;
    file.segment.address = read.address;
    file.segment.length = read.length;
    file.segment.rawOffset = start;
    files.push_back(std::move(file));
  }
  // Files that start together are told in catalogue order.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < placed.size(); ++i) {
    // Sorted by start, two files that overlap anywhere include a pair of
    // neighbours that overlap.
    if (placed[i].start < placed[i - 1].end) {
      return Failed("This TR-DOS image is damaged: " + FileLabel(placed[i - 1].index, placed[i - 1].name) + " and " +
                    FileLabel(placed[i].index, placed[i].name) + " overlap");
    }
  }
  return Assemble(bytes, std::move(files));
}

UnpackResult ReadSclImage(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kSclEntry = 14;
  if (bytes.size() < 9 || std::memcmp(bytes.data(), "SINCLAIR", 8) != 0) return NothingToUnpack("Not an SCL image");
  const std::size_t count = bytes[8];
  std::size_t offset = 9 + count * kSclEntry;
  if (offset > bytes.size()) return Failed("This SCL image is damaged: its catalogue runs past the end of the image");
  std::vector<DiskFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    const auto entry = bytes.subspan(9 + i * kSclEntry, kSclEntry);
    const TrdosEntry read = ReadTrdosEntry(entry);
    const std::size_t room = static_cast<std::size_t>(read.sectors * kTrdSector);
    if (room > bytes.size() - offset) {
      return Failed("This SCL image is damaged: its catalogue puts " + FileLabel(i, read.name) +
                    " past the end of the image");
    }
    if (entry[0] != 0x01) {
      DiskFile file;
      file.segment.name = read.name;
      file.segment.type = read.type;
      file.segment.address = read.address;
      file.segment.length = read.length;
      file.segment.rawOffset = static_cast<std::int64_t>(offset);
      files.push_back(std::move(file));
    }
    offset += room;
  }
  return Assemble(bytes, std::move(files));
}

std::optional<std::string> CheckDskTrackTable(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kHeader = 256;
  const auto starts = [&](const char* text) {
    const std::size_t length = std::strlen(text);
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
  };
  const bool extended = starts("EXTENDED CPC DSK File");
  if (!extended && !starts("MV - CPC")) return "Not a CPC-format disk image";
  if (bytes.size() < kHeader) return "This disk image is cut short inside its header";
  const std::size_t tracks = bytes[0x30];
  const std::size_t sides = bytes[0x31];
  if (tracks == 0 || sides == 0 || sides > 2) return "This disk image has a bad track table: it gives no tracks";
  if (extended && tracks * sides > kHeader - 0x34) return "This disk image has a bad track table: too many tracks";
  std::size_t at = kHeader;
  for (std::size_t track = 0; track < tracks * sides; ++track) {
    const std::size_t length = extended ? std::size_t{bytes[0x34 + track]} * 256 : Word(bytes, 0x32);
    if (length == 0) continue;  // An unformatted track of an extended image.
    if (length < kHeader || length > bytes.size() - at) {
      return "This disk image has a bad track table: track " + std::to_string(track) +
             " runs past the end of the image";
    }
    const auto info = bytes.subspan(at, length);
    if (std::memcmp(info.data(), "Track-Info", 10) != 0) {
      return "This disk image has a bad track table: track " + std::to_string(track) + " has no Track-Info block";
    }
    const std::size_t sectorCount = info[0x15];
    if (sectorCount > (kHeader - 0x18) / 8) {
      return "This disk image has a bad track table: track " + std::to_string(track) + " lists too many sectors";
    }
    std::size_t data = 0;
    for (std::size_t s = 0; s < sectorCount; ++s) {
      const auto sector = info.subspan(0x18 + 8 * s, 8);
      data += extended ? Word(sector, 6) : (std::size_t{128} << std::min<std::uint8_t>(sector[3], 8));
    }
    if (data > length - kHeader) {
      return "This disk image has a bad track table: the sectors of track " + std::to_string(track) +
             " run past the track";
    }
    at += length;
  }
  return std::nullopt;
}

UnpackResult ReadPlus3Dsk(std::span<const std::uint8_t> bytes) {
  // Only a file that claims to be a DSK image and is not sound is damaged.
  const bool signed_ =
      bytes.size() >= 8 && (std::memcmp(bytes.data(), "MV - CPC", 8) == 0 ||
                            (bytes.size() >= 21 && std::memcmp(bytes.data(), "EXTENDED CPC DSK File", 21) == 0));
  if (!signed_) return NothingToUnpack("Not a CPC-format disk image");
  if (const std::optional<std::string> refused = CheckDskTrackTable(bytes)) return Failed(*refused);

  // libdsk reads from a file by its name; it gets one of its own, held in
  // memory, that nobody else can change while it reads.
  const OwnedFd memory(::memfd_create("bytemosaic-dsk", MFD_CLOEXEC));
  if (memory.get() < 0) return Failed("Can't make room to read the disk image");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(memory.get(), bytes.data() + done, bytes.size() - done);
    if (wrote <= 0) return Failed("Can't make room to read the disk image");
    done += static_cast<std::size_t>(wrote);
  }
  const std::string name = "/proc/self/fd/" + std::to_string(memory.get());

  const std::lock_guard<std::mutex> lock(DskMutex());
  DSK_PDRIVER opened = nullptr;
  // The type is named so that libdsk tries no other driver, and the check
  // above has made sure the bytes start with a DSK signature, never with a
  // compressor's.
  const bool extended = bytes[0] == 'E';
  const dsk_err_t openError = dsk_open(&opened, name.c_str(), extended ? "edsk" : "dsk", nullptr);
  if (openError != DSK_ERR_OK || opened == nullptr) {
    return Failed(std::string("Can't read this disk image: ") + dsk_strerror(openError));
  }
  const Driver driver(opened);

  std::vector<std::uint8_t> boot(1024);
  const Plus3Sectors first(driver.get(), Plus3Layout{});
  if (!first.Read(0, boot.data())) return NothingToUnpack("Not a +3 disk: the first track has no sector 1");
  const std::optional<Plus3Layout> layout = ReadLayout(boot);
  if (!layout) return NothingToUnpack("Not a +3 disk: its boot sector gives no +3DOS format record");
  return ReadPlus3Files(Plus3Sectors(driver.get(), *layout), *layout);
}

}  // namespace bytemosaic
