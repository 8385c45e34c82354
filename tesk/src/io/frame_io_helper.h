#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "async/future.h"
#include "binary/frame_helper.h"
#include "platform/file_system.h"

namespace tesk {

class Keystore;
class TypeRegistry;

// Reads a whole box file and hands its good frames to a key store.
class FrameIoHelper : public FrameHelper {
 public:
  // The whole content of the file, through its own handle.
  Future<ByteBuffer> readFile(FileSystem& fileSystem, const std::string& path);

  // -1 when the file held only good frames, else the offset of the first
  // frame that could not be read.
  Future<std::int64_t> framesFromFile(FileSystem& fileSystem, const std::string& path,
                                      Keystore& keystore, const TypeRegistry& registry);

  // framesFromBytes into `keystore`, with the same result, errors and
  // outcome in the key store, in memory that grows with the live entries
  // rather than with all frames: a first pass finds the frames without
  // decoding them, then the key store loads them together
  // (Keystore::loadFrameBytes). A frame that raises an error still leaves
  // every frame before it loaded.
  static std::int64_t loadFrames(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                 const TypeRegistry& registry);
};

}  // namespace tesk
