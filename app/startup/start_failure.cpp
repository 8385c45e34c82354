/*
 * Turns an exception raised while opening the box file into a message and a kind, and carries out
 * part of what the user then picks. describeStartFailure sorts the exception by its type,
 * StartupChoices::show turns the kind into buttons, and choose passes the press on as a signal. A
 * recovery needs the damaged file renamed first by setDamagedBoxAside, because recoverDamagedBox
 * reads the new name and writes to the old one. The salvage runs on a worker thread and hands its
 * results back to the loop of the thread that asked for it; describeRecovery puts the outcome into
 * words.
 */
#include "startup/start_failure.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "startup/box_damage.h"
#include "tesk/async/event_loop.h"
#include "tesk/box_salvage.h"
#include "tesk/platform/file_system.h"
#include "tesk/registry/type_registry_impl.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"

namespace todo {
namespace {

// The box file's own fault, when it has one: a folder in its place, or a
// file the user may not read or write. Checked after the opening failed,
// so that a sound folder is not blamed for what is wrong with the file.
std::optional<StartFailure> describeBlockedFile(const QString& boxFile) {
  const QFileInfo info(boxFile);
  const QString file = QDir::toNativeSeparators(boxFile);
  if (info.isDir()) {
    return StartFailure{StartFailure::Kind::NoAccess,
                        QCoreApplication::translate(
                            "StartFailure",
                            "Todo cannot open its to-do list \"%1\": it is a folder, not a file. Move or "
                            "rename that folder, then start Todo again.")
                            .arg(file),
                        info.absolutePath()};
  }
  // A missing file is not blocked: isFile() is false for it, so the caller goes on to look at
  // other causes.
  if (info.isFile() && !(info.isReadable() && info.isWritable())) {
    return StartFailure{StartFailure::Kind::NoAccess,
                        QCoreApplication::translate(
                            "StartFailure",
                            "Todo cannot open its to-do list \"%1\": you do not have permission to read and "
                            "write that file. Give yourself that permission, then start Todo again.")
                            .arg(file),
                        info.absolutePath()};
  }
  return std::nullopt;
}

// The folder of `path` or, where that is missing or not a folder, the
// nearest one above it that is: what the user can open to look.
QString nearestFolder(const QString& path) {
  // The walk starts at the parent, since absolutePath() drops the last part of `path`. For
  // /home/a/docs/x.tesk without a docs folder it tests /home/a/docs, then stops at /home/a.
  // isRoot() ends it even when the root itself is not there.
  QFileInfo folder(QFileInfo(path).absolutePath());
  while (!folder.isDir() && !folder.isRoot()) folder = QFileInfo(folder.absolutePath());
  return folder.absoluteFilePath();
}

}  // namespace

StartFailure describeStartFailure(const std::exception_ptr& error, const QString& boxFile) {
  const QString file = QDir::toNativeSeparators(boxFile);
  const QString folder = QDir::toNativeSeparators(QFileInfo(boxFile).absolutePath());
  // Rethrowing is how the type inside the pointer is found, so `error` must not be null. The
  // handlers are tried from the top: BoxDamageFound and std::system_error both derive from
  // std::exception and would end up in its handler if that came first.
  try {
    std::rethrow_exception(error);
  } catch (const BoxDamageFound& e) {
    // `folder` is left empty here, so show() offers no folder button.
    return {StartFailure::Kind::WouldLoseData, describeBoxDamage(e.damage(), boxFile)};
  } catch (const tesk::BoxLockedError&) {
    return {
        StartFailure::Kind::InUse,
        QCoreApplication::translate("StartFailure",
                                    "The to-do list \"%1\" is in use by another program. Close that program, "
                                    "then start Todo again.")
            .arg(file)};
  } catch (const std::system_error& e) {
    if (std::optional<StartFailure> blocked = describeBlockedFile(boxFile)) return *blocked;
    return {StartFailure::Kind::NoAccess,
            QCoreApplication::translate("StartFailure",
                                        "Todo cannot read or write its to-do list in the folder \"%1\" (%2). "
                                        "Check that the folder exists and that you may write to it.")
                .arg(folder, QString::fromStdString(e.code().message())),
            nearestFolder(boxFile)};
  } catch (const std::exception& e) {
    // Asked here too, so that a folder or a forbidden file is not called damaged, whatever type
    // the failure had.
    if (std::optional<StartFailure> blocked = describeBlockedFile(boxFile)) return *blocked;
    // A file that is there and may be read and written, yet failed to open, counts as damaged.
    // Without a file there is nothing to recover, so the error's own text is shown instead.
    if (QFileInfo(boxFile).isFile()) {
      return {StartFailure::Kind::Damaged,
              QCoreApplication::translate(
                  "StartFailure",
                  "The to-do list \"%1\" is damaged: its contents cannot be read. "
                  "You can recover what can still be read from it, or start with an empty "
                  "list (either way the damaged file is kept beside it under a new name), "
                  "or quit and leave the file as it is.")
                  .arg(file)};
    }
    QString reason = QString::fromUtf8(e.what());
    reason.remove(QRegularExpression(QStringLiteral("^TeskError: ")));
    return {StartFailure::Kind::Other,
            QCoreApplication::translate("StartFailure", "Todo cannot open its to-do list \"%1\": %2")
                .arg(file, reason)};
  } catch (...) {
    return {StartFailure::Kind::Other,
            QCoreApplication::translate("StartFailure", "Todo cannot open its to-do list \"%1\".").arg(file)};
  }
}

QString setDamagedBoxAside(const QString& boxFile, const QDateTime& when) {
  const QFileInfo info(boxFile);
  // Only the last suffix is dropped, so list.old.tesk gives a stem beginning list.old.damaged-.
  // The time is written without colons, which Windows does not allow in file names.
  const QString stem =
      info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".damaged-") +
                                  when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
  constexpr int kMaxAttempts = 1000;
  // The first attempt uses the bare stem, the second adds "-2", the last "-1000", so files set
  // aside within the same second get different names.
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const QString target =
        stem + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()) + QStringLiteral(".tesk");
    // QFile::rename never replaces an existing file.
    if (QFileInfo::exists(target)) continue;
    if (QFile::rename(boxFile, target)) return target;
    // When the rename failed and the target is still absent, the name was not the obstacle and
    // another would not help. When the target has appeared since the check, the next number is
    // tried.
    if (!QFileInfo::exists(target)) return {};
  }
  return {};
}

