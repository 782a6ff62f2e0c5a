// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "app/file_loader.h"
#include "app/platform.h"
#include "app/scan_worker.h"
#include "core/frame_buffer.h"
#include "core/keyboard.h"
#include "core/viewer_state.h"
#include "scan/packer.h"
#include "spectrum/spectrum_memory.h"

namespace bytemosaic {

// What the scanner found in the file now shown.
struct FoundGraphics {
  std::vector<Candidate> candidates;  // sorted by offset
  LikenessProfile profile;
  bool complete = false;  // the scan of this file has run to its end
};

// Where the view stands once a load has read its file.
enum class LoadPlace {
  Keep,   // where it stood, brought inside the new file (the start-up load)
  Start,  // at the first byte (a file chosen in the tree or the dialog)
};

// A load that reads in the background, and what it is to do when done.
struct PendingLoad {
  FileLoader reader;
  std::int64_t position = 0;  // the view's place when the file is shown
  int shownPercent = -1;      // what the status bar says
  // An Esc that stopped a load, until it is let go: it must not go on to
  // end the program.
  bool escTaken = false;
};

// What a packed stream of the file unpacks to, while the view shows it in
// place of the file's bytes; the file's bytes and finds wait here for the
// way back.
struct PackedView {
  Packer packer = Packer::None;
  std::int64_t offset = 0;        // the stream's first byte in the file's bytes
  std::int64_t streamLength = 0;  // its length there
  SharedBlock fileBuffer;
  std::int64_t fileLength = 0;
  FoundGraphics found;
};

// Everything one run of the viewer owns. There is exactly one, made by
// RunViewer and handed to every stage of a pass.
struct App {
  explicit App(Platform& p) : platform(p) {}

  Platform& platform;
  Palette palette{};
  ViewerState state;
  KeyboardPoller keyboard;
  std::string homeFolder;
  std::string firstArgument;
  FoundGraphics found;
  // The file whose bytes the buffer holds (CurrentFile may already name the
  // one being loaded, or one that could not be read).
  std::string shownFile;
  // That file as it was read: the questions before an export replaces the
  // file being viewed follow these bytes, not a name, which after a failed
  // load names a file that is not on screen.
  std::optional<FileIdentity> shownIdentity;
  // Why the last file chosen could not be read, for the lines under the
  // tree; empty once a file is shown.
  std::string loadProblem;
  PendingLoad load;
  // Set while the bytes shown are a snapshot's memory or a tape's data
  // rather than the file's raw bytes; its block has gone to the state.
  std::optional<SpectrumMemory> memory;
  // Set while the bytes shown are what a packed stream unpacks to.
  std::optional<PackedView> packed;
  // The worker threads the scan spreads over; the UI thread never waits on
  // them, only the scan's own thread does.
  WorkPool pool;
  // Scans state.FileBuffer on a thread of its own, with its own share of the
  // bytes. Declared after the pool, so its threads are gone before the
  // pool's.
  ScanWorker scanner{pool};
  // The folder of the last file saved or exported, where the next export
  // dialog starts; empty before the first.
  std::string lastExportFolder;
  // What the last save or export wrote ("Wrote title-6912.png (256x192)"),
  // shown under the tree while the view stays at `position` of `file`.
  struct SaveNote {
    std::string text;
    std::string file;
    std::int64_t position = 0;
  } saveNote;
};

// The whole program: start-up, the main loop, shutdown. Always answers 0,
// the exit code.
int RunViewer(Platform& platform, const std::string& firstArgument);

enum class StartResult {
  NoDisplay,  // the "Error" box was shown; nothing more to do, not even a shutdown
  NoWindow,   // straight on to the shutdown
  Running,    // the first RedrawView is done; the main loop may begin
};

// Start-up up to and including the first RedrawView.
StartResult StartUp(App& app);
// One pass of the main loop.
void RunPass(App& app);
void ShutDown(App& app);

// The end of every pass: draw if asked to, present, refresh the controls.
void RedrawView(App& app);

// Reads CurrentFile into the buffer and shows it, with its path in the status
// bar; a file that cannot be read changes nothing but the place (for
// LoadPlace::Start). A big file is read in the background: the old view
// stays meanwhile, and the new one comes in the pass after the read ends.
void LoadAndShowCurrentFile(App& app, LoadPlace place = LoadPlace::Keep);

// Shows a background load's file once it is read, and its progress until
// then. Runs at the start of every redraw.
void RefreshLoad(App& app);

// Stops a background load: the file shown stays, and so does its name.
void CancelLoad(App& app);

}  // namespace bytemosaic
