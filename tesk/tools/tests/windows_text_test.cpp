// File names and arguments cross between UTF-8 and UTF-16 on Windows.
#ifdef _WIN32

#include "windows_text.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace tesk::tool {
namespace {

// Checks the conversion between UTF-8 and UTF-16 in both directions against one table of paired
// texts, then that malformed input throws and that the program's arguments arrive as UTF-8.
struct TextCase {
  const char* what;
  std::string utf8;
  std::wstring wide;
};

TEST(WindowsTextTest, ConvertsBothWaysExactly) {
  // The texts with an embedded NUL are built with an explicit length, since construction from a
  // plain literal would stop at the NUL.
  const TextCase cases[] = {
      {"empty", "", L""},
      {"ASCII path with backslashes", "C:\\Users\\Ann\\Documents\\phonebox.tesk",
       L"C:\\Users\\Ann\\Documents\\phonebox.tesk"},
      {"Latin letters with accents", "C:\\Users\\J\xc3\xb6rg\\Dokumente", L"C:\\Users\\J\u00f6rg\\Dokumente"},
      {"CJK", "\xe6\x96\x87\xe6\xa1\xa3", L"\u6587\u6863"},
      {"outside the BMP (a surrogate pair)", "\xf0\x9f\x93\x9d notes", L"\U0001F4DD notes"},
      {"embedded NUL kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.what;
    EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.what;
  }
}

TEST(WindowsTextTest, RefusesMalformedText) {
  EXPECT_THROW(wideFromUtf8("\xc3"), std::system_error);          // cut short
  EXPECT_THROW(wideFromUtf8("\xed\xa0\x80"), std::system_error);  // encoded surrogate
  // A high surrogate without its low half has no UTF-8 form.
  EXPECT_THROW(utf8FromWide(std::wstring(1, wchar_t(0xD800))), std::system_error);
}

TEST(WindowsTextTest, ArgumentsStartWithTheProgram) {
  const std::vector<std::string> arguments = utf8Arguments();
  ASSERT_FALSE(arguments.empty());
  // Looks for a part of the name, as directory and extension vary; renaming the test program
  // breaks this.
  EXPECT_NE(arguments[0].find("tesk_tool_tests"), std::string::npos) << arguments[0];
}

}  // namespace
}  // namespace tesk::tool

#endif
