#pragma once

// A box file that cannot be decoded: one frame, key 1, whose checksum
// holds but whose value has the type id 13, which nothing reads.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "crypto/crc32.h"

namespace todo::testing {

inline QByteArray undecodableBox() {
  QByteArray frame;
  const QByteArray content = QByteArray::fromHex("00010000000D");
  const auto length = static_cast<std::uint32_t>(content.size() + 8);
  for (int i = 0; i < 4; ++i) frame.append(static_cast<char>((length >> (8 * i)) & 0xFF));
  frame.append(content);
  const std::uint32_t crc = tesk::Crc32::compute(reinterpret_cast<const std::uint8_t*>(frame.constData()), 0,
                                                 static_cast<std::size_t>(frame.size()));
  for (int i = 0; i < 4; ++i) frame.append(static_cast<char>((crc >> (8 * i)) & 0xFF));
  return frame;
}

}  // namespace todo::testing
