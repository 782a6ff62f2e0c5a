// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "cli/command_line.h"

namespace bytemosaic {

// The modes that run without a window. Each answers the exit code: 0 when
// all went well, 1 when a file could not be read or written (the others are
// still done). Messages go to `err`, results meant for scripts to `out`.
int RunExportCommand(const CommandLine& commandLine, std::FILE* err);
int RunFindCommand(const CommandLine& commandLine, std::FILE* out, std::FILE* err);
int RunRipCommand(const CommandLine& commandLine, std::FILE* err);

}  // namespace bytemosaic
