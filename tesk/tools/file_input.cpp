/*
 * Reads a box file into memory without changing it and, on request, decodes it into a key store.
 * The path is checked to be a regular file, then the bytes are read in chunks, by C streams on
 * Windows and by POSIX calls elsewhere. Failures leave as std::system_error naming the path,
 * whether they come from the system or are the tool's own refusals. LoadedFile feeds the bytes
 * through the frame reader and remembers the frame count and where the first bad frame starts.
 */
#include "file_input.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "backend/vm/damaged_tail.h"
#include "binary/frame_helper.h"
#include "box/key_comparator.h"

#ifdef _WIN32
#include <cstdio>

#include "windows_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tesk::tool {

namespace {

// The error number is a parameter so that errno is read at the call, before building the message
// could change it.
[[noreturn]] void fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), "cannot read '" + path + "'");
}

// Files the tool will not read, in its own words.
enum class Refusal { NotRegular = 1, TooLarge };

// The refusals are numbered from 1 because an error_code with the value 0 means that there is no
// error.
class RefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "tesk file"; }
  std::string message(int condition) const override {
    return static_cast<Refusal>(condition) == Refusal::NotRegular ? "not a regular file"
                                                                  : "too large to read into memory";
  }
};

[[noreturn]] void refuse(Refusal refusal, const std::string& path) {
  // Static because the thrown error keeps a reference to its category, which must outlive this
  // call.
  static const RefusalCategory category;
  throw std::system_error(static_cast<int>(refusal), category, "cannot read '" + path + "'");
}

// Runs `read`; running out of memory on the way means the file is too large.
template <typename Read>
std::vector<std::uint8_t> readWithinMemory(const std::string& path, Read read) {
  // A vector reports too large a size either as bad_alloc or as length_error. Other exceptions,
  // such as those from fail, pass through unchanged.
  try {
    return read();
  } catch (const std::bad_alloc&) { refuse(Refusal::TooLarge, path); } catch (const std::length_error&) {
    refuse(Refusal::TooLarge, path);
  }
}

}  // namespace

void requireRegularFile(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status =
      std::filesystem::status(std::filesystem::path(std::u8string(path.begin(), path.end())), error);
  // A failed status query passes as well, so that opening the file reports the actual reason.
  if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    refuse(Refusal::NotRegular, path);
  }
}

#ifdef _WIN32

std::vector<std::uint8_t> readFileUntouched(const std::string& path) {
  requireRegularFile(path);
  std::FILE* file = ::_wfopen(wideFromUtf8(path).c_str(), L"rb");
  if (file == nullptr) fail(errno, path);
  struct Closer {
    std::FILE* file;
    ~Closer() { std::fclose(file); }
  } closer{file};
  return readWithinMemory(path, [&] {
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    // fread returns 0 both at the end and on an error. EIO stands in when errno is unset, since an
    // error code of 0 would read as success.
    if (std::ferror(file) != 0) fail(errno != 0 ? errno : EIO, path);
    return bytes;
  });
}

#else

std::vector<std::uint8_t> readFileUntouched(const std::string& path) {
  // Checked before opening too: opening a pipe would wait for a writer.
  requireRegularFile(path);
  int flags = O_RDONLY | O_CLOEXEC;
#ifdef O_NOATIME
  flags |= O_NOATIME;
#endif
  int fd = ::open(path.c_str(), flags);
#ifdef O_NOATIME
  // Only the file's owner (or a privileged user) may ask for O_NOATIME.
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
  if (fd < 0) fail(errno, path);

  // Closes the descriptor on every way out, including the exceptions thrown below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  // Asks about the file that was actually opened, as the path may name a different one by now.
  if (::fstat(fd, &status) != 0) fail(errno, path);
  if (!S_ISREG(status.st_mode)) refuse(Refusal::NotRegular, path);
  return readWithinMemory(path, [&] {
    std::vector<std::uint8_t> bytes;
    // The size is only a hint that saves reallocations; the loop reads until read() returns 0, so
    // a file that has grown since is still read to its end.
    if (status.st_size > 0) bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        // A signal interrupted the call before any data was read, so it is simply repeated.
        if (errno == EINTR) continue;
        fail(errno, path);
      }
      if (n == 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  });
}

#endif

namespace {

// Counts the frames on their way into the key store.
struct CountingReceiver {
  Keystore& keystore;
  std::int64_t frames = 0;

  // Called by the frame reader for each good frame. Frames are counted even when the key store
  // replaces or deletes an entry, so the count can exceed the number of live entries.
  void insert(KeyedFrame frame, bool notify) {
    ++frames;
    keystore.insert(frame, notify);
  }
};

}  // namespace

// Members are initialised in the order the class declares them: the bytes first, so an unreadable
// file throws at once, and the notifier before the key store that is given it.
LoadedFile::LoadedFile(const std::string& path)
    : bytes_(readFileUntouched(path)),
      registry_(TypeRegistryImpl::withDefaultAdapters()),
      keystore_(notifier_, defaultKeyComparator) {
  CountingReceiver receiver{keystore_};
  recoveryOffset_ = FrameHelper::framesFromBytes(bytes_, receiver, *registry_);
  frames_ = receiver.frames;
}

bool LoadedFile::cutBytesWouldBeKept() const {
  // Must come before the cast, which would turn -1 into the largest size_t and put the subspan far
  // outside the bytes.
  if (recoveryOffset_ == -1) return false;
  const auto cutAt = static_cast<std::size_t>(recoveryOffset_);
  // With 100 bytes and a recovery offset of 80, the last 20 bytes are judged, together with the
  // offset they start at.
  return keepsCutBytes(std::span(bytes_).subspan(cutAt), cutAt);
}

}  // namespace tesk::tool
