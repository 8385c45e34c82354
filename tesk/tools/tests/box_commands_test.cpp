// Runs the built tesk tool's import, compact and stat commands on real
// boxes in a temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "async/future.h"
#include "tesk_impl.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace tesk {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

class BoxCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tesk-tool-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs `tesk ARGS` in the directory with `input` on standard input.
  ToolRun tesk(const std::string& args, const std::string& input = "") {
    writeText(dir / "stdin.txt", input);
    const std::string command = "cd \"" + dir.string() + "\" && \"" TESK_TOOL_PATH "\" " + args +
                                " < stdin.txt > stdout.txt 2> stderr.txt";
    int status = std::system(command.c_str());
#ifndef _WIN32
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return {status, readText(dir / "stdout.txt"), readText(dir / "stderr.txt")};
  }

  fs::path dir;
};

const std::string kLines =
    "{\"key\": 1, \"value\": [4, \"one\"]}\n"
    "{\"key\": 7, \"value\": [11, [[[4, \"k\"], null], [[1, 2], [9, [\"a\", \"b\"]]]]]}\n"
    "{\"key\": \"list\", \"value\": [10, [[3, true], null, [2, 0.5]]]}\n"
    "{\"key\": \"when\", \"value\": [18, [1700000000123, true]]}\n";

TEST_F(BoxCommandsTest, ImportedBoxDumpsBackToTheSameLines) {
  ToolRun imported = tesk("import box.tesk", kLines);
  ASSERT_EQ(imported.status, 0) << imported.err;
  ToolRun dumped = tesk("dump box.tesk");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out,
            kLines + "{\"summary\": {\"entries\": 4, \"frames\": 4, \"deletedEntries\": 0, "
                     "\"autoIncrementKey\": 7, \"recoveryOffset\": -1}}\n");
  // A dump, summary line included, imports into another box unchanged.
  writeText(dir / "dump.txt", dumped.out);
  ASSERT_EQ(tesk("import copy.tesk", dumped.out).status, 0);
  EXPECT_EQ(tesk("dump copy.tesk").out, dumped.out);
  EXPECT_FALSE(fs::exists(dir / "box.lock"));
}

TEST_F(BoxCommandsTest, BadInputWritesNothing) {
  ToolRun run = tesk("import box.tesk", kLines + "{\"key\": 2, \"value\": [99, 1]}\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("line 5"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "box.tesk"));
}

TEST_F(BoxCommandsTest, CompactRemovesDeadFramesAndStatDescribesTheBox) {
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  ToolRun before = tesk("stat box.tesk");
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("entries:       4\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("frames:        8\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("dead frames:   4\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("recovery:      not needed\n"), std::string::npos) << before.out;

  const auto size = fs::file_size(dir / "box.tesk");
  ASSERT_EQ(tesk("compact box.tesk").status, 0);
  EXPECT_EQ(fs::file_size(dir / "box.tesk"), size / 2);
  EXPECT_NE(tesk("stat box.tesk").out.find("dead frames:   0\n"), std::string::npos);
}

TEST_F(BoxCommandsTest, StatReportsATornTail) {
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  const auto size = fs::file_size(dir / "box.tesk");
  fs::resize_file(dir / "box.tesk", size - 3);
  ToolRun run = tesk("stat box.tesk");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("entries:       3\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("recovery:      opening would cut the file at offset"), std::string::npos)
      << run.out;
  EXPECT_EQ(fs::file_size(dir / "box.tesk"), size - 3);
}

TEST_F(BoxCommandsTest, BoxHeldElsewhereIsReadButNotChanged) {
  ASSERT_EQ(tesk("import box.tesk", kLines).status, 0);
  const std::string bytes = readText(dir / "box.tesk");
  RunLoop loop;
  TeskImpl holder;
  holder.init(dir.string());
  auto box = loop.run(holder.openBox("box"));
  for (const char* command : {"import box.tesk", "compact box.tesk"}) {
    ToolRun run = tesk(command, kLines);
    EXPECT_EQ(run.status, 3) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_NE(run.err.find("already open in another process"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  for (const char* command : {"stat box.tesk", "dump box.tesk", "check box.tesk"}) {
    ToolRun run = tesk(command);
    EXPECT_EQ(run.status, 0) << command << run.err;
    EXPECT_NE(run.out, "") << command;
  }
  EXPECT_NE(tesk("stat box.tesk").out.find("entries:       4\n"), std::string::npos);
  EXPECT_EQ(readText(dir / "box.tesk"), bytes);
  loop.run(box->close());
}

TEST_F(BoxCommandsTest, MissingOrMisnamedFiles) {
  EXPECT_EQ(tesk("stat missing.tesk").status, 2);
  EXPECT_EQ(tesk("compact missing.tesk").status, 2);
  EXPECT_FALSE(fs::exists(dir / "missing.tesk"));
  EXPECT_EQ(tesk("import notabox.txt", kLines).status, 2);
  EXPECT_EQ(tesk("import Upper.tesk", kLines).status, 2);
}

}  // namespace
}  // namespace tesk
