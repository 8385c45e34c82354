// The graphics driver's shader cache is kept off the disk for the program,
// unless the user has set that cache up: then it is left as they set it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/driver_shader_cache.h"

namespace todo::testing {
namespace {

constexpr const char* kSwitch = "MESA_SHADER_CACHE_DISABLE";
// Every variable a case sets, cleared before each case and restored after.
const char* const kTouched[] = {kSwitch, "MESA_GLSL_CACHE_DISABLE", "MESA_SHADER_CACHE_DIR",
                                "MESA_SHADER_CACHE_MAX_SIZE"};

std::optional<QByteArray> variable(const char* name) {
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  return qgetenv(name);
}

class SavedEnvironment {
 public:
  SavedEnvironment() {
    for (const char* name : kTouched) saved_.emplace_back(name, variable(name));
  }
  ~SavedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }
  SavedEnvironment(const SavedEnvironment&) = delete;
  SavedEnvironment& operator=(const SavedEnvironment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST(DriverShaderCache, IsTurnedOffUnlessTheUserHasSetItUp) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  const std::optional<QByteArray> off = QByteArray("true");
#else
  // Elsewhere the driver is not the one with the faulting cache.
  const std::optional<QByteArray> off = std::nullopt;
#endif
  struct Case {
    std::string what;
    std::vector<std::pair<const char*, const char*>> userSettings;
    std::optional<QByteArray> expected;
  };
  const std::vector<Case> cases = {
      {"nothing set", {}, off},
      {"turned on by the user", {{kSwitch, "false"}}, QByteArray("false")},
      {"turned off under its older name", {{"MESA_GLSL_CACHE_DISABLE", "1"}}, std::nullopt},
      {"a folder of the user's", {{"MESA_SHADER_CACHE_DIR", "/var/cache/shaders"}}, std::nullopt},
      {"a size of the user's", {{"MESA_SHADER_CACHE_MAX_SIZE", "2G"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SavedEnvironment saved;
    for (const char* name : kTouched) qunsetenv(name);
    for (const auto& [name, value] : c.userSettings) qputenv(name, value);

    keepDriverShaderCacheOffDisk();

    EXPECT_EQ(variable(kSwitch), c.expected);
  }
}

}  // namespace
}  // namespace todo::testing
