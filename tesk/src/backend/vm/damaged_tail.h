#pragma once

// A box file whose first bad frame is followed by frames that still pass
// their checksum was damaged in the middle, not torn at its end by an
// interrupted append. Opening the box cuts the file at the bad frame all
// the same; the bytes cut off are first kept in a side file beside the box
// file, "<box file>.damaged-<UTC time>", so that what they hold can still
// be looked at, salvaged and saved. The same holds for a file that has no
// good frame at its start at all (a foreign file in the box's place, or a
// damaged first frame): a cut would empty it, so all of it is kept.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "registry/type_registry.h"

namespace tesk {

inline constexpr std::string_view kDamagedSuffix = ".damaged-";

// Whether a frame with a plausible length (at least 8 bytes, inside
// `bytes`) and a matching checksum starts anywhere after `badFrame`, the
// offset of the first frame that failed. Every offset is tried, so a frame
// is found even when the damage hit a length field. When the search would
// cost more than a few passes over the data (possible only with crafted
// data), the answer is true: keeping bytes that hold nothing is cheaper
// than losing bytes that hold data.
bool hasIntactFrameAfter(std::span<const std::uint8_t> bytes, std::size_t badFrame);

// Whether opening keeps the bytes from `cutAt` (the offset of the first bad
// frame) to the end in a side file before it cuts them off: when the cut
// would empty a non-empty file, or when intact frames follow the bad one.
// Only a torn tail behind good frames is cut without a copy.
bool keepsCutBytes(std::span<const std::uint8_t> bytes, std::size_t cutAt);

// What opening a box file would do to it, found from its bytes without
// changing anything.
struct OpeningForecast {
  // Where opening would cut the file: the offset of its first bad frame;
  // -1 when every frame is good.
  std::int64_t cutAt = -1;
  // Whether the cut would take data away (keepsCutBytes), which opening
  // keeps in a side file first; false for a torn tail.
  bool losesData = false;
};

// Reads `bytes` as opening the box reads them, frame by frame, keeping none
// of them. Raises the error opening would raise for a frame whose checksum
// holds but whose contents cannot be decoded.
OpeningForecast forecastOpening(std::span<const std::uint8_t> bytes, const TypeRegistry& registry);

// "<box file>.damaged-YYYYMMDDTHHMMSSZ" for the given moment, in UTC; with
// `attempt` above 1, "-<attempt>" follows, for a second file in the same
// second.
std::string damagedSideFilePath(const std::string& boxFile,
                                std::chrono::system_clock::time_point when, int attempt = 1);

// The side files kept for box `name` (its file name without ".tesk") in
// `directory`, as paths, in name order (which is the order of their times).
// Empty when there are none or the directory cannot be read.
std::vector<std::string> damagedSideFiles(const std::string& directory, const std::string& name);

}  // namespace tesk
