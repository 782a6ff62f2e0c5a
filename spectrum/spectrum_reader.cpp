// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectrum/spectrum_reader.h"

#include <libspectrum.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "base/file_reader.h"
#include "core/viewer_state.h"
#include "spectrum/container_check.h"
#include "spectrum/disk_image.h"

namespace bytemosaic {

namespace {

constexpr std::int64_t kBankBytes = 0x4000;

// libspectrum 1.5 reads some headers before it checks the length of what it
// was given (a .z80 header of 30 bytes and its extension of up to 57, a .z80
// page header of 3). The bytes it gets are always followed by this many zero
// bytes, so a short file makes those reads find zeros instead of whatever
// lies behind the file in memory.
constexpr std::size_t kReadPadding = 0x10000;

// libspectrum reports through one process-wide function pointer. Each call
// of ours points the thread's capture at its own result while it runs, so a
// message lands in the result of the call that caused it.
struct Messages {
  std::string firstError;
  std::string firstWarning;
};
thread_local Messages* tCapture = nullptr;

// libspectrum prefixes most messages with the name of the function that
// found the fault ("internal_z80_read: not enough data"); the reader of a
// message box gains nothing from it.
std::string WithoutFunctionName(std::string text) {
  std::size_t i = 0;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) != 0 || text[i] == '_')) ++i;
  if (i > 0 && text.compare(i, 2, ": ") == 0) text.erase(0, i + 2);
  return text;
}

libspectrum_error CaptureMessage(libspectrum_error error, const char* format, va_list ap) {
  if (tCapture == nullptr) return LIBSPECTRUM_ERROR_NONE;
  char text[512];
  std::vsnprintf(text, sizeof text, format, ap);
  std::string& slot = error == LIBSPECTRUM_ERROR_WARNING ? tCapture->firstWarning : tCapture->firstError;
  // The first complaint names the cause; what follows is its echo from the
  // callers further up.
  if (slot.empty()) slot = WithoutFunctionName(text);
  return LIBSPECTRUM_ERROR_NONE;
}

// libspectrum keeps global state (its error hook, lookup tables) and says
// nothing of threads, so our calls into it take turns.
std::mutex& LibraryMutex() {
  static std::mutex mutex;
  return mutex;
}

// One call's use of the library: holds the turn and collects the messages.
class LibraryCall {
 public:
  LibraryCall() : lock_(LibraryMutex(), std::defer_lock) {
    PrepareLibspectrum();
    Resume();
  }
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;
  ~LibraryCall() { tCapture = nullptr; }

  // Gives up the turn while this thread works on bytes of its own (our
  // checks, the copy out of what the library unpacked), so that the other
  // workers of a rip wait for the library only as long as it works.
  void Pause() {
    tCapture = nullptr;
    lock_.unlock();
  }
  void Resume() {
    lock_.lock();
    tCapture = &messages_;
  }

  // "<what>: <libspectrum's reason>", or our own words where it gave none.
  std::string Failure(std::string_view what, libspectrum_error code) const {
    std::string reason = messages_.firstError;
    if (reason.empty()) reason = messages_.firstWarning;
    if (reason.empty()) reason = CodeText(code);
    std::string text(what);
    text += ": ";
    text += reason;
    return text;
  }

 private:
  static const char* CodeText(libspectrum_error code) {
    switch (code) {
      case LIBSPECTRUM_ERROR_MEMORY:
        return "out of memory";
      case LIBSPECTRUM_ERROR_UNKNOWN:
        return "data not recognised";
      case LIBSPECTRUM_ERROR_SIGNATURE:
        return "wrong signature";
      case LIBSPECTRUM_ERROR_INVALID:
        return "invalid parameter";
      case LIBSPECTRUM_ERROR_LOGIC:
        return "internal error in libspectrum";
      default:
        return "corrupt data";
    }
  }

  std::unique_lock<std::mutex> lock_;
  Messages messages_;
};

// The library's turn given up for one scope, and taken again at its end
// whichever way it ends, before anything of the library's is freed.
class PausedCall {
 public:
  explicit PausedCall(LibraryCall& call) : call_(call) { call_.Pause(); }
  PausedCall(const PausedCall&) = delete;
  PausedCall& operator=(const PausedCall&) = delete;
  ~PausedCall() { call_.Resume(); }

