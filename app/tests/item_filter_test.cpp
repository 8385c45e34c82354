#include <gtest/gtest.h>

#include <QString>

#include "pages/item_filter.h"

namespace todo::testing {
namespace {

TEST(ItemFilterTest, ATextMatchesAQueryItContainsWhateverTheCaseTheAccentsOrTheUnicodeForm) {
  const struct {
    const char* text;
    const char* query;
    bool matches;
  } cases[] = {
      {"Buy milk", "milk", true},
      {"Buy milk", "MILK", true},
      {"Buy milk", "uy mi", true},  // any part, spaces too
      {"Buy milk", "by", false},
      {"Call mom", "call  mom", false},  // as typed: two spaces are not one
      {"Buy milk", "", true},            // no query: everything
      {"", "", true},
      {"", "a", false},
      {"Äpfel kaufen", "äpfel", true},
      {"äpfel kaufen", "ÄPFEL", true},
      {"Café au lait", "cafe\u0301", true},  // é typed as e and a combining accent
      {"Cafe\u0301 au lait", "CAFÉ", true},
      {"résumé", "resume", true},  // accents do not count
      {"Café", "cafe", true},
      {"cafe", "CAFÉ", true},
      {"ecole", "ÉCOLE", true},
      {"École", "ecole", true},
      {"Straße", "strasse", true},  // full case folding: ß is ss
      {"STRASSE", "straße", true},
      {"Straße", "strase", false},
      {"Ångström", "angstrom", true},
      {"İstanbul", "istanbul", true},  // dotted capital I
      {"naïve", "naive", true},
      {"Crème brûlée", "creme brulee", true},
      {"Ελλάδα", "ελλαδα", true},        // Greek tonos
      {"Ёлка", "елка", true},            // Cyrillic diaeresis
      {"ガス", "カス", false},           // kana voicing changes the letter
      {"हिंदी", "हिदी", false},           // a Devanagari sign is part of its letter
      {"Große Straße", "STRAẞE", true},  // capital sharp s
      {"ΟΔΟΣ", "οδος", true},            // final sigma
      {"Позвонить маме", "МАМЕ", true},
      {"買い物リスト", "リスト", true},
      {"買い物リスト", "リスト ", false},
      {"ﬁle taxes", "file", true},      // ligature
      {"Ｔｏｄｏ list", "todo", true},  // full-width letters
      {"🎂 for Anna", "🎂", true},
      {"🎂 for Anna", "🎁", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ItemFilterModel::matches(QString::fromUtf8(c.text), QString::fromUtf8(c.query)), c.matches)
        << c.text << " / " << c.query;
  }
}

}  // namespace
}  // namespace todo::testing
