#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "binary/binary_reader_impl.h"
#include "binary/frame.h"
#include "tesk/registry/type_registry.h"

namespace tesk {

// Parses a whole box file held in memory into frames.
class FrameHelper {
 public:
  // Hands every frame, in file order, to `keystore.insert(frame, false)`
  // before reading the next. Returns -1 when the bytes end with a whole,
  // valid frame, and otherwise the offset of the first frame that is cut
  // off or fails its checksum: nothing from there on is delivered. A frame
  // whose checksum matches but whose content is defective raises an error;
  // the frames before it stay delivered.
  template <typename Receiver>
  static std::int64_t framesFromBytes(std::span<const std::uint8_t> bytes, Receiver& keystore,
                                      const TypeRegistry& registry) {
    BinaryReaderImpl reader(bytes, registry);
    while (reader.position() != reader.limit()) {
      const auto frameStart = static_cast<std::int64_t>(reader.position());
      KeyedFrame frame = reader.readFrame(frameStart);
      if (!frame) return frameStart;
      keystore.insert(std::move(frame), false);
    }
    return -1;
  }
};

}  // namespace tesk
