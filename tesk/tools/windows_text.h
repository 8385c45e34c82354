// Windows hands a program its arguments, and the C library takes file
// names, in the ANSI code page, which cannot hold every name a user's files
// may have. The tool works in UTF-8 throughout, as the engine does, and
// crosses to UTF-16 only at those two places.
#pragma once

#ifdef _WIN32

#include <string>
#include <vector>

#include "platform/windows_text.h"

namespace tesk::tool {

// The program's arguments, argv[0] first, in UTF-8.
std::vector<std::string> utf8Arguments();

}  // namespace tesk::tool

#endif
