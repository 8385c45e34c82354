#pragma once

// What the engine tells about damage in a box file: what opening it would
// cut away, the side files of damaged bytes that opening keeps beside the
// box file, and the stretches of a file that hold no readable frame. A
// program uses these to ask its user before a damaged box is opened, and
// to report and salvage what a damaged file still holds (box_salvage.h).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tesk/registry/type_registry.h"

namespace tesk {

inline constexpr std::string_view kDamagedSuffix = ".damaged-";

// What opening a box file would do to it, found from its bytes without
// changing anything.
struct OpeningForecast {
  // Where opening would cut the file: the offset of its first bad frame;
  // -1 when every frame is good.
  std::int64_t cutAt = -1;
  // Whether the cut would take stored data away, which opening keeps in a
  // side file first; false for a torn last append.
  bool losesData = false;
};

// Reads `bytes` as opening the box reads them, frame by frame, keeping none
// of them. Raises the error opening would raise for a frame whose checksum
// holds but whose contents cannot be decoded.
OpeningForecast forecastOpening(std::span<const std::uint8_t> bytes, const TypeRegistry& registry);

// What opening would cut, judged by the frames' lengths and checksums
// alone, decoding none of them: a small part of forecastOpening's work, for
// a check before every opening. A frame whose checksum holds counts as good
// here. So where this finds no data lost, forecastOpening finds none either
// (or raises a frame's error); where it finds some, forecastOpening gives
// the same answer unless a frame before the cut cannot be decoded, and is
// the one to ask.
OpeningForecast forecastCutByChecksums(std::span<const std::uint8_t> bytes);

// "<box file>.damaged-YYYYMMDDTHHMMSSZ" for the given moment, in UTC; with
// `attempt` above 1, "-<attempt>" follows, for a second file in the same
// second.
std::string damagedSideFilePath(const std::string& boxFile, std::chrono::system_clock::time_point when,
                                int attempt = 1);

// The side files kept for box `name` (its file name without ".tesk") in
// `directory`, as paths, in name order (which is the order of their times).
// Empty when there are none or the directory cannot be read.
std::vector<std::string> damagedSideFiles(const std::string& directory, const std::string& name);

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
  // follow, or the rest of the file is the frame but for its length field:
  // a damaged length field.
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

// Called now and then during a scan with the number of bytes of the file
// dealt with so far.
using ScanProgress = std::function<void(std::size_t done)>;

}  // namespace tesk
