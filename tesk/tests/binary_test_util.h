#pragma once

// Helpers for the tests of the box file format.

#include <cstdint>
#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "binary/frame.h"
#include "crypto/crc32.h"
#include "tesk/registry/type_registry_impl.h"

namespace tesk::testing {

using ByteVector = std::vector<std::uint8_t>;

// "18 00 0A" -> {0x18, 0x00, 0x0A}
inline ByteVector hexBytes(std::string_view hex) {
  ByteVector bytes;
  std::istringstream in{std::string(hex)};
  std::string token;
  while (in >> token) bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
  return bytes;
}

inline std::string hexText(std::span<const std::uint8_t> bytes) {
  std::string text;
  char buffer[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buffer, sizeof buffer, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += buffer;
  }
  return text;
}

inline ByteVector concat(std::initializer_list<ByteVector> parts) {
  ByteVector all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A frame around `content` (key and value bytes) with a correct length and
// checksum, whatever the content holds.
inline ByteVector rawFrame(const ByteVector& content) {
  const auto length = static_cast<std::uint32_t>(content.size() + 8);
  ByteVector frame;
  // Reserved first: GCC 12 at -O3 misreads an insert into a vector of four
  // bytes that then grows.
  frame.reserve(content.size() + 8);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  frame.insert(frame.end(), content.begin(), content.end());
  const std::uint32_t crc = Crc32::compute(frame);
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return frame;
}

// The registry of the engine: the three built-in adapters.
inline const TypeRegistryImpl& defaultRegistry() {
  static const auto registry = TypeRegistryImpl::withDefaultAdapters();
  return *registry;
}

// The bytes of one value with its type byte.
inline ByteVector encode(const Value& value, const TypeRegistry& registry = defaultRegistry()) {
  BinaryWriterImpl writer(registry);
  writer.write(value);
  auto bytes = writer.toBytes();
  return ByteVector(bytes.begin(), bytes.end());
}

inline Value decode(const ByteVector& bytes, const TypeRegistry& registry = defaultRegistry()) {
  BinaryReaderImpl reader(bytes, registry);
  return reader.read();
}

inline ByteVector encodeFrames(const std::vector<KeyedFrame>& frames,
                               const TypeRegistry& registry = defaultRegistry()) {
  BinaryWriterImpl writer(registry);
  for (const auto& frame : frames) writer.writeFrame(frame);
  auto bytes = writer.toBytes();
  return ByteVector(bytes.begin(), bytes.end());
}

// Receives the frames of framesFromBytes.
struct CollectingReceiver {
  std::vector<KeyedFrame> frames;
  std::vector<bool> notifyFlags;
  void insert(KeyedFrame frame, bool notify) {
    frames.push_back(std::move(frame));
    notifyFlags.push_back(notify);
  }
};

}  // namespace tesk::testing
