#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "engine.h"

namespace compare {
namespace {

// One table keyed by the key, without a separate row id. Write-ahead
// journal, synchronous=OFF (no flush on commit), library defaults
// otherwise. Every put outside a batch is its own (autocommit) transaction.
class SqliteEngine : public Engine {
 public:
  ~SqliteEngine() override { close(); }

  void open(const std::filesystem::path& dir) override {
    dir_ = dir;
    check(sqlite3_open((dir / "kv.sqlite").c_str(), &db_));
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=OFF");
    // WITHOUT ROWID stores the rows in the primary key's own tree, so a lookup needs no second
    // search from an index to a row.
    exec("CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY NOT NULL, v BLOB NOT NULL) WITHOUT ROWID");
    // The upsert replaces the value of an existing key, so an overwrite takes the same path as a
    // first put.
    put_ = prepare("INSERT INTO kv (k, v) VALUES (?1, ?2) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
    get_ = prepare("SELECT v FROM kv WHERE k = ?1");
    scan_ = prepare("SELECT k, v FROM kv");
    begin_ = prepare("BEGIN");
    commit_ = prepare("COMMIT");
  }

  void close() override {
    // Statements go before the connection, since sqlite3_close refuses with SQLITE_BUSY while any
    // remain. Finalizing a null one is a no-op, so closing twice is harmless.
    for (sqlite3_stmt** stmt : {&put_, &get_, &scan_, &begin_, &commit_}) {
      sqlite3_finalize(*stmt);
      *stmt = nullptr;
    }
    if (db_ != nullptr) check(sqlite3_close(db_));
    db_ = nullptr;
  }

  void put(std::string_view key, std::string_view value) override { write(key, value); }

  void putBatch(std::span<const Entry> entries) override {
    step(begin_);
    for (const Entry& entry : entries) write(entry.key, entry.value);
    step(commit_);
  }

  bool get(std::string_view key, std::string& out) override {
    bindText(get_, 1, key);
    int rc = sqlite3_step(get_);
    bool found = rc == SQLITE_ROW;
    // Copied before the reset below, which invalidates the column's memory.
    if (found) out.assign(column(get_, 0));
    else if (rc != SQLITE_DONE) check(rc);
    sqlite3_reset(get_);
    return found;
  }

  void scan(std::span<const std::string>, const Visitor& visit) override {
    int rc;
    while ((rc = sqlite3_step(scan_)) == SQLITE_ROW) visit(column(scan_, 0), column(scan_, 1));
    sqlite3_reset(scan_);
    if (rc != SQLITE_DONE) check(rc);
  }

  void compact() override {
    // In WAL mode the rebuilt database is first written to the log. The checkpoint then moves it
    // into the main file and cuts the log to zero bytes, so the order matters for the size on
    // disk.
    exec("VACUUM");
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite: ") +
                               (db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
    }
  }

  void exec(const char* sql) const { check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

  sqlite3_stmt* prepare(const char* sql) const {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr));
    return stmt;
  }

  void bindText(sqlite3_stmt* stmt, int index, std::string_view text) const {
    // SQLITE_STATIC makes SQLite keep the pointer without copying, so the text must outlive the
    // step that uses it. Parameters count from 1, while result columns count from 0.
    check(sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
  }

  void step(sqlite3_stmt* stmt) const {
    int rc = sqlite3_step(stmt);
    // Resetting before the check leaves the statement ready for reuse even when the step failed;
    // rc still holds the step's own result.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) check(rc);
  }

  void write(std::string_view key, std::string_view value) const {
    bindText(put_, 1, key);
    check(sqlite3_bind_blob(put_, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC));
    step(put_);
  }

  static std::string_view column(sqlite3_stmt* stmt, int index) {
    // The pointer is fetched before the size, the order SQLite advises. An empty blob gives a null
    // pointer and size 0, hence an empty view.
    const void* data = sqlite3_column_blob(stmt, index);
    int size = sqlite3_column_bytes(stmt, index);
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* scan_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
};

}  // namespace

std::unique_ptr<Engine> makeSqliteEngine() { return std::make_unique<SqliteEngine>(); }

}  // namespace compare
