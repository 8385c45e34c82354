#include <lmdb.h>

#include <stdexcept>
#include <string>

#include "engine.h"

namespace compare {
namespace {

void check(int rc, const char* what) {
  if (rc != MDB_SUCCESS) throw std::runtime_error(std::string("lmdb: ") + what + ": " + mdb_strerror(rc));
}

MDB_val val(std::string_view text) { return {text.size(), const_cast<char*>(text.data())}; }

std::string_view view(const MDB_val& v) { return {static_cast<const char*>(v.mv_data), v.mv_size}; }

// Room for the map; the file grows only as far as it is used.
constexpr std::size_t kMapSize = std::size_t{16} << 30;

// MDB_NOSYNC: commits write their pages but do not flush them, like the
// other stores' unsynced writes.
class LmdbEngine : public Engine {
 public:
  ~LmdbEngine() override { close(); }

  void open(const std::filesystem::path& dir) override {
    dir_ = dir;
    check(mdb_env_create(&env_), "env_create");
    check(mdb_env_set_mapsize(env_, kMapSize), "set_mapsize");
    check(mdb_env_open(env_, dir.c_str(), MDB_NOSYNC, 0644), "env_open");
    MDB_txn* txn = nullptr;
    check(mdb_txn_begin(env_, nullptr, 0, &txn), "txn_begin");
    check(mdb_dbi_open(txn, nullptr, 0, &dbi_), "dbi_open");
    check(mdb_txn_commit(txn), "txn_commit");
    check(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &reader_), "txn_begin");
    mdb_txn_reset(reader_);
  }

  void close() override {
    if (reader_ != nullptr) mdb_txn_abort(reader_);
    reader_ = nullptr;
    if (env_ != nullptr) mdb_env_close(env_);
    env_ = nullptr;
  }

  void put(std::string_view key, std::string_view value) override {
    MDB_txn* txn = nullptr;
    check(mdb_txn_begin(env_, nullptr, 0, &txn), "txn_begin");
    MDB_val k = val(key);
    MDB_val v = val(value);
    int rc = mdb_put(txn, dbi_, &k, &v, 0);
    if (rc != MDB_SUCCESS) mdb_txn_abort(txn);
    check(rc, "put");
    check(mdb_txn_commit(txn), "txn_commit");
  }

  void putBatch(std::span<const Entry> entries) override {
    MDB_txn* txn = nullptr;
    check(mdb_txn_begin(env_, nullptr, 0, &txn), "txn_begin");
    for (const Entry& entry : entries) {
      MDB_val k = val(entry.key);
      MDB_val v = val(entry.value);
      int rc = mdb_put(txn, dbi_, &k, &v, 0);
      if (rc != MDB_SUCCESS) mdb_txn_abort(txn);
      check(rc, "put");
    }
    check(mdb_txn_commit(txn), "txn_commit");
  }

  // Every get is its own read transaction (renewing a reset one, the
  // library's cheap path for short reads).
  bool get(std::string_view key, std::string& out) override {
    check(mdb_txn_renew(reader_), "txn_renew");
    MDB_val k = val(key);
    MDB_val v;
    int rc = mdb_get(reader_, dbi_, &k, &v);
    if (rc == MDB_SUCCESS) out.assign(view(v));
    mdb_txn_reset(reader_);
    if (rc == MDB_NOTFOUND) return false;
    check(rc, "get");
    return true;
  }

  void scan(std::span<const std::string>, const Visitor& visit) override {
    check(mdb_txn_renew(reader_), "txn_renew");
    MDB_cursor* cursor = nullptr;
    check(mdb_cursor_open(reader_, dbi_, &cursor), "cursor_open");
    MDB_val k;
    MDB_val v;
    int rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST);
    while (rc == MDB_SUCCESS) {
      visit(view(k), view(v));
      rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
    }
    mdb_cursor_close(cursor);
    mdb_txn_reset(reader_);
    if (rc != MDB_NOTFOUND) check(rc, "cursor_get");
  }

  // The file never shrinks by itself: write a compacted copy, put it in
  // place of the file and open it again.
  void compact() override {
    std::filesystem::path copyDir = dir_ / "compact";
    std::filesystem::create_directory(copyDir);
    check(mdb_env_copy2(env_, copyDir.c_str(), MDB_CP_COMPACT), "env_copy2");
    std::filesystem::path dir = dir_;
    close();
    std::filesystem::rename(copyDir / "data.mdb", dir / "data.mdb");
    std::filesystem::remove_all(copyDir);
    open(dir);
  }

 private:
  MDB_env* env_ = nullptr;
  MDB_dbi dbi_ = 0;
  MDB_txn* reader_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> makeLmdbEngine() { return std::make_unique<LmdbEngine>(); }

}  // namespace compare
