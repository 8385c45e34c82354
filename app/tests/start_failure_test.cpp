// A start that cannot open the box: what the user is told, and setting a
// damaged box file aside so that the program can start with an empty list.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "data/data_base.h"
#include "startup/box_damage.h"
#include "startup/start_failure.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"
#include "undecodable_box.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace todo::testing {
namespace {

class StartFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tesk::Tesk().init(dir_.path().toStdString());
  }

  QString boxFile() const { return dir_.filePath("phonebox.tesk"); }

  void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  static QByteArray contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // The error of opening the box, or null when it opened (it is closed
  // again).
  std::exception_ptr openError() {
    try {
      auto box = loop_.run(tesk::Tesk().openBox(kBoxName));
      loop_.run(box->close());
      return nullptr;
    } catch (...) {
      // Let the failed opening finish cleaning up.
      loop_.runUntilIdle();
      return std::current_exception();
    }
  }

  // Runs the loop until `future` settles, also while its work runs on
  // another thread and the loop has nothing to do meanwhile.
  template <typename T>
  T settle(tesk::Future<T> future) {
    while (!future.isReady()) {
      if (!loop_.runOne()) QThread::msleep(2);
    }
    return loop_.run(std::move(future));
  }

  QStringList filesInDir() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir_;
  tesk::RunLoop loop_;
};

bool runsAsSuperuser() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

// "QUEUES" with empty queues of these names.
tesk::Value queuesNamed(std::initializer_list<const char*> names) {
  std::vector<tesk::Value> queues;
  for (const char* name : names)
    queues.push_back(tesk::Value::list({tesk::Value(name), tesk::Value::list({})}));
  return tesk::Value::list(std::move(queues));
}

TEST_F(StartFailureTest, ADamagedBoxIsNamedAndOffersRecoveryAnEmptyListOrQuit) {
  write(boxFile(), undecodableBox());
  const std::exception_ptr error = openError();
  ASSERT_TRUE(error);
  const StartFailure failure = describeStartFailure(error, boxFile());
  EXPECT_EQ(failure.kind, StartFailure::Kind::Damaged);
  EXPECT_TRUE(failure.message.contains(QDir::toNativeSeparators(boxFile()))) << failure.message.toStdString();
  EXPECT_TRUE(failure.message.contains("damaged"));
  EXPECT_FALSE(failure.message.contains("TeskError"));
  EXPECT_EQ(contentOf(boxFile()), undecodableBox()) << "a failed start leaves the file alone";

  StartupChoices choices;
  choices.show(failure);
  ASSERT_EQ(choices.choices().size(), 3);
  EXPECT_EQ(choices.choices()[0].toMap()["text"].toString(), "Recover what can be read");
  EXPECT_EQ(choices.choices()[1].toMap()["text"].toString(), "Start with an empty list");
  EXPECT_EQ(choices.choices()[2].toMap()["text"].toString(), "Quit");
  QSignalSpy chosen(&choices, &StartupChoices::chosen);
  choices.choose(choices.choices()[1].toMap()["choice"].toInt());
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen[0][0].value<StartupChoices::Choice>(), StartupChoices::StartEmpty);
}

TEST_F(StartFailureTest, SettingTheDamagedBoxAsideKeepsItsBytesAndLeavesRoomForAFreshBox) {
  const QByteArray damaged = undecodableBox();
  write(boxFile(), damaged);
  ASSERT_TRUE(openError());
  const QDateTime when = QDateTime::fromString(QStringLiteral("2026-12-16T10:39:34Z"), Qt::ISODate);
  // A file of that name already exists: it is not replaced.
  const QString taken = dir_.filePath("phonebox.damaged-20261216T103934Z.tesk");
  write(taken, "older");

  const QString kept = setDamagedBoxAside(boxFile(), when);
  EXPECT_EQ(kept, dir_.filePath("phonebox.damaged-20261216T103934Z-2.tesk"));
  EXPECT_EQ(contentOf(kept), damaged);
  EXPECT_EQ(contentOf(taken), "older");
  EXPECT_FALSE(QFile::exists(boxFile()));

  // The fresh box opens, takes data and keeps it.
  auto box = loop_.run(tesk::Tesk().openBox(kBoxName));
  loop_.run(box->put(kQueueKey, tesk::Value(0)));
  loop_.run(box->close());
  box = loop_.run(tesk::Tesk().openBox(kBoxName));
  EXPECT_EQ(box->get(kQueueKey), tesk::Value(0));
  loop_.run(box->close());
  EXPECT_EQ(contentOf(kept), damaged);

  // Nothing to rename: nothing happens.
  EXPECT_TRUE(setDamagedBoxAside(dir_.filePath("absent.tesk"), when).isEmpty());
}

