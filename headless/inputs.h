// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "base/mapped_file.h"
#include "spectrum/spectrum_memory.h"

namespace bytemosaic {

// One file named on the command line or found in a folder named there.
struct InputFile {
  std::string path;  // to open
  // For the output files: the file's name, or its path below the folder
  // given with every '/' made '_', so that names from one folder never meet.
  std::string name;
};

// The output names of one run, so that no two subjects ever share one:
// every input's name is in it before any archive is read, and a member's
// name that meets one already taken gets "~2", "~3"... Safe to share
// between threads.
class NameBook {
 public:
  // `name`, or the first of name~2, name~3... not yet taken; taken now.
  std::string Take(const std::string& name);

 private:
  std::mutex mutex_;
  std::map<std::string, int> seen_;
};

struct InputList {
  std::vector<InputFile> files;       // in the order given, each folder's in byte order of their paths
  std::vector<std::string> problems;  // "PATH: reason" for what could not be listed
  // The names of `files`, for the members of the archives among them.
  std::shared_ptr<NameBook> names = std::make_shared<NameBook>();
};

// Files as they are, folders recursively (regular files only; links to
// folders are not followed, so a loop of links cannot trap the walk). Names
// that two inputs would share get "~2", "~3"... in the order of the list.
// A folder inside that may not be read is a problem, and the walk goes on
// beside it. Nothing at or below the folder `skip` is ever taken (a rip's
// OUTDIR, whose files would otherwise be ripped again by the next run): a
// walk passes over it, and a file or folder named inside it is a problem.
InputList CollectInputs(const std::vector<std::string>& arguments, const std::string& skip = {});

// When snapshots, tapes and disk images are unpacked before the scan.
// Always tries every file; one whose name is not a container's and that does
// not unpack is scanned as it is, and so is a disk image of another system
// or one without files (UnpackResult::nothingToUnpack).
enum class UnpackRule { Never, ByExtension, Always };

// True for the extensions of the snapshots and tapes libspectrum reads and of
// the disk images (.trd, .scl, .dsk).
bool IsSpectrumName(const std::string& name);

// What one scan looks at: a file, or a member of a zip archive, as it stands
// or unpacked.
struct ScanSubject {
  std::string file;  // as the lists show it: the path, or ARCHIVE.zip/MEMBER
  std::string name;  // for output files: InputFile::name, or NAME_MEMBER for a member
  std::span<const std::uint8_t> bytes;
  const SpectrumMemory* memory = nullptr;  // set when the bytes are unpacked
  // Set for a file mapped instead of read (kMapFilesAbove): the bytes are
  // its mapping, which the scan gives back behind itself.
  const MappedFile* mapped = nullptr;
  // The bytes are the file's own, or were unpacked from the file itself
  // rather than from a member of an archive: offsets in them, or the raw
  // offsets of the memory's segments, are places in the file.
  bool inFile = false;
};

// Files bigger than this, scanned as they stand, are mapped instead of read
// whole, and scanned on every core: a file of gigabytes takes a window of
// memory, not its size.
inline constexpr std::int64_t kMapFilesAbove = std::int64_t{64} << 20;

// Reads the file (every member, for a zip) and hands each subject to
// `visit`, one at a time. What cannot be read or unpacked is told to
// `report` as "FILE: reason" and left out. Returns false when anything was.
// A zip is read from the file a piece at a time, never whole; its members'
// names come from `names` when given (InputList::names), so they never meet
// another input's.
bool ForEachSubject(const InputFile& input, UnpackRule unpack, const std::function<void(const ScanSubject&)>& visit,
                    const std::function<void(const std::string&)>& report, NameBook* names = nullptr);

}  // namespace bytemosaic
