/*
 * Puts the store's save state into words and flags for the screen. Nothing is cached here: each
 * read asks the store afresh, and its save handler is passed on as the changed signal.
 */
#include "pages/save_status.h"

#include <system_error>

#include "data/data_base.h"

namespace todo {

SaveStatus::SaveStatus(QueueDataBase& store, QObject* parent) : QObject(parent), store_(store) {
  store_.setSaveStateHandler([this] { emit changed(); });
}

bool SaveStatus::unsaved() const { return store_.saveState().unsaved(); }

QString SaveStatus::reason() const {
  if (!unsaved()) return {};
  const WriteFailure& failure = store_.saveState().lastFailure();
  if (failure.code == std::errc::no_space_on_device) return tr("the disk is full");
  if (failure.code == std::errc::permission_denied || failure.code == std::errc::read_only_file_system) {
    return tr("the file may not be written (%1)").arg(QString::fromStdString(failure.reason));
  }
  // Any other failure is shown in the store's own words, untranslated.
  return QString::fromStdString(failure.reason);
}

bool SaveStatus::saving() const { return store_.saveState().pending() > 0; }

void SaveStatus::retry() { store_.saveAll(); }

}  // namespace todo
