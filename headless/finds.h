// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "headless/find_record.h"
#include "headless/inputs.h"

namespace bytemosaic {

// The scanner's finds in one subject, in the order of their offsets, with
// their place in memory when the subject is unpacked.
std::vector<FindRecord> FindsOf(const ScanSubject& subject);

}  // namespace bytemosaic
