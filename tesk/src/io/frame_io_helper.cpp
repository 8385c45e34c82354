#include "io/frame_io_helper.h"

#include <span>
#include <utility>
#include <vector>

#include "box/keystore.h"
#include "platform/huge_pages.h"

namespace tesk {

namespace {

// Receives the parsed frames in file order.
struct FrameCollector {
  std::vector<FramePtr> frames;
  void insert(FramePtr frame, bool /*notify*/) { frames.push_back(std::move(frame)); }
};

}  // namespace

Future<ByteBuffer> FrameIoHelper::readFile(FileSystem& fileSystem, const std::string& path) {
  return fileSystem.readFile(path);
}

Future<std::int64_t> FrameIoHelper::framesFromFile(FileSystem& fileSystem, const std::string& path,
                                                   Keystore& keystore,
                                                   const TypeRegistry& registry) {
  ByteBuffer bytes = co_await readFile(fileSystem, path);
  co_return loadFrames(std::span<const std::uint8_t>(bytes.data(), bytes.size()), keystore,
                       registry);
}

std::int64_t FrameIoHelper::loadFrames(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                       const TypeRegistry& registry) {
  FrameCollector collector;
  // Room for frames of 64 bytes on average; more grow the array as usual.
  collector.frames.reserve(bytes.size() / 64);
  adviseHugePages(collector.frames.data(), collector.frames.capacity() * sizeof(FramePtr));
  std::int64_t result;
  try {
    result = framesFromBytes(bytes, collector, registry);
  } catch (...) {
    keystore.loadFrames(std::move(collector.frames));
    throw;
  }
  keystore.loadFrames(std::move(collector.frames));
  return result;
}

}  // namespace tesk
