// BinaryReaderImpl::read on arbitrary bytes. Whatever it accepts must
// survive being written and read again unchanged, and writing that again
// must give the same bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "binary/binary_reader_impl.h"
#include "binary/binary_writer_impl.h"
#include "fuzz_support.h"
#include "tesk/tesk_impl.h"

namespace {

const tesk::TeskImpl& registry() {
  static const tesk::TeskImpl instance;
  return instance;
}

std::optional<std::vector<std::uint8_t>> encode(const tesk::Value& value) {
  tesk::BinaryWriterImpl writer(registry(), 16);
  // Object lists are written with the objects they resolve to, which needs
  // their box open; no box is open here.
  try {
    writer.write(value);
  } catch (const tesk::TeskError&) { return std::nullopt; }
  auto bytes = writer.toBytes();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tesk;
  const std::span<const std::uint8_t> input(data, size);
  Value value;
  std::size_t consumed = 0;
  const bool read = fuzz::decodes([&] {
    BinaryReaderImpl reader(input, registry());
    value = reader.read();
    consumed = reader.position();
  });
  if (!read) return 0;
  fuzz::check(consumed <= size, "read past the end");

  const auto first = encode(value);
  if (!first) return 0;
  Value again;
  const bool reread = fuzz::decodes([&] {
    BinaryReaderImpl reader(*first, registry());
    again = reader.read();
    fuzz::check(reader.position() == first->size(), "a written value reads back shorter");
  });
  fuzz::check(reread, "a written value does not read back");
  fuzz::check(fuzz::sameValue(value, again), "a value changed on its way through the file");
  const auto second = encode(again);
  fuzz::check(second && *second == *first, "writing a value twice gives different bytes");
  return 0;
}
