// docs/format.md shows a small box file in hexadecimal. This test writes
// that box through the engine and compares its bytes with the document,
// so that the document cannot drift from what the engine writes.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace tesk {
namespace {

using tesk::testing::TempDir;

// "00000000  16 00 …" lines of 16 bytes, as in the document.
std::string hexLines(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t line = 0; line < bytes.size(); line += 16) {
    char offset[24];
    std::snprintf(offset, sizeof offset, "%08zx ", line);
    text += offset;
    for (std::size_t i = line; i < bytes.size() && i < line + 16; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02x", bytes[i]);
      text += byte;
    }
    text += '\n';
  }
  return text;
}

// The lines of the fenced block between the document's example markers.
std::string documentedExample() {
  std::ifstream in(TESK_FORMAT_DOC);
  EXPECT_TRUE(in) << "cannot read " << TESK_FORMAT_DOC;
  std::string line, block;
  bool inside = false, fenced = false;
  while (std::getline(in, line)) {
    if (line.rfind("<!-- example box: begin", 0) == 0) {
      inside = true;
    } else if (line.rfind("<!-- example box: end", 0) == 0) {
      break;
    } else if (inside && line.rfind("```", 0) == 0) {
      fenced = !fenced;
    } else if (inside && fenced) {
      block += line + '\n';
    }
  }
  return block;
}

TEST(FormatDocument, WorkedExampleIsWhatTheEngineWrites) {
  TempDir dir;
  std::vector<std::uint8_t> bytes;
  {
    TeskImpl registry;
    RunLoop loop;
    registry.init(dir.path());
    auto box = loop.run(registry.openBox("example"));
    loop.run(box->put(1, Value("Milk")));
    loop.run(box->put("done", Value(true)));
    loop.run(box->put(1, Value("Oat milk")));
    loop.run(box->close());
    std::ifstream file(dir.nativeDir() / "example.tesk", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(documentedExample(), hexLines(bytes));
}

}  // namespace
}  // namespace tesk
