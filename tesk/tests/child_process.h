#pragma once

// A second process for tests that need one (a box held by another process,
// a writer killed in the middle of its work) where there is no fork(): the
// test program is started again with a role in its environment, and acts
// on it before any test runs:
//
//   int holdBox(const std::string& argument) { ... return 0; }
//   const int holder = testing::runChildRole("TESK_TEST_HOLDER", holdBox);
//   ...
//   testing::ChildProcess child("TESK_TEST_HOLDER", dir.path());
//   EXPECT_EQ(child.wait(), 0);

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace tesk::testing {

inline std::wstring wideText(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

class ChildProcess {
 public:
  // Starts this program with `variable` set to `value` in its environment.
  ChildProcess(const std::string& variable, const std::string& value) {
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return;
    const std::wstring name = wideText(variable);
    ::SetEnvironmentVariableW(name.c_str(), wideText(value).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(self, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &process_) != 0;
    ::SetEnvironmentVariableW(name.c_str(), nullptr);
  }

  ~ChildProcess() {
    if (!started_) return;
    kill();
    ::CloseHandle(process_.hThread);
    ::CloseHandle(process_.hProcess);
  }

  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return started_; }

  // The child's exit code once it has ended; -1 when it never started.
  int wait() {
    if (!started_) return -1;
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return static_cast<int>(code);
  }

  // Ends the child at once, as a crash would, and waits until it is gone.
  void kill() {
    if (!started_) return;
    ::TerminateProcess(process_.hProcess, 9);
    ::WaitForSingleObject(process_.hProcess, INFINITE);
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

// When `variable` is set, runs `role` with its value and ends the process
// with the role's result; otherwise returns 0. Meant for the initialiser of
// a namespace-scope constant, so that the child never reaches the tests.
inline int runChildRole(const char* variable, int (*role)(const std::string&)) {
  if (const char* value = std::getenv(variable)) ::ExitProcess(static_cast<UINT>(role(value)));
  return 0;
}

// Waits until `path` exists, for at most `limit`; whether it does.
inline bool waitForFile(const std::filesystem::path& path,
                        std::chrono::milliseconds limit = std::chrono::minutes(2)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tesk::testing

#endif  // _WIN32
