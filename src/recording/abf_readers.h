// The two binary readers, each given the whole file.
#pragma once

#include "recording/byte_view.h"
#include "recording/recording.h"
#include "recording/recording_file.h"

namespace kv::rec {

// Acquisition modes: variable-length events are read as sweeps of their own lengths,
// gap-free as one continuous sweep.
inline constexpr int kVariableLengthMode = 1;
inline constexpr int kGapFreeMode = 3;

// What the request names alone is converted: one channel, a part of each sweep.
Recording read_abf1(const ByteView& file, const ReadRequest& request = {});
Recording read_abf2(const ByteView& file, const ReadRequest& request = {});

}  // namespace kv::rec
