#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "binary/frame_helper.h"
#include "tesk/async/future.h"
#include "tesk/platform/file_system.h"

namespace tesk {

class BufferedFileReader;
class Keystore;
class RandomAccessFile;
class TypeRegistry;

// Loads a box file's good frames into a key store.
//
// The file is read in pieces of a bounded size, twice: the first pass
// checks each frame (length, checksum, key) and copies its key, the keys
// alone say which frames hold live entries (planFrames), the key store
// makes those entries in key order without their frames, and the second
// pass decodes every frame into its entry or drops it. Opening a box so
// needs little beyond the memory of the opened box itself: neither the
// file nor its dead frames are held whole.
class FrameIoHelper : public FrameHelper {
 public:
  // Bytes read from the file at a time.
  static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

  // The whole content of the file, through its own handle.
  Future<ByteBuffer> readFile(FileSystem& fileSystem, const std::string& path);

  // framesFromBytes of the whole file into `keystore`, with the same result,
  // errors and outcome in the key store, reading the file through its own
  // handle in pieces: -1 when the file held only good frames, else the
  // offset of the first frame that could not be read. A frame that raises
  // an error still leaves every frame before it loaded.
  Future<std::int64_t> framesFromFile(FileSystem& fileSystem, const std::string& path, Keystore& keystore,
                                      const TypeRegistry& registry);

  // framesFromFile for a file held in memory.
  static std::int64_t loadFrames(std::span<const std::uint8_t> bytes, Keystore& keystore,
                                 const TypeRegistry& registry);

 private:
  static Future<std::int64_t> _load(RandomAccessFile& file, Keystore& keystore, const TypeRegistry& registry);
  // From the reader's offset up to `end`, inserts the frames one at a time
  // as framesFromBytes does; the same result, in file offsets.
  static Future<std::int64_t> _insertOneByOne(BufferedFileReader& reader, std::int64_t end,
                                              Keystore& keystore, const TypeRegistry& registry);
};

}  // namespace tesk
