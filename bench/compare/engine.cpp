#include "engine.h"

namespace compare {

std::uint64_t directoryBytes(const std::filesystem::path& dir) {
  std::uint64_t total = 0;
  std::error_code error;
  // A store may delete files in the background while they are counted (a
  // finished compaction's inputs): a file that is gone counts as 0 bytes.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
    std::error_code fileError;
    if (!entry.is_regular_file(fileError)) continue;
    const std::uintmax_t size = entry.file_size(fileError);
    if (!fileError) total += size;
  }
  return total;
}

std::uint64_t Engine::diskBytes() const { return directoryBytes(dir_); }

std::vector<EngineInfo> allEngines() {
  return {
      {"tesk", [] { return makeTeskEngine(false); }, true},
      {"tesk-await", [] { return makeTeskEngine(true); }, true},
      {"leveldb", makeLevelDbEngine, true},
      {"rocksdb", makeRocksDbEngine, true},
      {"lmdb", makeLmdbEngine, true},
      {"sqlite", makeSqliteEngine, true},
      {"std-map", makeMemoryMapEngine, false},
      {"append-log", makeAppendLogEngine, true},
  };
}

}  // namespace compare
