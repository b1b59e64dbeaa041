// The list view's widget follows its items in one deferred pass: the items read back at once,
// the rows on screen catch up on the next pass of the event loop, a burst of changes reaches the
// widget as one batch, and what the user picks in between is the item the row shows.
#include "platform/forms.h"
#include "platform/sysutils.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QScrollBar>
#include <QTreeWidget>

#include <memory>
#include <random>
#include <set>

namespace {

using platform::testing::pumpUntil;

class ListView : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->ClientWidth = 400;
        form->ClientHeight = 200;
        list = createControl<TListView>(form.get(), "ListView1", 0, 0, 400, 200);
        list->Columns = {{"A", 200}, {"B", 150}};
        list->columnsChanged();
    }
    void TearDown() override { form.reset(); }

    QTreeWidget* tree() const { return qobject_cast<QTreeWidget*>(list->widget()); }
    // Runs the event loop until the widget's deferred pass has come (at most 5 s; it is due
    // within 200 ms of the last one).
    void letItCatchUp() {
        EXPECT_TRUE(pumpUntil([&] { return !list->passPending(); }, 5000)) << "the deferred pass did not come";
    }

    // The rows the widget shows, and the items, as "caption|sub-item" lines.
    std::vector<std::string> shownRows() const {
        std::vector<std::string> rows;
        QAbstractItemModel* m = tree()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows.push_back(m->data(m->index(r, 0)).toString().toStdString() + "|" +
                           m->data(m->index(r, 1)).toString().toStdString());
        return rows;
    }
    std::vector<std::string> itemRows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < list->ItemCount(); ++i)
            rows.push_back(list->Item(i)->Caption + "|" +
                           (list->Item(i)->SubItems.empty() ? "" : list->Item(i)->SubItems[0]));
        return rows;
    }

    // What the monitor does with one byte: append it to the last row, a new row after 16, the
    // oldest row dropped above 64, the view kept at the bottom.
    void appendLikeTheMonitor(int byte) {
        if (list->ItemCount() == 0) list->AddItem("", {" "});
        int last = list->ItemCount() - 1;
        list->Item(last)->Caption += IntToHex(byte & 0xFF, 2) + " ";
        list->Item(last)->SubItems[0] += char('A' + byte % 26);
        list->itemChanged(last);
        if (list->Item(last)->SubItems[0].size() == 17) {
            list->AddItem("", {" "});
            list->scrollToBottom();
        }
        if (list->ItemCount() > 64) {
            list->DeleteItem(0);
            list->scrollToBottom();
        }
    }

    std::unique_ptr<TForm> form;
    TListView* list = nullptr;
};

// Whatever the program does to the items between two passes, the widget shows them after it.
TEST_F(ListView, WidgetShowsTheItemsAfterThePass) {
    enum Op { Add, DeleteFirst, DeleteMiddle, DeleteLast, Change, Clear };
    struct Script {
        const char* name;
        std::vector<std::pair<Op, int>> ops; // operation, repetitions
    };
    const std::vector<Script> scripts = {
        {"appends", {{Add, 5}}},
        {"appends and changes", {{Add, 3}, {Change, 4}, {Add, 2}, {Change, 1}}},
        {"drops from the top while appending", {{Add, 10}, {DeleteFirst, 4}, {Add, 3}, {Change, 2}}},
        {"deletes in the middle and at the end", {{Add, 8}, {DeleteMiddle, 3}, {DeleteLast, 2}, {Change, 1}}},
        {"everything deleted, then new items", {{Add, 4}, {DeleteFirst, 4}, {Add, 2}}},
        {"cleared, then new items", {{Add, 6}, {Clear, 1}, {Add, 3}, {Change, 1}}},
        {"cleared at the end", {{Add, 6}, {Change, 2}, {Clear, 1}}},
    };
    form->Show();
    int counter = 0;
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        list->ClearItems();
        list->AddItem("old", {"row"});
        letItCatchUp();
        for (auto [op, times] : script.ops) {
            for (int k = 0; k < times; ++k) {
                int n = list->ItemCount();
                switch (op) {
                case Add:
                    list->AddItem("c" + std::to_string(++counter), {"s" + std::to_string(counter)});
                    break;
                case DeleteFirst:
                    list->DeleteItem(0);
                    break;
                case DeleteMiddle:
                    list->DeleteItem(n / 2);
                    break;
                case DeleteLast:
                    list->DeleteItem(n - 1);
                    break;
                case Change:
                    if (n > 0) {
                        list->Item(n - 1)->Caption += "+";
                        list->Item(n - 1)->SubItems[0] += "*";
                        list->itemChanged(n - 1);
                    }
                    break;
                case Clear:
                    list->ClearItems();
                    break;
                }
            }
        }
        letItCatchUp();
        EXPECT_EQ(shownRows(), itemRows());
    }

    // A long random run of monitor-like appends, checked after every few passes.
    std::mt19937 random(23);
    for (int round = 0; round < 12; ++round) {
        int burst = int(random() % 300);
        for (int k = 0; k < burst; ++k) appendLikeTheMonitor(int(random()));
        letItCatchUp();
        ASSERT_EQ(shownRows(), itemRows()) << "round " << round;
    }
    // A widget made after the items were there shows them all.
    TForm other(nullptr);
    auto* late = createControl<TListView>(&other, "ListView2", 0, 0, 400, 200);
    late->AddItem("x", {"y"});
    late->AddItem("z", {"w"});
    late->scrollToBottom();
    ASSERT_EQ(late->widget(), nullptr);
    other.Show();
    auto* lateTree = qobject_cast<QTreeWidget*>(late->widget());
    ASSERT_NE(lateTree, nullptr);
    ASSERT_EQ(lateTree->topLevelItemCount(), 2);
    EXPECT_EQ(lateTree->topLevelItem(1)->text(0), "z");
    other.Hide();
}