TEST_F(StartFailureTest, RecoveringADamagedBoxKeepsWhatCanBeReadAndTheDamagedFile) {
  // Two good entries written by the engine, then a frame that cannot be
  // decoded, then a later value of the first entry.
  auto box = loop_.run(tesk::Tesk().openBox(kBoxName));
  loop_.run(box->put(kQueueKey, tesk::Value(1)));
  loop_.run(box->put("other", tesk::Value(std::string("kept"))));
  loop_.run(box->close());
  const QByteArray good = contentOf(boxFile());
  box = loop_.run(tesk::Tesk().openBox(kBoxName));
  loop_.run(box->put(kQueueKey, tesk::Value(2)));
  loop_.run(box->close());
  const QByteArray last = contentOf(boxFile()).mid(good.size());
  const QByteArray damaged = good + undecodableBox() + last;
  write(boxFile(), damaged);
  ASSERT_TRUE(openError());

  const QString kept = setDamagedBoxAside(boxFile(), QDateTime::currentDateTimeUtc());
  ASSERT_FALSE(kept.isEmpty());
  const Recovery recovery = settle(recoverDamagedBox(kept, boxFile()));
  EXPECT_EQ(recovery.entries, 2);
  EXPECT_FALSE(recovery.searchStopped);
  EXPECT_EQ(contentOf(kept), damaged) << "the damaged file is only read";
  const QString notice = describeRecovery(recovery, kept);
  EXPECT_TRUE(notice.startsWith("What could be read was recovered")) << notice.toStdString();
  EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(kept))) << notice.toStdString();

  box = loop_.run(tesk::Tesk().openBox(kBoxName));
  EXPECT_EQ(box->get(kQueueKey), tesk::Value(2));
  EXPECT_EQ(box->get("other"), tesk::Value(std::string("kept")));
  loop_.run(box->close());
}

TEST_F(StartFailureTest, ARecoveryThatReadNothingSaysSo) {
  // Nothing in it is a frame.
  QByteArray random(4096, '\0');
  for (int i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);
  write(boxFile(), random);
  const QString kept = setDamagedBoxAside(boxFile(), QDateTime::currentDateTimeUtc());
  ASSERT_FALSE(kept.isEmpty());
  const Recovery recovery = settle(recoverDamagedBox(kept, boxFile()));
  EXPECT_EQ(recovery.entries, 0);
  EXPECT_FALSE(recovery.searchStopped);
  EXPECT_EQ(contentOf(kept), random);

  // What the screen then says, for every outcome: a recovery of nothing is
  // never announced as one, and a search that gave up says so.
  const struct {
    Recovery recovery;
    const char* says;
  } cases[] = {
      {{0, false}, "Nothing could be read from the damaged to-do list"},
      {{0, true}, "Todo gave up searching part of it"},
      {{3, false}, "What could be read was recovered"},
      {{3, true}, "Todo gave up searching the rest"},
  };
  for (const auto& c : cases) {
    const QString notice = describeRecovery(c.recovery, kept);
    EXPECT_TRUE(notice.contains(c.says)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(kept))) << notice.toStdString();
    EXPECT_EQ(notice.contains("recovered"), c.recovery.entries > 0) << notice.toStdString();
  }
}