 private:
  LibraryCall& call_;
};

struct SnapFree {
  void operator()(libspectrum_snap* snap) const { libspectrum_snap_free(snap); }
};
struct TapeFree {
  void operator()(libspectrum_tape* tape) const { libspectrum_tape_free(tape); }
};

UnpackResult Failed(std::string error) {
  UnpackResult result;
  result.error = std::move(error);
  return result;
}

// A block for `size` bytes that the caller writes in full, plus the
// viewer's zero slack, or none when memory is short.
std::optional<FileBlock> AllocateWithSlack(std::int64_t size) {
  if (size < 0 || size > std::numeric_limits<std::int64_t>::max() - kSlack) return std::nullopt;
  return FileBlock::AllocateToFill(static_cast<std::size_t>(size + kSlack), static_cast<std::size_t>(size));
}

const char* ClassText(libspectrum_class_t fileClass) {
  switch (fileClass) {
    case LIBSPECTRUM_CLASS_CARTRIDGE_TIMEX:
    case LIBSPECTRUM_CLASS_CARTRIDGE_IF2:
      return "a cartridge image";
    case LIBSPECTRUM_CLASS_DISK_PLUS3:
    case LIBSPECTRUM_CLASS_DISK_TRDOS:
    case LIBSPECTRUM_CLASS_DISK_OPUS:
    case LIBSPECTRUM_CLASS_DISK_PLUSD:
    case LIBSPECTRUM_CLASS_DISK_GENERIC:
    case LIBSPECTRUM_CLASS_DISK_DIDAKTIK:
      return "a disk image";
    case LIBSPECTRUM_CLASS_RECORDING:
      return "an input recording";
    case LIBSPECTRUM_CLASS_HARDDISK:
      return "a hard disk image";
    case LIBSPECTRUM_CLASS_MICRODRIVE:
      return "a microdrive cartridge";
    case LIBSPECTRUM_CLASS_AUXILIARY:
      return "a POKE file";
    case LIBSPECTRUM_CLASS_SCREENSHOT:
      return "a screen file";
    default:
      return "an unknown kind of file";
  }
}

// Machines whose RAM comes in banks paged in through port 0x7FFD (and
// friends) rather than sitting at fixed addresses.
bool HasPagedMemory(libspectrum_machine machine) {
  const int paged = LIBSPECTRUM_MACHINE_CAPABILITY_128_MEMORY | LIBSPECTRUM_MACHINE_CAPABILITY_PLUS3_MEMORY |
                    LIBSPECTRUM_MACHINE_CAPABILITY_SCORP_MEMORY | LIBSPECTRUM_MACHINE_CAPABILITY_SE_MEMORY |
                    LIBSPECTRUM_MACHINE_CAPABILITY_PENT512_MEMORY | LIBSPECTRUM_MACHINE_CAPABILITY_PENT1024_MEMORY;
  return (libspectrum_machine_capabilities(machine) & paged) != 0;
}

// libspectrum's snapshot holds at most this many 16K RAM pages.
constexpr int kMaxBanks = 16;

// The bank in each 16K slot of the address space at the moment of the
// snapshot, as far as the paging ports tell it simply.
std::array<int, 4> PagedSlots(libspectrum_snap* snap, libspectrum_machine machine, int bankCount) {
  const int caps = libspectrum_machine_capabilities(machine);
  const int port1ffd = libspectrum_snap_out_plus3_memoryport(snap);
  if ((caps & LIBSPECTRUM_MACHINE_CAPABILITY_PLUS3_MEMORY) != 0 && (port1ffd & 0x01) != 0) {
    // The +2A/+3 all-RAM layouts, chosen by bits 1 and 2 of port 0x1FFD.
    static constexpr std::array<std::array<int, 4>, 4> kSpecial{{
        {0, 1, 2, 3},
        {4, 5, 6, 7},
        {4, 5, 6, 3},
        {4, 7, 6, 3},
    }};
    return kSpecial[static_cast<std::size_t>((port1ffd >> 1) & 0x03)];
  }
  // On the larger machines more bits of more ports choose the 0xC000 bank,
  // each machine its own way; naming a wrong bank would be worse than none.
  const int top = bankCount == 8 ? libspectrum_snap_out_128_memoryport(snap) & 0x07 : -1;
  return {-1, 5, 2, top};
}

