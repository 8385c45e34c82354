// What a screen reader reads from the window: the accessibility tree, read
// through Qt's accessibility interfaces, for the home screen, the drawer and
// the dialogs. Offscreen there is no accessibility bridge, so only items
// that set accessible properties themselves appear; the popups' own items
// (the drawer, the menus) are named only for a real bridge.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/data_base.h"
#include "pages/home.h"
#include "platform/look.h"
#include "platform/qt_event_loop.h"
#include "tesk/async/future.h"
#include "tesk/box/box_base.h"
#include "tesk/tesk_impl.h"

// Runs the application's QML screen over a box in a temporary folder and compares its accessible
// items with the roles, names and states expected. The box starts with two queues: Home, with "Buy
// milk" done and "Call mom" open, and Work, which is empty. Tests make changes through the page's
// state object, QML methods, key presses or accessible actions, and since those show up only as
// events are processed, waitFor usually stands between change and check. tree() gives copies that
// do not follow the screen; tests that press an entry walk the live interfaces. The QML module is
// a static plugin and has to be imported by hand.
Q_IMPORT_QML_PLUGIN(TodoPlugin)

namespace todo::testing {
namespace {

// A copy of what the tests compare, usable after the interface it was read from has gone.
struct Node {
  QAccessible::Role role;
  QString name;
  QAccessible::State state;
};

// Puts a node before its children and keeps siblings in order. The depth limit ends the walk if
// the tree should loop back on itself; with the root at depth 0, up to 65 levels are read.
void collect(QAccessibleInterface* node, std::vector<Node>& out, int depth = 0) {
  if (node == nullptr || depth > 64) return;
  out.push_back({node->role(), node->text(QAccessible::Name), node->state()});
  for (int i = 0; i < node->childCount(); ++i) collect(node->child(i), out, depth + 1);
}

// Runs the event loop until `condition` holds and gives up after five seconds. The condition is
// tested before any event is handled, and may be tested many times, so calling it again must do no
// harm.
bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// GoogleTest makes a new fixture for each test, so no test sees the items, folder or window of
// another. SetUp goes from the loop to the box to the window, and TearDown takes them down the
// other way round.
class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Has to come before the box is opened, because the opening goes on through the current loop.
    tesk::EventLoop::setCurrent(&loop_);
    tesk::Tesk().init(dir_.path().toStdString());
    auto opened = tesk::Tesk().openBox(kBoxName);
    // The future settles while events run on this same thread, so they are let run before get() is
    // called.
    ASSERT_TRUE(waitFor([&] { return opened.isReady(); }));
    box_ = opened.get();
    // A queue is a list of its name and its items, an item a list of its text and whether it is
    // done. This is stored before the QML is loaded, so that the page finds it when it starts. As
    // "Buy milk" is done, "Call mom" is the next to-do.
    box_->put(kQueuesKey,
              tesk::Value::list(
                  {tesk::Value::list({tesk::Value("Home"),
                                      tesk::Value::list({
                                          tesk::Value::list({tesk::Value("Buy milk"), tesk::Value(true)}),
                                          tesk::Value::list({tesk::Value("Call mom"), tesk::Value(false)}),
                                      })}),
                   tesk::Value::list({tesk::Value("Work"), tesk::Value::list({})})}));
    box_->put(kQueueKey, tesk::Value(0));

