// The start's decisions, without a window: which box file is opened after
// which answer to damage, what the screen is told once it is up, and what
// the start-up window offers when the box cannot be opened. Each case runs
// the real flow on a real box file in a temporary documents folder.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/data_base.h"
#include "startup/box_damage.h"
#include "startup/startup_flow.h"
#include "tesk/async/event_loop.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_error.h"
#include "tesk/tesk_impl.h"
#include "undecodable_box.h"

namespace todo::testing {
namespace {

// The start-up flow with its two windows replaced by records of what they
// would have shown.
class WindowlessFlow : public StartupFlow {
 public:
  using StartupFlow::StartupFlow;

  int startupWindowsShown = 0;
  // The notice the screen was built with, once it was.
  std::optional<QString> shellNotice;

 protected:
  void _showStartupWindow() override { ++startupWindowsShown; }
  bool _buildShell(const QString& notice) override {
    shellNotice = notice;
    return true;
  }
};

// The QML engine the flow hands its windows to needs an application.
void ensureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "todo_tests";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

QByteArray contentOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool offers(const StartupChoices& choices, StartupChoices::Choice choice) {
  for (const QVariant& offered : choices.choices()) {
    if (offered.toMap().value(QStringLiteral("choice")).toInt() == choice) return true;
  }
  return false;
}

class StartupFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApplication();
    engine_ = std::make_unique<QQmlApplicationEngine>();
    ASSERT_TRUE(dir_.isValid());
    tesk::EventLoop::setCurrent(&loop_);
  }

  void TearDown() override {
    if (tesk::Tesk().isBoxOpen(kBoxName)) loop_.run(tesk::Tesk().box(kBoxName)->close());
    loop_.runUntilIdle();
  }

  QString boxFile() const { return dir_.filePath(QStringLiteral("phonebox.tesk")); }

  // Writes three entries, "a", "b" and "c", in that order, and returns the
  // file's size after each.
  std::vector<qint64> writeThreeEntries() {
    tesk::TeskImpl registry;
    registry.init(dir_.path().toStdString());
    auto box = loop_.run(registry.openBox(kBoxName));
    std::vector<qint64> sizes;
    for (const char* key : {"a", "b", "c"}) {
      loop_.run(box->put(key, std::string("value of ") + key));
      sizes.push_back(contentOf(boxFile()).size());
    }
    loop_.run(box->close());
    return sizes;
  }

  // A box file whose frame of "b" fails its checksum while "c" after it is
  // sound: opening would cut away "c" too.
  QByteArray damageTheMiddleEntry() {
    const std::vector<qint64> sizes = writeThreeEntries();
    QByteArray bytes = contentOf(boxFile());
    const qint64 inB = (sizes[0] + sizes[1]) / 2;
    bytes[inB] = static_cast<char>(bytes[inB] ^ 0x10);
    QFile file(boxFile());
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return bytes;
  }

  // Runs the loop until the flow has built the screen or shown the start-up
  // window (again), also while the work runs on another thread; then lets
  // what is still queued run, as it does before a user can answer (a failed
  // opening releases the box's lock a few turns after it reports).
  void settle(const WindowlessFlow& flow, int windowsBefore) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!flow.shellNotice && flow.startupWindowsShown == windowsBefore &&
           std::chrono::steady_clock::now() < giveUp) {
      if (!loop_.runOne()) QThread::msleep(2);
    }
    loop_.runUntilIdle();
  }

  std::optional<std::string> stored(const char* key) {
    const tesk::Value value = tesk::Tesk().box(kBoxName)->get(key);
    if (value.isNull()) return std::nullopt;
    return value.as<std::string>();
  }

  QTemporaryDir dir_;
  tesk::RunLoop loop_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
};

TEST_F(StartupFlowTest, ASoundOrMissingBoxOpensAndTheScreenStartsWithoutANotice) {
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing box" : "no box file yet");
    if (existing) writeThreeEntries();
    WindowlessFlow flow(*engine_, QUrl(), dir_.path());
    ASSERT_TRUE(flow.begin());
    settle(flow, 0);
    ASSERT_TRUE(flow.shellNotice);
    EXPECT_EQ(*flow.shellNotice, QString());
    EXPECT_EQ(flow.startupWindowsShown, 0);
    EXPECT_FALSE(flow.failed());
    ASSERT_TRUE(tesk::Tesk().isBoxOpen(kBoxName));
    EXPECT_EQ(tesk::Tesk().box(kBoxName)->length(), existing ? 3 : 0);
    loop_.run(tesk::Tesk().box(kBoxName)->close());
  }
}

