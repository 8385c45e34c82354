#pragma once

// What assistive technology needs from a list view that the view does not
// give by itself.
//
// The rows' order among their parent's children is the order in which the
// rows are read. A list view makes a row's item when the row appears and
// keeps it while it is in sight, so after an insertion (an undone delete,
// say) the new row's item comes last among the children although it is
// shown first: sortByPosition puts them right.
//
// The keyboard focus stays on the list while its current row moves; a
// screen reader follows focus events, so the current row is announced as
// focused (announceFocus).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QQuickItem>

namespace todo {

class ListAccessibility : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // Restacks the children of `parent` from top to bottom by their y, the
  // first stacked lowest; children at the same y keep their order. Only
  // the order among siblings changes (and with it the painting order of
  // siblings that share a z).
  Q_INVOKABLE static void sortByPosition(QQuickItem* parent);

  // Tells assistive technology that `row` now has the focus.
  Q_INVOKABLE static void announceFocus(QQuickItem* row);
};

}  // namespace todo
