/*
 * Checks object lists by building their encoded bytes, decoding them and comparing lengths,
 * exceptions and re-encoded bytes. A list decodes without its box being open; its keys are looked
 * up only when something like length() needs them, so several tests turn on whether the box is
 * open by then. The registry is process-wide and outlives each test, so the fixture points it at a
 * fresh directory and closes the box afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "object/tesk_list_impl.h"
#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using tesk::testing::TempDir;

// Object lists come into being only by decoding; these tests decode the
// bytes of type 12 through the process-wide registry, as a box does.
class TeskListTest : public ::testing::Test {
 protected:
  void SetUp() override { Tesk().init(dir.path()); }
  void TearDown() override {
    // Tests open the box as "objects" while some lists store "Objects", so both spellings are
    // tried and a null result is skipped. Closing here happens before the fixture's members, and
    // with them the directory, are destroyed.
    for (const char* name : {"objects", "Objects"}) {
      if (auto box = Tesk().getBoxWithoutCheckInternal(name)) loop.run(box->close());
    }
  }

  // An object list of `boxName` with the given keys, read from its bytes.
  TeskListPtr decode(const std::string& boxName, const std::vector<Key>& keys) {
    BinaryWriterImpl writer(Tesk());
    writer.writeByte(12);
    writer.writeUint32(static_cast<std::uint32_t>(keys.size()));
    // The name length takes a single byte, so boxName must not exceed 255 bytes.
    writer.writeByte(static_cast<int>(boxName.size()));
    for (char c : boxName) writer.writeByte(static_cast<unsigned char>(c));
    for (const Key& key : keys) writer.writeKey(key);
    auto bytes = writer.toBytes();
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    BinaryReaderImpl reader(copy, Tesk());
    return reader.read().as<TeskListPtr>();
  }

  std::vector<std::uint8_t> encode(const TeskListPtr& list) {
    BinaryWriterImpl writer(Tesk());
    writer.write(Value(list));
    auto bytes = writer.toBytes();
    return {bytes.begin(), bytes.end()};
  }

  std::shared_ptr<BoxBase> openObjects() { return loop.run(Tesk().openBox("objects")); }

  TempDir dir;
  // Declared after dir, so it is destroyed before the directory is removed.
  RunLoop loop;
};

TEST_F(TeskListTest, ListWithoutKeysNeedsNoBox) {
  auto list = decode("Objects", {});
  EXPECT_EQ(list->length(), 0u);
  EXPECT_TRUE(list->isEmpty());
  EXPECT_FALSE(list->remove(nullptr));
  // Type 12, a four-byte key count of 0, the name length 7, then the name with its capital kept.
  const std::vector<std::uint8_t> expected = {12, 0, 0, 0, 0, 7, 'O', 'b', 'j', 'e', 'c', 't', 's'};
  EXPECT_EQ(encode(list), expected);
}

TEST_F(TeskListTest, BoxNotOpenFailsWithTheNameAsStored) {
  auto list = decode("Objects", {Key(1)});
  try {
    list->length();
    FAIL() << "resolution needs the box";
  } catch (const TeskError& e) {
    EXPECT_EQ(e.message(), "To use this list, you have to open the box \"Objects\" first.");
  }
  // A failed resolution is tried again once the box is open.
  openObjects();
  // The new box has no entry for key 1, so the one decoded key is dropped.
  EXPECT_EQ(list->length(), 0u);
}

TEST_F(TeskListTest, KeysWithoutEntriesAreDroppedAndNotWrittenBack) {
  openObjects();
  auto list = decode("Objects", {Key(1), Key("two")});
  EXPECT_EQ(list->length(), 0u);
  const std::vector<std::uint8_t> expected = {12, 0, 0, 0, 0, 7, 'O', 'b', 'j', 'e', 'c', 't', 's'};
  EXPECT_EQ(encode(list), expected);
}

TEST_F(TeskListTest, EntryThatIsNoStoredObjectIsATypeError) {
  auto box = openObjects();
  loop.run(box->put(1, Value("not an object")));
  auto list = decode("objects", {Key(1)});
  EXPECT_THROW(list->length(), TeskListTypeError);
  EXPECT_THROW(list->first(), TeskListTypeError);
  // Encoding resolves the keys too, so it meets the same error.
  EXPECT_THROW(encode(list), TeskListTypeError);
}

TEST_F(TeskListTest, ChangingOperationsChangeNothing) {
  openObjects();
  auto list = decode("objects", {});
  EXPECT_THROW(list->add(nullptr), std::logic_error);
  // In an empty list index 1 is out of range, while index 0 is a valid position and gets as far as
  // the refusal to insert.
  EXPECT_THROW(list->insert(1, nullptr), std::out_of_range);
  EXPECT_THROW(list->insert(0, nullptr), std::logic_error);
  EXPECT_THROW(list->removeAt(0), std::out_of_range);
  EXPECT_THROW(list->removeLast(), std::out_of_range);
  EXPECT_FALSE(list->remove(nullptr));
  // An empty range and an unchanged length ask for no change, so they are accepted.
  list->setRange(0, 0, {});
  EXPECT_THROW(list->setRange(0, 1, {}), std::out_of_range);
  list->setLength(0);
  EXPECT_THROW(list->setLength(1), std::logic_error);
  EXPECT_EQ(list->length(), 0u);
}

}  // namespace
}  // namespace tesk