// The parameters are taken by value because a coroutine can outlive the call that started it, when
// references might dangle. The worker keeps a plain pointer to the caller's loop, which must
// therefore outlive the work.
tesk::Future<Recovery> recoverDamagedBox(QString kept, QString boxFile,
                                         std::function<void(double)> onProgress) {
  // The salvage gets a loop, a file system and a type registry of its own
  // on its thread and shares nothing with this one but the two paths. What
  // it reports comes back through this thread's loop, which takes tasks
  // from any thread.
  tesk::EventLoop* home = tesk::EventLoop::current();
  auto done = std::make_shared<tesk::Completer<Recovery>>();
  // At least 1, so that an empty or missing file does not lead to a division by zero.
  const auto size = static_cast<double>(std::max<qint64>(QFileInfo(kept).size(), 1));
  QThread* worker = QThread::create([home, done, kept, boxFile, onProgress, size] {
    // An exception leaving the thread's function would end the program, so it is carried to the
    // other thread in `failure`.
    std::exception_ptr failure;
    Recovery recovery;
    try {
      // Declared before the file system that is made from it, and so destroyed after it.
      tesk::RunLoop loop;
      const std::shared_ptr<tesk::FileSystem> fileSystem = tesk::makePlatformFileSystem(loop);
      const auto registry = tesk::TypeRegistryImpl::withDefaultAdapters();
      auto report = [home, onProgress, size](std::size_t bytesDone) {
        if (!onProgress) return;
        // With 1000 of 4000 bytes done the share is 0.25; the cap keeps it in range should the
        // count pass the size measured beforehand.
        const double share = std::min(1.0, static_cast<double>(bytesDone) / size);
        home->post([onProgress, share] { onProgress(share); });
      };
      const tesk::SalvageResult salvaged = loop.run(
          tesk::salvageBoxFile(*fileSystem, kept.toStdString(), boxFile.toStdString(), *registry, report));
      recovery.entries = salvaged.framesKept;
      // One range with a stopped search is enough: more may then be left in the file.
      recovery.searchStopped =
          std::any_of(salvaged.skipped.begin(), salvaged.skipped.end(),
                      [](const tesk::DamagedRange& range) { return range.searchStopped; });
    } catch (...) { failure = std::current_exception(); }
    // Posted after success and failure alike; otherwise the future would stay unsettled and the
    // coroutine below would wait for ever.
    home->post([done, failure, recovery] {
      if (failure) {
        done->completeError(failure);
      } else {
        done->complete(recovery);
      }
    });
  });
  // Connected before the start, so that the end of a quick run is not missed; the thread object is
  // then deleted without anyone waiting for it.
  QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
  co_return co_await done->future();
}

