#include "binary/binary_reader_impl.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "binary/byte_order.h"
#include "binary/format_limits.h"
#include "binary/tesk_list_codec.h"
#include "binary/utf8.h"
#include "crypto/crc32.h"
#include "tesk/binary/type_ids.h"

namespace tesk {

namespace {

// Below this many entries a map is built by linear search for equal keys;
// above it a hash index keeps a damaged or hostile count from making the
// load quadratic.
constexpr std::size_t kLinearMapLimit = 16;

// Appends the UTF-8 form of a code point below U+0100.
void appendLatin1(std::string& text, std::uint8_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

BinaryReaderImpl::BinaryReaderImpl(std::span<const std::uint8_t> data, const TypeRegistry& registry)
    : data_(data.data()),
      dataLength_(data.size()),
      registry_(registry),
      limit_(data.size()) {}

void BinaryReaderImpl::_limitAvailableBytes(std::size_t byteCount) {
  _require(byteCount);
  limit_ = position_ + byteCount;
}

void BinaryReaderImpl::_requireElements(std::uint64_t count, std::size_t width) const {
  // count is at most 2^32 - 1 and width at most 8: the product cannot wrap.
  if (static_cast<std::uint64_t>(limit_ - position_) < count * width) {
    throw std::out_of_range(kNotEnoughBytes);
  }
}

std::uint8_t BinaryReaderImpl::readByte() {
  _require(1);
  return data_[position_++];
}

std::uint32_t BinaryReaderImpl::readUint32() {
  _require(4);
  const std::uint32_t value = byte_order::load32(data_ + position_);
  position_ += 4;
  return value;
}

double BinaryReaderImpl::readDouble() {
  _require(8);
  const double value = byte_order::loadDouble(data_ + position_);
  position_ += 8;
  return value;
}

std::int64_t BinaryReaderImpl::_toInt(double stored) const {
  // -2^63 is an int64; 2^63 is not. NaN fails both tests.
  if (!(stored >= -0x1p63 && stored < 0x1p63)) {
    throw TeskError("Cannot read an integer: the stored number " + Value(stored).toString() +
                    " lies outside the 64-bit integer range.");
  }
  return static_cast<std::int64_t>(stored);
}

std::int64_t BinaryReaderImpl::readInt() { return _toInt(readDouble()); }

bool BinaryReaderImpl::readBool() { return readByte() != 0; }

std::string_view BinaryReaderImpl::_readUtf8View(std::size_t byteCount) {
  _require(byteCount);
  const std::uint8_t* bytes = data_ + position_;
  utf8::requireValid(bytes, byteCount);
  position_ += byteCount;
  return {reinterpret_cast<const char*>(bytes), byteCount};
}

std::string BinaryReaderImpl::_readUtf8(std::size_t byteCount) {
  return std::string(_readUtf8View(byteCount));
}

std::string BinaryReaderImpl::readString() { return _readUtf8(readUint32()); }

std::string BinaryReaderImpl::readString(std::size_t byteCount) { return _readUtf8(byteCount); }

Bytes BinaryReaderImpl::readByteList() {
  const std::uint32_t count = readUint32();
  _require(count);
  const std::uint8_t* bytes = data_ + position_;
  position_ += count;
  return Bytes{ByteArray(std::span<const std::uint8_t>(bytes, count))};
}

IntList BinaryReaderImpl::readIntList() {
  const std::uint32_t count = readUint32();
  _requireElements(count, 8);
  IntList list;
  list.items.resize(count);
  for (auto& item : list.items) item = _toInt(readDouble());
  return list;
}

DoubleList BinaryReaderImpl::readDoubleList() {
  const std::uint32_t count = readUint32();
  _requireElements(count, 8);
  DoubleList list;
  list.items.resize(count);
  for (auto& item : list.items) item = readDouble();
  return list;
}

BoolList BinaryReaderImpl::readBoolList() {
  const std::uint32_t count = readUint32();
  _requireElements(count, 1);
  BoolList list;
  list.items.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) list.items[i] = data_[position_ + i] != 0;
  position_ += count;
  return list;
}

StringList BinaryReaderImpl::readStringList() {
  const std::uint32_t count = readUint32();
  StringList list;
  // Each string takes at least its 4-byte count: never reserve more than
  // the bytes left can hold, whatever a damaged count promises.
  list.items.reserve(std::min<std::size_t>(count, availableBytes() / 4));
  for (std::uint32_t i = 0; i < count; ++i) list.items.push_back(readString());
  return list;
}

List BinaryReaderImpl::readList() {
  const std::uint32_t count = readUint32();
  List list;
  // Each value takes at least its type byte.
  list.items.reserve(std::min<std::size_t>(count, availableBytes()));
  for (std::uint32_t i = 0; i < count; ++i) list.items.push_back(read());
  return list;
}

ValueMap BinaryReaderImpl::readMap() {
  const std::uint32_t count = readUint32();
  ValueMap map;
  if (count <= kLinearMapLimit) {
    for (std::uint32_t i = 0; i < count; ++i) {
      Value key = read();
      map.set(std::move(key), read());
    }
    return map;
  }
  // Each pair takes at least two type bytes.
  const std::size_t expected = std::min<std::size_t>(count, availableBytes() / 2);
  std::vector<ValueMap::Entry> entries;
  entries.reserve(expected);
  std::unordered_map<Value, std::size_t, ValueHash> index;
  index.reserve(expected);
  for (std::uint32_t i = 0; i < count; ++i) {
    Value key = read();
    Value value = read();
    // A key seen before keeps its first place and takes the later value.
    auto [it, inserted] = index.try_emplace(key, entries.size());
    if (inserted) {
      entries.emplace_back(std::move(key), std::move(value));
    } else {
      entries[it->second].second = std::move(value);
    }
  }
  map.reserve(entries.size());
  for (auto& [key, value] : entries) map.appendUnique(std::move(key), std::move(value));
  return map;
}

TeskListPtr BinaryReaderImpl::readTeskList() {
  const std::uint32_t count = readUint32();
  const std::size_t nameLength = readByte();
  _require(nameLength);
  // One byte per character, U+0000 to U+00FF.
  std::string boxName;
  boxName.reserve(nameLength * 2);
  for (std::size_t i = 0; i < nameLength; ++i) appendLatin1(boxName, data_[position_ + i]);
  position_ += nameLength;
  std::vector<Key> keys;
  // Each key takes at least two bytes.
  keys.reserve(std::min<std::size_t>(count, availableBytes() / 2));
  for (std::uint32_t i = 0; i < count; ++i) keys.push_back(readKey());
  return makeTeskList(std::move(boxName), std::move(keys));
}

Key BinaryReaderImpl::readKey() {
  const std::uint8_t kind = readByte();
  if (kind == 0) return Key(std::int64_t{readUint32()});
  if (kind == 1) {
    const std::size_t length = readByte();
    return Key(_readUtf8View(length));
  }
  throw TeskError("Unsupported key type. Frame might be corrupted.");
}

Key BinaryReaderImpl::_readCheckedKey() {
  const std::uint8_t* at = data_ + position_;
  if (at[0] == 0) {
    position_ += 5;
    return Key(std::int64_t{byte_order::load32(at + 1)});
  }
  position_ += 2 + std::size_t{at[1]};
  return Key(std::string_view(reinterpret_cast<const char*>(at + 2), at[1]));
}

Value BinaryReaderImpl::read() {
  const std::uint8_t typeId = readByte();
  switch (typeId) {
    case type_id::kNull:
      return Value();
    case type_id::kInt:
      return Value(readInt());
    case type_id::kDouble:
      return Value(readDouble());
    case type_id::kBool:
      return Value(readBool());
    case type_id::kString:
      return Value(readString());
    case type_id::kBytes:
      return Value(readByteList());
    case type_id::kIntList:
      return Value(readIntList());
    case type_id::kDoubleList:
      return Value(readDoubleList());
    case type_id::kBoolList:
      return Value(readBoolList());
    case type_id::kStringList:
      return Value(readStringList());
    case type_id::kList: {
      // Containers and adapters recurse; a damaged file must not be able to
      // exhaust the stack.
      NestingGuard nested(depth_, "read");
      return Value(readList());
    }
    case type_id::kMap: {
      NestingGuard nested(depth_, "read");
      return Value(readMap());
    }
    case type_id::kTeskList: {
      NestingGuard nested(depth_, "read");
      return Value(readTeskList());
    }
    default:
      break;
  }
  const ResolvedAdapter* resolved = registry_.findAdapterForTypeId(typeId);
  if (resolved == nullptr) {
    throw TeskError("Cannot read, unknown typeId: " + std::to_string(typeId) +
                    ". Did you forget to register an adapter?");
  }
  NestingGuard nested(depth_, "read");
  return resolved->adapter()->read(*this);
}

bool BinaryReaderImpl::_readSmallBytesOrText(std::span<const std::uint8_t>& bytes, bool& text) {
  if (limit_ - position_ < 5) return false;
  const std::uint8_t typeId = data_[position_];
  if (typeId != type_id::kString && typeId != type_id::kBytes) return false;
  const std::uint32_t count = byte_order::load32(data_ + position_ + 1);
  if (count > Frame::kInlineLimit || limit_ - position_ - 5 < count) return false;
  const std::uint8_t* at = data_ + position_ + 5;
  if (typeId == type_id::kString) utf8::requireValid(at, count);
  position_ += 5 + count;
  bytes = {at, count};
  text = typeId == type_id::kString;
  return true;
}

KeyedFrame BinaryReaderImpl::readFrame(std::int64_t frameStart) {
  // Checks that answer "no frame here": a cut-off or damaged tail.
  const std::size_t start = position_;
  if (limit_ - position_ < 4) return {};
  const std::uint32_t length = byte_order::load32(data_ + position_);
  position_ += 4;
  if (length < 8) return {};
  if (limit_ - position_ < length - 4) return {};
  const std::uint32_t stored = byte_order::load32(data_ + start + length - 4);
  if (stored != Crc32::compute(data_, start, length - 4)) return {};
  position_ = start;
  return readCheckedFrame(frameStart);
}

KeyedFrame BinaryReaderImpl::readCheckedFrame(std::int64_t frameStart, bool keyChecked) {
  const std::uint32_t length = readUint32();
  // The checksum matches: from here on a defect is an error. The limit keeps
  // key and value off the checksum and the next frame.
  _limitAvailableBytes(length - 8);
  Key key = keyChecked ? _readCheckedKey() : readKey();
  return {std::move(key), _readFrameRest(length, frameStart)};
}

FramePtr BinaryReaderImpl::readCheckedFrameValue(std::int64_t frameStart) {
  const std::uint32_t length = readUint32();
  _limitAvailableBytes(length - 8);
  const std::uint8_t* key = data_ + position_;
  position_ += key[0] == 0 ? 5 : 2 + std::size_t{key[1]};
  return _readFrameRest(length, frameStart);
}

FramePtr BinaryReaderImpl::decodeCheckedFrame(std::span<const std::uint8_t> frame, std::int64_t frameStart,
                                              const TypeRegistry& registry) {
  const std::uint8_t* const at = frame.data();
  const std::size_t valueStart = 4 + (at[4] == 0 ? 5 : 2 + std::size_t{at[5]});
  // Value bytes between the key and the checksum: a type byte, a count and
  // the bytes counted, here.
  const std::size_t room = frame.size() - 4 - valueStart;
  if (room >= 5) {
    const std::uint8_t typeId = at[valueStart];
    const std::uint32_t count = byte_order::load32(at + valueStart + 1);
    const std::uint8_t* bytes = at + valueStart + 5;
    if (count <= Frame::kInlineLimit && count <= room - 5 &&
        (typeId == 5 || (typeId == 4 && utf8::isValid(bytes, count)))) {
      FramePtr decoded = Frame::withBytes({bytes, count}, typeId == 4);
      decoded->length = static_cast<std::int64_t>(frame.size());
      decoded->offset = frameStart;
      return decoded;
    }
  }
  // Anything else, and the errors of malformed text, from the reader.
  return BinaryReaderImpl(frame, registry).readCheckedFrameValue(frameStart);
}

FramePtr BinaryReaderImpl::_readFrameRest(std::uint32_t length, std::int64_t frameStart) {
  FramePtr frame;
  bool text = false;
  if (position_ == limit_) {
    frame = Frame::deletion();
  } else if (std::span<const std::uint8_t> bytes; _readSmallBytesOrText(bytes, text)) {
    // Held in place by the frame: copied once, from the file's bytes.
    frame = Frame::withBytes(bytes, text);
  } else {
    frame = Frame::make(read());
  }
  frame->length = length;
  frame->offset = frameStart;
  // Bytes the value left unread are skipped.
  position_ = limit_;
  _resetLimit();
  position_ += 4;
  return frame;
}

}  // namespace tesk
