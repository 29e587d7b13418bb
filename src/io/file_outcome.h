// What writing a file for the user leaves behind: whether it was written, the short failure a
// command line prints, and the lines the program shows.
#pragma once

#include <string>

#include "state/messages.h"

namespace kv {

struct FileWriteOutcome {
  bool is_written = false;
  std::string error;  // names the file and the system's reason; empty when written
  Messages messages;
};

}  // namespace kv