QString describeRecovery(const Recovery& recovery, const QString& kept) {
  const QString file = QDir::toNativeSeparators(kept);
  // Tested first, because with no entries the list starts empty whether or not the search was
  // stopped, and the text has to say so.
  if (recovery.entries == 0) {
    if (recovery.searchStopped) {
      return QCoreApplication::translate(
                 "StartFailure",
                 "Nothing could be read from the damaged to-do list, so the list starts empty. "
                 "Todo gave up searching part of it; the damaged to-do list was kept as \"%1\".")
          .arg(file);
    }
    return QCoreApplication::translate(
               "StartFailure",
               "Nothing could be read from the damaged to-do list, so the list starts empty. "
               "The damaged to-do list was kept as \"%1\".")
        .arg(file);
  }
  if (recovery.searchStopped) {
    return QCoreApplication::translate(
               "StartFailure",
               "Part of what could be read was recovered: Todo gave up searching the rest of the "
               "damaged to-do list, which was kept as \"%1\".")
        .arg(file);
  }
  return QCoreApplication::translate(
             "StartFailure", "What could be read was recovered; the damaged to-do list was kept as \"%1\".")
      .arg(file);
}

void StartupChoices::show(const StartFailure& failure) {
  message_ = failure.message;
  folder_ = failure.folder;
  // Built anew, so that a second failure does not inherit the buttons of the first.
  choices_.clear();
  auto add = [this](Choice choice, const QString& text) {
    choices_.append(QVariantMap{{QStringLiteral("choice"), choice}, {QStringLiteral("text"), text}});
  };
  // Just the two damage kinds get buttons that act on the box file; the others get the folder, if
  // one is set, and Quit.
  if (failure.kind == StartFailure::Kind::Damaged) {
    add(RecoverReadable, tr("Recover what can be read"));
    add(StartEmpty, tr("Start with an empty list"));
  } else if (failure.kind == StartFailure::Kind::WouldLoseData) {
    add(RecoverReadable, tr("Recover what can be read"));
    add(OpenBeforeDamage, tr("Open with what is before the damage"));
  }
  if (!folder_.isEmpty()) add(OpenFolder, tr("Open the folder"));
  add(Quit, tr("Quit"));
  // Ends the busy state, for instance when a recovery has failed and its reason is shown.
  busyText_.clear();
  emit changed();
}

void StartupChoices::choose(int choice) {
  if (choice == OpenFolder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder_));
    return;
  }
  emit chosen(static_cast<Choice>(choice));
}

void StartupChoices::showBusy(const QString& text) {
  busyText_ = text;
  // Without buttons a second press cannot start another rename or recovery while the first is
  // running.
  choices_.clear();
  progress_ = 0;
  emit changed();
  emit progressChanged();
}

void StartupChoices::setProgress(double progress) {
  if (progress == progress_) return;
  progress_ = progress;
  emit progressChanged();
}

}  // namespace todo
