/*
 * Adapts a RocksDB database to the Engine interface. The handle made on opening serves each later
 * call until closing releases it. Library calls report through a status that check() converts to
 * an exception, except that a missing key in a lookup becomes a plain false.
 */
#include <rocksdb/db.h>
#include <rocksdb/write_batch.h>

#include <memory>
#include <stdexcept>

#include "engine.h"

namespace compare {
namespace {

void check(const rocksdb::Status& status) {
  if (!status.ok()) throw std::runtime_error("rocksdb: " + status.ToString());
}

rocksdb::Slice slice(std::string_view text) { return {text.data(), text.size()}; }

// Default options (64 MiB write buffer, write-ahead log on, not synced).
class RocksDbEngine : public Engine {
 public:
  void open(const std::filesystem::path& dir) override {
    dir_ = dir;
    rocksdb::Options options;
    options.create_if_missing = true;
    rocksdb::DB* db = nullptr;
    check(rocksdb::DB::Open(options, dir.string(), &db));
    db_.reset(db);
  }

  void close() override {
    // Makes a second close, or one before any open, do nothing.
    if (!db_) return;
    // Closing explicitly gives a status to check, which destroying the handle alone could not
    // report.
    check(db_->Close());
    db_.reset();
  }

  void put(std::string_view key, std::string_view value) override {
    check(db_->Put(rocksdb::WriteOptions(), slice(key), slice(value)));
  }

  void putBatch(std::span<const Entry> entries) override {
    rocksdb::WriteBatch batch;
    // Adding to a batch returns a status here, so each entry is checked before the batch is
    // written as one atomic unit.
    for (const Entry& entry : entries) check(batch.Put(slice(entry.key), slice(entry.value)));
    check(db_->Write(rocksdb::WriteOptions(), &batch));
  }

  bool get(std::string_view key, std::string& out) override {
    rocksdb::Status status = db_->Get(rocksdb::ReadOptions(), slice(key), &out);
    if (status.IsNotFound()) return false;
    check(status);
    return true;
  }

  void scan(std::span<const std::string>, const Visitor& visit) override {
    // The iterator must be gone before the database closes; the unique_ptr frees it on return and
    // also when visit throws.
    std::unique_ptr<rocksdb::Iterator> it(db_->NewIterator(rocksdb::ReadOptions()));
    for (it->SeekToFirst(); it->Valid(); it->Next()) {
      // These views point into the iterator's current entry and hold only until Next(), so a
      // visitor that keeps the data must copy it.
      visit({it->key().data(), it->key().size()}, {it->value().data(), it->value().size()});
    }
    check(it->status());
  }

  void compact() override { check(db_->CompactRange(rocksdb::CompactRangeOptions(), nullptr, nullptr)); }

 private:
  std::unique_ptr<rocksdb::DB> db_;
};

}  // namespace

std::unique_ptr<Engine> makeRocksDbEngine() { return std::make_unique<RocksDbEngine>(); }

}  // namespace compare
