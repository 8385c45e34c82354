#pragma once

// A real box "phoneBox" in a temporary folder, opened through the registry
// on a run loop, and a box that records the keys written through it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/data_base.h"
#include "platform/fault_injecting_file_system.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/platform/file_system.h"
#include "tesk/tesk_impl.h"

namespace todo::testing {

// Passes every call on to a real box and notes the key of each put, in the
// order the puts were issued.
class RecordingBox : public tesk::BoxBase {
 public:
  explicit RecordingBox(std::shared_ptr<tesk::BoxBase> box) : box_(std::move(box)) {}

  std::vector<std::string> keys;

  const std::string& name() const override { return box_->name(); }
  bool isOpen() const override { return box_->isOpen(); }
  bool lazy() const override { return box_->lazy(); }
  std::int64_t length() const override { return box_->length(); }
  tesk::Value get(const tesk::Key& key) const override { return box_->get(key); }
  bool containsKey(const tesk::Key& key) const override { return box_->containsKey(key); }
  tesk::Future<void> put(tesk::Key key, tesk::Value value) override {
    keys.push_back(key.toString());
    return box_->put(std::move(key), std::move(value));
  }
  tesk::Future<void> putAll(tesk::Entries entries) override {
    for (const auto& entry : entries) keys.push_back(entry.first.toString());
    return box_->putAll(std::move(entries));
  }
  tesk::Future<std::int64_t> add(tesk::Value value) override { return box_->add(std::move(value)); }
  tesk::Future<void> compact() override { return box_->compact(); }
  tesk::Future<void> close() override { return box_->close(); }

 private:
  std::shared_ptr<tesk::BoxBase> box_;
};

// A new, empty folder in the system's temporary folder, on every system.
inline std::filesystem::path makeTemporaryDirectory(const std::string& prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

class BoxFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeTemporaryDirectory("todo-test-");
    faults_ = std::make_shared<tesk::FaultInjectingFileSystem>(tesk::makePlatformFileSystem(loop_));
    tesk::Tesk().init(dir_.string(), faults_);
    open();
  }

  void TearDown() override {
    if (box_) loop_.run(box_->close());
    loop_.runUntilIdle();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void open() {
    real_ = loop_.run(tesk::Tesk().openBox(kBoxName));
    box_ = std::make_shared<RecordingBox>(real_);
  }

  // Lets every pending write reach the file, then reads the box file again
  // as a later start would.
  void restart() {
    loop_.runUntilIdle();
    loop_.run(box_->close());
    loop_.runUntilIdle();
    open();
  }

  // Writes raw values, as another build or a damaged file might have left
  // them, and lets them reach the file.
  void store(const char* key, tesk::Value value) { loop_.run(real_->put(key, std::move(value))); }

  // The keys written since the last call.
  std::vector<std::string> takeWrites() {
    std::vector<std::string> keys = std::move(box_->keys);
    box_->keys.clear();
    return keys;
  }

  tesk::RunLoop loop_;
  std::filesystem::path dir_;
  std::shared_ptr<tesk::FaultInjectingFileSystem> faults_;
  std::shared_ptr<tesk::BoxBase> real_;
  std::shared_ptr<RecordingBox> box_;
};

// Builders for stored values in the layout of the store.
inline tesk::Value storedItem(const char* text, bool done) {
  return tesk::Value::list({tesk::Value(text), tesk::Value(done)});
}
inline tesk::Value storedQueue(const char* name, std::vector<tesk::Value> items) {
  return tesk::Value::list({tesk::Value(name), tesk::Value::list(std::move(items))});
}

}  // namespace todo::testing