    // Offscreen no assistive program asks for accessibility, so it is switched on by hand, before
    // the items are made.
    QAccessible::setActive(true);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/"));
    engine_->load(QUrl(QStringLiteral("qrc:/Todo/pages/MyApp.qml")));
    // A fatal failure in SetUp keeps the test body from running, which is why the tests use
    // `window_` and `state_` without checking them.
    ASSERT_FALSE(engine_->rootObjects().isEmpty());
    window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().constFirst());
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(waitFor([&] { return window_->isExposed(); }));
    state_ = window_->findChild<MyHomePageState*>();
    ASSERT_NE(state_, nullptr);
  }

  void TearDown() override {
    // The screen goes before the box, so that no QML object is left using a closed box.
    engine_.reset();
    // TearDown also runs after a SetUp that stopped early, when there may be no box. Closing needs
    // the event loop as opening does.
    if (box_) {
      auto closed = box_->close();
      waitFor([&] { return closed.isReady(); });
    }
    QAccessible::setActive(false);
  }

  // Handles the events that are waiting, but a change that takes longer may not be in the result
  // yet; tests then call this inside waitFor, which reads the tree anew at each try.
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

  // Text for failure messages, with roles as the numbers of Qt's enum.
  static std::string dump(const std::vector<Node>& nodes) {
    std::string out;
    for (const Node& node : nodes) {
      out += std::to_string(node.role) + " \"" + node.name.toStdString() + "\"\n";
    }
    return out;
  }

  // `opened` turns true only when the opening transition is over, so the contents are in place on
  // return. With `open` false nothing is called; the helper just waits. A failed ASSERT leaves
  // this helper, not the test that called it.
  void popup(const char* objectName, bool open) {
    QObject* popup = window_->findChild<QObject*>(QString::fromLatin1(objectName));
    ASSERT_NE(popup, nullptr);
    if (open) QMetaObject::invokeMethod(popup, "open");
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool() == open; }));
  }

  // Members are destroyed from the last to the first, so the folder outlives the box whose file
  // lies in it.
  QTemporaryDir dir_;
  // The fixture is made while the tests run, when main has already created the application that
  // this loop needs.
  QtEventLoop loop_{QCoreApplication::instance()};
  std::shared_ptr<tesk::BoxBase> box_;
  std::unique_ptr<QQmlApplicationEngine> engine_;
  // Both pointers lead to objects owned by the engine and must not be used once it is reset.
  QQuickWindow* window_ = nullptr;
  MyHomePageState* state_ = nullptr;
};

