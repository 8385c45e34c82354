#pragma once

// The shortcut table of the README ("## Using Todo"), which the keyboard
// shortcuts guide must repeat row by row.

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <fstream>
#include <string>
#include <vector>

namespace todo::testing {

namespace readme_detail {

inline std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The cells of a Markdown table row, without emphasis.
inline std::vector<std::string> cells(const std::string& line) {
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

}  // namespace readme_detail

// The first table under "## Using Todo" in the README at `path`: a map of
// `action` (its first column) and `keys` (its last) a row. Empty when the
// file cannot be read.
inline QVariantList readmeShortcutTable(const char* path) {
  std::ifstream readme(path);
  QVariantList rows;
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
    const std::vector<std::string> row = readme_detail::cells(line);
    if (header) {  // the heading and the line under it
      if (row.front().find_first_not_of('-') == std::string::npos) header = false;
      continue;
    }
    rows.append(QVariantMap{{QStringLiteral("action"), QString::fromStdString(row.front())},
                            {QStringLiteral("keys"), QString::fromStdString(row.back())}});
  }
  return rows;
}

}  // namespace todo::testing
