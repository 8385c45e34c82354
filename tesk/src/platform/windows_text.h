// Text between UTF-8, which the engine and its tools work in, and UTF-16,
// which the wide-character Windows API takes.
#pragma once

#ifdef _WIN32

#include <string>
#include <string_view>

namespace tesk {

// Unpaired surrogates and malformed UTF-8 throw std::system_error
// (ERROR_NO_UNICODE_TRANSLATION).
std::string utf8FromWide(std::wstring_view text);
std::wstring wideFromUtf8(std::string_view text);

}  // namespace tesk

#endif
