#include "file_input.h"

#include <cerrno>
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

[[noreturn]] void fail(int error, const std::string& path) {
  throw std::system_error(error, std::generic_category(), "cannot read '" + path + "'");
}

}  // namespace

#ifdef _WIN32

std::vector<std::uint8_t> readFileUntouched(const std::string& path) {
  std::FILE* file = ::_wfopen(wideFromUtf8(path).c_str(), L"rb");
  if (file == nullptr) fail(errno, path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) fail(error != 0 ? error : EIO, path);
  return bytes;
}

#else

std::vector<std::uint8_t> readFileUntouched(const std::string& path) {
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

  std::vector<std::uint8_t> bytes;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(status.st_size));
  }
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      fail(error, path);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

#endif

namespace {

// Counts the frames on their way into the key store.
struct CountingReceiver {
  Keystore& keystore;
  std::int64_t frames = 0;

  void insert(FramePtr frame, bool notify) {
    ++frames;
    keystore.insert(std::move(frame), notify);
  }
};

}  // namespace

LoadedFile::LoadedFile(const std::string& path)
    : bytes_(readFileUntouched(path)),
      registry_(TypeRegistryImpl::withDefaultAdapters()),
      keystore_(notifier_, defaultKeyComparator) {
  CountingReceiver receiver{keystore_};
  recoveryOffset_ = FrameHelper::framesFromBytes(bytes_, receiver, *registry_);
  frames_ = receiver.frames;
}

bool LoadedFile::cutBytesWouldBeKept() const {
  return recoveryOffset_ != -1 && keepsCutBytes(bytes_, static_cast<std::size_t>(recoveryOffset_));
}

}  // namespace tesk::tool
