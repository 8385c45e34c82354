/*
 * Drives MyHomePageState through the gestures of the home screen and checks what each one leaves
 * in memory, in the list models and in the box. A test stores the keys QUEUES and QUEUE first,
 * then start() builds the state over box_ and attaches watchers to its models. After a gesture,
 * takeWrites() tells which keys were written and in what order, and expectConsistent() compares
 * the store, the models, the box and the values learnt from signals alone. The fixture holds one
 * state at a time: a further start() replaces it, so a reference from an earlier call must not be
 * used again.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "pages/home.h"

namespace todo::testing {
namespace {

using tesk::Value;
using Strings = std::vector<std::string>;

// The to-do counts of the queue rows as a view knows them: read when a row
// appears and again only when the model says that they changed. A change
// that is not signalled leaves them stale here, as on screen.
struct CountsSeen {
  // The first reload() fills the counts before a signal can arrive. From then on each handler
  // repeats on counts just what its signal announced, so counts has one entry per row only as long
  // as the model's signals are right.
  explicit CountsSeen(QAbstractItemModel* watched) : model(watched) {
    reload();
    QObject::connect(model, &QAbstractItemModel::modelReset, &context, [this] { reload(); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &context,
                     [this](const QModelIndex&, int first, int last) {
                       // Rows are added in rising order, so the entries already put in stand at
                       // their final positions when the next one goes in. The model holds the new
                       // rows by the time rowsInserted is sent, so read() finds them.
                       for (int row = first; row <= last; ++row)
                         counts.insert(counts.begin() + row, read(row));
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context,
                     [this](const QModelIndex&, int first, int last) {
                       // The signal's last row is inclusive while erase() takes an end that is
                       // not, hence the added 1: rows 1 to 1 erase exactly one entry.
                       counts.erase(counts.begin() + first, counts.begin() + last + 1);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &context,
                     [this](const QModelIndex&, int first, int, const QModelIndex&, int to) {
                       // Handles the move of a single row; the last row of the moved range is
                       // ignored. The count is carried over, not read again, so a count that
                       // changed together with the move needs its own dataChanged.
                       const int count = counts[static_cast<std::size_t>(first)];
                       counts.erase(counts.begin() + first);
                       // Qt gives the target as the row to insert before, numbered as before the
                       // move. Once the entry is erased, targets further down are one lower: with
                       // counts 1, 2, 0 a move of row 0 to 3 leaves 2, 0, and the 1 goes in at 2,
                       // giving 2, 0, 1.
                       counts.insert(counts.begin() + (first < to ? to - 1 : to), count);
                     });
    QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                     [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                       // An empty list of roles means in Qt that any role may have changed, so
                       // only a list that names other roles can be passed over.
                       if (!roles.isEmpty() && !roles.contains(QueueListModel::ToDoCountRole)) return;
                       for (int row = from.row(); row <= to.row(); ++row) {
                         counts[static_cast<std::size_t>(row)] = read(row);
                       }
                     });
  }

  int read(int row) const { return model->data(model->index(row, 0), QueueListModel::ToDoCountRole).toInt(); }
  void reload() {
    counts.clear();
    for (int row = 0; row < model->rowCount(); ++row) counts.push_back(read(row));
  }

  QAbstractItemModel* model;
  std::vector<int> counts;
  // Ends the connections when the watcher goes.
  QObject context;
};

// Holds the state under test and its watchers. Tests begin with start() or one of the startWith
// helpers, because the accessors below go through state_ and expectConsistent() also needs
// countsSeen_.
class HomeStateTest : public BoxFixture {
 protected:
  // A home screen over the box as it is now, its models watched for
  // inconsistent change signals.
  MyHomePageState& start() {
    // The state reads the box here, so whatever a test wants loaded has to be stored before.
    // Assigning ends the state of an earlier call, which matters to tests that loop over cases.
    state_ = std::make_unique<MyHomePageState>(box_);
    // In Fatal mode a model that breaks Qt's rules, such as a row count that does not fit the
    // signals, stops the run at the faulty signal and not at some later comparison.
    itemTester_ = std::make_unique<QAbstractItemModelTester>(
        state_->items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    queueTester_ = std::make_unique<QAbstractItemModelTester>(
        state_->queues(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    countsSeen_ = std::make_unique<CountsSeen>(state_->queues());
    // Read once here and then only on topChanged. If the next to-do changes without that signal,
    // topSeen_ keeps the old value and expectConsistent() fails. The connection uses the state as
    // its context, so it ends with it.
    topSeen_ = state_->top();
    QObject::connect(state_.get(), &MyHomePageState::topChanged, state_.get(),
                     [this] { topSeen_ = state_->top(); });
    return *state_;
  }

  // Queues with the given names, none with items, the given one current.
  MyHomePageState& startWith(const std::vector<std::string>& names, std::int64_t current) {
    // Builds both keys by hand, so a test can begin from any stored position, including -1 for no
    // current queue.
    std::vector<Value> queues;
    for (const std::string& name : names) queues.push_back(storedQueue(name.c_str(), {}));
    store("QUEUES", Value::list(std::move(queues)));
    store("QUEUE", Value(current));
    MyHomePageState& state = start();
    // Drops the writes recorded so far, so that a test's first takeWrites() holds only what its
    // own gestures wrote.
    takeWrites();
    return state;
  }

  // One queue "Q" holding the given items, current.
  MyHomePageState& startWithItems(const std::vector<TodoItem>& items) {
    // The items keep their order and flags, so the next to-do of the loaded queue is the first
    // item passed in with a false flag, or -1 when there is none.
    std::vector<Value> stored;
    for (const TodoItem& item : items) stored.push_back(storedItem(item.text.c_str(), item.done));
    store("QUEUES", Value::list({storedQueue("Q", std::move(stored))}));
    store("QUEUE", Value(0));
    MyHomePageState& state = start();
    takeWrites();
    return state;
  }

  std::vector<std::string> queueNames() const {
    std::vector<std::string> names;
    for (const TodoQueue& queue : state_->store().queues) names.push_back(queue.name);
    return names;
  }

  // The current queue's items as memory has them. Without a current queue the position is -1,
  // which must not be used as an index, so the result is then empty. The items are copied and stay
  // valid after later changes.
  std::vector<TodoItem> items() const {
    const auto& store = state_->store();
    if (store.currentQueue < 0) return {};
    return store.queues[static_cast<std::size_t>(store.currentQueue)].items;
  }

  // What the item model shows, as text and flags.
  std::vector<TodoItem> shownItems() const {
    // Goes through the model's roles just as a view does, so the result can differ from items() if
    // the model still shows another queue or an old text.
    std::vector<TodoItem> shown;
    QAbstractListModel* model = state_->items();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row);
      shown.push_back({model->data(index, ItemListModel::ItemTextRole).toString().toStdString(),
                       model->data(index, ItemListModel::IsDoneRole).toBool()});
    }
    return shown;
  }

  // Reads the mark from the rows themselves and not from state_->top(). The answer is -1 when no
  // row is marked; a second marked row fails the test, since at most one item can be the next
  // to-do.
  std::int64_t shownTop() const {
    QAbstractListModel* model = state_->items();
    std::int64_t top = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->data(model->index(row), ItemListModel::IsTopRole).toBool()) {
        EXPECT_EQ(top, -1) << "two rows marked as the next to-do";
        top = row;
      }
    }
    return top;
  }

  std::vector<std::string> shownQueues() const {
    std::vector<std::string> names;
    QAbstractListModel* model = state_->queues();
    for (int row = 0; row < model->rowCount(); ++row) {
      names.push_back(model->data(model->index(row), QueueListModel::QueueNameRole).toString().toStdString());
    }
    return names;
  }

  // Finds the current queue from the rows' own flags, with -1 when no row carries it, the same
  // value the store uses for no current queue.
  std::int64_t shownCurrent() const {
    QAbstractListModel* model = state_->queues();
    std::int64_t current = -1;
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->data(model->index(row), QueueListModel::IsCurrentRole).toBool()) current = row;
    }
    return current;
  }

  // Checks that memory, the models and the box agree after an operation.
  void expectConsistent() {
    // The store is the reference for the other sides: the models are read through their roles, the
    // box through its encoded value, and countsSeen_ and topSeen_ through signals. The key QUEUE
    // is not compared here, so tests that depend on it read it themselves.
    const QueueDataBase& store = state_->store();
    EXPECT_EQ(state_->selectedQueue(), store.currentQueue);
    EXPECT_EQ(shownQueues(), queueNames());
    EXPECT_EQ(shownCurrent(), state_->selectedQueue());
    EXPECT_EQ(shownItems(), items());
    EXPECT_EQ(shownTop(), store.top);
    EXPECT_EQ(box_->get("QUEUES"), QueueDataBase::encodeQueues(store.queues));
    EXPECT_EQ(countsSeen_->counts, toDoCounts()) << "the drawer shows stale counts";
    EXPECT_EQ(topSeen_, store.top) << "the screen was not told of the next to-do";
  }

  // How many items of each queue are still to do, from the store.
  std::vector<int> toDoCounts() const {
    // Counts afresh from the items, independent of the model's own count, so the two can be
    // compared. A queue without items gives 0 and still has its entry.
    std::vector<int> counts;
    for (const TodoQueue& queue : state_->store().queues) {
      counts.push_back(static_cast<int>(std::count_if(queue.items.begin(), queue.items.end(),
                                                      [](const TodoItem& item) { return !item.done; })));
    }
    return counts;
  }

  // The watchers point at the models obtained from state_, so they go first. The state itself
  // works on box_, so it goes before the base class takes its own set-up down.
  void TearDown() override {
    countsSeen_.reset();
    itemTester_.reset();
    queueTester_.reset();
    state_.reset();
    BoxFixture::TearDown();
  }

  std::unique_ptr<MyHomePageState> state_;
  std::unique_ptr<QAbstractItemModelTester> itemTester_;
  std::unique_ptr<QAbstractItemModelTester> queueTester_;
  std::unique_ptr<CountsSeen> countsSeen_;
  // The next to-do as the screen knows it: read at the start and again only
  // when the state says that it changed.
  std::int64_t topSeen_ = -1;
};

// ---------------------------------------------------------------------------
// The rows

// Every change of the queue list, from every current queue: when the views
// hear of it, the current position still names the same queue, so that the
// item rows they may read are that queue's. Taking the current queue out is
// left out: its caller replaces the item rows and sets the current queue.
TEST_F(HomeStateTest, TheQueueListKeepsTheCurrentQueueThroughItsChanges) {
  // The four queues differ in name, but B and D are both empty, so comparing items by value could
  // not tell those two apart.
  const std::vector<TodoQueue> start = {{"A", {{"a", false}}}, {"B", {}}, {"C", {{"c", true}}}, {"D", {}}};
  const auto count = static_cast<std::int64_t>(start.size());
  // Runs one change on a fresh store with its own two models, without a MyHomePageState. Starting
  // anew each time keeps a case from depending on the one before.
  auto check = [&](std::int64_t current, const std::string& what,
                   const std::function<void(QueueListModel&)>& change) {
    SCOPED_TRACE(what + " with " + start[static_cast<std::size_t>(current)].name + " current");
    QueueDataBase store(box_);
    store.queues = start;
    store.currentQueue = current;
    QueueListModel queues(store);
    ItemListModel items(store);
    QAbstractItemModelTester tester(&queues, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string name = start[static_cast<std::size_t>(current)].name;
    // Runs inside the signal handlers, at the moment a view would react. The ASSERT leaves only
    // this lambda when the position names no queue, which keeps the index below it in range.
    auto expectSameQueue = [&] {
      ASSERT_TRUE(queues.isQueue(store.currentQueue));
      const TodoQueue& shown = store.queues[static_cast<std::size_t>(store.currentQueue)];
      EXPECT_EQ(shown.name, name);
      // Compares addresses, not contents: the item model must point at the items of the very queue
      // that is current. Adding to or reordering the queues can shift them in memory, so a pointer
      // taken before the change could name another queue's items.
      EXPECT_EQ(items.shown(), &shown.items);
    };
    // Declared after the models and therefore destroyed before them, which ends the connections
    // while the locals that the lambda refers to still exist.
    QObject context;
    QObject::connect(&queues, &QAbstractItemModel::rowsInserted, &context, expectSameQueue);
    QObject::connect(&queues, &QAbstractItemModel::rowsRemoved, &context, expectSameQueue);
    QObject::connect(&queues, &QAbstractItemModel::rowsMoved, &context, expectSameQueue);
    change(queues);
    // Checks once more after the change, since a move in place may send no signal and would
    // otherwise go unchecked.
    expectSameQueue();
  };
  for (std::int64_t current = 0; current < count; ++current) {
    // Goes one past the last row, as position 4 of four queues is a valid place to insert at or
    // move to. For each current queue that makes 5 inserts, 3 takes and 20 moves, or 112 cases in
    // all.
    for (std::int64_t at = 0; at <= count; ++at) {
      check(current, "insert at " + std::to_string(at), [at](QueueListModel& queues) {
        queues.insert(at, TodoQueue{"new", {}});
      });
      if (at < count && at != current) {
        check(current, "take " + std::to_string(at), [at](QueueListModel& queues) { queues.take(at); });
      }
      for (std::int64_t from = 0; from < count; ++from) {
        check(current, "move " + std::to_string(from) + " to " + std::to_string(at),
              [from, at](QueueListModel& queues) { queues.move(from, at); });
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Set-up and restart

TEST_F(HomeStateTest, FirstStartWritesTheInitialDataAndShowsGeneral) {
  MyHomePageState& state = start();
  // The list is written before the position, so a stored position does not come to name a queue
  // that the stored list lacks.
  EXPECT_EQ(takeWrites(), (Strings{"QUEUES", "QUEUE"}));
  EXPECT_EQ(state.selectedQueue(), 0);
  EXPECT_EQ(queueNames(), Strings{"General"});
  // The General queue starts without items, so there is no next to-do.
  EXPECT_EQ(state.top(), -1);
  expectConsistent();
}

TEST_F(HomeStateTest, ALaterStartShowsTheStoredQueueEvenWhenItIsNone) {
  // Position 1 shows that the start does not fall back to the first queue, and -1 that having no
  // current queue is a state of its own and is not replaced by 0.
  for (std::int64_t stored : {1, -1}) {
    startWith({"A", "B"}, stored);
    EXPECT_EQ(state_->selectedQueue(), stored);
    EXPECT_TRUE(takeWrites().empty()) << "loading writes nothing";
    expectConsistent();
  }
}

TEST_F(HomeStateTest, EveryChangeSurvivesARestart) {
  // Starts with an empty box, so General is at 0 and Work becomes the current queue at 1. Its
  // items end as second, to do, and first, done, which makes position 0 the next to-do after the
  // restart.
  MyHomePageState& state = start();
  state.setInputText("Work");
  state.saveQueue();
  state.setInputText("first");
  state.save();
  state.setInputText("second");
  state.save();
  state.checkBoxChanged(0);
  state.updateItemOrder(1, 0);

  // Taken as a copy, because the state that holds the original is destroyed on the next line.
  const auto queues = state.store().queues;
  state_.reset();
  itemTester_.reset();
  queueTester_.reset();
  restart();
  MyHomePageState& later = start();
  // Data that was found in the box is not written back, unlike on the first start, where the
  // initial data is stored.
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_EQ(later.store().queues, queues);
  EXPECT_EQ(later.selectedQueue(), 1);
  EXPECT_EQ(later.top(), 0);
  expectConsistent();
}

// ---------------------------------------------------------------------------
// Queue operations

TEST_F(HomeStateTest, SavingAQueueAppendsItAndMakesItCurrent) {
  MyHomePageState& state = startWith({"A", "B"}, 0);
  state.newQueue();
  EXPECT_EQ(state.dialog(), MyHomePageState::DialogBoxDialog);
  EXPECT_EQ(state.dialogHint(), "Queue");
  EXPECT_TRUE(takeWrites().empty()) << "opening the dialog writes nothing";
  state.setInputText("C");
  // Save acts on whichever dialog is open. Here it appends the queue at position 2, the old number
  // of queues, selects it, empties the field and closes the dialog.
  state.dialogSave();

  // The longer list goes first. Position 2 would name nothing in the old list of two queues if it
  // were stored before.
  EXPECT_EQ(takeWrites(), (Strings{"QUEUES", "QUEUE"}));
  EXPECT_EQ(queueNames(), (Strings{"A", "B", "C"}));
  EXPECT_EQ(state.selectedQueue(), 2);
  EXPECT_EQ(state.inputText(), "");
  EXPECT_EQ(state.dialog(), MyHomePageState::NoDialog);
  expectConsistent();
}

TEST_F(HomeStateTest, SavingAQueueLeavesTheNoQueueState) {
  // The list is empty and the position is -1, so the new queue lands at 0 and the current position
  // moves from -1 to 0.
  MyHomePageState& state = startWith({}, -1);
  EXPECT_EQ(state.selectedQueue(), -1);
  state.newQueue();
  state.dialogSave();  // an empty name is accepted
  EXPECT_EQ(queueNames(), Strings{""});
  EXPECT_EQ(state.selectedQueue(), 0);
  expectConsistent();
}

TEST_F(HomeStateTest, ChangingTheQueueWritesTheCurrentPositionEvenWhenUnchanged) {
  MyHomePageState& state = startWith({"A", "B"}, 0);
  state.changeQueue(1);
  EXPECT_EQ(takeWrites(), Strings{"QUEUE"});
  EXPECT_EQ(state.selectedQueue(), 1);
  // Choosing the queue that is already current still writes the position once more. It is no
  // change of the data, so only the write shows that the gesture ran.
  state.changeQueue(1);
  EXPECT_EQ(takeWrites(), Strings{"QUEUE"});
  expectConsistent();
}

TEST_F(HomeStateTest, RenamingFillsTheFieldWithTheNameAndKeepsTheCurrentQueue) {
  MyHomePageState& state = startWith({"A", "B"}, 0);
  state.newQueue();
  state.setInputText("leftover");
  // Closing leaves the field's text in place, so the next dialog has to set the field itself. The
  // rename below shows that it does.
  state.closeDialog();  // dismissed: nothing saved, the text stays
  EXPECT_EQ(state.inputText(), "leftover");
  EXPECT_TRUE(takeWrites().empty());

  // The name passed in replaces the leftover text. Queue 1 is renamed while queue 0 is current, so
  // a rename that also selected its queue would fail below.
  state.editQueue(1, state.queueName(1));
  EXPECT_EQ(state.dialog(), MyHomePageState::EditBoxDialog);
  EXPECT_EQ(state.dialogHint(), "Queue");
  EXPECT_EQ(state.inputText(), "B");
  state.setInputText("Renamed");
  state.dialogSave();
  // A rename moves no queue, so only the list is written and not the position.
  EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
  EXPECT_EQ(queueNames(), (Strings{"A", "Renamed"}));
  EXPECT_EQ(state.selectedQueue(), 0);
  EXPECT_EQ(state.inputText(), "");
  expectConsistent();
}

// In these rows a deletion at or before the current position takes one off it, but never below 0,
// and a later one leaves it alone. With current 3, deleting 0 gives 2, still D; deleting 3 gives
// 2, now C. With current 0, deleting 0 stays at 0, which is then B.
TEST_F(HomeStateTest, DeletingAQueueKeepsAValidCurrentQueue) {
  struct Case {
    std::int64_t current;
    std::int64_t deleted;
    Strings remaining;
    std::int64_t expectedCurrent;
    Strings writes;
  };
  const std::vector<Case> cases = {
      {3, 0, {"B", "C", "D"}, 2, {"QUEUE", "QUEUES"}},  // same queue, one up
      {3, 3, {"A", "B", "C"}, 2, {"QUEUE", "QUEUES"}},  // the one before it
      {1, 2, {"A", "B", "D"}, 1, {"QUEUES"}},           // after the current one
      {1, 3, {"A", "B", "C"}, 1, {"QUEUES"}},
      {0, 0, {"B", "C", "D"}, 0, {"QUEUE", "QUEUES"}},  // the first: its successor
  };
  for (const Case& c : cases) {
    MyHomePageState& state = startWith({"A", "B", "C", "D"}, c.current);
    // Only opens the question; nothing is removed or written until dialogDelete() answers it.
    state.deleteQueueConfirm(c.deleted);
    EXPECT_EQ(state.dialog(), MyHomePageState::ConfirmationBoxDialog);
    EXPECT_TRUE(takeWrites().empty());
    state.dialogDelete();
    EXPECT_EQ(state.dialog(), MyHomePageState::NoDialog);
    EXPECT_EQ(queueNames(), c.remaining) << c.current << " " << c.deleted;
    EXPECT_EQ(state.selectedQueue(), c.expectedCurrent) << c.current << " " << c.deleted;
    // The position goes out before the shorter list. For current 3 and deleted 3, position 2 fits
    // both the old four queues and the new three, whereas 3 would name nothing in the new list. In
    // the row 0, 0 it is written although its value stays 0.
    EXPECT_EQ(takeWrites(), c.writes) << c.current << " " << c.deleted;
    expectConsistent();
  }
}

TEST_F(HomeStateTest, DeletingTheOnlyQueueWritesNoCurrentBeforeTheEmptyList) {
  MyHomePageState& state = startWith({"A"}, 0);
  // Deletes at once, without the confirmation. The position becomes -1 and is written first, so an
  // empty list is not stored beside a position of 0.
  state.deleteQueue(0);
  EXPECT_EQ(takeWrites(), (Strings{"QUEUE", "QUEUES"}));
  EXPECT_EQ(state.selectedQueue(), -1);
  // Reads both keys back after a restart, so the values come from what was stored and not from the
  // running state.
  restart();
  EXPECT_EQ(box_->get("QUEUE"), Value(-1));
  EXPECT_EQ(box_->get("QUEUES"), Value::list({}));
}

TEST_F(HomeStateTest, CancellingTheConfirmationChangesNothing) {
  MyHomePageState& state = startWith({"A", "B"}, 1);
  state.deleteQueueConfirm(0);
  state.closeDialog();
  EXPECT_EQ(queueNames(), (Strings{"A", "B"}));
  EXPECT_TRUE(takeWrites().empty());
  // The confirmation has been closed, so a late Save must find no action waiting. The names
  // checked next are still A and B.
  state.dialogSave();  // no dialog open: nothing runs
  EXPECT_EQ(queueNames(), (Strings{"A", "B"}));
}

// The target is a drop position, counted with the queue still in its old place. Moving A from 0 to
// 4 puts it at 3, since its own removal shifts the others up by one; moving D from 3 to 0 needs no
// such correction. The moved queue becomes current in all rows, whichever was current before.
TEST_F(HomeStateTest, MovingAQueueMakesItCurrentAtItsNewPlace) {
  struct Case {
    std::int64_t current;
    std::int64_t from;
    std::int64_t to;
    Strings order;
    std::int64_t expectedCurrent;
  };
  const std::vector<Case> cases = {
      {0, 0, 4, {"B", "C", "D", "A"}, 3},  // below the last row
      {0, 3, 0, {"D", "A", "B", "C"}, 0}, {1, 2, 1, {"A", "C", "B", "D"}, 1},
      {3, 1, 1, {"A", "B", "C", "D"}, 1},  // dropped in place: still current
      {3, 1, 2, {"A", "B", "C", "D"}, 1}, {2, 0, 2, {"B", "A", "C", "D"}, 1},
  };
  for (const Case& c : cases) {
    MyHomePageState& state = startWith({"A", "B", "C", "D"}, c.current);
    QSignalSpy moves(state.queues(), &QAbstractItemModel::rowsMoved);
    state.updateQueueOrder(c.from, c.to);
    EXPECT_EQ(queueNames(), c.order) << c.from << "->" << c.to;
    EXPECT_EQ(state.selectedQueue(), c.expectedCurrent) << c.from << "->" << c.to;
    // Both keys are written even when the queue is dropped in place, as the gesture may still have
    // changed the current queue: from 3 to 1 in the fourth row.
    EXPECT_EQ(takeWrites(), (Strings{"QUEUE", "QUEUES"})) << c.from << "->" << c.to;
    // Dropping a row just before or just after itself changes no order: 1 to 1 and 1 to 2 both
    // leave B at 1. Qt does not accept such a move in beginMoveRows, so the model must not
    // announce one.
    const bool moved = c.to != c.from && c.to != c.from + 1;
    EXPECT_EQ(moves.count(), moved ? 1 : 0);
    expectConsistent();
  }
}

// ---------------------------------------------------------------------------
// Item operations

TEST_F(HomeStateTest, SavingAnItemAppendsItNotDone) {
  // The next to-do is the first item that is not done. With a and b both done the appended item
  // takes it at 2; with b still to do it stays at 1 although a row is added below.
  struct Case {
    std::vector<TodoItem> before;
    std::int64_t topAfter;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{{"a", true}, {"b", true}}, 2},   // all done: the new item is next
      {{{"a", true}, {"b", false}}, 1},  // the marking does not move
  };
  for (const Case& c : cases) {
    MyHomePageState& state = startWithItems(c.before);
    QSignalSpy inserts(state.items(), &QAbstractItemModel::rowsInserted);
    state.enqueue();
    EXPECT_EQ(state.dialogHint(), "Todo");
    state.setInputText("new");
    state.dialogSave();
    std::vector<TodoItem> expected = c.before;
    expected.push_back({"new", false});
    EXPECT_EQ(items(), expected);
    EXPECT_EQ(state.top(), c.topAfter);
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    // Exactly one insert signal is expected for the appended row, so a view can add that row and
    // leave the others in place.
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(state.inputText(), "");
    expectConsistent();
  }
}

TEST_F(HomeStateTest, EditingAnItemKeepsItsFlagAndPlace) {
  MyHomePageState& state = startWithItems({{"a", true}, {"b", false}});
  state.enqueue();
  state.setInputText("leftover");
  state.closeDialog();
  // The field must show the item's text, not the leftover of the dismissed dialog. The item is
  // done, which lets the check below prove that an edit does not reset the flag.
  state.edit(0, state.itemText(0));
  EXPECT_EQ(state.dialog(), MyHomePageState::EditBoxDialog);
  EXPECT_EQ(state.dialogHint(), "Sorvi");
  EXPECT_EQ(state.inputText(), "a");
  EXPECT_TRUE(takeWrites().empty());
  state.setInputText("");
  state.dialogSave();  // an empty text is accepted
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"", true}, {"b", false}}));
  EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
  expectConsistent();
}

TEST_F(HomeStateTest, TheMarkingFollowsChecksAndDeletions) {
  // The next to-do is the first open item: with a done it is b at 1. Checking b gives 2, checking
  // c gives -1, and unchecking a brings it back to 0, above the done ones.
  MyHomePageState& state = startWithItems({{"a", true}, {"b", false}, {"c", false}});
  EXPECT_EQ(state.top(), 1);
  state.checkBoxChanged(1);
  EXPECT_EQ(state.top(), 2);
  state.checkBoxChanged(2);
  EXPECT_EQ(state.top(), -1);
  state.checkBoxChanged(0);
  EXPECT_EQ(state.top(), 0);
  EXPECT_EQ(takeWrites(), (Strings{"QUEUES", "QUEUES", "QUEUES"}));
  expectConsistent();

  state.deleteItem(0);  // the next to-do goes: nothing left to do
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"b", true}, {"c", true}}));
  EXPECT_EQ(state.top(), -1);
  EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
  expectConsistent();
}

// The target is the row to drop before, counted with the item still in place. Below three items
// the screen has a blank row at 3, so 3 and 4 both mean the end. Moving a from 0 to 2 puts it
// before c, at 1, giving b, a, c.
TEST_F(HomeStateTest, MovingAnItemPutsItBeforeTheDropPosition) {
  struct Case {
    std::int64_t from;
    std::int64_t to;
    Strings order;
  };
  const std::vector<Case> cases = {
      {0, 3, {"b", "c", "a"}},  // just above the blank row
      {0, 4, {"b", "c", "a"}},  // below the blank row: to the end as well
      {2, 0, {"c", "a", "b"}}, {1, 1, {"a", "b", "c"}}, {1, 2, {"a", "b", "c"}}, {0, 2, {"b", "a", "c"}},
  };
  for (const Case& c : cases) {
    MyHomePageState& state = startWithItems({{"a", true}, {"b", false}, {"c", false}});
    state.updateItemOrder(c.from, c.to);
    Strings order;
    for (const TodoItem& item : items()) order.push_back(item.text);
    EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
    // The list is written for the rows that drop an item in place too, such as 1 to 1, so the
    // write does not show whether the order changed.
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    EXPECT_EQ(state.selectedQueue(), 0);
    expectConsistent();
  }
}

TEST_F(HomeStateTest, MovingAnItemToDoAboveTheNextToDoMakesItNext) {
  // All three are open, so the next to-do is at 0 before and after each move, but the item there
  // changes: a, then c, then a again. The number alone would hide a mark that travelled with its
  // row, so expectConsistent() reads the mark from the rows.
  MyHomePageState& state = startWithItems({{"a", false}, {"b", false}, {"c", false}});
  state.updateItemOrder(2, 0);
  EXPECT_EQ(state.top(), 0);
  EXPECT_EQ(state.itemText(0), "c");
  // The row that showed the marking before the move no longer does.
  state.updateItemOrder(0, 3);
  EXPECT_EQ(state.itemText(0), "a");
  expectConsistent();
}

TEST_F(HomeStateTest, PositionsOutOfRangeChangeNothing) {
  MyHomePageState& state = startWithItems({{"a", false}});
  // The queue holds one item, so 1 is the first position past the end. The calls after it cover a
  // negative row, a move from a missing row and queues on both sides of the valid range.
  state.checkBoxChanged(1);
  state.deleteItem(-1);
  state.updateItemOrder(5, 0);
  state.changeQueue(3);
  state.deleteQueue(7);
  state.editQueue(-2, "x");
  EXPECT_TRUE(takeWrites().empty());
  // editQueue() with a position that names no queue opens no dialog, so a later Save has nothing
  // to act on.
  EXPECT_EQ(state.dialog(), MyHomePageState::NoDialog);
  expectConsistent();
}

TEST_F(HomeStateTest, TheConfirmationNamesTheQueueAndWhatGoesWithIt) {
  // The three queues give the three wordings: no items, one item, several items. The last has no
  // name, so the text says This queue instead of an empty pair of quotes, and its count of 2
  // includes the done item.
  store("QUEUES", Value::list({storedQueue("Empty", {}), storedQueue("One", {storedItem("a", false)}),
                               storedQueue("", {storedItem("a", false), storedItem("b", true)})}));
  store("QUEUE", Value(0));
  MyHomePageState& state = start();
  const struct {
    qint64 queue;
    const char* detail;
  } cases[] = {
      {0, "\"Empty\" has no to-dos."},
      {1, "\"One\" and its one to-do will be deleted."},
      {2, "This queue and its 2 to-dos will be deleted."},
  };
  for (const auto& c : cases) {
    state.deleteQueueConfirm(c.queue);
    EXPECT_EQ(state.dialogTitle(), "Delete queue");
    EXPECT_EQ(state.dialogDetail(), c.detail);
    state.closeDialog();
    // The detail belongs to the open confirmation and is gone once it closes, so the next row of
    // the table starts clean.
    EXPECT_TRUE(state.dialogDetail().isEmpty());
  }
}

TEST_F(HomeStateTest, AFailedWriteIsShownAsUnsavedUntilRetryStoresTheWholeState) {
  MyHomePageState& state = startWithItems({{"a", false}});
  SaveStatus& status = *state.saveStatus();
  QSignalSpy changes(&status, &SaveStatus::changed);
  // From here writes fail as on a full disk. The change itself is made in memory at once; its
  // write ends only when the loop runs, which is why saving() is true before that and false after.
  faults_->setDiskSpace(0);
  state.checkBoxChanged(0);
  EXPECT_TRUE(status.saving());
  loop_.runUntilIdle();
  EXPECT_FALSE(status.saving());
  EXPECT_TRUE(status.unsaved());
  EXPECT_EQ(status.reason(), "the disk is full");
  EXPECT_GE(changes.count(), 1);
  // The failed write does not take the change back: the item stays checked on screen and is
  // reported as unsaved.
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"a", true}}));

  // Later changes fail too and the state stays; nothing clears it but a
  // write that succeeds.
  state.enqueue();
  state.setInputText("b");
  state.dialogSave();
  loop_.runUntilIdle();
  EXPECT_TRUE(status.unsaved());
  // With the disk still full a retry fails like the write before it, so asking for one must not
  // clear the warning by itself.
  status.retry();
  loop_.runUntilIdle();
  EXPECT_TRUE(status.unsaved());

  faults_->setUnlimitedDiskSpace();
  // This retry has to store both the checked item and the added b, since neither reached the disk.
  // The comparison below reads them through a new QueueDataBase after a restart.
  status.retry();
  loop_.runUntilIdle();
  EXPECT_FALSE(status.unsaved());
  EXPECT_TRUE(status.reason().isEmpty());
  restart();
  QueueDataBase later(box_);
  later.load();
  EXPECT_EQ(later.queues, state.store().queues);
}

// ---------------------------------------------------------------------------
// Undo and redo

// The data as the screen shows it: the queues and the current position.
struct Shown {
  // A copy of the data, not a view of it, so a value taken before a gesture can be compared with
  // the state after it.
  std::vector<TodoQueue> queues;
  std::int64_t current = -1;
  friend bool operator==(const Shown&, const Shown&) = default;
};

TEST_F(HomeStateTest, UndoAndRedoOfEachKindOfChangeRestoreTheScreenAndTheBox) {
  // Each row: a change, and the data it starts from.
  struct Case {
    const char* name;
    std::function<void(MyHomePageState&)> change;
  };
  // The rows work on A with x done and y open, B with a done and b and c open, and an empty C,
  // with B current. That gives each gesture something to change, for example a done item in the
  // current queue and in another one.
  const std::vector<Case> cases = {
      {"add queue",
       [](MyHomePageState& s) {
         s.newQueue();
         s.setInputText("New");
         s.dialogSave();
       }},
      {"choose queue", [](MyHomePageState& s) { s.changeQueue(0); }},
      {"rename queue",
       [](MyHomePageState& s) {
         s.editQueue(1, "B");
         s.setInputText("Renamed");
         s.dialogSave();
       }},
      {"delete current queue",
       [](MyHomePageState& s) {
         s.deleteQueueConfirm(1);
         s.dialogDelete();
       }},
      {"delete first queue", [](MyHomePageState& s) { s.deleteQueue(0); }},
      {"move queue down", [](MyHomePageState& s) { s.updateQueueOrder(0, 3); }},
      {"move queue up", [](MyHomePageState& s) { s.updateQueueOrder(2, 0); }},
      {"add item",
       [](MyHomePageState& s) {
         s.enqueue();
         s.setInputText("new");
         s.dialogSave();
       }},
      {"edit item",
       [](MyHomePageState& s) {
         s.edit(0, "x");
         s.setInputText("edited");
         s.dialogSave();
       }},
      {"check item", [](MyHomePageState& s) { s.checkBoxChanged(1); }},
      {"uncheck item", [](MyHomePageState& s) { s.checkBoxChanged(0); }},
      {"delete item", [](MyHomePageState& s) { s.deleteItem(1); }},
      {"move item down", [](MyHomePageState& s) { s.updateItemOrder(0, 3); }},
      {"move item up", [](MyHomePageState& s) { s.updateItemOrder(2, 0); }},
      {"move item to a later queue", [](MyHomePageState& s) { s.moveToQueue(1, 2); }},
      {"move item to an earlier queue", [](MyHomePageState& s) { s.moveToQueue(0, 0); }},
      {"clear done in the current queue", [](MyHomePageState& s) { s.clearDone(1); }},
      {"clear done in another queue", [](MyHomePageState& s) { s.clearDone(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store("QUEUES", Value::list({storedQueue("A", {storedItem("x", true), storedItem("y", false)}),
                                 storedQueue("B", {storedItem("a", true), storedItem("b", false),
                                                   storedItem("c", false)}),
                                 storedQueue("C", {})}));
    store("QUEUE", Value(1));
    MyHomePageState& state = start();
    const Shown before{state.store().queues, state.selectedQueue()};
    c.change(state);
    const Shown after{state.store().queues, state.selectedQueue()};
    // Guards the table itself: a gesture that changed nothing would pass the undo and redo checks
    // without testing them.
    ASSERT_NE(after, before);
    ASSERT_TRUE(state.canUndo());
    loop_.runUntilIdle();
    const Value storedAfter = box_->get("QUEUES");

    state.undo();
    loop_.runUntilIdle();
    EXPECT_EQ((Shown{state.store().queues, state.selectedQueue()}), before);
    // The position is checked in the box as well, because adding, deleting and moving queues
    // change it along with the list and undo must restore both.
    EXPECT_EQ(box_->get("QUEUE"), Value(before.current));
    expectConsistent();
    // One undo leads back to the start, so a gesture that goes through a dialog and touches both
    // keys still counts as a single step.
    EXPECT_FALSE(state.canUndo());

    state.redo();
    loop_.runUntilIdle();
    EXPECT_EQ((Shown{state.store().queues, state.selectedQueue()}), after);
    EXPECT_EQ(box_->get("QUEUES"), storedAfter) << "a redo stores what the gesture stored";
    EXPECT_EQ(box_->get("QUEUE"), Value(after.current));
    expectConsistent();
    state_.reset();
  }
}

// Any sequence of changes, undone and redone in any order, leaves the
// screen and the box equal to the history of what the screen showed.
TEST_F(HomeStateTest, RandomChangesUndoneAndRedoneMatchTheHistory) {
  // The seed fixes the sequence of gestures, so the number in the trace is enough to run a failing
  // sequence again with the same standard library.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    store("QUEUES", Value::list({storedQueue("A", {storedItem("a1", false)}), storedQueue("B", {})}));
    store("QUEUE", Value(0));
    MyHomePageState& state = start();
    std::mt19937 random(seed);
    auto pick = [&](std::int64_t n) {
      // Picks from 0 to n - 1. The range is kept at one value when n is 0, so an empty list gives
      // position 0, which names nothing; gestures out of range are thereby part of the test.
      return std::uniform_int_distribution<std::int64_t>(0, std::max<std::int64_t>(n, 1) - 1)(random);
    };
    // history lists the data after each change and at is the entry now shown. Undo and redo only
    // shift at, so 0 means nothing to undo and the last entry nothing to redo.
    std::vector<Shown> history{{state.store().queues, state.selectedQueue()}};
    std::size_t at = 0;
    int text = 0;
    for (int step = 0; step < 120; ++step) {
      const auto queues = static_cast<std::int64_t>(state.store().queues.size());
      const auto itemCount = static_cast<std::int64_t>(items().size());
      const Shown now{state.store().queues, state.selectedQueue()};
      // Kinds 0 and 1 undo and redo when the history allows it. When it does not, they fall to the
      // default case below together with 14 and add an item, which keeps the lists from running
      // empty.
      const int kind = static_cast<int>(pick(15));
      if (kind == 0 && at > 0) {
        state.undo();
        --at;
      } else if (kind == 1 && at + 1 < history.size()) {
        state.redo();
        ++at;
      } else {
        switch (kind) {
          case 2:
            state.newQueue();
            state.setInputText(QString("q%1").arg(++text));
            state.dialogSave();
            break;
          case 3:
            state.changeQueue(pick(queues));
            break;
          case 4:
            state.editQueue(pick(queues), "");
            state.setInputText(QString("r%1").arg(++text));
            state.dialogSave();
            break;
          case 5:
            state.deleteQueue(pick(queues));
            break;
          case 6:
            // One more than the number of queues, so that the drop position after the last one
            // comes up too. The item move below allows two more, for the positions above and below
            // the blank row.
            state.updateQueueOrder(pick(queues), pick(queues + 1));
            break;
          case 7:
            state.enqueue();
            state.setInputText(QString("i%1").arg(++text));
            state.dialogSave();
            break;
          case 8:
            state.edit(pick(itemCount), "");
            state.setInputText(QString("e%1").arg(++text));
            state.dialogSave();
            break;
          case 9:
            state.checkBoxChanged(pick(itemCount));
            break;
          case 10:
            state.deleteItem(pick(itemCount));
            break;
          case 11:
            state.updateItemOrder(pick(itemCount), pick(itemCount + 2));
            break;
          case 12:
            state.moveToQueue(pick(itemCount), pick(queues));
            break;
          case 13:
            state.clearDone(pick(queues));
            break;
          default:
            state.enqueue();
            state.setInputText(QString("i%1").arg(++text));
            state.dialogSave();
            break;
        }
        // Undo waits while a dialog is open, so one left over from a gesture that found nothing to
        // act on would make the next undo do nothing and at run out of step.
        state.closeDialog();
        const Shown changed{state.store().queues, state.selectedQueue()};
        // A change that leaves the data as it was (a move in place, a
        // choice of the current queue) is not an entry of its own.
        if (changed != now) {
          // A new change ends what could be redone, so the entries after at are dropped first.
          // With five entries and at 2, three remain, the new one is added as the fourth and at
          // becomes 3.
          history.resize(at + 1);
          history.push_back(changed);
          ++at;
        }
      }
      loop_.runUntilIdle();
      // Stops the test at the first difference, because the steps after it would only repeat the
      // same mismatch.
      ASSERT_EQ((Shown{state.store().queues, state.selectedQueue()}), history[at]) << "step " << step;
      EXPECT_EQ(box_->get("QUEUE"), Value(history[at].current));
      expectConsistent();
    }
    const Shown last = history[at];
    // The watchers go before the state and the state before the restart, so that the final
    // comparison rests only on what the box kept.
    itemTester_.reset();
    queueTester_.reset();
    state_.reset();
    restart();
    MyHomePageState& later = start();
    EXPECT_EQ((Shown{later.store().queues, later.selectedQueue()}), last);
    state_.reset();
  }
}

TEST_F(HomeStateTest, DeletingOffersAnUndoNoticeThatTheNextChangeRemoves) {
  // Two open items, so one can be deleted while the other is left for the change that removes the
  // notice.
  MyHomePageState& state = startWithItems({{"Call mom", false}, {"b", false}});
  state.deleteItem(0);
  EXPECT_EQ(state.undoNotice(), "Deleted \"Call mom\"");
  state.undo();
  EXPECT_TRUE(state.undoNotice().isEmpty());
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"Call mom", false}, {"b", false}}));
  state.deleteItem(1);
  EXPECT_EQ(state.undoNotice(), "Deleted \"b\"");
  // The notice offers to take back the deletion, but undo now means this check. Leaving the notice
  // up would promise the wrong step, so a newer change removes it.
  state.checkBoxChanged(0);
  EXPECT_TRUE(state.undoNotice().isEmpty());
  // Undo waits while a dialog is open.
  state.enqueue();
  state.undo();
  // The item is still alone and still checked, which shows that the undo called under the open
  // dialog did nothing.
  EXPECT_TRUE(state.items()->rowCount() == 1 && items()[0].done);
  state.closeDialog();
  // Two steps are left: the first unchecks the item, the second brings b back to its place at 1.
  state.undo();
  state.undo();
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"Call mom", false}, {"b", false}}));
  expectConsistent();
}

TEST_F(HomeStateTest, TheCurrentQueueNameFollowsChoicesAndRenames) {
  MyHomePageState& state = startWith({"A", "B"}, 0);
  QSignalSpy spy(&state, &MyHomePageState::currentQueueNameChanged);
  EXPECT_EQ(state.currentQueueName(), "A");
  state.changeQueue(1);
  EXPECT_EQ(state.currentQueueName(), "B");
  state.editQueue(1, "B");
  state.setInputText("Bee");
  state.dialogSave();
  EXPECT_EQ(state.currentQueueName(), "Bee");
  // Removing A leaves Bee current under a new position, so the name stays the same. The second
  // call removes Bee, now itself at 0, and leaves no current queue, for which the name is empty.
  state.deleteQueue(0);
  state.deleteQueue(0);
  EXPECT_EQ(state.currentQueueName(), "");
  // The name changes three times, to B, to Bee and to empty. More signals than that are allowed,
  // fewer would leave the title stale.
  EXPECT_GE(spy.count(), 3);
}

// ---------------------------------------------------------------------------
// Moving to another queue, clearing done items, counts, finding

using Queues = std::vector<TodoQueue>;

TEST_F(HomeStateTest, MovingAToDoToAnotherQueueAppendsItThereInOneWrite) {
  // A is current and has a done, b and c open. Its next to-do is therefore b at 1, and the rows
  // show how that shifts when an item above, at or below it leaves.
  const Queues before = {{"A", {{"a", true}, {"b", false}, {"c", false}}}, {"B", {{"x", false}}}, {"C", {}}};
  struct Case {
    std::int64_t item;
    std::int64_t queue;
    Queues after;
    std::int64_t topAfter;
    const char* notice;
  };
  const std::vector<Case> cases = {
      {1,
       1,
       {{"A", {{"a", true}, {"c", false}}}, {"B", {{"x", false}, {"b", false}}}, {"C", {}}},
       1,
       "Moved \"b\" to \"B\""},
      {0,
       2,
       {{"A", {{"b", false}, {"c", false}}}, {"B", {{"x", false}}}, {"C", {{"a", true}}}},
       0,
       "Moved \"a\" to \"C\""},
      {2,
       1,
       {{"A", {{"a", true}, {"b", false}}}, {"B", {{"x", false}, {"c", false}}}, {"C", {}}},
       1,
       "Moved \"c\" to \"B\""},
  };
  // In the second row the done a leaves A and keeps its flag in C, and b moves up, so the next
  // to-do goes from 1 to 0. In the first row b itself leaves and c takes its place at 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notice);
    store("QUEUES", QueueDataBase::encodeQueues(before));
    store("QUEUE", Value(0));
    MyHomePageState& state = start();
    takeWrites();

    state.moveToQueue(c.item, c.queue);
    // All queues are stored under one key. A single write thus cannot leave the item in both
    // queues or in neither.
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"}) << "one write stores both queues";
    EXPECT_EQ(state.store().queues, c.after);
    EXPECT_EQ(state.selectedQueue(), 0) << "the current queue stays";
    EXPECT_EQ(state.top(), c.topAfter);
    EXPECT_EQ(state.undoNotice(), c.notice);
    expectConsistent();

    state.undo();
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    EXPECT_EQ(box_->get("QUEUES"), QueueDataBase::encodeQueues(before));
    EXPECT_EQ(state.selectedQueue(), 0);
    expectConsistent();

    state.redo();
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    // Reads the keys again after a restart, to check that the redo was stored and not only shown.
    restart();
    EXPECT_EQ(box_->get("QUEUES"), QueueDataBase::encodeQueues(c.after)) << "what a later start reads";
    EXPECT_EQ(box_->get("QUEUE"), Value(0));
    countsSeen_.reset();
    itemTester_.reset();
    queueTester_.reset();
    state_.reset();
  }
}

TEST_F(HomeStateTest, MovingAToDoNowhereChangesNothing) {
  store("QUEUES", QueueDataBase::encodeQueues({{"A", {{"a", false}}}, {"B", {}}}));
  store("QUEUE", Value(0));
  MyHomePageState& state = start();
  takeWrites();
  // Each call must return without a change: the item's own queue, a position past the last queue,
  // a negative one, and a row past the only item. A move to its own queue in particular must not
  // put the item at the end.
  state.moveToQueue(0, 0);  // its own queue
  state.moveToQueue(0, 2);  // no such queue
  state.moveToQueue(0, -1);
  state.moveToQueue(1, 1);  // no such item
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_FALSE(state.canUndo());
  EXPECT_TRUE(state.undoNotice().isEmpty());
}

TEST_F(HomeStateTest, ClearingDoneRemovesEveryDoneItemOfTheQueueInOneWrite) {
  // The done items of A stand at 0 and 2 with an open one between them, so removing the first
  // shifts the second and undo has to put them back at two separate places.
  const Queues before = {{"A", {{"a", true}, {"b", false}, {"c", true}, {"d", false}}},
                         {"B", {{"x", true}}},
                         {"C", {{"y", false}}}};
  struct Case {
    std::int64_t queue;
    Queues after;  // empty: nothing happens
    const char* notice;
  };
  const std::vector<Case> cases = {
      {0,
       {{"A", {{"b", false}, {"d", false}}}, {"B", {{"x", true}}}, {"C", {{"y", false}}}},
       "Cleared 2 done to-dos from \"A\""},
      // Another queue than the current one: its rows are not shown.
      {1,
       {{"A", {{"a", true}, {"b", false}, {"c", true}, {"d", false}}}, {"B", {}}, {"C", {{"y", false}}}},
       "Cleared one done to-do from \"B\""},
      {2, {}, ""},  // nothing done: nothing written, nothing to undo
      {7, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    store("QUEUES", QueueDataBase::encodeQueues(before));
    store("QUEUE", Value(0));
    MyHomePageState& state = start();
    takeWrites();
    // Kept as the screen shows it, so that undo is checked against the item rows and not only
    // against the store.
    const std::vector<TodoItem> shownBefore = shownItems();

    state.clearDone(c.queue);
    EXPECT_EQ(state.undoNotice(), c.notice);
    // An empty list of queues marks the rows where nothing may happen. The undo and redo checks
    // below would have no step to work on, so the loop goes on with the next case.
    if (c.after.empty()) {
      EXPECT_TRUE(takeWrites().empty());
      EXPECT_FALSE(state.canUndo());
      EXPECT_EQ(state.store().queues, before);
      continue;
    }
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    EXPECT_EQ(state.store().queues, c.after);
    EXPECT_EQ(state.selectedQueue(), 0);
    expectConsistent();

    state.undo();
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    EXPECT_EQ(box_->get("QUEUES"), QueueDataBase::encodeQueues(before));
    // For A the cleared a and c must return to 0 and 2, not to the end. For B the shown rows
    // belong to A and must not have changed at all.
    EXPECT_EQ(shownItems(), shownBefore) << "each item back in its place";
    expectConsistent();

    state.redo();
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    EXPECT_EQ(box_->get("QUEUES"), QueueDataBase::encodeQueues(c.after));
    expectConsistent();
  }
}

TEST_F(HomeStateTest, TheDrawerCountsWhatIsStillToDoAfterEveryKindOfChange) {
  // From A [a done, b] and B [c, d], A current: counts 1 and 2.
  struct Case {
    const char* name;
    std::function<void(MyHomePageState&)> change;
    std::vector<int> counts;
  };
  // The expected numbers are written out and cover all queues in order. Deleting A leaves just 2,
  // an added queue appends a 0, and moving B to the top swaps the counts to 2, 1.
  const std::vector<Case> cases = {
      {"add item",
       [](MyHomePageState& s) {
         s.enqueue();
         s.setInputText("e");
         s.dialogSave();
       },
       {2, 2}},
      {"check item", [](MyHomePageState& s) { s.checkBoxChanged(1); }, {0, 2}},
      {"uncheck item", [](MyHomePageState& s) { s.checkBoxChanged(0); }, {2, 2}},
      {"delete item to do", [](MyHomePageState& s) { s.deleteItem(1); }, {0, 2}},
      {"delete done item", [](MyHomePageState& s) { s.deleteItem(0); }, {1, 2}},
      {"move item to another queue", [](MyHomePageState& s) { s.moveToQueue(1, 1); }, {0, 3}},
      {"move done item to another queue", [](MyHomePageState& s) { s.moveToQueue(0, 1); }, {1, 2}},
      {"clear done", [](MyHomePageState& s) { s.clearDone(0); }, {1, 2}},
      {"delete the other queue", [](MyHomePageState& s) { s.deleteQueue(1); }, {1}},
      {"delete the current queue", [](MyHomePageState& s) { s.deleteQueue(0); }, {2}},
      {"add queue",
       [](MyHomePageState& s) {
         s.newQueue();
         s.setInputText("C");
         s.dialogSave();
       },
       {1, 2, 0}},
      {"move queue", [](MyHomePageState& s) { s.updateQueueOrder(1, 0); }, {2, 1}},
      {"choose queue, then add",
       [](MyHomePageState& s) {
         s.changeQueue(1);
         s.enqueue();
         s.setInputText("e");
         s.dialogSave();
       },
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store("QUEUES", QueueDataBase::encodeQueues(
                        {{"A", {{"a", true}, {"b", false}}}, {"B", {{"c", false}, {"d", false}}}}));
    store("QUEUE", Value(0));
    MyHomePageState& state = start();
    EXPECT_EQ(countsSeen_->counts, (std::vector<int>{1, 2}));
    c.change(state);
    // Compares what the watcher learnt from signals with the written numbers. expectConsistent()
    // then compares it with a count from the store, so an error in that count cannot hide one in
    // the model.
    EXPECT_EQ(countsSeen_->counts, c.counts);
    expectConsistent();
    while (state.canUndo()) state.undo();
    EXPECT_EQ(countsSeen_->counts, (std::vector<int>{1, 2})) << "after undo";
    expectConsistent();
    while (state.canRedo()) state.redo();
    EXPECT_EQ(countsSeen_->counts, c.counts) << "after redo";
    expectConsistent();
  }
}

TEST_F(HomeStateTest, FoundRowsLeadToTheRealItems) {
  MyHomePageState& state =
      startWithItems({{"Buy milk", false}, {"Call mom", false}, {"Milk the cow", true}, {"Pay rent", false}});
  // The filter has two numberings: its own rows and those of the full list. sourceRow() leads from
  // a found row to the list and rowOf() back, both with -1 when there is no such row.
  ItemFilterModel& found = *state.foundItems();
  QAbstractItemModelTester tester(&found, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto shownRows = [&found] {
    std::vector<int> rows;
    for (int row = 0; row < found.rowCount(); ++row) rows.push_back(found.sourceRow(row));
    return rows;
  };
  EXPECT_EQ(shownRows(), (std::vector<int>{0, 1, 2, 3})) << "no query: every row";
  // The query ignores case: MILK finds Buy milk at 0 and Milk the cow at 2. The latter is found
  // row 1, so rowOf(2) is 1 and found row 2 does not exist.
  found.setQuery("MILK");
  EXPECT_TRUE(found.filtering());
  EXPECT_EQ(shownRows(), (std::vector<int>{0, 2}));
  EXPECT_EQ(found.rowOf(2), 1);
  EXPECT_EQ(found.rowOf(1), -1) << "a hidden item has no row";
  EXPECT_EQ(found.sourceRow(2), -1);

  // Checking the second found row checks the third item.
  state.checkBoxChanged(found.sourceRow(1));
  EXPECT_EQ(items()[2], (TodoItem{"Milk the cow", false}));
  EXPECT_EQ(shownRows(), (std::vector<int>{0, 2}));
  // Deleting the first found row deletes the first item; the rows follow.
  state.deleteItem(found.sourceRow(0));
  EXPECT_EQ(items()[0].text, "Call mom");
  EXPECT_EQ(shownRows(), (std::vector<int>{1}));
  // An edit that no longer matches hides the row; undo shows it again.
  state.edit(found.sourceRow(0), "");
  state.setInputText("Feed the cow");
  state.dialogSave();
  EXPECT_EQ(found.rowCount(), 0);
  state.undo();
  EXPECT_EQ(shownRows(), (std::vector<int>{1}));
  state.undo();
  EXPECT_EQ(shownRows(), (std::vector<int>{0, 2}));
  expectConsistent();

  found.setQuery("");
  EXPECT_FALSE(found.filtering());
  EXPECT_EQ(found.rowCount(), 4);
}

TEST_F(HomeStateTest, TheFilterFollowsTheCurrentQueue) {
  store("QUEUES", QueueDataBase::encodeQueues(
                      {{"A", {{"milk", false}}}, {"B", {{"bread", false}, {"oat milk", false}}}}));
  store("QUEUE", Value(0));
  MyHomePageState& state = start();
  ItemFilterModel& found = *state.foundItems();
  // The query is set once and stays in force as the item rows change to another queue: in A it
  // finds milk at 0, in B oat milk at 1, behind bread.
  found.setQuery("milk");
  EXPECT_EQ(found.rowCount(), 1);
  state.changeQueue(1);
  ASSERT_EQ(found.rowCount(), 1);
  EXPECT_EQ(found.sourceRow(0), 1);
  // The only match leaves the current queue. It now stands in A, which the filter does not search,
  // so no row is left.
  state.moveToQueue(found.sourceRow(0), 0);
  EXPECT_EQ(found.rowCount(), 0);
  expectConsistent();
}

// ---------------------------------------------------------------------------
// Several to-dos at once, the clipboard, finding in every queue

TEST_F(HomeStateTest, PastedLinesAreOfferedAsOneToDoEachAndAddedAsOneChange) {
  // Lines are trimmed and blank ones dropped, and an offer is made only if at least two remain.
  // The second case leaves Apples and Pears from four line breaks' worth of text, while Apples
  // with a trailing break is a single line and gives no offer.
  struct Case {
    const char* label;
    QString pasted;
    QStringList offered;  // empty: no offer
    QString field;        // what the field shows, and Save stores
  };
  const std::vector<Case> cases = {
      {"LF", "Apples\nPears\nPlums", {"Apples", "Pears", "Plums"}, "Apples Pears Plums"},
      {"CRLF, blank lines, spaces", "  Apples \r\n\r\n\tPears\r\n", {"Apples", "Pears"}, "Apples Pears"},
      {"Unicode separators",
       QString::fromUtf8("Äpfel\u2028Birnen\u2029Pflaumen"),
       {QString::fromUtf8("Äpfel"), "Birnen", "Pflaumen"},
       QString::fromUtf8("Äpfel Birnen Pflaumen")},
      {"one line and a break", "Apples\n", {}, "Apples"},
      {"one line", "Apples", {}, "Apples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<TodoItem> before = {{"old", true}};
    MyHomePageState& state = startWithItems(before);
    state.enqueue();
    state.typeInputText(c.pasted);
    EXPECT_EQ(state.inputText(), c.field);
    EXPECT_EQ(state.pastedLines(), c.offered);
    EXPECT_TRUE(takeWrites().empty()) << "nothing is stored before the user answers";

    // Without an offer addPastedLines() must leave the dialog open, and Save then stores the one
    // line that the field shows, without its line break.
    if (c.offered.isEmpty()) {
      state.addPastedLines();  // no offer: nothing to take
      EXPECT_EQ(state.dialog(), MyHomePageState::DialogBoxDialog);
      state.dialogSave();
      std::vector<TodoItem> expected = before;
      expected.push_back({c.field.toStdString(), false});
      EXPECT_EQ(items(), expected);
      expectConsistent();
      continue;
    }
    state.addPastedLines();
    EXPECT_EQ(state.dialog(), MyHomePageState::NoDialog);
    EXPECT_EQ(state.inputText(), "");
    std::vector<TodoItem> expected = before;
    for (const QString& line : c.offered) expected.push_back({line.toStdString(), false});
    EXPECT_EQ(items(), expected);
    // The old item at 0 is done, so the first added line at 1 is the first open one.
    EXPECT_EQ(state.top(), 1) << "the first added line is the next to-do";
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"}) << "one write for them all";
    expectConsistent();

    state.undo();  // one step takes them all back
    EXPECT_EQ(items(), before);
    EXPECT_FALSE(state.canUndo());
    expectConsistent();
    state.redo();
    EXPECT_EQ(items(), expected);
    expectConsistent();
    restart();
    EXPECT_EQ(box_->get("QUEUES"), QueueDataBase::encodeQueues({{"Q", expected}}));
  }
}

TEST_F(HomeStateTest, KeepingPastedLinesAsOneStoresTheLineTheFieldShows) {
  MyHomePageState& state = startWithItems({});
  state.enqueue();
  state.typeInputText("Apples\nPears");
  // Drops the offer but neither saves nor closes: the joined line stays in the field and can be
  // typed on.
  state.keepOneLine();
  EXPECT_TRUE(state.pastedLines().isEmpty());
  EXPECT_EQ(state.dialog(), MyHomePageState::DialogBoxDialog);
  // Typing on after the offer: it does not come back for one line.
  state.typeInputText("Apples Pears!");
  EXPECT_TRUE(state.pastedLines().isEmpty());
  state.dialogSave();
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"Apples Pears!", false}}));
  expectConsistent();
}

TEST_F(HomeStateTest, NoDialogButAddingAToDoOffersLinesAndNoneStoresALineBreak) {
  // An item stored with breaks by an older build opens as one line.
  MyHomePageState& state = startWithItems({{"Apples\nPears", false}});
  // The stored text still contains the break; it is turned into a space when the field is filled,
  // not when the data is loaded.
  state.edit(0, state.itemText(0));
  EXPECT_EQ(state.inputText(), "Apples Pears");
  state.typeInputText("Plums\nFigs");
  EXPECT_TRUE(state.pastedLines().isEmpty()) << "an edit keeps one item";
  EXPECT_EQ(state.inputText(), "Plums Figs");
  state.dialogSave();
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"Plums Figs", false}}));

  state.newQueue();
  state.typeInputText("Home\nWork");
  EXPECT_TRUE(state.pastedLines().isEmpty()) << "a queue is named in one line";
  state.dialogSave();
  EXPECT_EQ(queueNames().back(), "Home Work");
  // Text set directly, as a test or an older caller might, is stored as
  // one line too.
  state.enqueue();
  // This way in does not split or join what it is given, so the result shows that Save also
  // removes breaks by itself.
  state.setInputText("a\nb");
  state.dialogSave();
  // Saving the queue Home Work made it current, so this list holds just the one item and not Plums
  // Figs from the first queue.
  EXPECT_EQ(items(), (std::vector<TodoItem>{{"a b", false}}));
  expectConsistent();
}

TEST_F(HomeStateTest, SaveAndAddAnotherKeepsTheDialogOpenAndMakesOneChangeEach) {
  MyHomePageState& state = startWithItems({{"old", false}});
  state.enqueue();
  EXPECT_TRUE(state.addsAnother());
  // The dialog must be usable again at once: still open, with an empty field, and with the item of
  // this round already written.
  for (const char* text : {"one", "two", "three"}) {
    state.typeInputText(text);
    state.dialogSaveAndAddAnother();
    EXPECT_EQ(state.dialog(), MyHomePageState::DialogBoxDialog);
    EXPECT_EQ(state.inputText(), "");
    EXPECT_EQ(takeWrites(), Strings{"QUEUES"});
    expectConsistent();
  }
  state.typeInputText("four");
  state.dialogSave();
  EXPECT_EQ(items(), (std::vector<TodoItem>{
                         {"old", false}, {"one", false}, {"two", false}, {"three", false}, {"four", false}}));
  // Starts from five items, old and the four added ones. The three undos leave 4, 3 and 2, so the
  // three items went in as separate steps even though the dialog stayed open for them.
  for (std::size_t left = 4; left > 1; --left) {
    state.undo();
    EXPECT_EQ(items().size(), left) << "each added to-do is its own step";
    expectConsistent();
  }

  // Only the add-item dialog goes on.
  state.edit(0, state.itemText(0));
  EXPECT_FALSE(state.addsAnother());
  state.typeInputText("changed");
  // In the edit dialog the call does nothing at all: the dialog stays open and the typed text is
  // not saved, so the item is still old.
  state.dialogSaveAndAddAnother();
  EXPECT_EQ(state.dialog(), MyHomePageState::EditBoxDialog);
  EXPECT_EQ(items()[0].text, "old");
  state.closeDialog();
  state.newQueue();
  EXPECT_FALSE(state.addsAnother());
}

TEST_F(HomeStateTest, UndoAndRedoNameWhatTheyWouldDo) {
  MyHomePageState& state = startWithItems({{"Milk", false}});
  EXPECT_EQ(state.undoText(), "");
  EXPECT_EQ(state.redoText(), "");
  state.checkBoxChanged(0);
  EXPECT_EQ(state.undoText(), "check off \u201CMilk\u201D");
  state.undo();
  EXPECT_EQ(state.undoText(), "");
  // Undo and redo describe the same change with the same words, which only pass from one to the
  // other.
  EXPECT_EQ(state.redoText(), "check off \u201CMilk\u201D");
  state.enqueue();
  state.typeInputText("a\nb\nc");
  state.addPastedLines();
  EXPECT_EQ(state.undoText(), "add 3 to-dos");
  EXPECT_EQ(state.redoText(), "") << "a new change ends what could be redone";
}

// Each change names the to-do or the queue it touched, as it was before.
TEST_F(HomeStateTest, EachChangeNamesWhatItTouched) {
  // Longer than the text may be in a description. The last row expects 39 letters and an ellipsis,
  // 40 characters in all.
  const std::string longText(60, 'x');
  const struct {
    const char* what;
    std::function<void(MyHomePageState&)> change;
    QString undoText;
  } cases[] = {
      {"check off", [](MyHomePageState& s) { s.checkBoxChanged(0); }, "check off \u201CMilk\u201D"},
      {"uncheck", [](MyHomePageState& s) { s.checkBoxChanged(1); }, "uncheck \u201CBread\u201D"},
      {"delete", [](MyHomePageState& s) { s.deleteItem(1); }, "delete \u201CBread\u201D"},
      {"move", [](MyHomePageState& s) { s.updateItemOrder(0, 2); }, "move \u201CMilk\u201D"},
      {"edit",
       [](MyHomePageState& s) {
         s.edit(0, "Milk");
         s.typeInputText("Oat milk");
         s.dialogSave();
       },
       "edit \u201CMilk\u201D"},
      {"a long text is cut",
       [&](MyHomePageState& s) {
         s.enqueue();
         s.typeInputText(QString::fromStdString(longText));
         s.dialogSave();
       },
       "add \u201C" + QString(39, 'x') + "\u2026\u201D"},
  };
  // In the edit row the description says Milk and not Oat milk: the text is the one from before
  // the change, which is what undo would bring back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MyHomePageState& state = startWithItems({{"Milk", false}, {"Bread", true}});
    c.change(state);
    EXPECT_EQ(state.undoText(), c.undoText);
  }
}

// The clipboard needs the GUI application; the suite makes one unless an
// earlier test made a plain one.
bool haveClipboard() {
  if (QCoreApplication::instance() == nullptr) {
    // The platform is read when the application is created, so it must be set before that.
    // Offscreen lets the suite run without a display; a value that is already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps using argc and argv for as long as it lives, so they are static like
    // the application itself. Being static, it is also created only once, whichever test asks
    // first.
    static int argc = 1;
    static char name[] = "todo_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
  // An existing plain QCoreApplication cannot be replaced by a second one, so the cast fails for
  // it and the caller skips its test.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

TEST_F(HomeStateTest, CopyPutsTheItemsTextOnTheClipboard) {
  if (!haveClipboard()) GTEST_SKIP() << "no GUI application in this process";
  MyHomePageState& state =
      startWithItems({{"Buy milk", false}, {QString::fromUtf8("Café ☕").toStdString(), true}});
  // Puts a known text there first, so that the check below cannot pass on something an earlier
  // test or program left behind.
  QGuiApplication::clipboard()->setText("before");
  state.copyItem(1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Café ☕"));
  state.copyItem(5);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("Café ☕")) << "no item: unchanged";
  EXPECT_TRUE(takeWrites().empty());
  EXPECT_FALSE(state.canUndo()) << "copying changes nothing stored";

  // Copy, then paste: the same to-do again, at the end.
  state.copyItem(0);
  // Takes the text from the clipboard that copyItem() has just filled. One line is added at once
  // without a dialog, and as a new item, so a copied done item would not stay done.
  state.paste();
  EXPECT_EQ(items().back(), (TodoItem{"Buy milk", false}));
  expectConsistent();
}

TEST_F(HomeStateTest, PastingOutsideADialogAddsOneLineOrOffersSeveral) {
  struct Case {
    const char* label;
    QString pasted;
    std::vector<std::string> added;  // at once, as one change
    QStringList offered;
    QString notice;
  };
  const std::vector<Case> cases = {
      {"one line", "Call mom\n", {"Call mom"}, {}, ""},
      {"several lines", "a\nb", {}, {"a", "b"}, ""},
      {"only blanks", " \n\t\n", {}, {}, "The clipboard holds no text to add"},
      {"nothing", "", {}, {}, "The clipboard holds no text to add"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<TodoItem> before = {{"x", false}};
    MyHomePageState& state = startWithItems(before);
    // Left in the field on purpose: when the dialog opens with an offer, the field must show the
    // pasted lines only.
    state.setInputText("left over");
    state.pasteText(c.pasted);
    EXPECT_EQ(state.notice(), c.notice);
    std::vector<TodoItem> expected = before;
    for (const std::string& text : c.added) expected.push_back({text, false});
    EXPECT_EQ(items(), expected);
    EXPECT_EQ(state.pastedLines(), c.offered);
    if (!c.offered.isEmpty()) {
      EXPECT_EQ(state.dialog(), MyHomePageState::DialogBoxDialog);
      EXPECT_EQ(state.inputText(), c.offered.join(' ')) << "the pasted text replaces what was left";
      EXPECT_TRUE(takeWrites().empty());
      state.addPastedLines();
      // Only the row with two lines gets here, so the two added items can be counted as a fixed
      // number.
      EXPECT_EQ(items().size(), before.size() + 2);
    } else {
      EXPECT_EQ(state.dialog(), MyHomePageState::NoDialog);
    }
    expectConsistent();
    // The rows with nothing to add have made no change, so there is no step to undo. For two lines
    // a single undo must remove both.
    if (items() != before) {
      state.undo();
      EXPECT_EQ(items(), before);
      expectConsistent();
    }
  }

  // No queue to paste into, or a dialog open: nothing happens.
  MyHomePageState& none = startWith({}, -1);
  none.pasteText("a");
  EXPECT_TRUE(takeWrites().empty());
  // This start replaces the state that none refers to, so none must not be used from here on.
  MyHomePageState& busy = startWith({"Q"}, 0);
  busy.newQueue();
  busy.pasteText("a");
  EXPECT_TRUE(takeWrites().empty());
  // The dialog for the new queue is still the open one, so the paste neither replaced it nor
  // turned its text into items.
  EXPECT_EQ(busy.dialogTitle(), "New queue");
}

TEST_F(HomeStateTest, FindingInOtherQueuesNamesTheQueueAndTheItem) {
  store("QUEUES", QueueDataBase::encodeQueues({{"Home", {{"Café au lait", false}, {"Bread", false}}},
                                               {"Work", {{"cafe meeting", true}, {"Mail", false}}},
                                               {"Trip", {{"Straße", false}, {"CAFÉ Wien", false}}}}));
  store("QUEUE", Value(1));
  MyHomePageState& state = start();
  // Turns each match into the queue's name and the item's position, and on the way checks that the
  // two numbers in the match lead to the very text it reports. A position counted within the
  // matches only would fail there.
  auto found = [&state](const char* query) {
    std::vector<std::string> result;
    for (const QVariant& match : state.matchesInOtherQueues(QString::fromUtf8(query))) {
      const QVariantMap map = match.toMap();
      EXPECT_EQ(state.store().queues[map["queue"].toULongLong()].items[map["item"].toULongLong()].text,
                map["text"].toString().toStdString());
      result.push_back(map["queueName"].toString().toStdString() + ":" +
                       map["item"].toString().toStdString());
    }
    return result;
  };
  // Case and accents are ignored, so cafe finds Café au lait and CAFÉ Wien. The meeting in Work
  // fits too but belongs to the current queue, whose items are left out. The matches come in the
  // order of the queues.
  EXPECT_EQ(found("cafe"), (Strings{"Home:0", "Trip:1"})) << "not the current queue's";
  // The sharp s of the stored word is matched by a double S, so the two texts need not have the
  // same length.
  EXPECT_EQ(found("STRASSE"), (Strings{"Trip:0"}));
  // Mail exists only in the current queue, so nothing is found elsewhere. An empty query finds
  // nothing either, unlike in the filter of the current queue, where it shows all rows.
  EXPECT_EQ(found("mail"), Strings{});
  EXPECT_EQ(found(""), Strings{});
  state.changeQueue(0);
  // With Home current its match drops out and the one in Work appears, so the queue to leave out
  // is looked up at each call.
  EXPECT_EQ(found("cafe"), (Strings{"Work:0", "Trip:1"}));
}

}  // namespace
}  // namespace todo::testing
