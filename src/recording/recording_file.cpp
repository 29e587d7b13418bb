#include "recording/recording_file.h"

#include <fstream>

#include "recording/abf_readers.h"
#include "recording/abf_samples.h"
#include "recording/byte_view.h"

namespace kv::rec {

Recording read_recording(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) fail(path, "cannot open the file for reading");
  const std::streamoff size = in.tellg();
  if (size < 0) fail(path, "cannot read the file");
  if (static_cast<std::uint64_t>(size) > kMaxRecordingBytes) {
    fail(path, "the file of " + std::to_string(size) +
                   " bytes is larger than the 1 GiB a recording may have here");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) fail(path, "cannot read the file");
  return read_recording_bytes(bytes, path);
}

Recording read_recording_bytes(std::string_view bytes, const std::string& path) {
  if (bytes.starts_with("ABF2")) return read_abf2(ByteView(bytes, path));
  if (bytes.starts_with("ABF ")) return read_abf1(ByteView(bytes, path));
  if (bytes.starts_with("ATF")) return read_atf(bytes, path);
  if (bytes.size() < 4) fail(path, "the file is too short to be a recording");
  fail(path,
       "not an ABF or ATF recording: the file does not begin with \"ABF \", \"ABF2\" "
       "or \"ATF\"");
}

}  // namespace kv::rec