TEST_F(StartFailureTest, ADamagedLastFrameIsAskedAboutAndEachAnswerKeepsItsBytes) {
  // The user's latest change, "QUEUES" [A, B], is the last frame; one of
  // its bits is flipped.
  auto box = loop_.run(tesk::Tesk().openBox(kBoxName));
  loop_.run(box->put(kQueuesKey, queuesNamed({"A"})));
  loop_.run(box->put(kQueueKey, tesk::Value(0)));
  const qint64 last = contentOf(boxFile()).size();
  loop_.run(box->put(kQueuesKey, queuesNamed({"A", "B"})));
  loop_.run(box->close());
  QByteArray original = contentOf(boxFile());
  original[original.size() - 20] = static_cast<char>(original[original.size() - 20] ^ 0x04);
  write(boxFile(), original);

  std::exception_ptr refused;
  try {
    loop_.run(refuseSilentDamage(boxFile()));
  } catch (...) { refused = std::current_exception(); }
  ASSERT_TRUE(refused) << "the last change is not cut without a word";
  const StartFailure failure = describeStartFailure(refused, boxFile());
  EXPECT_EQ(failure.kind, StartFailure::Kind::WouldLoseData);
  EXPECT_TRUE(failure.message.contains("is damaged")) << failure.message.toStdString();
  EXPECT_TRUE(failure.message.contains("your latest changes")) << failure.message.toStdString();
  EXPECT_EQ(contentOf(boxFile()), original);

  // Open with what is before the damage: the damaged frame is kept beside.
  {
    auto opened = loop_.run(tesk::Tesk().openBox(kBoxName));
    EXPECT_EQ(opened->get(kQueuesKey), queuesNamed({"A"}));
    loop_.run(opened->close());
    const QString side = newestDamagedSideFile(boxFile());
    ASSERT_FALSE(side.isEmpty());
    EXPECT_EQ(contentOf(side), original.mid(last));
    EXPECT_EQ(contentOf(boxFile()), original.left(last));
    QFile::remove(side);
  }

  // Recover what can be read: what is before the damage, with the
  // damaged file kept whole.
  write(boxFile(), original);
  const QString kept = setDamagedBoxAside(boxFile(), QDateTime::currentDateTimeUtc());
  ASSERT_FALSE(kept.isEmpty());
  const Recovery recovery = settle(recoverDamagedBox(kept, boxFile()));
  EXPECT_EQ(recovery.entries, 2);
  EXPECT_EQ(contentOf(kept), original);
  auto recovered = loop_.run(tesk::Tesk().openBox(kBoxName));
  EXPECT_EQ(recovered->get(kQueuesKey), queuesNamed({"A"}));
  EXPECT_EQ(recovered->get(kQueueKey), tesk::Value(0));
  loop_.run(recovered->close());
}

TEST_F(StartFailureTest, OnlyDamageThatWouldCutAwayDataIsAskedAbout) {
  // Three appends: "QUEUES" [A], "QUEUE" 0, "QUEUES" [A, B].
  auto box = loop_.run(tesk::Tesk().openBox(kBoxName));
  loop_.run(box->put(kQueuesKey, queuesNamed({"A"})));
  const qint64 second = contentOf(boxFile()).size();
  loop_.run(box->put(kQueueKey, tesk::Value(0)));
  const qint64 third = contentOf(boxFile()).size();
  loop_.run(box->put(kQueuesKey, queuesNamed({"A", "B"})));
  loop_.run(box->close());
  const QByteArray sound = contentOf(boxFile());
  auto flipped = [&](qint64 at) {
    QByteArray bytes = sound;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
  };
  QByteArray random(4096, '\0');
  for (int i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 7919 + 13) % 251);

  const struct {
    const char* name;
    QByteArray bytes;
    bool asks;
    qint64 cutAt;
  } cases[] = {
      {"a sound file", sound, false, -1},
      {"no file", QByteArray(), false, -1},
      {"a torn last append", sound.left(sound.size() - 3), false, -1},
      {"a damaged last frame", flipped(third + 6), true, third},
      {"the byte at offset 20", flipped(20), true, 0},
      {"a byte of the middle frame", flipped(second + 6), true, second},
      {"random bytes", random, true, 0},
  };
  for (const auto& c : cases) {
    QFile::remove(boxFile());
    if (!c.bytes.isEmpty()) write(boxFile(), c.bytes);
    const QStringList before = filesInDir();
    const std::optional<BoxDamage> damage = damageToAskAbout(boxFile());
    EXPECT_EQ(damage.has_value(), c.asks) << c.name;
    if (damage) {
      EXPECT_EQ(damage->cutAt, c.cutAt) << c.name;
      EXPECT_EQ(damage->fileSize, c.bytes.size()) << c.name;
      const QString told = describeBoxDamage(*damage, boxFile());
      EXPECT_TRUE(told.contains(QDir::toNativeSeparators(boxFile()))) << told.toStdString();
    }
    // Looking changes nothing.
    EXPECT_EQ(contentOf(boxFile()), c.bytes) << c.name;
    EXPECT_EQ(filesInDir(), before) << c.name;
  }
}

