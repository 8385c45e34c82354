#include "engine.h"

namespace compare {

std::uint64_t directoryBytes(const std::filesystem::path& dir) {
  std::uint64_t total = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
    if (entry.is_regular_file()) total += entry.file_size();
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
