#include "pages/item_filter.h"

#include "pages/list_models.h"

namespace todo {

ItemFilterModel::ItemFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

namespace {

// An accent as a mark of its own after its letter, as the compatibility
// decomposition writes it. The marks of the shared block (combining
// diacritics, which Latin, Greek and Cyrillic letters use) are accents;
// the marks of a script of their own (Devanagari vowel signs, Thai vowels)
// and the kana voicing marks change the letter itself and are kept.
bool isAccent(char32_t c) {
  if (c == 0x3099 || c == 0x309A) return false;
  return QChar::category(c) == QChar::Mark_NonSpacing && QChar::script(c) == QChar::Script_Inherited;
}

}  // namespace

QString ItemFilterModel::comparable(const QString& text) {
  // toCaseFolded folds simply, one character to one: "ß" stays "ß", where
  // full folding gives "ss", as a user typing without the letter would.
  const QString folded = text.normalized(QString::NormalizationForm_KD).toCaseFolded();
  QString result;
  result.reserve(folded.size());
  for (const char32_t c : folded.toUcs4()) {
    if (isAccent(c)) continue;
    if (c == U'\u00DF') {
      result.append(QLatin1String("ss"));
      continue;
    }
    const auto character = QChar::fromUcs4(c);
    result.append(QStringView(character));
  }
  return result;
}

bool ItemFilterModel::matches(const QString& text, const QString& query) {
  return comparable(text).contains(comparable(query));
}

void ItemFilterModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  comparableQuery_ = comparable(query);
  invalidateFilter();
  emit queryChanged();
}

bool ItemFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (comparableQuery_.isEmpty()) return true;
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  const QString text = sourceModel()->data(index, ItemListModel::ItemTextRole).toString();
  return comparable(text).contains(comparableQuery_);
}

int ItemFilterModel::sourceRow(int row) const {
  if (row < 0 || row >= rowCount()) return -1;
  return mapToSource(index(row, 0)).row();
}

int ItemFilterModel::rowOf(int item) const {
  if (sourceModel() == nullptr || item < 0 || item >= sourceModel()->rowCount()) return -1;
  return mapFromSource(sourceModel()->index(item, 0)).row();
}

}  // namespace todo
