/*
 * Tests how QueueDataBase keeps its in-memory queues, current position and top in step with the
 * "QUEUES" and "QUEUE" keys of a box. The fixture tests change a store, run the loop so that its
 * writes settle, and where persistence matters reopen the box and load a second store to compare.
 * Other tests put raw values into the box first and check what load() makes of them. Failing and
 * full disks are simulated through the fixture's file system, and on Linux also produced with a
 * small mounted one.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "box_fixture.h"
#include "data/data_base.h"

#ifdef __linux__
#include <stdlib.h>
#include <sys/mount.h>
#endif

namespace todo::testing {
namespace {

using tesk::List;
using tesk::Value;
using tesk::ValueKind;

using Strings = std::vector<std::string>;

// Checks that a stored "QUEUES" value follows the layout exactly: generic
// lists all the way down, strings for names and texts, booleans for flags.
void expectStoredLayout(const Value& stored) {
  // A fatal assertion returns from this helper only, not from the calling test. Each kind or size
  // is asserted before as<List>() or an index relies on it; the leaf kinds are merely expected,
  // since nothing after them depends on the result.
  ASSERT_EQ(stored.kind(), ValueKind::List);
  for (const Value& queue : stored.as<List>().items) {
    ASSERT_EQ(queue.kind(), ValueKind::List);
    const auto& parts = queue.as<List>().items;
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].kind(), ValueKind::String);
    ASSERT_EQ(parts[1].kind(), ValueKind::List) << "an item list, empty or not, is a generic list";
    for (const Value& item : parts[1].as<List>().items) {
      ASSERT_EQ(item.kind(), ValueKind::List);
      const auto& fields = item.as<List>().items;
      ASSERT_EQ(fields.size(), 2u);
      EXPECT_EQ(fields[0].kind(), ValueKind::String);
      EXPECT_EQ(fields[1].kind(), ValueKind::Bool);
    }
  }
}

class QueueDataBaseTest : public BoxFixture {
 protected:
  // What a later start reads: the queues and the current position.
  std::pair<std::vector<TodoQueue>, std::int64_t> readBack() {
    // restart() closes the box that the test's own store still holds and puts a new one in box_.
    // After this call that store serves only for comparing its memory and must not write again.
    restart();
    QueueDataBase later(box_);
    later.load();
    return {later.queues, later.currentQueue};
  }
};

TEST_F(QueueDataBaseTest, InitialDataWritesOneGeneralQueueThenMakesItCurrent) {
  QueueDataBase store(box_);
  store.createInitialData();

  // The order matters: the list is issued before the position that points into it.
  EXPECT_EQ(takeWrites(), (Strings{"QUEUES", "QUEUE"}));
  ASSERT_EQ(store.queues.size(), 1u);
  EXPECT_EQ(store.queues[0], (TodoQueue{"General", {}}));
  EXPECT_EQ(store.currentQueue, 0);
  EXPECT_EQ(store.top, -1);

  restart();
  EXPECT_EQ(box_->get("QUEUES"), Value::list({storedQueue("General", {})}));
  expectStoredLayout(box_->get("QUEUES"));
  const Value current = box_->get("QUEUE");
  ASSERT_EQ(current.kind(), ValueKind::Int);
  EXPECT_EQ(current.as<std::int64_t>(), 0);
}

TEST_F(QueueDataBaseTest, WhatUpdateWritesIsWhatALaterStartLoads) {
  QueueDataBase store(box_);
  store.createInitialData();
  store.queues[0].items = {{"done", true}, {"next", false}};
  store.queues.push_back({"Empty", {}});
  store.update();
  // Item 0 is done and item 1 is not, so top is 1. Switching to the queue without items then gives
  // -1.
  EXPECT_EQ(store.top, 1);
  store.updateQueue(1);
  EXPECT_EQ(store.top, -1);

  restart();
  expectStoredLayout(box_->get("QUEUES"));
  QueueDataBase later(box_);
  later.load();
  // The first store is not reloaded by the restart, so its memory is the expected value for what
  // the file returned.
  EXPECT_EQ(later.queues, store.queues);
  EXPECT_EQ(later.currentQueue, 1);
  EXPECT_EQ(later.top, -1);
  later.updateQueue(0);
  EXPECT_EQ(later.top, 1);
}

TEST_F(QueueDataBaseTest, TopIsTheFirstItemNotDone) {
  struct Case {
    const char* name;
    std::vector<TodoItem> items;
    std::int64_t top;
  };
  const std::vector<Case> cases = {
      {"done, to do, to do", {{"a", true}, {"b", false}, {"c", false}}, 1},
      {"to do, done", {{"a", false}, {"b", true}}, 0},
      {"no items", {}, -1},
      {"all done", {{"a", true}, {"b", true}}, -1},
  };
  QueueDataBase store(box_);
  for (const Case& c : cases) {
    store.queues = {{"Q", c.items}};
    store.currentQueue = 0;
    // A stale value no case expects, so the check passes only if updateTop() assigns top, also
    // when the answer is -1.
    store.top = 99;
    store.updateTop();
    EXPECT_EQ(store.top, c.top) << c.name;
  }
}

TEST_F(QueueDataBaseTest, NoCurrentQueueMeansNoTopWhateverTheQueuesHold) {
  QueueDataBase store(box_);
  // The second list has an open item at index 0, so a store that fell back to the first queue
  // would report 0 instead of -1.
  for (auto queues : {std::vector<TodoQueue>{}, std::vector<TodoQueue>{{"Q", {{"a", false}}}}}) {
    store.queues = queues;
    store.currentQueue = -1;
    store.top = 5;
    store.updateTop();
    EXPECT_EQ(store.top, -1);
  }
}

TEST_F(QueueDataBaseTest, UpdateQueueWritesEvenAnUnchangedPosition) {
  QueueDataBase store(box_);
  store.createInitialData();
  // Discards the two keys recorded by createInitialData(), leaving only what updateQueue() writes.
  takeWrites();
  store.updateQueue(0);
  EXPECT_EQ(takeWrites(), (Strings{"QUEUE"}));
}

TEST_F(QueueDataBaseTest, EmptyListAndNoCurrentQueueLoadAsTheNoQueueState) {
  // With no local of that name, store() is the fixture's method. It writes through real_ and so
  // past the recorder, which means the empty takeWrites() below speaks for load() alone.
  store("QUEUES", Value::list({}));
  store("QUEUE", Value(-1));
  QueueDataBase loaded(box_);
  loaded.load();
  EXPECT_TRUE(loaded.queues.empty());
  EXPECT_EQ(loaded.currentQueue, -1);
  EXPECT_EQ(loaded.top, -1);
  EXPECT_TRUE(takeWrites().empty());
}

// Boxes whose data does not follow the layout: the store keeps what it can
// read, brings the current position into range and writes nothing.
TEST_F(QueueDataBaseTest, DataOffTheLayoutIsReadAsFarAsItGoes) {
  struct Case {
    const char* name;
    Value queues;
    Value current;
    std::vector<TodoQueue> expectedQueues;
    std::int64_t expectedCurrent;
  };
  const Value twoQueues =
      Value::list({storedQueue("A", {storedItem("x", true), storedItem("y", false)}), storedQueue("B", {})});
  const std::vector<TodoQueue> twoRead = {{"A", {{"x", true}, {"y", false}}}, {"B", {}}};
  // With two queues, a number past the end becomes the last index: 7 and 1e300 both give 1. A
  // number below -1, a missing value, a string or NaN gives 0, while exactly -1 is kept as a valid
  // choice of no queue. Without queues the position is -1 whatever was stored.
  const std::vector<Case> cases = {
      {"current past the end", twoQueues, Value(7), twoRead, 1},
      {"current below -1", twoQueues, Value(-5), twoRead, 0},
      {"current absent", twoQueues, Value(), twoRead, 0},
      {"current a string", twoQueues, Value("1"), twoRead, 0},
      {"current a whole double", twoQueues, Value(1.0), twoRead, 1},
      {"current a huge double", twoQueues, Value(1e300), twoRead, 1},
      {"current not a number", twoQueues, Value(std::nan("")), twoRead, 0},
      {"current -1 with queues", twoQueues, Value(-1), twoRead, -1},
      {"current 0 without queues", Value::list({}), Value(0), {}, -1},
      {"queues not a list", Value(42), Value(0), {}, -1},
      {"queues a list of strings", Value(tesk::StringList{{"A", "B"}}), Value(0), {}, -1},
      {"a queue that is no list is dropped",
       Value::list({Value("stray"), storedQueue("A", {})}),
       Value(0),
       {{"A", {}}},
       0},
      {"missing item list", Value::list({Value::list({Value("A")})}), Value(0), {{"A", {}}}, 0},
      {"name not a string", Value::list({Value::list({Value(3), Value::list({})})}), Value(0), {{"", {}}}, 0},
      {"items of other shapes",
       Value::list({Value::list(
           {Value("A"), Value::list({Value("bare"), Value(5), Value::list({Value("no flag")}),
                                     Value::list({Value("x"), Value("yes")}), storedItem("ok", true)})})}),
       Value(0),
       {{"A", {{"bare", false}, {"no flag", false}, {"x", false}, {"ok", true}}}},
       0},
  };
  // In the row with items of other shapes, a bare string becomes an item not done and the number 5
  // is dropped. A missing flag and the string "yes" both read as false, so four of the five
  // entries remain.
  for (const Case& c : cases) {
    store("QUEUES", c.queues);
    store("QUEUE", c.current);
    takeWrites();
    QueueDataBase loaded(box_);
    loaded.load();
    EXPECT_EQ(loaded.queues, c.expectedQueues) << c.name;
    EXPECT_EQ(loaded.currentQueue, c.expectedCurrent) << c.name;
    EXPECT_TRUE(takeWrites().empty()) << c.name;
    // top stays within the current queue.
    if (const TodoQueue* queue = loaded.current()) {
      // The cast keeps the comparison signed. Position 7 ends on queue B, which has no items: top
      // is -1 there and must count as less than 0, which an unsigned comparison would deny.
      EXPECT_LT(loaded.top, static_cast<std::int64_t>(queue->items.size())) << c.name;
    } else {
      EXPECT_EQ(loaded.top, -1) << c.name;
    }
  }
}

TEST_F(QueueDataBaseTest, AFailedWriteStaysUnsavedUntilALaterWriteOfThatKeySucceeds) {
  QueueDataBase store(box_);
  store.createInitialData();
  // The initial writes must settle before the fault and the handler are set, or the failure could
  // hit one of them and settled would count them too.
  loop_.runUntilIdle();
  EXPECT_FALSE(store.saveState().unsaved());
  int settled = 0;
  store.setSaveStateHandler([&] { ++settled; });

  faults_->failWrite(1, ".tesk");
  store.queues[0].items.push_back({"kept", false});
  store.update();
  // The put has been issued but its result arrives only when the loop runs, so the outcome is
  // still open here.
  EXPECT_EQ(store.saveState().pending(), 1);
  loop_.runUntilIdle();
  EXPECT_EQ(settled, 1);
  EXPECT_EQ(store.saveState().pending(), 0);
  EXPECT_TRUE(store.saveState().unsaved());
  EXPECT_FALSE(store.saveState().lastFailure().reason.empty());
  // Memory is the reference: the change stays.
  EXPECT_EQ(store.queues[0].items.size(), 1u);
  EXPECT_EQ(store.top, 0);

  // A write of the other key stores nothing of the lost change.
  store.updateQueue(0);
  loop_.runUntilIdle();
  EXPECT_TRUE(store.saveState().unsaved());

  // The next write of "QUEUES" carries the whole list.
  store.update();
  loop_.runUntilIdle();
  EXPECT_FALSE(store.saveState().unsaved());
  EXPECT_EQ(readBack().first, store.queues);
}

TEST_F(QueueDataBaseTest, AFullDiskIsNamedAndSaveAllStoresEverythingOnceThereIsRoom) {
  QueueDataBase store(box_);
  store.createInitialData();
  loop_.runUntilIdle();

  faults_->setDiskSpace(0);
  for (int i = 0; i < 5; ++i) {
    store.queues[0].items.push_back({"item " + std::to_string(i), false});
    store.update();
  }
  store.queues.push_back({"Second", {}});
  store.update();
  // Now both keys have lost writes. The final comparison therefore needs saveAll() to store the
  // list with its second queue and also position 1.
  store.updateQueue(1);
  loop_.runUntilIdle();
  ASSERT_TRUE(store.saveState().unsaved());
  EXPECT_EQ(store.saveState().lastFailure().code, std::errc::no_space_on_device);

  // Still full: a retry fails as well and changes nothing.
  store.saveAll();
  loop_.runUntilIdle();
  EXPECT_TRUE(store.saveState().unsaved());

  faults_->setUnlimitedDiskSpace();
  store.saveAll();
  loop_.runUntilIdle();
  EXPECT_FALSE(store.saveState().unsaved());
  EXPECT_EQ(readBack(), std::make_pair(store.queues, std::int64_t{1}));
}

#ifdef __linux__
// A real file system that fills up: a tmpfs of 64 KiB, grown afterwards.
// Mounting one needs root; elsewhere the test is skipped.
TEST(QueueDataBaseOnAFullDiskTest, ARealFullFileSystemLeavesTheStoreUnsavedUntilThereIsRoom) {
  std::string pattern = (std::filesystem::temp_directory_path() / "todo-full-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so the path is copied from pattern only after the
  // call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::string dir = pattern;
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) {
    std::filesystem::remove(dir);
    GTEST_SKIP() << "mounting a small tmpfs needs root (" << std::strerror(errno)
                 << "); the full disk is covered with the fault-injecting file system";
  }
  // Cleans up on early returns by a fatal assertion as well. Unmounting comes first because a
  // mount point cannot be removed and the folder beneath it is empty. Being declared before the
  // loop, this object is destroyed after it.
  struct Unmount {
    std::string dir;
    ~Unmount() {
      ::umount(dir.c_str());
      std::filesystem::remove(dir);
    }
  } unmount{dir};

  tesk::RunLoop loop;
  {
    // A registry of its own, initialised without a fault-injecting file system, so the errors come
    // from the mounted disk.
    tesk::TeskImpl registry;
    registry.init(dir);
    auto box = loop.run(registry.openBox(kBoxName));
    QueueDataBase store(box);
    store.createInitialData();
    loop.runUntilIdle();
    ASSERT_FALSE(store.saveState().unsaved());
    // Each change writes the whole list: the file fills up fast.
    for (int i = 0; i < 400 && !store.saveState().unsaved(); ++i) {
      // Round i puts i + 1 texts of at least 41 bytes. The first 60 rounds put 1,830 texts, over
      // 75,000 bytes against the disk's 65,536. The loop runs after each update so that the
      // condition sees the outcome of the latest write.
      store.queues[0].items.push_back(
          {"an item with some text to fill the disk " + std::to_string(i), false});
      store.update();
      loop.runUntilIdle();
    }
    ASSERT_TRUE(store.saveState().unsaved()) << "the disk never filled up";
    EXPECT_EQ(store.saveState().lastFailure().code, std::errc::no_space_on_device);

    // A remount changes the size limit and keeps the files, so the open box can go on writing to
    // the same one.
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT, "size=4m"), 0) << std::strerror(errno);
    store.saveAll();
    loop.runUntilIdle();
    EXPECT_FALSE(store.saveState().unsaved());
    const std::vector<TodoQueue> shown = store.queues;
    // Closing before the second openBox() makes the later store load from the file rather than
    // share the open box.
    loop.run(box->close());

    box = loop.run(registry.openBox(kBoxName));
    QueueDataBase later(box);
    later.load();
    EXPECT_EQ(later.queues, shown);
    loop.run(box->close());
  }
  // Finishes remaining work while the folder is still mounted; the unmount follows when the test
  // returns.
  loop.runUntilIdle();
}
#endif

}  // namespace
}  // namespace todo::testing