TEST_F(AccessibilityTest, TheHomeScreenNamesEveryControl) {
  const std::vector<Node> nodes = tree();
  // Adds the whole tree to the message of a failure in this scope, so that a wrong name can be
  // seen beside the missing one.
  SCOPED_TRACE(dump(nodes));
  EXPECT_NE(find(nodes, QAccessible::Button, "Queues"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Add to-do"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::ListItem, "Buy milk, done"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::ListItem, "Call mom, next to-do"), nullptr);
  EXPECT_EQ(window_->title(), QString::fromUtf8("Todo \u2014 Home"));
  // A queue without a name: the title is the program's alone.
  state_->editQueue(0, "Home");
  state_->setInputText(QString());
  state_->dialogSave();
  // The dash has to go as well, not just the name after it.
  EXPECT_TRUE(waitFor([&] { return window_->title() == "Todo"; })) << window_->title().toStdString();
}

// Each kind of row says what it is in words: a screen reader need not
// announce a list item's checked state, so being done is in the name too,
// and each check box is named after its item.
TEST_F(AccessibilityTest, EachRowSaysWhetherItIsDoneOpenOrNext) {
  // The stored items show just "done" and "next to-do". A third, added behind the open "Call mom",
  // is open without being next.
  state_->enqueue();
  state_->setInputText("Pay rent");
  state_->dialogSave();
  // Waiting for the check box of the new row makes sure that the row has been built before the
  // tree is kept for the checks below.
  ASSERT_TRUE(waitFor([&] { return find(tree(), QAccessible::CheckBox, "Done: Pay rent") != nullptr; }))
      << dump(tree());
  const std::vector<Node> nodes = tree();
  SCOPED_TRACE(dump(nodes));
  const struct {
    const char* kind;
    const char* row;
    const char* checkBox;
    bool done;
  } rows[] = {
      {"done", "Buy milk, done", "Done: Buy milk", true},
      {"next to-do", "Call mom, next to-do", "Done: Call mom", false},
      {"open", "Pay rent", "Done: Pay rent", false},
  };
  for (const auto& r : rows) {
    const Node* row = find(nodes, QAccessible::ListItem, r.row);
    ASSERT_NE(row, nullptr) << r.kind;
    EXPECT_TRUE(row->state.checkable) << r.kind;
    // The state flags are one-bit numbers; bool() gives them the same type as `done`.
    EXPECT_EQ(bool(row->state.checked), r.done) << r.kind;
    const Node* box = find(nodes, QAccessible::CheckBox, r.checkBox);
    ASSERT_NE(box, nullptr) << r.kind;
    EXPECT_EQ(bool(box->state.checked), r.done) << r.kind;
  }
  // Looking up names would not notice a check box too many, so they are counted as well.
  int boxes = 0;
  for (const Node& node : nodes) boxes += node.role == QAccessible::CheckBox ? 1 : 0;
  EXPECT_EQ(boxes, 3) << "one check box a row";
}

TEST_F(AccessibilityTest, TheFindFieldTheMenuButtonAndTheEmptyQueueHintAreNamed) {
  QObject* pane = window_->findChild<QObject*>("itemPane");
  ASSERT_NE(pane, nullptr);
  EXPECT_NE(find(tree(), QAccessible::Button, "More actions"), nullptr) << dump(tree());
  QMetaObject::invokeMethod(pane, "openFind");
  ASSERT_TRUE(waitFor([&] { return find(tree(), QAccessible::EditableText, "Find to-dos") != nullptr; }))
      << dump(tree());
  // An untyped parameter of a QML function is a QVariant to the meta-object system, so a plain
  // bool argument would not match.
  QMetaObject::invokeMethod(pane, "closeFind", Q_ARG(QVariant, true));
  // Queue 1 is Work, which has no items, so the hint has to appear.
  state_->changeQueue(1);
  ASSERT_TRUE(waitFor([&] {
    return find(tree(), QAccessible::StaticText,
                QString::fromUtf8("Nothing to do \u2014 add a to-do with +")) != nullptr;
  })) << dump(tree());
}

TEST_F(AccessibilityTest, TheDrawerNamesTheQueuesAndTheCurrentOne) {
  popup("drawer", true);
  const std::vector<Node> nodes = tree();
  SCOPED_TRACE(dump(nodes));
  EXPECT_NE(find(nodes, QAccessible::List, "Queues"), nullptr);
  // Each with how many of its to-dos are still to do.
  const Node* current = find(nodes, QAccessible::ListItem, "Home, current queue, 1 to do");
  // Home holds two items of which one is done, hence "1 to do" in the name.
  ASSERT_NE(current, nullptr);
  // Selected marks the queue in use and focused the row that has the keys; when the drawer opens,
  // both must be the same row.
  EXPECT_TRUE(current->state.selected);
  EXPECT_TRUE(current->state.focused);
  EXPECT_NE(find(nodes, QAccessible::ListItem, "Work, 0 to do"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Add queue"), nullptr);
}

TEST_F(AccessibilityTest, DialogsNameTheirTitleFieldAndButtons) {
  state_->enqueue();
  ASSERT_TRUE(
      waitFor([&] { return window_->findChild<QObject*>("dialogBox")->property("opened").toBool(); }));
  std::vector<Node> nodes = tree();
  {
    SCOPED_TRACE(dump(nodes));
    // Named for what it does; the field keeps the hint.
    EXPECT_NE(find(nodes, QAccessible::Dialog, "New to-do"), nullptr);
    EXPECT_NE(find(nodes, QAccessible::EditableText, "Todo"), nullptr);
    EXPECT_NE(find(nodes, QAccessible::Button, "Save"), nullptr);
  }
  state_->closeDialog();

  // The question about Work is opened but not answered: Delete is looked up and not pressed.
  state_->deleteQueueConfirm(1);
  ASSERT_TRUE(
      waitFor([&] { return window_->findChild<QObject*>("confirmationBox")->property("opened").toBool(); }));
  // Read again, because `nodes` still holds the copy made with the first dialog open.
  nodes = tree();
  SCOPED_TRACE(dump(nodes));
  EXPECT_NE(find(nodes, QAccessible::Dialog, "Are you sure you want to delete this queue?"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Delete"), nullptr);
  EXPECT_NE(find(nodes, QAccessible::Button, "Cancel"), nullptr);
}

// Two popups serve four tasks, one for new things and one for changing them. Title and hint must
// therefore follow the task, and the loop would show one left over from an earlier use.
TEST_F(AccessibilityTest, EachTextDialogIsNamedForWhatItDoes) {
  const struct {
    std::function<void()> open;
    const char* popup;
    const char* title;
    const char* hint;
  } cases[] = {
      {[&] { state_->enqueue(); }, "dialogBox", "New to-do", "Todo"},
      {[&] { state_->edit(0, "Buy milk"); }, "editBox", "Edit to-do", "Sorvi"},
      {[&] { state_->newQueue(); }, "dialogBox", "New queue", "Queue"},
      {[&] { state_->editQueue(0, "Home"); }, "editBox", "Rename queue", "Queue"},
  };
  for (const auto& c : cases) {
    c.open();
    QObject* popup = window_->findChild<QObject*>(c.popup);
    ASSERT_TRUE(waitFor([&] { return popup->property("opened").toBool(); })) << c.title;
    const std::vector<Node> nodes = tree();
    EXPECT_NE(find(nodes, QAccessible::Dialog, c.title), nullptr) << c.title << "\n" << dump(nodes);
    // The popup hands out its text field through a property, so the hint is read from the field
    // itself and not from the tree.
    QObject* field = popup->property("field").value<QObject*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), c.hint) << c.title;
    state_->closeDialog();
    // `opened` already turns false when the closing transition begins, so `visible` is awaited;
    // the next case may need the same popup.
    ASSERT_TRUE(waitFor([&] { return !popup->property("visible").toBool(); })) << c.title;
  }
}

TEST_F(AccessibilityTest, MenuItemsCanBePressedThroughTheAccessibilityInterface) {
  QObject* menus = window_->findChild<QObject*>("homeMenus");
  ASSERT_NE(menus, nullptr);
  QObject* list = window_->findChild<QObject*>("itemList");
  QQuickItem* row = nullptr;
  // Row 1 is "Call mom". The list returns null for a row it has not created, which the next check
  // catches.
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, 1));
  ASSERT_NE(row, nullptr);
  // The arguments are QVariants to fit the untyped QML parameters; the empty one arrives as
  // undefined.
  QMetaObject::invokeMethod(menus, "openItemMenu", Q_ARG(QVariant, 1),
                            Q_ARG(QVariant, QVariant::fromValue(row)), Q_ARG(QVariant, QVariant()));
  QObject* menu = window_->findChild<QObject*>("itemMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); }));

  // Live interfaces are walked here because the press has to go through one of them. The order of
  // the walk does not matter, as entries are counted and found by name.
  std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(window_)};
  QAccessibleInterface* markDone = nullptr;
  int menuItems = 0;
  std::string names;
  while (!pending.empty()) {
    QAccessibleInterface* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    const QAccessible::Role role = node->role();
    if (role == QAccessible::MenuItem) {
      ++menuItems;
      // The "; " after each name keeps the search for "Copy; " below from matching an entry that
      // goes on after "Copy".
      names += node->text(QAccessible::Name).toStdString() + "; ";
      // A name alone lets a screen reader announce an entry; to activate it, the press action has
      // to be offered too.
      EXPECT_TRUE(node->actionInterface() != nullptr &&
                  node->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
          << node->text(QAccessible::Name).toStdString();
      if (node->text(QAccessible::Name) == "Mark done") markDone = node;
    }
    for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
  }
  // Notices an entry that has lost its role as well as one too many, and has to change along with
  // the menu.
  EXPECT_EQ(menuItems, 7) << names;
  EXPECT_NE(names.find("Move to queue; "), std::string::npos) << "the submenu's entry is named";
  EXPECT_NE(names.find("Copy; "), std::string::npos) << names;
  ASSERT_NE(markDone, nullptr) << names;
  markDone->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // "Buy milk" was done from the start, so with "Call mom" done no open item is left and top()
  // gives -1.
  EXPECT_TRUE(waitFor([&] { return state_->top() == -1; })) << "the press marked the next to-do done";
  EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); }));
}

