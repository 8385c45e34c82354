#pragma once

// Gives QML tests the test box: they store raw data before a home screen is
// created and read back what the screen wrote.

#include <QObject>
#include <QVariant>

#include <memory>

namespace tesk {
class BoxBase;
class FaultInjectingFileSystem;
}  // namespace tesk

namespace todo::testing {

class BoxAccess : public QObject {
  Q_OBJECT

 public:
  // `faults` is the file system the box writes through.
  BoxAccess(std::shared_ptr<tesk::BoxBase> box, std::shared_ptr<tesk::FaultInjectingFileSystem> faults,
            QObject* parent = nullptr);

  // Stores "QUEUES" from a JavaScript array of [name, [[text, done], ...]]
  // (null: the key reads as absent) and "QUEUE" from a number.
  Q_INVOKABLE void reset(const QVariant& queues, int current);
  // "QUEUES" as stored, as the same kind of array; "QUEUE" as a number.
  Q_INVOKABLE QVariant storedQueues() const;
  Q_INVOKABLE QVariant storedCurrent() const;
  // Makes every write from now on find the disk full, or the disk roomy
  // again.
  Q_INVOKABLE void setDiskFull(bool full);

 private:
  std::shared_ptr<tesk::BoxBase> box_;
  std::shared_ptr<tesk::FaultInjectingFileSystem> faults_;
};

}  // namespace todo::testing
