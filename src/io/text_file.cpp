/*
 * Reads files whole into memory and replaces regular files through a temporary neighbour, so a
 * failed write leaves the old content in place. write_file passes through write_file_with to
 * stage_file, which resolves links, checks the target and writes the temporary file, and then to
 * commit_staged, which renames it. A caller with a set of files stages them all before committing
 * or discarding each. System errors travel in errno until they become the optional reason text, so
 * cleanup calls must not overwrite errno first. Cursor works apart from this, handing out views
 * into a text that must outlive them.
 */
#include "io/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "io/number_text.h"

namespace kv::textio {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<std::string> read_file(const std::string& path, std::string* reason) {
  std::error_code ignored;
  // On Linux a directory can be opened for reading and fails only at the first read, so it is
  // caught here. A missing path gives false and is left to fopen to report.
  if (std::filesystem::is_directory(path, ignored)) {
    if (reason) *reason = std::strerror(EISDIR);
    return std::nullopt;
  }
  errno = 0;
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    if (reason) *reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return std::nullopt;
  }
  std::string content;
  struct stat status {};
  // The size only serves to reserve memory. Files that report 0 although they have content, as
  // under /proc, are still read to their end.
  if (::fstat(::fileno(file.get()), &status) == 0 && status.st_size > 0) {
    content.reserve(std::min(static_cast<std::size_t>(status.st_size), kMaxFileBytes));
  }
  // Read in blocks through a buffer left uninitialised: a file of a few kilobytes then costs no
  // zero-filled pages.
  char chunk[1 << 14];
  while (content.size() < kMaxFileBytes) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    // A count of zero means either the end of the file or an error; only ferror tells them apart.
    if (n == 0) {
      if (std::ferror(file.get())) {
        if (reason) *reason = std::strerror(errno);
        return std::nullopt;
      }
      break;
    }
    content.append(chunk, std::min(n, kMaxFileBytes - content.size()));
  }
  return content;
}

