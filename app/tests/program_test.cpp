// The real program, started offscreen with a home folder of its own.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

#include "data/data_base.h"
#include "tesk/async/event_loop.h"
#include "tesk/async/future.h"
#include "tesk/tesk_impl.h"

namespace todo::testing {
namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // The program's documents folder is moved here through HOME, which
    // Windows does not read; on Windows, scripts/test-windows-app.sh tries
    // the installed program in a Wine prefix of its own instead.
    GTEST_SKIP() << "the documents folder of a Windows user cannot be moved for one process";
#endif
    ASSERT_TRUE(home_.isValid());
    documents_ = home_.filePath("Documents");
  }

  void TearDown() override {
    for (auto& process : processes_) {
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
    }
  }

  QProcess& launch(const QStringList& arguments = {}) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    env.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process->setProcessEnvironment(env);
    process->setProgram(TODO_PROGRAM);
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted(10000));
    processes_.push_back(std::move(process));
    return *processes_.back();
  }

  static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
      if (timer.elapsed() > timeoutMs) return false;
      QThread::msleep(50);
    }
    return true;
  }

  // Waits until the box file has content that no longer changes.
  bool waitForSettledBox() {
    QByteArray last;
    int stable = 0;
    return waitFor([&] {
      const QByteArray now = contentOf(boxFile());
      stable = (!now.isEmpty() && now == last) ? stable + 1 : 0;
      last = now;
      return stable >= 6;
    });
  }

  // What `program` wrote on standard error until it said it cannot start
  // (or a timeout passed).
  static QByteArray waitForStartFailure(QProcess& program) {
    QByteArray errors;
    waitFor([&] {
      program.waitForReadyRead(50);
      errors += program.readAllStandardError();
      return errors.contains("Todo cannot start: ");
    });
    return errors;
  }

  QString boxFile() const { return QDir(documents_).filePath("phonebox.tesk"); }

  static QByteArray contentOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  // Reads the box the way a later start does, once the program is gone.
  tesk::Value readStored(const char* key) {
    tesk::RunLoop loop;
    tesk::Tesk().init(documents_.toStdString());
    auto box = loop.run(tesk::Tesk().openBox(kBoxName));
    tesk::Value value = box->get(key);
    loop.run(box->close());
    return value;
  }

  QTemporaryDir home_;
  QString documents_;
  std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(ProgramTest, FirstStartCreatesTheBoxInTheDocumentsFolderWithTheInitialData) {
  QProcess& first = launch();
  ASSERT_TRUE(waitForSettledBox()) << first.readAllStandardError().toStdString();
  first.kill();
  first.waitForFinished(5000);

  EXPECT_EQ(readStored("QUEUES"),
            tesk::Value::list({tesk::Value::list({tesk::Value("General"), tesk::Value::list({})})}));
  EXPECT_EQ(readStored("QUEUE"), tesk::Value(0));
  // The box lies directly in the documents folder.
  EXPECT_TRUE(QFileInfo::exists(boxFile()));
}

TEST_F(ProgramTest, ASecondStartHandsOverAndLeavesTheFilesAlone) {
  QProcess& first = launch();
  ASSERT_TRUE(waitForSettledBox()) << first.readAllStandardError().toStdString();
  const QStringList before = QDir(documents_).entryList(QDir::Files | QDir::Hidden);
  const QByteArray content = contentOf(boxFile());

  QProcess& second = launch();
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
  EXPECT_EQ(QDir(documents_).entryList(QDir::Files | QDir::Hidden), before);
  EXPECT_EQ(contentOf(boxFile()), content);
  EXPECT_EQ(first.state(), QProcess::Running);
}

