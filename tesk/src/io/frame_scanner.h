#pragma once

// Reads a box file past its damage. Opening a box stops at the first bad
// frame (FrameHelper); the scanner goes on: after a bad stretch it searches
// forward, byte by byte, for the next offset where a frame's length and
// checksum hold and the frame decodes, and reads on from there. It serves
// checking a file and salvaging what a damaged one still holds.
//
// The search has a budget: crafted bytes can put a large, fitting length at
// every offset, and checksumming each of those frames would cost time that
// grows with the square of the file's size. The budget keeps the whole scan
// linear in the file's size; when it runs out, the rest of the file is one
// damaged range.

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
  // The search for good frames inside the range stopped at its budget
  // before the end of the file: frames may lie in it unseen.
  bool searchStopped = false;
};

// Bytes the search past damage may checksum and decode in all, in a file
// (or the part of one after its first bad frame) of `size` bytes: a few
// passes over the data. Ordinary damage costs far less; only crafted data
// reaches it.
std::uint64_t damageSearchBudget(std::size_t size);

// Called now and then during a scan with the number of bytes of the file
// dealt with so far.
using ScanProgress = std::function<void(std::size_t done)>;

// Hands every good frame (with its offset and length) to `onFrame` and
// every damaged range to `onDamage`, in file order; together they cover
// every byte of `bytes` once. Decoding errors are reported as damage, never
// raised. Memory stays that of one frame at a time. The search after damage
// tries every offset, within damageSearchBudget(bytes.size()) for the whole
// scan; once that is spent, everything from the damage on is one range with
// `searchStopped` set. `onProgress`, when given, hears how far the scan got.
void scanFrames(std::span<const std::uint8_t> bytes, const TypeRegistry& registry,
                const std::function<void(KeyedFrame)>& onFrame,
                const std::function<void(const DamagedRange&)>& onDamage,
                const ScanProgress& onProgress = {});

}  // namespace tesk
