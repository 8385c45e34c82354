/*
 * Converts between the QVariant trees QML works with and the values the box holds. One recursive
 * helper turns arrays into lists on the way in, the other undoes this on the way out. The
 * fault-injecting file system is shared with the box, so a change of its disk space affects the
 * box's writes.
 */
#include "box_access.h"

#include <QVariantList>

#include "data/data_base.h"
#include "platform/fault_injecting_file_system.h"
#include "tesk/box/box_base.h"

namespace todo::testing {

namespace {

tesk::Value toValue(const QVariant& variant) {
  if (variant.typeId() == QMetaType::Bool) return tesk::Value(variant.toBool());
  if (variant.typeId() == QMetaType::QString) return tesk::Value(variant.toString().toStdString());
  if (variant.canConvert<QVariantList>() && variant.typeId() != QMetaType::QString) {
    tesk::List list;
    for (const QVariant& element : variant.toList()) list.items.push_back(toValue(element));
    return tesk::Value(std::move(list));
  }
  // A number matches none of the cases, so one inside the array is stored as a default-constructed
  // value.
  return tesk::Value();
}

QVariant toVariant(const tesk::Value& value) {
  if (const auto* b = value.getIf<bool>()) return *b;
  if (const auto* s = value.getIf<std::string>()) return QString::fromStdString(*s);
  if (const auto* i = value.getIf<std::int64_t>()) return static_cast<qlonglong>(*i);
  if (const auto* list = value.getIf<tesk::List>()) {
    QVariantList result;
    for (const tesk::Value& element : list->items) result.append(toVariant(element));
    return result;
  }
  return {};
}

}  // namespace

BoxAccess::BoxAccess(std::shared_ptr<tesk::BoxBase> box,
                     std::shared_ptr<tesk::FaultInjectingFileSystem> faults, QObject* parent)
    : QObject(parent),
      box_(std::move(box)),
      faults_(std::move(faults)) {}

void BoxAccess::setDiskFull(bool full) {
  if (full) {
    faults_->setDiskSpace(0);
  } else {
    faults_->setUnlimitedDiskSpace();
  }
}

void BoxAccess::reset(const QVariant& queues, int current) {
  // A null argument cannot convert to a list and leaves plain null, which stores a default value.
  // An empty array is not null and is stored as an empty list.
  const QVariant plain = queues.canConvert<QVariantList>() ? QVariant(queues.toList()) : QVariant();
  box_->put(kQueuesKey, plain.isNull() ? tesk::Value() : toValue(plain));
  box_->put(kQueueKey, tesk::Value(current));
}

QVariant BoxAccess::storedQueues() const { return toVariant(box_->get(kQueuesKey)); }

QVariant BoxAccess::storedCurrent() const { return toVariant(box_->get(kQueueKey)); }

}  // namespace todo::testing
