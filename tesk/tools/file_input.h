#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "box/change_notifier.h"
#include "box/keystore.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk::tool {

// Throws std::system_error "cannot read 'PATH': not a regular file" when
// `path` names something other than a regular file (a directory, a device
// such as /dev/zero that never ends, a pipe that would wait for a writer).
// A path that does not exist passes: opening it reports that.
void requireRegularFile(const std::string& path);

// The whole content of a regular file, read without changing it: no lock,
// no write, and where the system allows it (Linux, for the file's owner)
// not even its access time. Throws std::system_error naming the path when
// the file cannot be opened or read, is no regular file
// (requireRegularFile), or does not fit into memory ("too large to read
// into memory").
std::vector<std::uint8_t> readFileUntouched(const std::string& path);

// A box file read into a key store as opening the box would read it, frame
// by frame, but without a lock and without changing the file: a damaged
// tail is found, not cut. Works as well on a box another process holds and
// on any file of frames (a side file of damaged data, say).
class LoadedFile {
 public:
  // Throws std::system_error when the file cannot be read, and the
  // decoding error of a frame whose checksum matches but whose content
  // cannot be read (opening the box would fail with it).
  explicit LoadedFile(const std::string& path);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  const Keystore& keystore() const { return keystore_; }
  // Good frames before the first bad one.
  std::int64_t frames() const { return frames_; }
  // Where opening would cut the file, or -1 when it is sound.
  std::int64_t recoveryOffset() const { return recoveryOffset_; }
  // Whether opening would keep the bytes it cuts off in a side file.
  bool cutBytesWouldBeKept() const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<TypeRegistryImpl> registry_;
  ChangeNotifier notifier_;
  Keystore keystore_;
  std::int64_t frames_ = 0;
  std::int64_t recoveryOffset_ = -1;
};

}  // namespace tesk::tool
