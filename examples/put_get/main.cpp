// Opens a box in a new temporary directory, stores two values, reads them
// back, closes the box and prints what it read. Exits unsuccessfully when a
// value does not come back as it was stored.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "tesk/tesk.h"

namespace {

std::filesystem::path makeTemporaryDirectory() {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tesk-put-get-" + std::to_string(stamp));
  std::filesystem::create_directories(dir);
  return dir;
}

int run(const std::filesystem::path& dir) {
  // Every asynchronous call settles on the current thread's event loop; a
  // program without one of its own runs this one until a future settles.
  tesk::RunLoop loop;
  tesk::TeskImpl& registry = tesk::Tesk();
  registry.init(dir.string());

  std::shared_ptr<tesk::BoxBase> box = loop.run(registry.openBox("greetings"));
  // Keys are strings or integers; a put is visible to get at once and
  // settles once it is in the file.
  loop.run(box->put("hello", "world"));
  loop.run(box->put(7, std::int64_t{42}));

  const tesk::Value text = box->get("hello");
  const tesk::Value number = box->get(7);
  const std::int64_t length = box->length();
  loop.run(box->close());

  std::printf("hello -> %s\n7 -> %lld\n%lld entries in %s\n", text.as<std::string>().c_str(),
              static_cast<long long>(number.as<std::int64_t>()), static_cast<long long>(length),
              (dir / "greetings.tesk").string().c_str());
  const bool same = text.as<std::string>() == "world" && number.as<std::int64_t>() == 42 && length == 2;
  return same ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace

int main() {
  const std::filesystem::path dir = makeTemporaryDirectory();
  int code = EXIT_FAILURE;
  try {
    code = run(dir);
  } catch (const std::exception& e) { std::fprintf(stderr, "tesk_put_get: %s\n", e.what()); }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return code;
}
