#include <map>
#include <string>

#include "engine.h"

namespace compare {
namespace {

// The in-memory limit: an ordered map and no file. Closing keeps the map,
// so a reopen costs nothing and the scan is a walk over the map.
class MemoryMapEngine : public Engine {
 public:
  void open(const std::filesystem::path& dir) override { dir_ = dir; }
  void close() override {}

  void put(std::string_view key, std::string_view value) override {
    map_.insert_or_assign(std::string(key), std::string(value));
  }

  void putBatch(std::span<const Entry> entries) override {
    for (const Entry& entry : entries) put(entry.key, entry.value);
  }

  bool get(std::string_view key, std::string& out) override {
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    out.assign(it->second);
    return true;
  }

  void scan(std::span<const std::string>, const Visitor& visit) override {
    for (const auto& [key, value] : map_) visit(key, value);
  }

  void compact() override {}
  std::uint64_t diskBytes() const override { return 0; }

 private:
  std::map<std::string, std::string, std::less<>> map_;
};

}  // namespace

std::unique_ptr<Engine> makeMemoryMapEngine() { return std::make_unique<MemoryMapEngine>(); }

}  // namespace compare