UnpackResult ReadSnapshot(LibraryCall& call, std::span<const std::uint8_t> bytes, libspectrum_id_t type,
                          const std::string& name) {
  std::unique_ptr<libspectrum_snap, SnapFree> snap(libspectrum_snap_alloc());
  const libspectrum_error readError =
      libspectrum_snap_read(snap.get(), bytes.data(), bytes.size(), type, name.empty() ? nullptr : name.c_str());
  if (readError != LIBSPECTRUM_ERROR_NONE) return Failed(call.Failure("Can't read this snapshot", readError));

  const libspectrum_machine machine = libspectrum_snap_machine(snap.get());
  SpectrumMemory memory;
  memory.machine = libspectrum_machine_name(machine) != nullptr ? libspectrum_machine_name(machine) : "";

  std::vector<int> banks;
  if (HasPagedMemory(machine)) {
    memory.kind = MemoryKind::Snapshot128;
    int last = 7;
    for (int bank = 8; bank < kMaxBanks; ++bank) {
      if (libspectrum_snap_pages(snap.get(), bank) != nullptr) last = bank;
    }
    for (int bank = 0; bank <= last; ++bank) banks.push_back(bank);
    memory.slotBanks = PagedSlots(snap.get(), machine, last + 1);
  } else {
    memory.kind = MemoryKind::Snapshot48;
    if (machine == LIBSPECTRUM_MACHINE_16) {
      banks = {5};
      memory.slotBanks = {-1, 5, -1, -1};
    } else {
      banks = {5, 2, 0};
      memory.slotBanks = {-1, 5, 2, 0};
    }
  }

  // A bank the machine has but the snapshot lacks means a damaged file:
  // libspectrum takes a .z80 cut short inside its header without a word and
  // hands back no RAM at all.
  for (const int bank : banks) {
    const libspectrum_byte* page = libspectrum_snap_pages(snap.get(), bank);
    if (page == nullptr) {
      return Failed("Can't read this snapshot: RAM bank " + std::to_string(bank) +
                    " is missing (the file may be cut short)");
    }
    // libspectrum keeps a .z80 page that unpacks to less than 16K as it is,
    // and copying 16K from it would read past its end. It allocates through
    // the plain C allocator (see PrepareLibspectrum), which knows the size.
    if (::malloc_usable_size(const_cast<libspectrum_byte*>(page)) < static_cast<std::size_t>(kBankBytes)) {
      return Failed("Can't read this snapshot: RAM bank " + std::to_string(bank) + " does not unpack to 16K");
    }
  }

  std::vector<const libspectrum_byte*> pages;
  pages.reserve(banks.size());
  for (const int bank : banks) pages.push_back(libspectrum_snap_pages(snap.get(), bank));
  const PausedCall paused(call);
  memory.size = static_cast<std::int64_t>(banks.size()) * kBankBytes;
  auto block = AllocateWithSlack(memory.size);
  if (!block) return Failed("Not enough memory for the snapshot");
  memory.block = std::move(*block);
  // Paged machines keep bank n at n x 16K whatever the order of the file;
  // the unpaged ones lay their pages out in address order.
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < banks.size(); ++i) {
    const int bank = banks[i];
    std::memcpy(memory.block.data() + offset, pages[i], static_cast<std::size_t>(kBankBytes));
    MemorySegment segment;
    segment.offset = offset;
    segment.length = kBankBytes;
    segment.number = bank;
    memory.segments.push_back(segment);
    offset += kBankBytes;
  }

  UnpackResult result;
  result.memory = std::move(memory);
  return result;
}

// Blocks whose bytes are what a loader puts into memory, framed by a flag
// byte and a checksum. Only these types answer the data accessors; asking any
// other type makes libspectrum complain and answer garbage.
bool IsDataBlock(libspectrum_tape_type type) {
  switch (type) {
    case LIBSPECTRUM_TAPE_BLOCK_ROM:
    case LIBSPECTRUM_TAPE_BLOCK_TURBO:
    case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
    case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK:
      return true;
    default:
      return false;
  }
}

