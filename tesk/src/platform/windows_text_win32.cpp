/*
 * Converts text between UTF-8 and UTF-16 through the Windows API. Both directions call the API
 * twice, first to measure and then to fill a string of exactly that size, and failures leave
 * through conversionFailed.
 */
#include "platform/windows_text.h"

#include "platform/windows_include.h"

#include <limits>
#include <system_error>

namespace tesk {

namespace {

// Reads the thread's last error, so it must run before another API call can overwrite it.
[[noreturn]] void conversionFailed() {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                          "cannot convert text between UTF-8 and UTF-16");
}

// The API takes lengths as int, so a longer text is refused, with an error code set first for
// conversionFailed to read.
int checkedSize(std::size_t size) {
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    conversionFailed();
  }
  return static_cast<int>(size);
}

}  // namespace

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = checkedSize(text.size());
  // The explicit length keeps a terminator out of the count: the single unit U+00E9 gives 2 bytes.
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) conversionFailed();
  std::string out(static_cast<std::size_t>(bytes), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), size, out.data(), bytes, nullptr,
                            nullptr) != bytes) {
    conversionFailed();
  }
  return out;
}

std::wstring wideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = checkedSize(text.size());
  const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) conversionFailed();
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), units) != units) {
    conversionFailed();
  }
  return out;
}

}  // namespace tesk