// A stream of single changes within one pass reaches the widget as one batch, touching only the
// rows that changed; the items read back at once meanwhile.
TEST_F(ListView, ABurstOfChangesReachesTheWidgetInOneBatch) {
    form->Show();
    for (int b = 0; b < 64 * 16; ++b) appendLikeTheMonitor(b);
    letItCatchUp();
    ASSERT_EQ(shownRows(), itemRows());

    QAbstractItemModel* m = tree()->model();
    int inserted = 0, removed = 0, changed = 0;
    std::set<int> changedRows;
    QObject::connect(m, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int, int) { ++inserted; });
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int, int) { ++removed; });
    QObject::connect(m, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         ++changed;
                         for (int r = from.row(); r <= to.row(); ++r) changedRows.insert(r);
                     });

    // 40 bytes: the last row filled (it had none), two new rows, the oldest two dropped.
    for (int b = 0; b < 40; ++b) appendLikeTheMonitor(0x30 + b);
    EXPECT_EQ(list->ItemCount(), 64);
    EXPECT_EQ(list->Item(63)->Caption.size(), 8u * 3) << "the items read back at once";
    EXPECT_EQ(inserted + removed + changed, 0) << "nothing reaches the widget within the pass";

    letItCatchUp();
    EXPECT_EQ(shownRows(), itemRows());
    EXPECT_EQ(inserted, 1) << "the new rows in one insertion";
    EXPECT_EQ(removed, 1) << "the dropped rows in one removal";
    // Only the row that was being filled when the burst began is changed in place, once per
    // column; the new rows come with their text.
    EXPECT_LE(changed, 2);
    EXPECT_EQ(changedRows, (std::set<int>{61})) << "the row filled, now third from the bottom";
}

// What the user picks while the widget has not caught up yet is the item the row shows.
TEST_F(ListView, UserPickBetweenPassesNamesTheItemTheRowShows) {
    int selections = 0;
    list->OnSelectItem = [&](TObject*) { ++selections; };
    form->Show();
    for (int i = 0; i < 5; ++i) list->AddItem("c" + std::to_string(i), {"s"});
    letItCatchUp();

    list->DeleteItem(0); // the widget still shows c0 .. c4
    ASSERT_EQ(tree()->topLevelItemCount(), list->ItemCount() + 1) << "not caught up yet";
    QString picked = tree()->topLevelItem(2)->text(0);
    tree()->setCurrentItem(tree()->topLevelItem(2));
    ASSERT_GE(list->Selected(), 0);
    EXPECT_EQ(list->Item(list->Selected())->Caption, picked.toStdString());
    EXPECT_EQ(selections, 1);

    letItCatchUp();
    EXPECT_EQ(shownRows(), itemRows());
    EXPECT_EQ(list->Item(list->Selected())->Caption, picked.toStdString());
}

// Scrolling to the bottom shows the bottom as it was when the program scrolled: rows added after
// it stay below the view until the next scroll.
TEST_F(ListView, ScrollingToTheBottomShowsTheLastRowOfThatMoment) {
    form->Show();
    auto rowVisible = [&](int index) {
        QRect r = tree()->visualItemRect(tree()->topLevelItem(index));
        return r.isValid() && tree()->viewport()->rect().contains(r);
    };
    for (int i = 0; i < 30; ++i) list->AddItem("c" + std::to_string(i), {"s"});
    list->scrollToBottom();
    letItCatchUp();
    EXPECT_TRUE(rowVisible(29));
    EXPECT_EQ(tree()->verticalScrollBar()->value(), tree()->verticalScrollBar()->maximum());

    for (int i = 30; i < 40; ++i) list->AddItem("c" + std::to_string(i), {"s"});
    list->scrollToBottom();
    for (int i = 40; i < 60; ++i) list->AddItem("c" + std::to_string(i), {"s"});
    letItCatchUp();
    EXPECT_TRUE(rowVisible(39));
    EXPECT_FALSE(rowVisible(40));
    EXPECT_FALSE(rowVisible(59));
}

} // namespace
