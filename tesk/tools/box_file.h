#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "tesk/async/event_loop.h"

namespace tesk {
class BoxBaseImpl;
}

namespace tesk::tool {

// A path given as UTF-8 text, and back.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8FromPath(const std::filesystem::path& path);

// The box is held by another process (or another handle).
inline constexpr int kExitBoxLocked = 3;

// The box name of `file` (its file name without ".tesk"), or nothing after
// a line on `err` when the name is no box file's name: box files end in
// ".tesk" and have lower-case names.
std::optional<std::string> boxNameOf(const std::string& file, std::ostream& err);

// Opens the box whose file is `file` (its directory and its name without
// ".tesk") through the registry, locked as the application holds it, runs
// `body` with it, and closes it. Errors become a line on `err` and the
// tool's exit status: 2 when the file is missing (and `mustExist`) or its
// name is no box file's name, 3 when the box is held elsewhere, 1 for any
// other failure.
int withOpenBox(const std::string& file, bool mustExist, std::ostream& err,
                const std::function<int(RunLoop& loop, BoxBaseImpl& box)>& body);

}  // namespace tesk::tool
