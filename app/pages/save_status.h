#pragma once

// What the screen tells about saving: whether a change the user made is
// not in the box file because its write failed, why, and a way to write
// the whole state again. The state stays until a later write of every
// unsaved key succeeds; nothing times it out.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace todo {

class QueueDataBase;

class SaveStatus : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)
  Q_PROPERTY(QString reason READ reason NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

 public:
  // Follows the writes of `store`, which must outlive it.
  explicit SaveStatus(QueueDataBase& store, QObject* parent = nullptr);

  bool unsaved() const;
  // Why the last failed write failed, in plain words; empty while saved.
  QString reason() const;
  // Whether writes are under way. Read it when needed: `changed` comes when
  // a write settles, not when one starts.
  bool saving() const;

  // Writes the whole state again.
  Q_INVOKABLE void retry();

 signals:
  void changed();

 private:
  QueueDataBase& store_;
};

}  // namespace todo
