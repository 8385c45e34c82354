#pragma once

// Salvage of a damaged box file: what can still be read, written into a
// new box. Opening a box keeps only the frames before its first bad frame
// (and the cut-off rest in a side file); salvage reads on past the damage.

#include <cstdint>
#include <string>
#include <vector>

#include "tesk/async/future.h"
#include "tesk/damage.h"
#include "tesk/platform/file_system.h"
#include "tesk/registry/type_registry.h"

namespace tesk {

struct SalvageResult {
  // Good frames found in the source.
  std::int64_t framesRead = 0;
  // Frames written to the new box: the last good frame of every key whose
  // last good frame is not a deletion.
  std::int64_t framesKept = 0;
  // The byte ranges of the source that held no readable frame, in order.
  std::vector<DamagedRange> skipped;
};

// Reads `source`, a box file or a side file of damaged data, past its
// damage (scanFrames) and writes a new box file `target` that holds, per
// key, the last good frame in file order, byte for byte and in the order
// of the source; it opens cleanly as a box. `target` must not exist
// (TeskError "The file <target> already exists."); the source is only
// read. The new file is forced to stable storage before the result comes;
// when writing it fails, the partial file is deleted and the error passes
// on unchanged. `registry` decodes the values (a frame that does not
// decode counts as damage). The scan's work is bounded as scanFrames says;
// `onProgress`, when given, hears how many bytes of the source it has dealt
// with.
Future<SalvageResult> salvageBoxFile(FileSystem& fileSystem, std::string source, std::string target,
                                     const TypeRegistry& registry, ScanProgress onProgress = {});

}  // namespace tesk
