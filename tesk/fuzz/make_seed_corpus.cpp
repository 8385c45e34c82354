// Writes the seed corpus of the fuzz targets: real box files made by the
// engine (whole, compacted, torn, damaged in the middle) and single encoded
// values of every kind.
//
//   make_seed_corpus OUTPUT_DIRECTORY
//
// makes OUTPUT_DIRECTORY/{frames,box,value_reader}/, one directory per target.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binary/binary_writer_impl.h"
#include "box/box_base_impl.h"
#include "crypto/crc32.h"
#include "platform/memory_file_system.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace {

using namespace tesk;
using ByteVector = std::vector<std::uint8_t>;

// Seventeen entries under distinct keys. main() stores them in the box and later encodes each
// value alone, so an entry added here reaches both kinds of seed. Several sit at an edge: key
// 4294967295 is the largest unsigned 32-bit number, 9007199254740993 is 2^53 + 1, which a double
// cannot represent, and -0.0 equals 0.0 although its bits differ.
std::vector<std::pair<Key, Value>> sampleEntries() {
  ValueMap map;
  map.set(Value("k"), Value());
  // The one entry with a container inside another, so that a seed reaches nested decoding.
  map.set(Value(1), Value::list({Value("nested"), Value(2.5)}));
  return {
      {Key("QUEUES"), Value::list({Value("Home"), Value("Work")})},
      {Key("QUEUE"), Value(0)},
      {Key(0), Value()},
      {Key(1), Value(-1)},
      {Key(2), Value(0.5)},
      {Key(3), Value(true)},
      {Key(4294967295u), Value("\xC3\xA9t\xC3\xA9")},
      {Key(""), Value(Bytes{{0, 1, 2, 255}})},
      {Key("ints"), Value(IntList{{1, -2, 9007199254740993}})},
      {Key("doubles"), Value(DoubleList{{1.5, -0.0}})},
      {Key("bools"), Value(BoolList{{true, false}})},
      {Key("strings"), Value(StringList{{"a", ""}})},
      {Key("list"), Value::list({Value(), Value(1), Value("x")})},
      {Key("map"), Value(std::move(map))},
      {Key("date"), Value(DateTime::fromMilliseconds(1700000000123, true))},
      {Key("local"), Value(DateTimeWithoutTZ::fromMilliseconds(-86400000))},
      {Key("big"), Value(BigInt::parse("-123456789012345678901234567890"))},
  };
}

// A checksummed frame around an already encoded key and value.
ByteVector rawFrame(const ByteVector& keyAndValue) {
  ByteVector frame(4);
  // The length counts the whole frame: its own 4 bytes, the payload and the 4 checksum bytes. A
  // 10-byte payload gives 18, stored least significant byte first as 18, 0, 0, 0.
  const auto length = static_cast<std::uint32_t>(keyAndValue.size() + 8);
  for (int i = 0; i < 4; ++i)
    frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  frame.insert(frame.end(), keyAndValue.begin(), keyAndValue.end());
  // Computed before the checksum is appended, so it covers the length field and the payload but
  // not itself, the same range that withRepairedChecksums() uses.
  const std::uint32_t crc = Crc32::compute(frame.data(), 0, frame.size());
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
  return frame;
}

// An object list of box "person" with keys 1 and "x", encoded by hand:
// writing one needs its objects.
ByteVector objectListValue(const TypeRegistry& registry) {
  BinaryWriterImpl writer(registry);
  writer.writeByte(12);
  // Two keys are written at the end, and the 6 below is the length of "person". Both numbers are
  // set by hand and must change with what they count.
  writer.writeUint32(2);
  writer.writeByte(6);
  for (char c : std::string("person")) writer.writeByte(c);
  writer.writeKey(Key(1));
  writer.writeKey(Key("x"));
  auto bytes = writer.toBytes();
  return ByteVector(bytes.begin(), bytes.end());
}

