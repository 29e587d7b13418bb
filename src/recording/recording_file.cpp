#include "recording/recording_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A read-only mapping of a whole file, unmapped when it goes.
class MappedFile {
 public:
  // populate: every page is read in at once, for a reader that looks at all of them.
  MappedFile(int fd, std::size_t length, bool populate) : length_(length) {
    const int flags = MAP_PRIVATE | (populate ? MAP_POPULATE : 0);
    void* at = ::mmap(nullptr, length, PROT_READ, flags, fd, 0);
    if (at != MAP_FAILED) data_ = static_cast<const char*>(at);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), length_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const char* data() const { return data_; }

 private:
  const char* data_ = nullptr;
  std::size_t length_;
};

void check_size(const std::string& path, std::uint64_t size) {
  if (size > kMaxRecordingBytes) {
    fail(path, "the file of " + std::to_string(size) +
                   " bytes is larger than the 1 GiB a recording may have here");
  }
}

}  // namespace

Recording read_recording(const std::string& path, ReadRequest request) {
  // A regular file is mapped, not copied: the readers look at each byte once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    struct stat status {};
    const bool is_known = ::fstat(fd, &status) == 0;
    if (is_known && S_ISDIR(status.st_mode)) {
      ::close(fd);
      fail(path, "is a directory, not a recording");
    }
    const bool is_regular = is_known && S_ISREG(status.st_mode) && status.st_size > 0;
    if (is_regular) {
      check_size(path, static_cast<std::uint64_t>(status.st_size));
      const auto length = static_cast<std::size_t>(status.st_size);
      // A part of each sweep touches a few pages of each: those alone are read in.
      const MappedFile mapped(fd, length, !request.sweep_part);
      ::close(fd);
      if (mapped.data() != nullptr) {
        return read_recording_bytes(std::string_view(mapped.data(), length), path, request);
      }
    } else {
      ::close(fd);
    }
  }
  // Anything else (a pipe, an empty file, a mapping refused) is read into a buffer.
  const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  if (!in) fail(path, "cannot open the file for reading");
  if (std::fseek(in.get(), 0, SEEK_END) != 0) fail(path, "cannot read the file");
  const long size = std::ftell(in.get());
  if (size < 0 || std::fseek(in.get(), 0, SEEK_SET) != 0) fail(path, "cannot read the file");
  check_size(path, static_cast<std::uint64_t>(size));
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
  if (bytes.starts_with("ABF2")) return read_abf2(ByteView(bytes, path), request);
  if (bytes.starts_with("ABF ")) return read_abf1(ByteView(bytes, path), request);
  if (bytes.starts_with("ATF")) return read_atf(bytes, path);
  if (bytes.size() < 4) fail(path, "the file is too short to be a recording");
  fail(path,
       "not an ABF or ATF recording: the file does not begin with \"ABF \", \"ABF2\" "
       "or \"ATF\"");
}

}  // namespace kv::rec
