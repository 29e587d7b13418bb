/*
 * Joins path and fault into one message, thrown as a RecordingError.
 */
#include "recording/recording.h"

namespace kv::rec {

void fail(const std::string& path, const std::string& what) {
  throw RecordingError(path + ": " + what);
}

}  // namespace kv::rec
