// Opening an acquisition file: the format is told by its first bytes, not by its name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "recording/recording.h"

namespace kv::rec {

// What to convert of a recording's samples: every channel, or (ABF only_channel >= 0) the one
// channel a curve is measured on, which spares converting and storing the others.
struct ReadRequest {
  int only_channel = -1;
  // With only_channel: the part of each sweep a curve will measure, worked out from the
  // recording as its header describes it (no samples read yet). Only that part is converted
  // and held (Recording::held_part). Unset, or for sweeps of different lengths: all of it.
  std::function<SampleSpan(const Recording& header)> sweep_part;
};

// Reads an ABF 1, ABF 2 or ATF file; throws RecordingError naming the file and the fault.
Recording read_recording(const std::string& path, ReadRequest request = {});

// The same reading applied to file content already in memory; `path` names it in messages.
Recording read_recording_bytes(std::string_view bytes, const std::string& path,
                               ReadRequest request = {});

// ATF 1.0 text: header records, then one column of times and a column per trace.
Recording read_atf(std::string_view text, const std::string& path);

}  // namespace kv::rec
