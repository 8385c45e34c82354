#include "pages/item_filter.h"

#include "pages/list_models.h"

namespace todo {

ItemFilterModel::ItemFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {}

QString ItemFilterModel::_comparable(const QString& text) {
  return text.normalized(QString::NormalizationForm_KC).toCaseFolded();
}

bool ItemFilterModel::matches(const QString& text, const QString& query) {
  return _comparable(text).contains(_comparable(query));
}

void ItemFilterModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  comparableQuery_ = _comparable(query);
  invalidateFilter();
  emit queryChanged();
}

bool ItemFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (comparableQuery_.isEmpty()) return true;
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  const QString text = sourceModel()->data(index, ItemListModel::ItemTextRole).toString();
  return _comparable(text).contains(comparableQuery_);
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
