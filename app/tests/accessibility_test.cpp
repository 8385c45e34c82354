// What a screen reader reads from the window: the accessibility tree, read
// through Qt's accessibility interfaces, for the home screen, the drawer and
// the dialogs.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/future.h"
#include "box/box_base.h"
#include "data/data_base.h"
#include "pages/home.h"
#include "platform/look.h"
#include "platform/qt_event_loop.h"
#include "tesk_impl.h"

Q_IMPORT_QML_PLUGIN(TodoPlugin)

namespace todo::testing {
namespace {

struct Node {
  QAccessible::Role role;
  QString name;
  QAccessible::State state;
};

void collect(QAccessibleInterface* node, std::vector<Node>& out, int depth = 0) {
  if (node == nullptr || depth > 64) return;
  out.push_back({node->role(), node->text(QAccessible::Name), node->state()});
  for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out, depth + 1);
}

bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    tesk::EventLoop::setCurrent(&loop_);
    tesk::Tesk().init(dir_.path().toStdString());
    auto opened = tesk::Tesk().openBox(kBoxName);
    ASSERT_TRUE(waitFor([&] { return opened.isReady(); }));
    box_ = opened.get();
    box_->put(kQueuesKey,
              tesk::Value::list({tesk::Value::list({tesk::Value("Home"),
                                                    tesk::Value::list({
                                                        tesk::Value::list({tesk::Value("Buy milk"), tesk::Value(true)}),
                                                        tesk::Value::list({tesk::Value("Call mom"), tesk::Value(false)}),
                                                    })}),
                                 tesk::Value::list({tesk::Value("Work"), tesk::Value::list({})})}));
    box_->put(kQueueKey, tesk::Value(0));

    QAccessible::setActive(true);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->load(QUrl(QStringLiteral("qrc:/Todo/pages/MyApp.qml")));
    ASSERT_FALSE(engine_->rootObjects().isEmpty());
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(waitFor([&] { return window_->isExposed(); }));
    state_ = window_->findChild<MyHomePageState*>();
    ASSERT_NE(state_, nullptr);
  }

  void TearDown() override {
    engine_.reset();
    if (box_) {
      auto closed = box_->close();
      waitFor([&] { return closed.isReady(); });
    }
    QAccessible::setActive(false);
  }

  std::vector<Node> tree() {
    std::vector<Node> nodes;
    QCoreApplication::processEvents();
    collect(QAccessible::queryAccessibleInterface(window_), nodes);
    return nodes;
  }

  // The node with this role and name, or null.
  static const Node* find(const std::vector<Node>& nodes, QAccessible::Role role, const QString& name) {
    for (const Node& node : nodes) {
      if (node.role == role && node.name == name) return &node;
    }
    return nullptr;
  }

  static std::string dump(const std::vector<Node>& nodes) {
    std::string out;
    for (const Node& node : nodes) {
      out += std::to_string(node.role) + " \"" + node.name.toStdString() + "\"\n";
    }
    return out;
  }

  void popup(const char* objectName, bool open) {
    QObject* popup = window_->findChild<QObject*>(QString::fromLatin1(objectName));
    ASSERT_NE(popup, nullptr);
    if (open) QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool() == open; }));
  }

  QTemporaryDir dir_;
  QtEventLoop loop_{QCoreApplication::instance()};
  std::shared_ptr<tesk::BoxBase> box_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  QQuickWindow* window_ = nullptr;
  MyHomePageState* state_ = nullptr;
};

TEST_F(AccessibilityTest, TheHomeScreenNamesEveryControl) {
  const std::vector<Node> nodes = tree();
  SCOPED_TRACE(dump(nodes));
  EXPECT_NE(find(nodes, QAccessible::Button, "Queues"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Add to-do"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::ListItem, "Buy milk"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::ListItem, "Call mom, next to-do"), nullptr);

  int boxes = 0;
  int checked = 0;
  for (const Node& node : nodes) {
    if (node.role != QAccessible::CheckBox) continue;
    EXPECT_EQ(node.name, "Done");
    ++boxes;
    if (node.state.checked) ++checked;
  }
  EXPECT_EQ(boxes, 2);
  EXPECT_EQ(checked, 1) << "only the done item is checked";
  EXPECT_EQ(window_->title(), QString::fromUtf8("Todo \u2014 Home"));
}

TEST_F(AccessibilityTest, TheDrawerNamesTheQueuesAndTheCurrentOne) {
  popup("drawer", true);
  const std::vector<Node> nodes = tree();
  SCOPED_TRACE(dump(nodes));
  const Node* current = find(nodes, QAccessible::ListItem, "Home, current queue");
  ASSERT_NE(current, nullptr);
  EXPECT_TRUE(current->state.selected);
  EXPECT_NE(find(nodes, QAccessible::ListItem, "Work"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Add queue"), nullptr);
}

TEST_F(AccessibilityTest, DialogsNameTheirTitleFieldAndButtons) {
  state_->enqueue();
  ASSERT_TRUE(waitFor([&] {
    return window_->findChild<QObject*>("dialogBox")->property("opened").toBool();
  }));
  std::vector<Node> nodes = tree();
  {
    SCOPED_TRACE(dump(nodes));
    EXPECT_NE(find(nodes, QAccessible::Dialog, "Todo"), nullptr);
    EXPECT_NE(find(nodes, QAccessible::EditableText, "Todo"), nullptr);
    EXPECT_NE(find(nodes, QAccessible::Button, "Save"), nullptr);
  }
  state_->closeDialog();

  state_->deleteQueueConfirm(1);
  ASSERT_TRUE(waitFor([&] {
    return window_->findChild<QObject*>("confirmationBox")->property("opened").toBool();
  }));
  nodes = tree();
  SCOPED_TRACE(dump(nodes));
  EXPECT_NE(find(nodes, QAccessible::Dialog, "Are you sure you want to delete this queue?"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Delete"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Cancel"), nullptr);
}

}  // namespace
}  // namespace todo::testing

int main(int argc, char* argv[]) {
  // Listing the tests happens without a display too.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  todo::setUpLook();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
