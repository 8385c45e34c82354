/*
 * Adapts a LevelDB database to the Engine interface. Opening creates the handle that reads, writes
 * and compaction go through, so it comes before them, and closing destroys it. Keys and values are
 * passed as slices over the caller's bytes, and check() turns a failed status into an exception.
 */
#include <leveldb/db.h>
#include <leveldb/write_batch.h>

#include <memory>
#include <stdexcept>

#include "engine.h"

namespace compare {
namespace {

void check(const leveldb::Status& status) {
  if (!status.ok()) throw std::runtime_error("leveldb: " + status.ToString());
}

leveldb::Slice slice(std::string_view text) { return {text.data(), text.size()}; }

// Default options: 4 MiB write buffer, the library's block cache and
// compression as shipped.
class LevelDbEngine : public Engine {
 public:
  void open(const std::filesystem::path& dir) override {
    dir_ = dir;
    leveldb::Options options;
    options.create_if_missing = true;
    leveldb::DB* db = nullptr;
    // Hands back a raw pointer that the caller must delete; db_ takes it over once the status is
    // known to be good.
    check(leveldb::DB::Open(options, dir.string(), &db));
    db_.reset(db);
  }

  // Waits for background compactions, as the library's destructor does.
  void close() override { db_.reset(); }

  void put(std::string_view key, std::string_view value) override {
    check(db_->Put(leveldb::WriteOptions(), slice(key), slice(value)));
  }

  void putBatch(std::span<const Entry> entries) override {
    leveldb::WriteBatch batch;
    // The batch copies the bytes into its own buffer, and Write applies them atomically; for a
    // duplicate key the later entry wins.
    for (const Entry& entry : entries) batch.Put(slice(entry.key), slice(entry.value));
    check(db_->Write(leveldb::WriteOptions(), &batch));
  }

  bool get(std::string_view key, std::string& out) override {
    leveldb::Status status = db_->Get(leveldb::ReadOptions(), slice(key), &out);
    // An absent key is also a non-ok status, so it has to be handled before check() would throw on
    // it.
    if (status.IsNotFound()) return false;
    check(status);
    return true;
  }

  void scan(std::span<const std::string>, const Visitor& visit) override {
    std::unique_ptr<leveldb::Iterator> it(db_->NewIterator(leveldb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      visit({it->key().data(), it->key().size()}, {it->value().data(), it->value().size()});
    }
    // Valid() turns false both at the end and on a read error; only the status tells a full scan
    // from one cut short.
    check(it->status());
  }

  // Two null bounds mean the whole key range.
  void compact() override { db_->CompactRange(nullptr, nullptr); }

 private:
  std::unique_ptr<leveldb::DB> db_;
};

}  // namespace

std::unique_ptr<Engine> makeLevelDbEngine() { return std::make_unique<LevelDbEngine>(); }

}  // namespace compare