// A ROM header block (flag 0x00, 17 bytes, checksum): the name, type and,
// for Bytes, the start address of the data block that follows it.
std::optional<MemorySegment> ReadTapeHeader(std::span<const std::uint8_t> block) {
  constexpr std::size_t kHeaderBlock = 19;
  if (block.size() != kHeaderBlock || block[0] != 0x00 || block[1] > 3) return std::nullopt;
  static constexpr std::array<FileType, 4> kTypes{FileType::Program, FileType::NumberArray, FileType::CharacterArray,
                                                  FileType::Code};
  MemorySegment header;
  header.type = kTypes[block[1]];
  header.name = SpectrumName(block.subspan(2, 10));
  if (header.type == FileType::Code) header.address = block[14] | (block[15] << 8);
  return header;
}

UnpackResult ReadTape(LibraryCall& call, std::span<const std::uint8_t> bytes, libspectrum_id_t type,
                      const std::string& name) {
  std::unique_ptr<libspectrum_tape, TapeFree> tape(libspectrum_tape_alloc());
  const libspectrum_error readError =
      libspectrum_tape_read(tape.get(), bytes.data(), bytes.size(), type, name.empty() ? nullptr : name.c_str());
  if (readError != LIBSPECTRUM_ERROR_NONE) return Failed(call.Failure("Can't read this tape", readError));

  struct Piece {
    const libspectrum_byte* data;
    MemorySegment segment;
  };
  std::vector<Piece> pieces;
  std::int64_t total = 0;
  int tapeIndex = 0;
  // The standard header just read, waiting for the data block it names.
  std::optional<MemorySegment> header;
  libspectrum_tape_iterator iterator = nullptr;
  for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&iterator, tape.get()); block != nullptr;
       block = libspectrum_tape_iterator_next(&iterator), ++tapeIndex) {
    if (!IsDataBlock(libspectrum_tape_block_type(block))) continue;
    const std::size_t length = libspectrum_tape_block_data_length(block);
    const libspectrum_byte* data = libspectrum_tape_block_data(block);
    if (data == nullptr || length <= 2) continue;
    Piece piece{data + 1, {}};
    piece.segment.offset = total;
    piece.segment.length = static_cast<std::int64_t>(length - 2);
    piece.segment.number = static_cast<int>(pieces.size()) + 1;
    piece.segment.tapeIndex = tapeIndex;
    piece.segment.flag = data[0];
    if (header && data[0] != 0x00) {
      piece.segment.name = header->name;
      piece.segment.type = header->type;
      piece.segment.address = header->address;
    }
    header = ReadTapeHeader(std::span<const std::uint8_t>(data, length));
    total += piece.segment.length;
    pieces.push_back(piece);
  }
  if (pieces.empty()) return Failed("This tape holds no data blocks");

  const PausedCall paused(call);
  SpectrumMemory memory;
  memory.kind = MemoryKind::Tape;
  memory.size = total;
  auto block = AllocateWithSlack(total);
  if (!block) return Failed("Not enough memory for the tape");
  memory.block = std::move(*block);
  for (const Piece& piece : pieces) {
    std::memcpy(memory.block.data() + piece.segment.offset, piece.data, static_cast<std::size_t>(piece.segment.length));
    memory.segments.push_back(piece.segment);
  }

  UnpackResult result;
  result.memory = std::move(memory);
  return result;
}

std::optional<std::string> CheckFraming(std::span<const std::uint8_t> bytes, libspectrum_id_t type) {
  switch (type) {
    case LIBSPECTRUM_ID_SNAPSHOT_SZX:
      return CheckSzxChunks(bytes);
    case LIBSPECTRUM_ID_TAPE_TAP:
    case LIBSPECTRUM_ID_TAPE_SPC:
    case LIBSPECTRUM_ID_TAPE_STA:
    case LIBSPECTRUM_ID_TAPE_LTP:
      return CheckTapBlocks(bytes);
    case LIBSPECTRUM_ID_TAPE_TZX:
      return CheckTzxBlocks(bytes);
    case LIBSPECTRUM_ID_TAPE_PZX:
      return CheckPzxBlocks(bytes);
    default:
      return std::nullopt;
  }
}

