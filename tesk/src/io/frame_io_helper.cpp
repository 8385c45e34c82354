#include "io/frame_io_helper.h"

#include <span>

#include "box/keystore.h"

namespace tesk {

Future<ByteBuffer> FrameIoHelper::readFile(FileSystem& fileSystem, const std::string& path) {
  return fileSystem.readFile(path);
}

Future<std::int64_t> FrameIoHelper::framesFromFile(FileSystem& fileSystem, const std::string& path,
                                                   Keystore& keystore,
                                                   const TypeRegistry& registry) {
  ByteBuffer bytes = co_await readFile(fileSystem, path);
  co_return framesFromBytes(std::span<const std::uint8_t>(bytes.data(), bytes.size()), keystore,
                            registry);
}

}  // namespace tesk