// What an installer does before it replaces the program.
TEST_F(ProgramTest, CloseEndsTheRunningProgramAsItsWindowWouldAndKeepsItsData) {
  QProcess& running = launch();
  ASSERT_TRUE(waitForSettledBox()) << running.readAllStandardError().toStdString();
  const QByteArray content = contentOf(boxFile());

  QProcess& closer = launch({"--close"});
  ASSERT_TRUE(closer.waitForFinished(30000));
  EXPECT_EQ(closer.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(closer.exitCode(), 0) << closer.readAllStandardError().toStdString();
  // Gone by the time the closer ends, and the way a user's close ends it.
  ASSERT_TRUE(running.waitForFinished(1000));
  EXPECT_EQ(running.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
  EXPECT_EQ(contentOf(boxFile()), content);

  // With none running there is nothing to do, and nothing is made.
  home_.remove();
  QProcess& idle = launch({"--close"});
  ASSERT_TRUE(idle.waitForFinished(10000));
  EXPECT_EQ(idle.exitCode(), 0) << idle.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(documents_));
}

TEST_F(ProgramTest, AnUnknownOptionOrAnyArgumentIsRefusedAndTouchesNothing) {
  const struct {
    QStringList arguments;
    const char* says;
  } cases[] = {
      {{"--bogus"}, "Unknown option 'bogus'."},
      {{"extra-arg"}, "Unexpected argument 'extra-arg'."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QProcess& program = launch(c.arguments);
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QByteArray errors = program.readAllStandardError();
    EXPECT_TRUE(errors.contains(c.says)) << errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(documents_)) << "no folder or file is made";
  }
}

TEST_F(ProgramTest, AStartThatCannotOpenTheBoxSaysWhyAndStartsNothing) {
  // A file where the documents folder should be: no box can be made there.
  QFile blocker(documents_);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  QProcess& program = launch();
  const QByteArray errors = waitForStartFailure(program);
  ASSERT_TRUE(errors.contains("Todo cannot start: ")) << errors.toStdString();
  EXPECT_EQ(program.state(), QProcess::Running) << "the message window stays until closed";
  EXPECT_FALSE(QFileInfo::exists(home_.filePath("Documents/phonebox.tesk")));
}

TEST_F(ProgramTest, ABoxHeldByAnotherProcessIsReportedInsteadOfOpened) {
  // This process holds the box's lock without answering as a running
  // program would.
  tesk::RunLoop loop;
  tesk::Tesk().init(documents_.toStdString());
  auto held = loop.run(tesk::Tesk().openBox(kBoxName));
  loop.run(held->put("QUEUES", tesk::Value::list({})));
  const QByteArray content = contentOf(boxFile());

  QProcess& program = launch();
  const QByteArray errors = waitForStartFailure(program);
  EXPECT_TRUE(errors.contains("Todo cannot start: ")) << errors.toStdString();
  EXPECT_TRUE(errors.contains("is in use by another program")) << errors.toStdString();
  EXPECT_FALSE(errors.contains("TeskError")) << errors.toStdString();
  EXPECT_EQ(contentOf(boxFile()), content);
  loop.run(held->close());
}

TEST_F(ProgramTest, DamageThatWouldCutAwayDataIsAskedAboutBeforeAnythingIsTouched) {
  // Two states of the list; a byte flipped in the first frame, with the
  // second intact after it, or in the last frame, the latest change.
  {
    tesk::RunLoop loop;
    tesk::Tesk().init(documents_.toStdString());
    auto box = loop.run(tesk::Tesk().openBox(kBoxName));
    loop.run(box->put("QUEUES",
                      tesk::Value::list({tesk::Value::list({tesk::Value("A"), tesk::Value::list({})})})));
    loop.run(box->put("QUEUES",
                      tesk::Value::list({tesk::Value::list({tesk::Value("B"), tesk::Value::list({})})})));
    loop.run(box->close());
  }
  const QByteArray sound = contentOf(boxFile());
  for (const qsizetype at : {qsizetype{20}, sound.size() - 20}) {
    SCOPED_TRACE(at);
    QByteArray damaged = sound;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    {
      QFile file(boxFile());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(damaged);
    }
    const QStringList before = QDir(documents_).entryList(QDir::Files | QDir::Hidden);

    QProcess& program = launch();
    const QByteArray errors = waitForStartFailure(program);
    ASSERT_TRUE(errors.contains("Todo cannot start: ")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("is damaged")) << errors.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << "the question waits for an answer";
    EXPECT_EQ(contentOf(boxFile()), damaged);
    EXPECT_EQ(QDir(documents_).entryList(QDir::Files | QDir::Hidden), before);
    program.kill();
    program.waitForFinished(5000);
  }
}

}  // namespace
}  // namespace todo::testing