// Finds where each segment's bytes lie as they are in the file: a tape
// block's flag and data, a snapshot page stored without compression. The
// segments follow each other through the file, so each is looked for from
// the end of the last one found. A segment the file holds only packed stays
// at -1; one whose bytes the file holds raw in two places is given the first
// place after the last find, which holds the very same bytes.
void FindRawOffsets(std::span<const std::uint8_t> file, SpectrumMemory& memory) {
  std::size_t from = 0;
  for (MemorySegment& segment : memory.segments) {
    const bool tape = memory.kind == MemoryKind::Tape;
    const std::uint8_t* wanted = memory.block.data() + segment.offset;
    const std::size_t length = static_cast<std::size_t>(segment.length);
    const std::size_t lead = tape ? 1 : 0;  // The flag byte, which makes a block's start certain.
    if (from + lead + length > file.size()) continue;
    const std::uint8_t* start = file.data() + from;
    const std::size_t room = file.size() - from;
    const std::uint8_t* found = nullptr;
    // memmem takes time in proportion to the bytes it looks through; a
    // block of one byte value over and over matches at many places, so only
    // so many of them are weighed before the block is taken as not raw.
    constexpr int kTries = 256;
    const std::uint8_t* at = start + lead;
    for (int tries = 0; tries < kTries && at < start + room; ++tries) {
      const auto* match =
          static_cast<const std::uint8_t*>(::memmem(at, static_cast<std::size_t>(start + room - at), wanted, length));
      if (match == nullptr) break;
      if (!tape || match[-1] == segment.flag) {
        found = match;
        break;
      }
      at = match + 1;
    }
    if (found == nullptr) continue;
    segment.rawOffset = found - file.data();
    from = static_cast<std::size_t>(segment.rawOffset) + length;
  }
}

UnpackResult WithRawOffsets(LibraryCall& call, std::span<const std::uint8_t> file, UnpackResult result) {
  if (result.memory) {
    const PausedCall paused(call);
    FindRawOffsets(file, *result.memory);
  }
  return result;
}