// The entries of the top bar's menu that are commands (the same ones the
// keys run) are pressed like the others: the press runs the command and
// closes the menu.
TEST_F(AccessibilityTest, CommandEntriesOfTheMoreMenuCanBePressedThroughTheAccessibilityInterface) {
  struct Case {
    const char* entry;
    const char* opens;  // the objectName of what the command shows
  };
  QObject* pane = window_->findChild<QObject*>("itemPane");
  QObject* menus = window_->findChild<QObject*>("homeMenus");
  ASSERT_NE(pane, nullptr);
  ASSERT_NE(menus, nullptr);
  // Both commands go through the same menu, which is opened anew for each because the press closes
  // it.
  for (const Case& c : {Case{"Keyboard shortcuts", "shortcutsDialog"}, Case{"Find", "findBar"}}) {
    QMetaObject::invokeMethod(menus, "openMoreMenu");
    QObject* menu = window_->findChild<QObject*>("moreMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitFor([&] { return menu->property("opened").toBool(); })) << c.entry;

    QAccessibleInterface* entry = nullptr;
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(window_)};
    // Stops at the first match; the children of that node are still pushed but no longer looked
    // at.
    while (!pending.empty() && entry == nullptr) {
      QAccessibleInterface* node = pending.back();
      pending.pop_back();
      if (node == nullptr) continue;
      if (node->role() == QAccessible::MenuItem && node->text(QAccessible::Name) == c.entry) entry = node;
      for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    }
    ASSERT_NE(entry, nullptr) << c.entry;
    entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The object is looked up at each try, and null counts as not shown yet, so it may also be
    // created by the command itself.
    EXPECT_TRUE(waitFor([&] {
      QObject* shown = window_->findChild<QObject*>(c.opens);
      return shown != nullptr && shown->property("visible").toBool();
    })) << c.entry;
    EXPECT_TRUE(waitFor([&] { return !menu->property("visible").toBool(); })) << c.entry;

    // Both are closed whichever was shown, so that the next round starts from the plain screen.
    if (QObject* dialog = window_->findChild<QObject*>("shortcutsDialog"))
      QMetaObject::invokeMethod(dialog, "close");
    QMetaObject::invokeMethod(pane, "closeFind", Q_ARG(QVariant, true));
  }
}

