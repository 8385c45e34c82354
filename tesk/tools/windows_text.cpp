/*
 * Splits the process's UTF-16 command line, rather than argv, and converts each piece to UTF-8,
 * throwing if Windows cannot split it.
 */
#include "windows_text.h"

#ifdef _WIN32

#include "platform/windows_include.h"
// shellapi.h needs the declarations of windows.h before it.
#include <shellapi.h>

#include <system_error>

#include "platform/windows_text.h"

namespace tesk::tool {

std::vector<std::string> utf8Arguments() {
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "cannot read the command line");
  }
  std::vector<std::string> arguments;
  // One LocalFree releases the pointers and strings together; without this catch, a throwing
  // conversion or push_back would leak them.
  try {
    for (int i = 0; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  } catch (...) {
    ::LocalFree(wide);
    throw;
  }
  ::LocalFree(wide);
  return arguments;
}

}  // namespace tesk::tool

#endif