// One write may take only part of the text, so the loop goes on with the rest. Empty text succeeds
// without a write.
bool write_all(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(descriptor, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of zero sets no errno, so one is supplied for the caller's message.
      if (n == 0) errno = EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

namespace {

bool fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

bool fail_errno(std::string* reason) { return fail(reason, std::strerror(errno)); }

// The file a name stands for: a symbolic link is followed to the file it names, through a chain
// of links, whether that file exists or is still to be made (a relative link counts from the
// link's own folder).
std::optional<std::filesystem::path> follow_links(std::filesystem::path path, std::string* reason) {
  namespace fs = std::filesystem;
  constexpr int kMaxLinks = 40;  // as the system's own limit before ELOOP
  for (int followed = 0;; ++followed) {
    std::error_code ec;
    // A path that does not exist is no link either and ends the chain, which lets a new file be
    // made at the end of a link.
    if (!fs::is_symlink(path, ec)) return path;
    if (followed == kMaxLinks) {
      errno = ELOOP;
      fail_errno(reason);
      return std::nullopt;
    }
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) {
      fail(reason, ec.message());
      return std::nullopt;
    }
    // A link /data/current that names run1.txt leads to /data/run1.txt, not to run1.txt in the
    // working directory.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// A device or pipe takes the text as it comes; nothing can be replaced there.
bool write_in_place(const std::string& path, std::string_view text, std::string* reason,
                    DescriptorWriter writer) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (descriptor < 0) return fail_errno(reason);
  const bool written = writer(descriptor, text);
  // Saved because close may change errno, and the write error is the one to report.
  const int write_errno = errno;
  const bool closed = ::close(descriptor) == 0;
  if (!written) {
    errno = write_errno;
    return fail_errno(reason);
  }
  if (!closed) return fail_errno(reason);
  return true;
}

}  // namespace

std::optional<StagedFile> stage_file(const std::string& path, std::string_view text,
                                     std::string* reason, DescriptorWriter writer) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    fail(reason, "no file name");
    return std::nullopt;
  }
  // A link is followed, so the file it names is replaced (or made) and the link stays.
  const std::optional<fs::path> followed = follow_links(path, reason);
  if (!followed) return std::nullopt;
  const fs::path& target = *followed;
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    fail(reason, std::strerror(EISDIR));
    return std::nullopt;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    if (!write_in_place(path, text, reason, writer)) return std::nullopt;
    // The empty temporary name tells commit_staged and discard_staged that nothing is left to do.
    return StagedFile{target, {}};
  }
  // A rename needs write permission on the folder only, so it would replace a read-only file. The
  // mode bits are tested as well because access lets root write regardless of them.
  if (exists && ((existing.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
    fail(reason, "the file is read-only");
    return std::nullopt;
  }

  // The temporary file shares the target's folder because rename cannot cross file systems:
  // data/a.txt is staged as data/.a.txt. plus six characters.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp fills in the X characters within the string, so from here on it holds the real name.
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) {
    fail_errno(reason);
    return std::nullopt;
  }
  const auto abandon = [&](int error) -> std::optional<StagedFile> {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    errno = error;
    fail_errno(reason);
    return std::nullopt;
  };
  // The new file keeps the old one's permissions; a new one gets those the umask allows.
  mode_t mode = existing.st_mode & 07777;
  if (!exists) {
    // The umask can be read only by setting it, so it is put back at once. With a umask of 022 the
    // mode becomes 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp makes the file readable and writable for its owner alone, so the mode must be set
  // explicitly.
  if (::fchmod(descriptor, mode) != 0) return abandon(errno);
  if (!writer(descriptor, text)) return abandon(errno);
  // Flushing before the rename keeps a crash from leaving the target's name on incomplete content.
  if (::fsync(descriptor) != 0) return abandon(errno);
  // A failure here does not go through abandon, which would close the descriptor a second time.
  if (::close(descriptor) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail_errno(reason);
    return std::nullopt;
  }
  return StagedFile{target, std::move(temporary)};
}

bool commit_staged(const StagedFile& staged, std::string* reason) {
  if (staged.temporary.empty()) return true;
  if (::rename(staged.temporary.c_str(), staged.target.c_str()) != 0) {
    const int error = errno;
    ::unlink(staged.temporary.c_str());
    errno = error;
    return fail_errno(reason);
  }
  return true;
}

void discard_staged(const StagedFile& staged) {
  if (!staged.temporary.empty()) ::unlink(staged.temporary.c_str());
}

bool write_file_with(const std::string& path, std::string_view text, std::string* reason,
                     DescriptorWriter writer) {
  const std::optional<StagedFile> staged = stage_file(path, text, reason, writer);
  return staged && commit_staged(*staged, reason);
}

std::string write_failure(std::string_view what, const std::string& path,
                          const std::string& reason) {
  return "cannot write the " + std::string(what) + " " + path + ": " + reason;
}

bool write_file(const std::string& path, std::string_view text, std::string* reason) {
  return write_file_with(path, text, reason, write_all);
}

void Cursor::skip_space() { pos_ = numtext::skip_space(text_, pos_); }

// An empty line gives an empty view, not nothing: "a\r\n\nb" yields "a", "", "b" and then nothing.
std::optional<std::string_view> Cursor::line() {
  if (at_end()) return std::nullopt;
  const std::size_t end = text_.find('\n', pos_);
  std::string_view result = text_.substr(pos_, end == std::string_view::npos ? end : end - pos_);
  pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  if (!result.empty() && result.back() == '\r') result.remove_suffix(1);
  return result;
}

// Stops at the white space after the word, so a following line() returns the remainder of that
// same line.
std::string_view Cursor::word() {
  skip_space();
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !numtext::is_space(text_[pos_])) ++pos_;
  return text_.substr(start, pos_ - start);
}

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view up_to_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace kv::textio
