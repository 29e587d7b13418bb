#include "recording/recording_file.h"

#include <cstdio>
#include <memory>

#include "recording/abf_readers.h"
#include "recording/abf_samples.h"
#include "recording/byte_view.h"

namespace kv::rec {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

Recording read_recording(const std::string& path, ReadRequest request) {
  const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  if (!in) fail(path, "cannot open the file for reading");
  if (std::fseek(in.get(), 0, SEEK_END) != 0) fail(path, "cannot read the file");
  const long size = std::ftell(in.get());
  if (size < 0 || std::fseek(in.get(), 0, SEEK_SET) != 0) fail(path, "cannot read the file");
  if (static_cast<std::uint64_t>(size) > kMaxRecordingBytes) {
    fail(path, "the file of " + std::to_string(size) +
                   " bytes is larger than the 1 GiB a recording may have here");
  }
  // Read straight into an uninitialised buffer: the whole of it is overwritten.
  const auto length = static_cast<std::size_t>(size);
  const std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(length);
  if (std::fread(bytes.get(), 1, length, in.get()) != length) {
    fail(path, "cannot read the file");
  }
  return read_recording_bytes(std::string_view(bytes.get(), length), path, request);
}

Recording read_recording_bytes(std::string_view bytes, const std::string& path,
                               ReadRequest request) {
  if (bytes.starts_with("ABF2")) return read_abf2(ByteView(bytes, path), request.only_channel);
  if (bytes.starts_with("ABF ")) return read_abf1(ByteView(bytes, path), request.only_channel);
  if (bytes.starts_with("ATF")) return read_atf(bytes, path);
  if (bytes.size() < 4) fail(path, "the file is too short to be a recording");
  fail(path,
       "not an ABF or ATF recording: the file does not begin with \"ABF \", \"ABF2\" "
       "or \"ATF\"");
}

}  // namespace kv::rec