// The shortcuts window in a window too low to show all of it: every entry
// is in the tree, not only those in sight.
TEST_F(AccessibilityTest, TheShortcutsWindowHasEveryEntryInTheTree) {
  window_->resize(window_->width(), 760);
  window_->requestActivate();
  // Key shortcuts work in the active window, so F1 is not sent before the window has become
  // active.
  ASSERT_TRUE(waitFor([&] { return window_->isActive(); }));
  QTest::keyClick(window_, Qt::Key_F1);
  QObject* dialog = nullptr;
  // The condition also stores the dialog it finds, for use after the wait.
  ASSERT_TRUE(waitFor([&] {
    dialog = window_->findChild<QObject*>("shortcutsDialog");
    return dialog != nullptr && dialog->property("opened").toBool();
  }));
  const std::vector<Node> nodes = tree();
  SCOPED_TRACE(dump(nodes));
  ASSERT_NE(find(nodes, QAccessible::List, "Keyboard shortcuts"), nullptr);
  QVariant lines = dialog->property("lines");
  // A JavaScript array in a QML property can arrive wrapped in a QJSValue, which toList() would
  // not unpack.
  if (lines.metaType() == QMetaType::fromType<QJSValue>()) lines = lines.value<QJSValue>().toVariant();
  const QVariantList entries = lines.toList();
  // With an empty list the loop below would pass without having checked anything.
  ASSERT_FALSE(entries.isEmpty());
  // The names expected are put together from the dialog's own data, so an added shortcut is
  // covered without a change here.
  for (const QVariant& entry : entries) {
    const QVariantMap map = entry.toMap();
    const QString name =
        QStringLiteral("%1: %2").arg(map.value("action").toString(), map.value("keys").toString());
    EXPECT_NE(find(nodes, QAccessible::ListItem, name), nullptr) << name.toStdString();
  }
}

// The item list as a screen reader sees it: a list of list items in the
// order of the screen and the box, the keyboard's current row focused and
// selected.
class ItemListTreeTest : public AccessibilityTest {
 protected:
  // The list node named `name`.
  QAccessibleInterface* listNode(const QString& name) {
    QCoreApplication::processEvents();
    // The interface returned belongs to Qt and may go when the screen changes, so rows() looks it
    // up afresh at every call.
    std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(window_)};
    while (!pending.empty()) {
      QAccessibleInterface* node = pending.back();
      pending.pop_back();
      if (node == nullptr) continue;
      if (node->role() == QAccessible::List && node->text(QAccessible::Name) == name) return node;
      for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
    }
    return nullptr;
  }

  // The rows of the item list in the tree's order: names, and the index
  // of the focused and of the selected row (-1 for none).
  struct Rows {
    std::vector<std::string> names;
    int focused = -1;
    int selected = -1;
  };
  Rows rows() {
    Rows out;
    QAccessibleInterface* list = listNode("To-dos");
    // While the list is missing there are no rows, which a waiting condition sees as not ready
    // yet.
    if (list == nullptr) return out;
    std::vector<QAccessibleInterface*> items;
    // Depth first, in order.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
      for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child == nullptr) continue;
        // A row is taken whole and not entered, so its check box and other contents stay out of
        // the result.
        if (child->role() == QAccessible::ListItem) {
          items.push_back(child);
        } else {
          walk(child);
        }
      }
    };
    walk(list);
    for (QAccessibleInterface* item : items) {
      // The name is added last, so the number of names so far is the index of this row: 0 for the
      // first, 1 for the second. Should several rows carry the flag, the last one counts.
      if (item->state().focused) out.focused = static_cast<int>(out.names.size());
      if (item->state().selected) out.selected = static_cast<int>(out.names.size());
      out.names.push_back(item->text(QAccessible::Name).toStdString());
    }
    return out;
  }

  // Reads the rows anew at each try, so a condition must judge the rows it is given and not an
  // earlier copy.
  bool settles(const std::function<bool(const Rows&)>& condition) {
    return waitFor([&] { return condition(rows()); });
  }

  void key(Qt::Key key) {
    QTest::keyClick(window_, key);
    QCoreApplication::processEvents();
  }
};