// Damage that opening would cut away stops the start; each answer opens
// the box it promises, says so on the screen, and keeps the damaged bytes.
TEST_F(StartupFlowTest, EachAnswerToDamageOpensWhatItPromisesAndSaysWhereTheDamageWent) {
  struct Case {
    const char* name;
    StartupChoices::Choice choice;
    // What the box holds once the screen is up, by key.
    std::optional<std::string> a, b, c;
    // The notice, given the file the damaged bytes were kept in.
    std::function<QString(const QString& keptIn)> notice;
  };
  const std::vector<Case> cases = {
      {"recover what can be read", StartupChoices::RecoverReadable, "value of a", std::nullopt, "value of c",
       [](const QString& kept) {
         return describeRecovery({2, false}, kept);
       }},
      {"open with what is before the damage", StartupChoices::OpenBeforeDamage, "value of a", std::nullopt,
       std::nullopt,
       [](const QString& kept) {
         return QStringLiteral("Opened with what is before the damage; the rest was kept in \"%1\".")
             .arg(QDir::toNativeSeparators(kept));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) QFile::remove(dir_.filePath(name));
    const QByteArray damaged = damageTheMiddleEntry();

    WindowlessFlow flow(*engine_, QUrl(), dir_.path());
    ASSERT_TRUE(flow.begin());
    settle(flow, 0);
    ASSERT_EQ(flow.startupWindowsShown, 1) << "the start stops to ask";
    EXPECT_TRUE(flow.failed());
    EXPECT_FALSE(flow.shellNotice);
    EXPECT_FALSE(tesk::Tesk().isBoxOpen(kBoxName));
    EXPECT_EQ(contentOf(boxFile()), damaged) << "nothing is touched before the answer";
    EXPECT_EQ(flow.choices().message(), describeBoxDamage(*damageToAskAbout(boxFile()), boxFile()));
    ASSERT_TRUE(offers(flow.choices(), c.choice));

    flow.choices().choose(c.choice);
    settle(flow, 1);
    ASSERT_TRUE(flow.shellNotice) << flow.choices().message().toStdString();
    EXPECT_FALSE(flow.failed());
    ASSERT_TRUE(tesk::Tesk().isBoxOpen(kBoxName));
    EXPECT_EQ(stored("a"), c.a);
    EXPECT_EQ(stored("b"), c.b);
    EXPECT_EQ(stored("c"), c.c);

    // The damaged bytes lie beside the box: the whole file set aside, or
    // what opening cut off.
    QString keptIn;
    for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
      if (name.contains(QStringLiteral(".damaged-"))) keptIn = dir_.filePath(name);
    }
    ASSERT_FALSE(keptIn.isEmpty());
    EXPECT_TRUE(damaged.endsWith(contentOf(keptIn)));
    if (c.choice == StartupChoices::RecoverReadable) {
      EXPECT_EQ(contentOf(keptIn), damaged) << "the whole damaged file is kept";
    }
    EXPECT_EQ(*flow.shellNotice, c.notice(keptIn));
    loop_.run(tesk::Tesk().box(kBoxName)->close());
  }
}

// A box file that cannot be decoded at all (a sound checksum over an
// unknown type id) offers an empty list, which keeps the old file whole.
TEST_F(StartupFlowTest, AnUndecodableBoxCanBeSetAsideForAnEmptyList) {
  const QByteArray bytes = undecodableBox();
  {
    QFile file(boxFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  WindowlessFlow flow(*engine_, QUrl(), dir_.path());
  ASSERT_TRUE(flow.begin());
  settle(flow, 0);
  ASSERT_EQ(flow.startupWindowsShown, 1);
  ASSERT_TRUE(offers(flow.choices(), StartupChoices::StartEmpty)) << flow.choices().message().toStdString();

  flow.choices().choose(StartupChoices::StartEmpty);
  settle(flow, 1);
  ASSERT_TRUE(flow.shellNotice) << flow.choices().message().toStdString();
  EXPECT_EQ(tesk::Tesk().box(kBoxName)->length(), 0);
  QString keptIn;
  for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
    if (name.contains(QStringLiteral(".damaged-"))) keptIn = dir_.filePath(name);
  }
  ASSERT_FALSE(keptIn.isEmpty());
  EXPECT_EQ(contentOf(keptIn), bytes);
  EXPECT_EQ(
      *flow.shellNotice,
      QStringLiteral("The damaged to-do list was kept as \"%1\".").arg(QDir::toNativeSeparators(keptIn)));
}

TEST_F(StartupFlowTest, ABoxHeldElsewhereOrNoDocumentsFolderStopsTheStartAndSaysWhy) {
  {
    SCOPED_TRACE("no documents folder");
    WindowlessFlow flow(*engine_, QUrl(), QString());
    ASSERT_TRUE(flow.begin()) << "the window says why before the program ends";
    EXPECT_EQ(flow.startupWindowsShown, 1);
    EXPECT_TRUE(flow.failed());
    EXPECT_EQ(flow.choices().message(), "The documents folder of this user cannot be determined.");
  }
  {
    SCOPED_TRACE("the box held by another registry");
    tesk::TeskImpl other;
    other.init(dir_.path().toStdString());
    auto held = loop_.run(other.openBox(kBoxName));
    WindowlessFlow flow(*engine_, QUrl(), dir_.path());
    ASSERT_TRUE(flow.begin());
    settle(flow, 0);
    EXPECT_EQ(flow.startupWindowsShown, 1);
    EXPECT_FALSE(flow.shellNotice);
    EXPECT_TRUE(flow.failed());
    EXPECT_EQ(flow.choices().message(),
              describeStartFailure(std::make_exception_ptr(tesk::BoxLockedError("held")), boxFile()).message);
    loop_.run(held->close());
  }
}

}  // namespace
}  // namespace todo::testing
