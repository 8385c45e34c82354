/*
 * Exercises a box through a real registry on files in a temporary directory. Each operation
 * returns a future that the run loop drives, while reads are answered at once and already show
 * writes still under way. Several tests close the box and open it again, so what they check
 * afterwards comes from the file and not from memory. Others compare the file size with the frame
 * lengths and the count of dead frames, to see what was appended and what a compaction removed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "box/box_base_impl.h"
#include "box/compaction_strategy.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

namespace fs = std::filesystem;
using tesk::testing::TempDir;

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override { registry.init(dir.path()); }

  // Runs the loop until the box is open. The cast gives the tests access to the key store, with
  // its frame offsets, lengths and dead count. To read a box back from its file, close it before
  // calling this again.
  std::shared_ptr<BoxBaseImpl> open(const std::string& name = "box") {
    return std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox(name)));
  }

  TempDir dir;
  TeskImpl registry;
  // Last, so that it is destroyed first and runs what is still queued while
  // everything those tasks use is alive.
  RunLoop loop;
};

// Compaction needs more than 60 dead frames and a ratio of dead to live above 0.15. 63 dead to 420
// live is exactly 0.15 and does not compact; 61 to 406 (about 0.1502) does, 61 to 407 (about
// 0.1499) does not. With no live entries, 61 dead are enough.
TEST(DefaultCompactionStrategy, BoundsAreStrict) {
  struct Case {
    std::int64_t entries, deleted;
    bool compacts;
  };
  const Case cases[] = {
      {406, 61, true},      {407, 61, false}, {420, 63, false}, {0, 60, false},
      {1000000, 60, false}, {0, 61, true},    {10, 61, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(defaultCompactionStrategy(c.entries, c.deleted), c.compacts)
        << c.entries << " entries, " << c.deleted << " dead";
  }
}

TEST_F(BoxTest, PutIsVisibleBeforeItCompletes) {
  auto box = open();
  EXPECT_TRUE(box->get("a").isNull());
  auto written = box->put("a", Value(1));
  // The future cannot be ready before the loop has run, yet the next read must already see the
  // value.
  EXPECT_FALSE(written.isReady());
  EXPECT_EQ(box->get("a"), Value(1));
  loop.run(written);
  EXPECT_EQ(box->length(), 1);
}

TEST_F(BoxTest, RewritingAnEqualValueAppendsAFrameAndCountsADeadOne) {
  auto box = open();
  loop.run(box->put("k", Value("v")));
  auto sizeAfterFirst = fs::file_size(dir.nativeDir() / "box.tesk");
  loop.run(box->put("k", Value("v")));
  // An equal value is not skipped: the same key and value encode to a frame of the same length, so
  // the file doubles exactly.
  EXPECT_EQ(fs::file_size(dir.nativeDir() / "box.tesk"), 2 * sizeAfterFirst);
  EXPECT_EQ(box->keystore().deletedEntries(), 1);
}

TEST_F(BoxTest, PutAllKeepsFirstPlaceAndLastValueOfARepeatedKey) {
  auto box = open();
  loop.run(box->putAll({{"b", Value(1)}, {"a", Value(2)}, {"b", Value(3)}}));
  EXPECT_EQ(box->get("b"), Value(3));
  // The first value of "b" must not count as a dead frame, although the batch names the key twice.
  EXPECT_EQ(box->keystore().deletedEntries(), 0);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->get("b"), Value(3));
  EXPECT_EQ(reopened->get("a"), Value(2));
}

TEST_F(BoxTest, AddUsesTheNextIntegerKey) {
  auto box = open();
  EXPECT_EQ(loop.run(box->add(Value("first"))), 0);
  loop.run(box->put(9, Value("nine")));
  loop.run(box->put("text", Value("t")));
  // The next key is one above the highest integer key, here 9, and string keys do not affect it.
  // After reopening, it has to be found again from the keys in the file: 10 was the highest, so 11
  // follows.
  EXPECT_EQ(loop.run(box->add(Value("next"))), 10);
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(loop.run(reopened->add(Value("after reopen"))), 11);
}

TEST_F(BoxTest, ClosedBoxRejectsEveryOperation) {
  auto box = open();
  loop.run(box->put("a", Value(1)));
  loop.run(box->close());
  loop.run(box->close());  // closing twice is harmless
  try {
    box->get("a");
    FAIL() << "get on a closed box must fail";
  } catch (const TeskError& e) { EXPECT_STREQ(e.what(), "TeskError: Box has already been closed."); }
  EXPECT_THROW(box->length(), TeskError);
  EXPECT_THROW(box->containsKey("a"), TeskError);
  // Reads fail in the call itself. Writes are wrapped in the loop's run, so the check holds
  // whether the error comes from the call or from its future.
  EXPECT_THROW(loop.run(box->put("a", Value(2))), TeskError);
  EXPECT_THROW(loop.run(box->putAll({{"a", Value(2)}})), TeskError);
  EXPECT_THROW(loop.run(box->compact()), TeskError);
  EXPECT_THROW(loop.run(box->add(Value(2))), TeskError);
}

TEST_F(BoxTest, KeysOutsideTheFormatAreRefusedBeforeAnythingChanges) {
  auto box = open();
  // Each key is just outside its range: below 0, 2^32, and 256 characters. The largest ones
  // allowed, 2^32 - 1 and 255 characters, are written further down.
  const Key bad[] = {Key(std::int64_t{-1}), Key(std::int64_t{4294967296}), Key(std::string(256, 'x'))};
  for (const Key& key : bad) { EXPECT_THROW(loop.run(box->put(key, Value(1))), TeskError) << key.toString(); }
  EXPECT_EQ(box->length(), 0);
  EXPECT_EQ(fs::file_size(dir.nativeDir() / "box.tesk"), 0u);
  loop.run(box->put(std::int64_t{4294967295}, Value(1)));
  loop.run(box->put(std::string(255, 'x'), Value(1)));
  EXPECT_EQ(box->length(), 2);
}

TEST_F(BoxTest, UnencodableValueCancelsTheWriteAndLeavesTheBoxUsable) {
  auto box = open();
  loop.run(box->put("k", Value("old")));
  auto size = fs::file_size(dir.nativeDir() / "box.tesk");
  // These bytes are not valid UTF-8, so the frame cannot be encoded. The old value must return and
  // the file must not grow.
  EXPECT_THROW(loop.run(box->put("k", Value(std::string("\xff\xfe")))), TeskError);
  EXPECT_EQ(box->get("k"), Value("old"));
  EXPECT_EQ(fs::file_size(dir.nativeDir() / "box.tesk"), size);
  loop.run(box->put("k", Value("new")));
  loop.run(box->close());
  EXPECT_EQ(open()->get("k"), Value("new"));
}

TEST_F(BoxTest, CompactionKeepsOnlyLiveFramesInFileOrder) {
  auto box = open();
  loop.run(box->compact());  // nothing dead: nothing happens
  // Three rounds over 20 keys leave 40 dead frames and "gone" adds one more. 41 is below the
  // automatic limit, so the explicit call is what compacts.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) loop.run(box->put(i, Value("round " + std::to_string(round))));
  }
  loop.run(box->put("gone", Value(true)));
  loop.run(box->put("gone", Value(false)));
  EXPECT_GT(box->keystore().deletedEntries(), 0);
  loop.run(box->compact());
  EXPECT_EQ(box->keystore().deletedEntries(), 0);

  // The file now holds exactly one frame per live key.
  TeskImpl other;
  std::int64_t expectedSize = 0;
  for (const FramePtr& frame : box->keystore().frames()) expectedSize += frame->length;
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir.nativeDir() / "box.tesk")), expectedSize);

  // Appending after the compaction checks that new frames go behind the rewritten ones; 20
  // numbered keys, "gone" and "after" make the 22 found on reopening.
  loop.run(box->put("after", Value(1)));
  loop.run(box->close());
  auto reopened = open();
  EXPECT_EQ(reopened->length(), 22);
  EXPECT_EQ(reopened->get(5), Value("round 2"));
  EXPECT_EQ(reopened->get("gone"), Value(false));
  EXPECT_EQ(reopened->get("after"), Value(1));
  EXPECT_EQ(reopened->keystore().deletedEntries(), 0);
}

TEST_F(BoxTest, WritesCompactAutomaticallyWhenDeadFramesPileUp) {
  auto box = open();
  for (int i = 0; i < 62; ++i) loop.run(box->put("same", Value(i)));
  // 61 dead frames for 1 live key trigger a compaction after the 62nd put.
  EXPECT_EQ(box->keystore().deletedEntries(), 0);
  EXPECT_EQ(fs::file_size(dir.nativeDir() / "box.tesk"),
            static_cast<std::uintmax_t>(box->keystore().get("same")->length));
}

TEST_F(BoxTest, OverlappingWritesCompleteInOrder) {
  auto box = open();
  std::vector<Future<void>> writes;
  // No write is awaited, so up to 100 of them overlap on 7 keys, and the outcome depends on their
  // order being kept.
  for (int i = 0; i < 100; ++i) writes.push_back(box->put(i % 7, Value(i)));
  loop.runUntilIdle();
  for (auto& w : writes) EXPECT_TRUE(w.isReady() && !w.hasError());
  loop.run(box->close());
  auto reopened = open();
  for (int k = 0; k < 7; ++k) {
    // The largest number up to 99 that leaves remainder k when divided by 7, which is the last
    // value written to that key. For k = 2: (99 - 2) % 7 is 6, so 93.
    int last = 99 - ((99 - k) % 7);
    EXPECT_EQ(reopened->get(k), Value(last)) << k;
  }
}

}  // namespace
}  // namespace tesk
