#pragma once

// Opening a box cuts its file at the first bad frame. What the cut takes
// away is one of two things. A torn tail: the last append was cut short by
// a crash, so the file ends before the frame's length says it should, and
// nothing readable follows. That holds nothing that was ever stored, and
// is cut without a word. Anything else is damage to stored data: a frame
// that is whole by its length but fails its checksum (the last one
// included), or a bad frame followed by frames that still pass their
// checksum, or a file with no good frame at its start at all (a foreign
// file in the box's place, or a damaged first frame), which a cut would
// empty. Those bytes are first kept in a side file beside the box file,
// "<box file>.damaged-<UTC time>", so that what they hold can still be
// looked at, salvaged and saved.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tesk/damage.h"
#include "tesk/registry/type_registry.h"

namespace tesk {

// Whether a frame whose length fits, whose key is well formed and whose
// checksum matches starts anywhere after `badFrame`, the offset of the
// first frame that failed. Every offset is tried, so a frame is found even
// when the damage hit a length field; the search (FrameSearch) costs time
// linear in the bytes after `badFrame`, whatever they hold.
bool hasIntactFrameAfter(std::span<const std::uint8_t> bytes, std::size_t badFrame);

// Whether opening keeps `cutBytes`, the bytes from its cut at `cutAt` (the
// offset of the first bad frame) to the end of the file, in a side file
// before it cuts them off. They are a torn tail, and not kept, when the bad
// frame is shorter than its length field says (or too short to hold one)
// and no intact frame follows it. They are kept when the cut would empty
// the file (`cutAt` 0), when the bad frame is whole by its length (at
// least 8, within the cut bytes) but fails its checksum, when the cut
// bytes are one whole frame but for a damaged length field, and when an
// intact frame follows. A length field below 8 with nothing intact after
// it (zeros where a crash left the file longer than its data) is not kept.
// Only the bytes from the cut on are read, so that a caller that reads the
// file in pieces need not hold the rest.
bool keepsCutBytes(std::span<const std::uint8_t> cutBytes, std::size_t cutAt);

}  // namespace tesk
