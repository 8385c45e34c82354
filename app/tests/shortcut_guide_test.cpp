// The shortcuts window lists what the README's table "Using Todo" says,
// row by row: what to do and its keys.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pages/shortcut_guide.h"

namespace todo::testing {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a Markdown table row, without emphasis.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> result;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      std::string plain;
      for (std::size_t j = 0; j < cell.size(); ++j) {
        if (cell.compare(j, 2, "**") == 0) {
          ++j;
          continue;
        }
        plain += cell[j];
      }
      result.push_back(trimmed(plain));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return result;
}

// The first table under "## Using Todo": its first and last columns.
Rows readmeTable() {
  std::ifstream readme(TODO_README);
  EXPECT_TRUE(readme) << TODO_README;
  Rows rows;
  std::string line;
  bool inSection = false;
  bool header = true;
  while (std::getline(readme, line)) {
    if (line.rfind("## ", 0) == 0) {
      if (inSection) break;
      inSection = line == "## Using Todo";
      continue;
    }
    if (!inSection) continue;
    if (line.rfind("|", 0) != 0) {
      if (!rows.empty()) break;
      continue;
    }
    const std::vector<std::string> row = cells(line);
    if (header) {  // the heading and the line under it
      if (row.front().find_first_not_of('-') == std::string::npos) header = false;
      continue;
    }
    rows.emplace_back(row.front(), row.back());
  }
  return rows;
}

TEST(ShortcutGuideTest, TheWindowListsTheReadmeTable) {
  Rows listed;
  for (const ShortcutGuide::Entry& entry : ShortcutGuide::entries())
    listed.emplace_back(entry.action, entry.keys);
  const Rows readme = readmeTable();
  ASSERT_GT(readme.size(), 10u);
  EXPECT_EQ(listed, readme);
}

}  // namespace
}  // namespace todo::testing
