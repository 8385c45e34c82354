/*
 * Gives the tool's commands an open box for a file path and turns failures into a line on the
 * error stream and an exit status. The path is split into a directory, which initialises a
 * registry, and a box name, under which that registry opens the box. The caller's function then
 * runs with the box and the run loop, and the box is closed whether or not that function threw.
 */
#include "box_file.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#include "backend/vm/backend_manager.h"
#include "box/box_base_impl.h"
#include "commands.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace tesk::tool {

namespace {

constexpr std::string_view kBoxSuffix = ".tesk";

}  // namespace

// Goes through char8_t because a path built from a plain char string is read in the platform's
// native encoding, which need not be UTF-8.
std::filesystem::path pathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<std::string> boxNameOf(const std::string& file, std::ostream& err) {
  const std::string fileName = utf8FromPath(pathFromUtf8(file).filename());
  // With "<=" a file called just ".tesk" is refused too, as its box name would be empty; "a.tesk"
  // passes and gives "a".
  if (fileName.size() <= kBoxSuffix.size() ||
      fileName.compare(fileName.size() - kBoxSuffix.size(), kBoxSuffix.size(), kBoxSuffix) != 0) {
    err << "tesk: " << file << ": not a box file (the name must end in \".tesk\")\n";
    return std::nullopt;
  }
  std::string name = fileName.substr(0, fileName.size() - kBoxSuffix.size());
  if (TeskImpl::lowerCase(name) != name) {
    err << "tesk: " << file << ": box files have lower-case names\n";
    return std::nullopt;
  }
  return name;
}

int withOpenBox(const std::string& file, bool mustExist, std::ostream& err,
                const std::function<int(RunLoop& loop, BoxBaseImpl& box)>& body) {
  const std::filesystem::path path = pathFromUtf8(file);
  const std::optional<std::string> boxName = boxNameOf(file, err);
  if (!boxName) return kExitCannotRead;
  const std::string& name = *boxName;
  std::error_code ignored;
  // The error_code overload does not throw, so a path that cannot be examined counts as missing.
  if (mustExist && !std::filesystem::is_regular_file(path, ignored)) {
    err << "tesk: " << file << ": no such box file\n";
    return kExitCannotRead;
  }
  std::filesystem::path directory = path.parent_path();
  // A bare "a.tesk" has no parent path; its box lies in the current directory.
  if (directory.empty()) directory = ".";

  // Locals are destroyed in reverse order, so the box pointer goes before the registry, and the
  // loop goes last.
  RunLoop loop;
  TeskImpl registry;
  registry.init(utf8FromPath(directory));
  std::shared_ptr<BoxBaseImpl> box;
  try {
    box = std::static_pointer_cast<BoxBaseImpl>(loop.run(registry.openBox(name)));
  } catch (const BoxLockedError& e) {
    err << "tesk: " << e.message() << '\n';
    return kExitBoxLocked;
  } catch (const std::system_error& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitCannotRead;
  } catch (const std::exception& e) {
    err << "tesk: " << e.what() << '\n';
    return kExitUndecodable;
  }

  int status = kExitOk;
  try {
    status = body(loop, *box);
  } catch (const std::exception& e) {
    err << "tesk: " << e.what() << '\n';
    // No return here: the box still has to be closed below.
    status = kExitUndecodable;
  }
  try {
    loop.run(box->close());
  } catch (const std::exception& e) {
    err << "tesk: " << e.what() << '\n';
    // An earlier failure keeps its status; a failed close only changes a success.
    if (status == kExitOk) status = kExitUndecodable;
  }
  return status;
}

}  // namespace tesk::tool
