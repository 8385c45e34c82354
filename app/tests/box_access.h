#pragma once

// Gives QML tests the test box: they store raw data before a home screen is
// created and read back what the screen wrote.

#include <QObject>
#include <QVariant>

#include <memory>

namespace tesk {
class BoxBase;
}

namespace todo::testing {

class BoxAccess : public QObject {
  Q_OBJECT

 public:
  explicit BoxAccess(std::shared_ptr<tesk::BoxBase> box, QObject* parent = nullptr);

  // Stores "QUEUES" from a JavaScript array of [name, [[text, done], ...]]
  // (null: the key reads as absent) and "QUEUE" from a number.
  Q_INVOKABLE void reset(const QVariant& queues, int current);
  // "QUEUES" as stored, as the same kind of array; "QUEUE" as a number.
  Q_INVOKABLE QVariant storedQueues() const;
  Q_INVOKABLE QVariant storedCurrent() const;

 private:
  std::shared_ptr<tesk::BoxBase> box_;
};

}  // namespace todo::testing