// `bytes` must be followed in memory by kReadPadding zero bytes.
UnpackResult UnpackPadded(std::span<const std::uint8_t> bytes, std::string_view nameForIdentify) {
  if (bytes.empty()) return Failed("The file is empty");

  LibraryCall call;
  const std::string name(nameForIdentify);
  const char* cName = name.empty() ? nullptr : name.c_str();

  // Compressed files are refused before libspectrum 1.5 unpacks them, which
  // it does already while identifying them. It unpacks a bzip2 stream that
  // stops short for ever (it keeps growing the output while the library
  // waits for input), and its readers run past the end of what it unpacked
  // when the file inside is cut short; our zero padding only guards bytes
  // that we handed over.
  // With compressed files out of the way, the raw guess is the one the
  // library's own identify would give: it looks inside only what is
  // compressed.
  libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
  libspectrum_class_t fileClass = LIBSPECTRUM_CLASS_UNKNOWN;
  libspectrum_error idError = libspectrum_identify_file_raw(&type, cName, bytes.data(), bytes.size());
  if (idError == LIBSPECTRUM_ERROR_NONE) idError = libspectrum_identify_class(&fileClass, type);
  if (idError == LIBSPECTRUM_ERROR_NONE && fileClass == LIBSPECTRUM_CLASS_COMPRESSED) {
    return Failed("Compressed files can't be read safely; unpack this one first");
  }
  if (idError != LIBSPECTRUM_ERROR_NONE) return Failed(call.Failure("Can't identify this file", idError));
  if (type == LIBSPECTRUM_ID_UNKNOWN) {
    UnpackResult unknown = Failed("libspectrum does not recognise this file as a snapshot or a tape");
    unknown.nothingToUnpack = true;
    return unknown;
  }

  // The framing is looked over first: libspectrum takes gigabytes for a
  // small file of countless tiny blocks or of one page stored again and again.
  {
    const PausedCall paused(call);
    if (const std::optional<std::string> refused = CheckFraming(bytes, type)) return Failed(*refused);
  }

  // Disk images are read here: libspectrum only identifies them.
  switch (type) {
    case LIBSPECTRUM_ID_DISK_TRD: {
      const PausedCall paused(call);
      return ReadTrdImage(bytes);
    }
    case LIBSPECTRUM_ID_DISK_SCL: {
      const PausedCall paused(call);
      return ReadSclImage(bytes);
    }
    case LIBSPECTRUM_ID_DISK_DSK:
    case LIBSPECTRUM_ID_DISK_CPC:
    case LIBSPECTRUM_ID_DISK_ECPC: {
      const PausedCall paused(call);
      return ReadPlus3Dsk(bytes);
    }
    default:
      break;
  }

  switch (fileClass) {
    case LIBSPECTRUM_CLASS_SNAPSHOT:
      // libspectrum 1.5 copies an .sp memory dump to its Z80 address within
      // a 48K block that starts at 0x4000, so every real .sp file writes 16K
      // past the end of that block.
      if (type == LIBSPECTRUM_ID_SNAPSHOT_SP) return Failed(".sp snapshots can't be read safely");
      return WithRawOffsets(call, bytes, ReadSnapshot(call, bytes, type, name));
    case LIBSPECTRUM_CLASS_TAPE:
      // Recordings of the signal come back as pulses, never as data blocks,
      // so they are refused before libspectrum reads them: it would open a
      // WAV file again by name, behind the back of the careful read that got
      // us these bytes, and it leaks memory on a damaged CSW file.
      if (type == LIBSPECTRUM_ID_TAPE_WAV) return Failed("A WAV recording holds sound, not data blocks");
      if (type == LIBSPECTRUM_ID_TAPE_CSW) return Failed("A CSW recording holds pulses, not data blocks");
      // libspectrum 1.5's Warajevo reader frees the caller's tape when it
      // meets a damaged block, so the caller frees it a second time, and
      // its unpacker reads on past the end of the file.
      if (type == LIBSPECTRUM_ID_TAPE_WARAJEVO) return Failed("Warajevo tapes can't be read safely");
      return WithRawOffsets(call, bytes, ReadTape(call, bytes, type, name));
    default:
      return Failed(std::string("Not a snapshot or a tape: libspectrum takes this for ") + ClassText(fileClass));
  }
}

}  // namespace

void PrepareLibspectrum() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The plain C allocator, said out loud: the size check on snapshot pages
    // asks it how large a page is. (libspectrum still aborts the program when
    // an allocation fails, as it does with its own default.)
    static libspectrum_mem_vtable_t allocator{std::malloc, std::calloc, std::realloc, std::free};
    libspectrum_mem_set_vtable(&allocator);
    // The hook goes in before init so that even init's own complaints stay
    // off standard error.
    libspectrum_error_function = CaptureMessage;
    libspectrum_init();
  });
}

UnpackResult UnpackSpectrumBytes(std::span<const std::uint8_t> bytes, std::string_view nameForIdentify) {
  if (bytes.size() > std::numeric_limits<std::size_t>::max() - kReadPadding) return Failed("The file is too large");
  auto padded = FileBlock::AllocateToFill(bytes.size() + kReadPadding, bytes.size());
  if (!padded) return Failed("Not enough memory to read the file");
  if (!bytes.empty()) std::memcpy(padded->data(), bytes.data(), bytes.size());
  return UnpackPadded(std::span<const std::uint8_t>(padded->data(), bytes.size()), nameForIdentify);
}

UnpackResult UnpackSpectrumFile(const std::string& path) {
  auto file = ReadRegularFile(path, kReadPadding);
  if (!file) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
      return Failed("Can't open the file: " + std::generic_category().message(errno));
    if (!S_ISREG(info.st_mode)) return Failed("Not a regular file");
    return Failed("Can't read the file");
  }
  return UnpackPadded(std::span<const std::uint8_t>(file->block.data(), static_cast<std::size_t>(file->size)), path);
}

}  // namespace bytemosaic