TEST_F(ItemListTreeTest, TheCurrentRowIsFocusedAndSelectedAndFollowsTheKeys) {
  window_->requestActivate();
  // At start: the list has the keys, the next to-do is current.
  ASSERT_TRUE(settles([](const Rows& r) { return r.focused == 1; })) << rows().focused;
  Rows now = rows();
  // Compared as a whole, so an extra row or a wrong order fails too.
  EXPECT_EQ(now.names, (std::vector<std::string>{"Buy milk, done", "Call mom, next to-do"}));
  EXPECT_EQ(now.selected, 1);
  key(Qt::Key_Home);
  EXPECT_TRUE(settles([](const Rows& r) { return r.focused == 0 && r.selected == 0; }));
  key(Qt::Key_End);
  EXPECT_TRUE(settles([](const Rows& r) { return r.focused == 1 && r.selected == 1; }));
  // The current row is 1 since End, so Space marks "Call mom" done. That leaves no open item, and
  // the row has to stay in its place with its new name.
  key(Qt::Key_Space);
  ASSERT_TRUE(waitFor([&] { return state_->top() == -1; }));
  EXPECT_TRUE(settles([](const Rows& r) { return r.names.size() == 2 && r.names[1] == "Call mom, done"; }));
}

TEST_F(ItemListTreeTest, TheTreeKeepsTheScreensOrderThroughEveryKindOfChange) {
  window_->requestActivate();
  using Names = std::vector<std::string>;
  // Makes sure that the first step starts from the two stored rows.
  ASSERT_TRUE(settles([](const Rows& r) { return r.names.size() == 2; }));
  // Each step works on the list the previous one left, so they cannot be reordered or dropped one
  // by one. The words "next to-do" belong to the first open row: once "Pay rent" is moved from
  // index 2 to 0 it gets them and "Call mom" loses them, until the move is undone.
  const struct {
    const char* name;
    std::function<void()> change;
    Names expected;
  } steps[] = {
      {"delete the first", [&] { state_->deleteItem(0); }, {"Call mom, next to-do"}},
      {"undo the delete", [&] { state_->undo(); }, {"Buy milk, done", "Call mom, next to-do"}},
      {"add one",
       [&] {
         state_->enqueue();
         state_->setInputText("Pay rent");
         state_->dialogSave();
       },
       {"Buy milk, done", "Call mom, next to-do", "Pay rent"}},
      {"move the last to the top",
       [&] { state_->updateItemOrder(2, 0); },
       {"Pay rent, next to-do", "Buy milk, done", "Call mom"}},
      {"undo the move", [&] { state_->undo(); }, {"Buy milk, done", "Call mom, next to-do", "Pay rent"}},
      {"delete the middle", [&] { state_->deleteItem(1); }, {"Buy milk, done", "Pay rent, next to-do"}},
      {"undo that", [&] { state_->undo(); }, {"Buy milk, done", "Call mom, next to-do", "Pay rent"}},
  };
  for (const auto& step : steps) {
    step.change();
    // Names are compared with their order, so a row that is doubled, left over or misplaced in the
    // tree fails the step.
    EXPECT_TRUE(settles([&](const Rows& r) { return r.names == step.expected; }))
        << step.name << ": " << ::testing::PrintToString(rows().names);
  }
  // What the tree says is what the box holds.
  const tesk::Value stored = box_->get(kQueuesKey);
  const std::vector<TodoQueue> queues = QueueDataBase::decodeQueues(stored);
  ASSERT_FALSE(queues.empty());
  std::vector<std::string> texts;
  // Only the texts are compared, because "done" and "next to-do" are added to the names on screen
  // and are not part of the text. After the last undo all three items must be back in their order.
  for (const TodoItem& item : queues[0].items) texts.push_back(item.text);
  EXPECT_EQ(texts, (Names{"Buy milk", "Call mom", "Pay rent"}));
}

}  // namespace
}  // namespace todo::testing

// The tests need a QGuiApplication, so GoogleTest's ready-made main does not do. Qt reads the
// platform variable while that object is made, so it has to be set earlier; a platform chosen by
// the caller is kept.
int main(int argc, char* argv[]) {
  // Listing the tests happens without a display too.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  todo::setUpLook();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
