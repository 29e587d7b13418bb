// Opening an acquisition file: the format is told by its first bytes, not by its name.
#pragma once

#include <string>
#include <string_view>

#include "recording/recording.h"

namespace kv::rec {

// What to convert of a recording's samples: every channel, or (ABF only_channel >= 0) the one
// channel a curve is measured on, which spares converting and storing the others.
struct ReadRequest {
  int only_channel = -1;
};

// Reads an ABF 1, ABF 2 or ATF file; throws RecordingError naming the file and the fault.
Recording read_recording(const std::string& path, ReadRequest request = {});

// The same reading applied to file content already in memory; `path` names it in messages.
Recording read_recording_bytes(std::string_view bytes, const std::string& path,
                               ReadRequest request = {});

// ATF 1.0 text: header records, then one column of times and a column per trace.
Recording read_atf(std::string_view text, const std::string& path);

}  // namespace kv::rec
