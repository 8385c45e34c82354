#pragma once

// The rows of the item list whose text contains what the user looks for:
// a filter over the item model. Rows keep their roles; sourceRow() gives
// the real item of a shown row, so that operations act on the item and not
// on its place in the filtered list.

#include <QtQml/qqmlregistration.h>
#include <QSortFilterProxyModel>
#include <QString>

namespace todo {

class ItemFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool filtering READ filtering NOTIFY queryChanged)

 public:
  explicit ItemFilterModel(QObject* parent = nullptr);

  QString query() const { return query_; }
  void setQuery(const QString& query);
  // Whether some rows may be hidden: the query is not empty.
  bool filtering() const { return !query_.isEmpty(); }

  // The item shown at `row`, or -1.
  Q_INVOKABLE int sourceRow(int row) const;
  // The row that shows item `item`, or -1 when it is hidden.
  Q_INVOKABLE int rowOf(int item) const;

  // Whether `text` contains `query`, ignoring case, accents and the
  // different ways Unicode can write one character (composed or not,
  // ligatures, width): "cafe" finds "Café", "strasse" finds "Straße".
  static bool matches(const QString& text, const QString& query);
  // Text in the form in which it is compared.
  static QString comparable(const QString& text);

 signals:
  void queryChanged();

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString query_;
  QString comparableQuery_;
};

}  // namespace todo
