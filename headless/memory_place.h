#pragma once

// Spectrum places (addresses, banks, tape blocks) are worked out with the
// unpacked memory itself, in spectrum/.
#include "spectrum/spectrum_memory.h"