// Key "people" holding that object list.
ByteVector objectListFrame(const TypeRegistry& registry) {
  BinaryWriterImpl writer(registry);
  // This writer encodes the key alone; the value is joined to it as bytes, and rawFrame() then
  // puts one length and one checksum around the pair.
  writer.writeKey(Key("people"));
  auto key = writer.toBytes();
  ByteVector keyAndValue(key.begin(), key.end());
  const ByteVector value = objectListValue(registry);
  keyAndValue.insert(keyAndValue.end(), value.begin(), value.end());
  return rawFrame(keyAndValue);
}

void save(const std::filesystem::path& path, const ByteVector& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this test catches a missing
  // directory too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The box target reads a flag byte, then the file, whose length it takes
// from the last three bytes, then operations; none here.
ByteVector boxInput(const ByteVector& file) {
  ByteVector input{0};
  input.insert(input.end(), file.begin(), file.end());
  const auto n = file.size();
  input.push_back(static_cast<std::uint8_t>(n));
  input.push_back(static_cast<std::uint8_t>(n >> 8));
  input.push_back(static_cast<std::uint8_t>(n >> 16));
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_seed_corpus OUTPUT_DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path out(argv[1]);
  // Made up front because save() opens files but creates no directories.
  for (const char* sub : {"frames", "box", "value_reader"}) std::filesystem::create_directories(out / sub);

  RunLoop loop;
  // The box lives in memory; keeping this pointer lets the code below read the bytes of its file
  // directly.
  auto memory = std::make_shared<MemoryFileSystem>(loop);
  TeskImpl registry;
  registry.init("/db", memory);
  auto box = std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox("seed")));
  for (const auto& [key, value] : sampleEntries()) loop.run(box->put(key, value));
  // Dead frames, and a batch.
  loop.run(box->put("QUEUE", Value(1)));
  // Both keys exist already: QUEUE has gone from 0 to 1 and now becomes 2, and key 1 changes from
  // -1 to "one".
  loop.run(box->putAll({{Key("QUEUE"), Value(2)}, {Key(1), Value("one")}}));
  // A copy, taken before compact() rewrites the file, so that the superseded frames stay in this
  // seed.
  const ByteVector written = *memory->file("/db/seed.tesk");
  loop.run(box->compact());
  const ByteVector compacted = *memory->file("/db/seed.tesk");
  loop.run(box->close());

  // A frame takes at least 8 bytes, so dropping 7 always cuts into the last one and leaves those
  // before it whole.
  ByteVector torn(written.begin(), written.end() - 7);
  ByteVector damaged = written;
  // XOR with a nonzero mask is certain to change the byte, whatever it held, and the file keeps
  // its size.
  damaged[damaged.size() / 2] ^= 0x20;
  ByteVector withObjectList = compacted;
  const ByteVector objectList = objectListFrame(registry);
  // No sample entry uses the key "people", so this frame adds an entry instead of replacing one.
  withObjectList.insert(withObjectList.end(), objectList.begin(), objectList.end());

  const std::pair<const char*, const ByteVector*> files[] = {
      {"written", &written},        {"compacted", &compacted},        {"torn", &torn},
      {"damaged-middle", &damaged}, {"object-list", &withObjectList},
  };
  for (const auto& [name, bytes] : files) {
    // The frames target parses its input as it stands, so the file bytes need no wrapping.
    save(out / "frames" / name, *bytes);
    save(out / "box" / name, boxInput(*bytes));
  }

  // Numbers follow the order of sampleEntries(), from value-0 to value-16; an entry inserted in
  // the middle renames the seeds after it.
  int n = 0;
  for (const auto& [key, value] : sampleEntries()) {
    BinaryWriterImpl writer(registry);
    writer.write(value);
    auto bytes = writer.toBytes();
    save(out / "value_reader" / ("value-" + std::to_string(n++)), ByteVector(bytes.begin(), bytes.end()));
  }
  // The bare value, without key, length or checksum, like the numbered seeds beside it.
  save(out / "value_reader" / "object-list", objectListValue(registry));
  return 0;
}