TEST_F(StartFailureTest, EachAnswerToDamageKeepsTheOriginalBytes) {
  // Four appends; the second ("QUEUE" 0) is damaged, good frames follow.
  auto box = loop_.run(tesk::Tesk().openBox(kBoxName));
  loop_.run(box->put(kQueuesKey, queuesNamed({"A"})));
  const qint64 second = contentOf(boxFile()).size();
  loop_.run(box->put(kQueueKey, tesk::Value(0)));
  loop_.run(box->put(kQueuesKey, queuesNamed({"A", "B"})));
  loop_.run(box->put(kQueueKey, tesk::Value(1)));
  loop_.run(box->close());
  QByteArray original = contentOf(boxFile());
  original[second + 5] = static_cast<char>(original[second + 5] ^ 0x01);

  struct Outcome {
    tesk::Value queues;
    tesk::Value queue;
  };
  auto reopen = [&] {
    auto opened = loop_.run(tesk::Tesk().openBox(kBoxName));
    Outcome outcome{opened->get(kQueuesKey), opened->get(kQueueKey)};
    loop_.run(opened->close());
    return outcome;
  };

  // Quit: the question comes before anything is touched.
  write(boxFile(), original);
  const QStringList before = filesInDir();
  std::exception_ptr refused;
  try {
    loop_.run(refuseSilentDamage(boxFile()));
  } catch (...) { refused = std::current_exception(); }
  ASSERT_TRUE(refused);
  const StartFailure failure = describeStartFailure(refused, boxFile());
  EXPECT_EQ(failure.kind, StartFailure::Kind::WouldLoseData);
  EXPECT_TRUE(failure.message.contains(QDir::toNativeSeparators(boxFile()))) << failure.message.toStdString();
  StartupChoices choices;
  choices.show(failure);
  ASSERT_EQ(choices.choices().size(), 3);
  EXPECT_EQ(choices.choices()[0].toMap()["text"].toString(), "Recover what can be read");
  EXPECT_EQ(choices.choices()[1].toMap()["text"].toString(), "Open with what is before the damage");
  EXPECT_EQ(choices.choices()[1].toMap()["choice"].toInt(), StartupChoices::OpenBeforeDamage);
  EXPECT_EQ(choices.choices()[2].toMap()["text"].toString(), "Quit");
  EXPECT_EQ(contentOf(boxFile()), original);
  EXPECT_EQ(filesInDir(), before);

  // Open with what is before the damage: the cut-off bytes are kept.
  {
    auto opened = loop_.run(tesk::Tesk().openBox(kBoxName));
    loop_.run(opened->close());
    const QString side = newestDamagedSideFile(boxFile());
    ASSERT_FALSE(side.isEmpty());
    EXPECT_EQ(contentOf(side), original.mid(second));
    EXPECT_EQ(contentOf(boxFile()), original.left(second));
    const Outcome outcome = reopen();
    EXPECT_EQ(outcome.queues, queuesNamed({"A"}));
    EXPECT_TRUE(outcome.queue.isNull());
    QFile::remove(side);
  }

  // Recover what can be read: the later frames come back; the damaged
  // file is kept whole.
  {
    write(boxFile(), original);
    QVector<double> shares;
    const QString kept = setDamagedBoxAside(boxFile(), QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(kept.isEmpty());
    settle(recoverDamagedBox(kept, boxFile(), [&](double share) { shares.append(share); }));
    EXPECT_EQ(contentOf(kept), original);
    ASSERT_FALSE(shares.isEmpty());
    EXPECT_EQ(shares.last(), 1.0);
    const Outcome outcome = reopen();
    EXPECT_EQ(outcome.queues, queuesNamed({"A", "B"}));
    EXPECT_EQ(outcome.queue, tesk::Value(1));
  }
}

TEST_F(StartFailureTest, ABoxInUseOrAFolderOrFileThatCannotBeUsedIsSaidInPlainWords) {
  // (A real second process holding the box is tried in program_test.)
  std::exception_ptr error = std::make_exception_ptr(tesk::BoxLockedError("held"));
  StartFailure failure = describeStartFailure(error, boxFile());
  EXPECT_EQ(failure.kind, StartFailure::Kind::InUse);
  EXPECT_TRUE(failure.message.contains("in use by another program"));
  EXPECT_TRUE(failure.message.contains(QDir::toNativeSeparators(boxFile())));
  StartupChoices choices;
  choices.show(failure);
  EXPECT_EQ(choices.choices().size(), 1) << "only Quit";

  // What stands in the way of the box file, and what the message then names
  // and says. Each case opens the box in a documents folder of its own.
  const struct {
    const char* name;
    std::function<void(const QString& documents)> prepare;
    bool needsPermissions;
    bool namesFile;
    const char* says;
  } cases[] = {
      {"a file where the folder should be", [&](const QString& documents) { write(documents, "x"); }, false,
       false, "the folder"},
      {"a folder where the file should be",
       [](const QString& documents) {
         ASSERT_TRUE(QDir().mkpath(QDir(documents).filePath("phonebox.tesk")));
       },
       false, true, "is a folder"},
      {"a file that may not be read",
       [&](const QString& documents) {
         ASSERT_TRUE(QDir().mkpath(documents));
         const QString file = QDir(documents).filePath("phonebox.tesk");
         write(file, "");
         ASSERT_TRUE(QFile::setPermissions(file, QFile::WriteOwner));
       },
       true, true, "permission to read and write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Permissions do not hold back the superuser: run as root, the file
    // opens and the case without read permission is skipped.
    if (c.needsPermissions && runsAsSuperuser()) continue;
    const QString documents = dir_.filePath(QString::fromLatin1(c.name).replace(' ', '-'));
    c.prepare(documents);
    tesk::Tesk().init(documents.toStdString());
    error = openError();
    ASSERT_TRUE(error);
    const QString file = QDir(documents).filePath("phonebox.tesk");
    failure = describeStartFailure(error, file);
    EXPECT_EQ(failure.kind, StartFailure::Kind::NoAccess);
    const QString told = failure.message;
    EXPECT_TRUE(told.contains(c.says)) << told.toStdString();
    EXPECT_EQ(told.contains(QDir::toNativeSeparators(file)), c.namesFile) << told.toStdString();
    EXPECT_EQ(told.contains("the folder \"" + QDir::toNativeSeparators(documents)), !c.namesFile)
        << "the folder is blamed only when it is at fault: " << told.toStdString();
    EXPECT_FALSE(told.contains("TeskError"));
    // The folder the file lies in can be opened from the message, then Quit.
    choices.show(failure);
    ASSERT_EQ(choices.choices().size(), 2);
    EXPECT_EQ(choices.choices()[0].toMap()["text"].toString(), "Open the folder");
    EXPECT_EQ(choices.choices()[0].toMap()["choice"].toInt(), StartupChoices::OpenFolder);
    EXPECT_EQ(failure.folder, c.namesFile ? documents : dir_.path()) << "a folder that is there";
    EXPECT_EQ(choices.choices()[1].toMap()["text"].toString(), "Quit");
  }
}

}  // namespace
}  // namespace todo::testing
