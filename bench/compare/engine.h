#pragma once

// The common face of every store the comparison measures. Each adapter maps
// these calls onto the store's own public API in the way an application
// would use it: one put is one write (its own transaction where the store
// has transactions), no write is synced, a batch is one write.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace compare {

struct Entry {
  std::string_view key;
  std::string_view value;
};

using Visitor = std::function<void(std::string_view key, std::string_view value)>;

class Engine {
 public:
  virtual ~Engine() = default;

  // Opens the store kept in `dir`, creating it when the directory is empty.
  virtual void open(const std::filesystem::path& dir) = 0;
  virtual void close() = 0;

  // One write of one entry.
  virtual void put(std::string_view key, std::string_view value) = 0;
  // One write of one entry that the caller does not wait for: settle()
  // waits for it. Stores whose writes complete at once just write.
  virtual void putIssued(std::string_view key, std::string_view value) { put(key, value); }
  // One write of all the entries.
  virtual void putBatch(std::span<const Entry> entries) = 0;
  // Returns once every write issued so far has completed. Stores whose
  // writes complete later (asynchronously) wait here; the others return.
  virtual void settle() {}

  // Copies the stored value into `out`; false when the key is absent.
  virtual bool get(std::string_view key, std::string& out) = 0;
  // Reads every entry once. `keys` holds every key in ascending order, for
  // stores that can only be read key by key.
  virtual void scan(std::span<const std::string> keys, const Visitor& visit) = 0;

  // Removes dead data from the files, as far as the store can.
  virtual void compact() = 0;
  // Bytes on disk: the sum of the sizes of the files under the directory.
  virtual std::uint64_t diskBytes() const;

 protected:
  std::filesystem::path dir_;
};

struct EngineInfo {
  std::string name;
  std::function<std::unique_ptr<Engine>()> make;
  // False for the in-memory limit: no sizes, no compaction.
  bool keepsFiles = true;
};

// Every engine, in the order of the report.
std::vector<EngineInfo> allEngines();

std::unique_ptr<Engine> makeTeskEngine(bool awaitEachWrite);
std::unique_ptr<Engine> makeLevelDbEngine();
std::unique_ptr<Engine> makeRocksDbEngine();
std::unique_ptr<Engine> makeLmdbEngine();
std::unique_ptr<Engine> makeSqliteEngine();
std::unique_ptr<Engine> makeMemoryMapEngine();
std::unique_ptr<Engine> makeAppendLogEngine();

std::uint64_t directoryBytes(const std::filesystem::path& dir);

}  // namespace compare
