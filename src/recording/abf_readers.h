// The two binary readers, each given the whole file.
#pragma once

#include "recording/byte_view.h"
#include "recording/recording.h"

namespace kv::rec {

// Acquisition modes: variable-length events and gap-free are read as one continuous sweep.
inline constexpr int kVariableLengthMode = 1;
inline constexpr int kGapFreeMode = 3;

// only_channel >= 0: that channel's samples alone are converted.
Recording read_abf1(const ByteView& file, int only_channel = -1);
Recording read_abf2(const ByteView& file, int only_channel = -1);

}  // namespace kv::rec
