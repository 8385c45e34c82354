#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

namespace compare {
namespace {

constexpr const char* kBoxName = "bench";

// Values are stored as byte arrays (tesk::Bytes): the benchmark's values are
// random bytes, not text.
tesk::Value toValue(std::string_view value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(value.data());
  return tesk::Value(tesk::Bytes{tesk::ByteArray(std::span<const std::uint8_t>(bytes, value.size()))});
}

// A box of its own registry, driven by a run loop on this thread.
//
// Writes complete asynchronously. By default the adapter behaves like the
// application: it issues each write and goes on without waiting, and
// settle() runs the loop until the last write has completed (writes
// complete in the order they were issued). With `awaitEachWrite` it runs the
// loop until each write has completed before issuing the next one.
class TeskEngine : public Engine {
 public:
  explicit TeskEngine(bool awaitEachWrite) : awaitEachWrite_(awaitEachWrite) {
    previousHook_ = tesk::setUnhandledErrorHook([this](std::exception_ptr error) {
      if (!firstError_) firstError_ = error;
    });
  }

  ~TeskEngine() override {
    try {
      close();
    } catch (...) {}
    tesk::setUnhandledErrorHook(std::move(previousHook_));
  }

  void open(const std::filesystem::path& dir) override {
    dir_ = dir;
    registry_.init(dir.string());
    box_ = loop_.run(registry_.openBox(kBoxName));
  }

  void close() override {
    if (!box_) return;
    settle();
    loop_.run(box_->close());
    box_.reset();
  }

  void put(std::string_view key, std::string_view value) override {
    issue(box_->put(tesk::Key(key), toValue(value)));
  }

  void putIssued(std::string_view key, std::string_view value) override {
    last_ = box_->put(tesk::Key(key), toValue(value));
  }

  void putBatch(std::span<const Entry> entries) override {
    tesk::Entries batch;
    batch.reserve(entries.size());
    for (const Entry& entry : entries) batch.emplace_back(tesk::Key(entry.key), toValue(entry.value));
    issue(box_->putAll(std::move(batch)));
  }

  void settle() override {
    if (last_.valid()) {
      tesk::Future<void> last = std::move(last_);
      last_ = {};
      loop_.run(last);
    }
    loop_.runUntilIdle();
    if (firstError_) {
      std::exception_ptr error = firstError_;
      firstError_ = nullptr;
      std::rethrow_exception(error);
    }
  }

  bool get(std::string_view key, std::string& out) override {
    tesk::Value value = box_->get(tesk::Key(key));
    const auto* bytes = value.getIf<tesk::Bytes>();
    if (bytes == nullptr) {
      if (value.isNull()) return false;
      throw std::runtime_error("tesk: a value of another kind came back");
    }
    out.assign(reinterpret_cast<const char*>(bytes->items.data()), bytes->items.size());
    return true;
  }

  // A box is read key by key; its interface has no iteration. In key order,
  // each get after the first is answered without a search of the index.
  void scan(std::span<const std::string> keys, const Visitor& visit) override {
    std::string value;
    for (const std::string& key : keys) {
      if (get(key, value)) visit(key, value);
    }
  }

  void compact() override {
    settle();
    loop_.run(box_->compact());
  }

 private:
  void issue(tesk::Future<void> write) {
    if (awaitEachWrite_) {
      loop_.run(std::move(write));
    } else {
      // Earlier writes complete before this one; a failure of one of them
      // reaches the unhandled-error hook and settle() reports it.
      last_ = std::move(write);
    }
  }

  bool awaitEachWrite_;
  tesk::UnhandledErrorHook previousHook_;
  std::exception_ptr firstError_;
  tesk::RunLoop loop_;
  tesk::TeskImpl registry_;
  tesk::Future<void> last_;
  std::shared_ptr<tesk::BoxBase> box_;
};

}  // namespace

std::unique_ptr<Engine> makeTeskEngine(bool awaitEachWrite) {
  return std::make_unique<TeskEngine>(awaitEachWrite);
}

}  // namespace compare
