#pragma once

// Reads a box file past its damage. Opening a box stops at the first bad
// frame (FrameHelper); the scanner goes on: after a bad stretch it searches
// forward, byte by byte, for the next offset where a frame's length and
// checksum hold and the frame decodes, and reads on from there. It serves
// checking a file and salvaging what a damaged one still holds.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "binary/frame.h"
#include "registry/type_registry.h"

namespace tesk {

// What is wrong with the frame at the start of a damaged range.
enum class FrameDamage {
  // The file ends inside the frame (or inside its length field) and no
  // good frame follows: an interrupted append.
  TornTail,
  // The length field is below 8, the size of an empty frame.
  BadLength,
  // The stored checksum differs from the frame's.
  BadChecksum,
  // The checksum matches but the key or value cannot be decoded.
  Undecodable,
  // The length field reaches beyond the end of the file, yet good frames
  // follow: a damaged length field.
  BeyondEnd,
};

// "torn tail", "bad frame length", "bad checksum", "undecodable frame",
// "frame beyond the end".
const char* frameDamageName(FrameDamage damage);

// A stretch of bytes that holds no readable frame.
struct DamagedRange {
  std::int64_t offset = 0;
  std::int64_t length = 0;
  FrameDamage damage = FrameDamage::BadChecksum;
  // The decoding error of an undecodable frame; empty otherwise.
  std::string detail;
};

// Hands every good frame (with its offset and length) to `onFrame` and
// every damaged range to `onDamage`, in file order; together they cover
// every byte of `bytes` once. Decoding errors are reported as damage, never
// raised. Memory stays that of one frame at a time. The search after damage
// tries every offset, so it takes longer for large damaged stretches.
void scanFrames(std::span<const std::uint8_t> bytes, const TypeRegistry& registry,
                const std::function<void(FramePtr)>& onFrame,
                const std::function<void(const DamagedRange&)>& onDamage);

}  // namespace tesk
