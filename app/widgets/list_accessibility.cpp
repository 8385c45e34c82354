/*
 * Reorders sibling items and raises focus events for assistive technology, keeping no state
 * between calls.
 */
#include "widgets/list_accessibility.h"

#include <QAccessible>
#include <QQuickItem>

#include <algorithm>

namespace todo {

void ListAccessibility::sortByPosition(QQuickItem* parent) {
  if (parent == nullptr) return;
  QList<QQuickItem*> children = parent->childItems();
  std::stable_sort(children.begin(), children.end(),
                   [](const QQuickItem* a, const QQuickItem* b) { return a->y() < b->y(); });
  // The loop walks a sorted copy, so restacking cannot disturb it; each child lands just above a
  // predecessor already in place.
  for (qsizetype i = 1; i < children.size(); ++i) children[i]->stackAfter(children[i - 1]);
}

void ListAccessibility::announceFocus(QQuickItem* row) {
  if (row == nullptr || !QAccessible::isActive()) return;
  QAccessibleEvent event(row, QAccessible::Focus);
  QAccessible::updateAccessibility(&event);
}

}  // namespace todo
