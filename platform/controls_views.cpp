// Progress bar, status bar, string grid and list view.
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <optional>

using namespace platform;

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {}
QWidget* TProgressBar::createWidget(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false); // a plain bar, without a percentage
    return bar;
}
// Range sets the bar's range with an upper end never below Min: Min 10 and Max 5 give 10..10.
// Position goes through refreshAtMost with positionPending_ and 20, and the lambda reads Position
// only when it runs, so it shows the value at that moment. That value is clamped into the same
// range: Position 150 with Min 0 and Max 100 shows 100.
void TProgressBar::syncWidget(PropId id) {
    auto* p = static_cast<QProgressBar*>(widget_);
    if (id == PropId::Range) {
        p->setRange(Min, std::max<int>(Min, Max));
    } else if (id == PropId::Position) {
        refreshAtMost(p, positionPending_, 20,
                      [this, p] { p->setValue(std::clamp<int>(Position, Min, std::max<int>(Min, Max))); });
    } else {
        TControl::syncWidget(id);
    }
}

TStatusBar::TStatusBar(TComponent* owner) : TWinControl(owner) {}
QWidget* TStatusBar::createWidget(QWidget* parent) {
    return new QStatusBar(parent);
}
// The message is SimpleText followed by each panel's text, with three spaces before a part only
// when text already precedes it. For example, an empty SimpleText with panels "A" and "B" shows "A
// B". Text and Items both rebuild the whole message.
void TStatusBar::syncWidget(PropId id) {
    auto* s = static_cast<QStatusBar*>(widget_);
    if (id == PropId::Text || id == PropId::Items) {
        String all = SimpleText;
        for (int i = 0; i < Panels.Count(); ++i) all += (all.empty() ? "" : "   ") + Panels[i];
        s->showMessage(toQ(all));
    } else
        TControl::syncWidget(id);
}

namespace {
// The table widget with the cursor in the grid's hands: a click, a drag, the cursor keys and a
// typed character go to TStringGrid, which asks OnSelectCell before anything moves; Qt's own
// cursor moves, edit triggers and type-ahead search stay off.
class GridWidget : public QTableWidget {
public:
    GridWidget(QWidget* parent, TStringGrid* grid) : QTableWidget(parent), grid_(grid) {}
    // Returns the editor of the current index only while the view is in EditingState, else
    // nullptr; the grid tests for and reaches an open edit through this.
    QWidget* openEditor() const {
        return state() == QAbstractItemView::EditingState ? indexWidget(currentIndex()) : nullptr;
    }
    // commitData writes the editor's text to the item before it closes, so cellChanged fires and
    // the grid can store the text. NoHint keeps the current cell where it is.
    void commitOpenEdit() {
        if (QWidget* editor = openEditor()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
    // Empty, so typing never jumps to a matching cell; typed characters are handled in
    // keyPressEvent.
    void keyboardSearch(const QString&) override {}

protected:
    // Qt's own cursor actions always leave the current index in place; moves reach the grid only
    // through keyPressEvent and userMove.
    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return currentIndex(); }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // Tab in an edit leaves the grid as Tab on the grid does; it never moves the current cell.
        bool next = hint == QAbstractItemDelegate::EditNextItem;
        bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
        // The base class gets NoHint instead of Next or Previous, so it opens no editor on a
        // neighbouring cell. Focus then moves to the next or previous widget.
        QTableWidget::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
        if (next || previous) focusNextPrevChild(next);
    }

    void keyPressEvent(QKeyEvent* event) override {
        using Move = TStringGrid::Move;
        bool ctrl = event->modifiers() & Qt::ControlModifier;
        std::optional<Move> move;
        switch (event->key()) {
        case Qt::Key_Up:
            move = Move::Up;
            break;
        case Qt::Key_Down:
            move = Move::Down;
            break;
        case Qt::Key_Left:
            move = Move::Left;
            break;
        case Qt::Key_Right:
            move = Move::Right;
            break;
        case Qt::Key_PageUp:
            move = Move::PageUp;
            break;
        case Qt::Key_PageDown:
            move = Move::PageDown;
            break;
        case Qt::Key_Home:
            // Ctrl+Home goes to the first scrolling row and plain Home to the first scrolling
            // column; End works the same way with the last row and column.
            move = ctrl ? Move::FirstRow : Move::FirstCol;
            break;
        case Qt::Key_End:
            move = ctrl ? Move::LastRow : Move::LastCol;
            break;
        case Qt::Key_F2:
            atBoundary([&] { grid_->userOpenEdit(); });
            return event->accept();
        default:
            break;
        }
        // A cursor key with Alt is not taken here. The printable check below also excludes Alt, so
        // the key reaches ignore() and passes on to the parent.
        if (move && !(event->modifiers() & Qt::AltModifier)) {
            // Rows per page are the viewport height divided by DefaultRowHeight, at least 1, with
            // the divisor guarded against zero. For example, 230 px at 23 px per row makes 10
            // rows.
            int page = std::max(1, viewport()->height() / std::max(1, grid_->DefaultRowHeight));
            atBoundary([&] { grid_->userMove(*move, page); });
            return event->accept();
        }
        QString text = event->text();
        // Only one printable character counts, so keys that produce no text or several characters
        // fall through.
        bool printable = text.size() == 1 && text[0].isPrint();
        if (printable && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // A character starts an edit of the current cell with it; elsewhere it does nothing.
            atBoundary([&] { grid_->userEditCell(fromQ(text)); });
            return event->accept();
        }
        // Unhandled keys, such as Tab and Escape, are ignored so the parent widget can act on
        // them.
        event->ignore();
    }

    // Only the left button starts a press. The base handler is never called, so Qt makes no
    // selection or edit of its own.
    void mousePressEvent(QMouseEvent* event) override {
        pressed_ = event->button() == Qt::LeftButton;
        if (pressed_) selectAt(event->position().toPoint(), false);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Dragging with the button down moves the current cell along, each cell asked once.
        if (pressed_ && (event->buttons() & Qt::LeftButton)) selectAt(event->position().toPoint(), true);
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = false; }
    // The edit opens only when the double-clicked cell is current afterwards. If OnSelectCell
    // refuses that cell, nothing opens.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (selectAt(event->position().toPoint(), false)) atBoundary([&] { grid_->userOpenEdit(); });
    }

private:
    // Selects the cell under the pointer; true when it is the current cell afterwards.
    bool selectAt(QPoint position, bool dragging) {
        // A point outside any cell gives an invalid index, and nothing is asked.
        QModelIndex index = indexAt(position);
        if (!index.isValid()) return false;
        int col = index.column(), row = grid_->gridRow(index.row());
        // The last cell is recorded before the grid is asked, so a cell that was refused is not
        // asked again while the drag stays on it. A fresh press always asks, even on the same
        // cell.
        if (dragging && col == lastCol_ && row == lastRow_) return false;
        lastCol_ = col;
        lastRow_ = row;
        bool selected = false;
        atBoundary([&] { selected = grid_->userSelectCell(col, row); });
        return selected;
    }

    TStringGrid* grid_;
    bool pressed_ = false;
    int lastCol_ = -1, lastRow_ = -1;
};
} // namespace

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
// cells_ holds rows of differing lengths. Any position outside what was stored, including negative
// ones, reads as an empty string.
String TStringGrid::Cells(int col, int row) const {
    if (row < 0 || col < 0 || std::size_t(row) >= cells_.size() ||
        std::size_t(col) >= cells_[std::size_t(row)].size())
        return {};
    return cells_[std::size_t(row)][std::size_t(col)];
}
// Grows the rows and the one row just far enough. For example, storing (3,5) into an empty grid
// makes 6 rows, and row 5 gets 4 entries.
void TStringGrid::storeCell(int col, int row, const String& text) {
    if (cells_.size() <= std::size_t(row)) cells_.resize(std::size_t(row) + 1);
    auto& r = cells_[std::size_t(row)];
    if (r.size() <= std::size_t(col)) r.resize(std::size_t(col) + 1);
    r[std::size_t(col)] = text;
}
// Text is stored even outside RowCount and ColCount, so it appears once the counts grow. Rows
// below headerRows() write the column header item instead of a cell. syncing_ stops the
// cellChanged handler from storing the same text a second time.
void TStringGrid::SetCell(int col, int row, const String& text) {
    if (row < 0 || col < 0) return;
    storeCell(col, row, text);
    if (widget_ && row < RowCount && col < ColCount) {
        auto* t = static_cast<QTableWidget*>(widget_);
        QTableWidgetItem* item =
            row < headerRows() ? t->horizontalHeaderItem(col) : t->item(widgetRow(row), col);
        if (item) {
            syncing_ = true;
            item->setText(toQ(text));
            syncing_ = false;
        }
    }
}
// Columns between the old size and col are filled with -1, which syncWidget reads as "use
// DefaultColWidth".
void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0) return;
    if (colWidths_.size() <= std::size_t(col)) colWidths_.resize(std::size_t(col) + 1, -1);
    colWidths_[std::size_t(col)] = width;
    if (widget_) static_cast<QTableWidget*>(widget_)->setColumnWidth(col, width);
}
// The grid refuses a cell when it is hidden or disabled, when the cell lies in the fixed area, or
// when it is outside the counts. selecting_ stops propertyChanged from asking OnSelectCell again
// while Col and Row are written. The widget is synced even after a refusal, so it shows the grid's
// current cell again.
bool TStringGrid::userSelectCell(int col, int row) {
    if (!isShowing() || !isEnabledInTree() || col < FixedCols || row < FixedRows || col >= ColCount ||
        row >= RowCount)
        return false;
    bool canSelect = true;
    if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
    if (canSelect) {
        selecting_ = true;
        Col = col;
        Row = row;
        selecting_ = false;
        currentCol_ = col;
        currentRow_ = row;
        hasCurrent_ = true;
    }
    if (widget_) syncWidget(PropId::Position);
    return canSelect;
}
// When fixed columns or rows fill the whole grid, there is no cell to move to. Without a current
// cell, any move selects the clamped start cell itself instead of moving from it. For example,
// with FixedRows 1 and row 3, PageUp over 10 rows gives -7, which is clamped to 1. At an edge the
// method returns false without asking OnSelectCell.
bool TStringGrid::userMove(Move move, int pageRows) {
    if (FixedCols >= ColCount || FixedRows >= RowCount) return false;
    int col = std::clamp<int>(hasCurrent_ ? currentCol_ : Col.get(), FixedCols, ColCount - 1);
    int row = std::clamp<int>(hasCurrent_ ? currentRow_ : Row.get(), FixedRows, RowCount - 1);
    if (hasCurrent_) {
        switch (move) {
        case Move::Up:
            --row;
            break;
        case Move::Down:
            ++row;
            break;
        case Move::Left:
            --col;
            break;
        case Move::Right:
            ++col;
            break;
        case Move::PageUp:
            row -= pageRows;
            break;
        case Move::PageDown:
            row += pageRows;
            break;
        case Move::FirstCol:
            col = FixedCols;
            break;
        case Move::LastCol:
            col = ColCount - 1;
            break;
        case Move::FirstRow:
            row = FixedRows;
            break;
        case Move::LastRow:
            row = RowCount - 1;
            break;
        }
        col = std::clamp<int>(col, FixedCols, ColCount - 1);
        row = std::clamp<int>(row, FixedRows, RowCount - 1);
        if (col == currentCol_ && row == currentRow_) return false; // at the edge
    }
    return userSelectCell(col, row);
}
void TStringGrid::propertyChanged(PropId id) {
    // Col and Row have already changed at this point. A refused or out-of-range cell puts them
    // back quietly to the last current cell.
    if (id == PropId::Position && !selecting_) {
        // Code moving the current cell selects as the user does.
        int col = Col, row = Row;
        bool canSelect = col >= FixedCols && row >= FixedRows && col < ColCount && row < RowCount;
        if (canSelect && OnSelectCell) {
            selecting_ = true;
            OnSelectCell(this, col, row, canSelect);
            selecting_ = false;
        }
        if (canSelect) {
            currentCol_ = col;
            currentRow_ = row;
            hasCurrent_ = true;
        } else {
            Col.setQuietly(currentCol_);
            Row.setQuietly(currentRow_);
        }
    }
    TWinControl::propertyChanged(id);
    // A change to the counts may have dropped the current cell, so it is moved after the base
    // class has handled the change.
    if (id == PropId::Items) keepCurrentInside();
}
// A row or column count that drops the current cell moves it to the nearest cell left, asking as
// any move does; refused, no cell is current.
void TStringGrid::keepCurrentInside() {
    // For example, current cell (4,9) with ColCount 3 and RowCount 5 goes to (2,4). If that cell
    // falls in the fixed area, it is not asked, and the stored position is raised to the first
    // scrolling cell.
    if (!hasCurrent_ || (currentCol_ < ColCount && currentRow_ < RowCount)) return;
    int col = std::min<int>(currentCol_, ColCount - 1), row = std::min<int>(currentRow_, RowCount - 1);
    bool canSelect = col >= FixedCols && row >= FixedRows;
    if (canSelect && OnSelectCell) {
        selecting_ = true;
        OnSelectCell(this, col, row, canSelect);
        selecting_ = false;
    }
    hasCurrent_ = canSelect;
    currentCol_ = std::max(col, FixedCols);
    currentRow_ = std::max(row, FixedRows);
    Col.setQuietly(currentCol_);
    Row.setQuietly(currentRow_);
    if (widget_) showCurrent();
}
// Editing needs the goEditing option, a current cell, a shown and enabled grid, and Col and Row
// inside the scrolling area.
bool TStringGrid::editableHere() const {
    return widget_ && hasCurrent_ && isShowing() && isEnabledInTree() && (Options & goEditing) &&
           Col >= FixedCols && Row >= FixedRows && Col < ColCount && Row < RowCount;
}
// Opens the editor if none is open, then replaces its whole text with the typed character. It
// returns false when the editor is not a QLineEdit.
bool TStringGrid::userEditCell(const String& text) {
    if (!editableHere()) return false;
    auto* t = static_cast<GridWidget*>(widget_);
    QTableWidgetItem* item = t->item(widgetRow(Row), Col);
    if (!item) return false;
    if (!t->openEditor()) t->editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(t->openEditor());
    if (!editor) return false;
    editor->setText(toQ(text));
    return true;
}
// True when an editor is open afterwards, whether this call opened it or it was already open.
bool TStringGrid::userOpenEdit() {
    if (!editableHere()) return false;
    auto* t = static_cast<GridWidget*>(widget_);
    QTableWidgetItem* item = t->item(widgetRow(Row), Col);
    if (!item) return false;
    if (!t->openEditor()) t->editItem(item);
    return t->openEditor() != nullptr;
}
bool TStringGrid::editing() const {
    return widget_ && static_cast<GridWidget*>(widget_)->openEditor();
}
void TStringGrid::commitEdit() {
    if (!widget_) return;
    // The old syncing_ value is restored afterwards, so a caller that is in the middle of syncing
    // keeps its guard.
    bool was = syncing_;
    syncing_ = false; // the edit's text reaches the cell through the change signal
    static_cast<GridWidget*>(widget_)->commitOpenEdit();
    syncing_ = was;
}
// The widget's current cell and highlight are the grid's, or none.
void TStringGrid::showCurrent() {
    // syncing_ is set while the selection model changes, so code that checks syncing() can skip
    // changes made here.
    auto* t = static_cast<GridWidget*>(widget_);
    QItemSelectionModel* selection = t->selectionModel();
    syncing_ = true;
    QModelIndex index = t->model()->index(widgetRow(Row), Col);
    if (hasCurrent_ && index.isValid()) {
        // With goDrawFocusSelected the cell is also selected and highlighted. Otherwise the
        // selection is cleared and only the current index remains.
        selection->setCurrentIndex(index, Options & goDrawFocusSelected ? QItemSelectionModel::ClearAndSelect
                                                                        : QItemSelectionModel::Clear);
    } else {
        selection->clearCurrentIndex();
        selection->clearSelection();
    }
    syncing_ = false;
}
QWidget* TStringGrid::createWidget(QWidget* parent) {
    auto* t = new GridWidget(parent, this);
    // The grid selects and edits by itself (see GridWidget); the widget only shows it.
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setTabKeyNavigation(false);
    t->setDragEnabled(false);
    QHeaderView* header = t->horizontalHeader();
    // The header is shown only when the grid has header rows, and it is as tall as a cell.
    header->setVisible(headerRows() > 0);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(DefaultRowHeight);
    t->verticalHeader()->hide();
    // Each scroll bar appears as needed only when ScrollBars names its direction; otherwise it is
    // always off.
    t->setHorizontalScrollBarPolicy(
        ScrollBars == ssHorizontal || ScrollBars == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(ScrollBars == ssVertical || ScrollBars == ssBoth ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
    // Edits made in the widget reach cells_ through this handler. gridRow maps the widget row back
    // to a grid row, and changes made by the grid itself are skipped while syncing.
    QObject::connect(t, &QTableWidget::cellChanged, t, [this, t](int row, int col) {
        if (syncing()) return;
        if (auto* item = t->item(row, col)) storeCell(col, gridRow(row), fromQ(item->text()));
    });
    return t;
}
void TStringGrid::syncWidget(PropId id) {
    auto* t = static_cast<GridWidget*>(widget_);
    if (id == PropId::Items) {
        // An open edit is committed first, so its text is stored before its row can vanish.
        commitEdit();
        syncing_ = true;
        // Rows and columns already shown keep their items; only new ones are made.
        int rows = std::max(0, RowCount - headerRows());
        int oldRows = t->rowCount(), oldCols = t->columnCount();
        t->setRowCount(rows);
        t->setColumnCount(ColCount);
        // New columns get their width and header item. Existing rows get items only in the new
        // columns, and new rows get items in every column. For example, going from 3 rows and 2
        // columns to 5 rows and 4 columns fills columns 2 and 3 in rows 0 to 2, and all 4 columns
        // in rows 3 and 4.
        for (int c = oldCols; c < ColCount; ++c) {
            t->setColumnWidth(c, std::size_t(c) < colWidths_.size() && colWidths_[std::size_t(c)] >= 0
                                     ? colWidths_[std::size_t(c)]
                                     : DefaultColWidth);
            if (headerRows() > 0) t->setHorizontalHeaderItem(c, new QTableWidgetItem(toQ(Cells(c, 0))));
        }
        for (int r = 0; r < rows; ++r) {
            if (r >= oldRows) t->setRowHeight(r, DefaultRowHeight);
            for (int c = r >= oldRows ? 0 : oldCols; c < ColCount; ++c) {
                int row = gridRow(r);
                auto* item = new QTableWidgetItem(toQ(Cells(c, row)));
                // Fixed cells take the button colour and only the enabled flag, so they can be
                // neither selected nor edited in the widget.
                if (row < FixedRows || c < FixedCols) {
                    item->setBackground(QApplication::palette().color(QPalette::Button));
                    item->setFlags(Qt::ItemIsEnabled);
                }
                t->setItem(r, c, item);
            }
        }
        syncing_ = false;
        showCurrent(); // removed rows may have taken the widget's current cell along
    } else if (id == PropId::Position) {
        commitEdit();
        showCurrent();
    } else if (id == PropId::Other) {
        // When goEditing is switched off, any open edit is committed and closed.
        if (!(Options & goEditing)) commitEdit();
        // Without goDrawFocusSelected the current cell shows only its focus frame.
        showCurrent();
    } else {
        TControl::syncWidget(id);
    }
}

namespace {
// The widget follows the items on the next pass of the event loop, all changes since the last
// pass at once; a list that changes faster than anyone can read (the data monitor under a stream)
// at most this often, since every redraw of its rows costs far more than the changes themselves.
constexpr int LIST_VIEW_REFRESH_MS = 200;

// The clock is monotonic, so the flush delay does not jump when the wall clock is changed.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Column 0 holds the caption, and the sub-items follow in order.
QTreeWidgetItem* newRowItem(const TListItem& item) {
    QStringList columns{toQ(item.Caption)};
    for (const String& s : item.SubItems) columns << toQ(s);
    return new QTreeWidgetItem(columns);
}
} // namespace

TListView::TListView(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
// Keys come from nextKey_, which only increases, so the keys in items_ stay ascending; both
// lower_bound searches rely on this. The returned item is owned by the list and lives until it is
// deleted or cleared.
TListItem* TListView::AddItem(const String& caption, std::vector<String> subItems) {
    auto item = std::make_unique<TListItem>();
    item->Caption = caption;
    item->SubItems = std::move(subItems);
    item->Index = int(items_.size());
    items_.push_back({std::move(item), nextKey_++, false});
    scheduleFlush();
    return items_.back().item.get();
}
// Marks the row so its texts are rewritten at the next flush. An index out of range is ignored.
void TListView::itemChanged(int index) {
    if (index < 0 || index >= ItemCount()) return;
    items_[std::size_t(index)].changed = true;
    scheduleFlush();
}
// Later items are renumbered. The selection follows its item: with selected 5, deleting 2 gives 4,
// while deleting 5 leaves nothing selected.
void TListView::DeleteItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    items_.erase(items_.begin() + index);
    for (int i = index; i < ItemCount(); ++i) items_[std::size_t(i)].item->Index = i;
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    scheduleFlush();
}
void TListView::ClearItems() {
    items_.clear();
    selected_ = -1;
    scheduleFlush();
}
// -1 is accepted and means no item is selected.
void TListView::userSelect(int index) {
    if (!isShowing() || !isEnabledInTree() || index < -1 || index >= ItemCount()) return;
    selected_ = index;
    if (OnSelectItem) OnSelectItem(this);
}
// Remembers the key of the item that is last now. It is 0 for an empty list, and flushRows then
// does not scroll.
void TListView::scrollToBottom() {
    scrollPending_ = true;
    scrollKey_ = items_.empty() ? 0 : items_.back().key;
    scheduleFlush();
}
// A timer that is already running covers this change too. Otherwise the delay is the time left
// until 200 ms after the last flush, clamped to 0..200. For example, a flush 50 ms ago gives 150
// ms, and one 300 ms ago gives 0, so the flush runs on the next pass of the event loop.
void TListView::scheduleFlush() {
    // A widget made later is filled whole when it is made.
    if (!widget_) return;
    auto* timer = static_cast<QTimer*>(flushTimer_);
    if (timer->isActive()) return;
    timer->start(int(
        std::clamp<std::int64_t>(lastFlushMs_ + LIST_VIEW_REFRESH_MS - steadyMs(), 0, LIST_VIEW_REFRESH_MS)));
}
bool TListView::passPending() const {
    return flushTimer_ && static_cast<QTimer*>(flushTimer_)->isActive();
}
void TListView::flushRows() {
    if (!widget_) return;
    auto* t = static_cast<QTreeWidget*>(widget_);
    // Stopping the timer lets a direct call, as from syncWidget, take the place of a pending
    // flush.
    static_cast<QTimer*>(flushTimer_)->stop();
    lastFlushMs_ = steadyMs();
    bool wasSyncing = syncing_;
    syncing_ = true;

    // Items are only appended, so the rows that stay are the first items and the rest is new.
    std::size_t kept = 0;
    std::vector<std::pair<int, int>> gone; // runs of rows (first, count), top down
    // Each shown row whose key does not match the next kept item is gone. For example, shown keys
    // 1,2,3,4 and item keys 1,3,4,5 give the gone run (1,1), 3 kept rows and item 5 added.
    for (std::size_t row = 0; row < shown_.size(); ++row) {
        if (kept < items_.size() && items_[kept].key == shown_[row]) {
            ++kept;
        } else if (!gone.empty() && gone.back().first + gone.back().second == int(row)) {
            ++gone.back().second;
        } else {
            gone.emplace_back(int(row), 1);
        }
    }
    // When no row stays, the widget is cleared at once instead of removing its rows run by run.
    if (kept == 0 && !shown_.empty()) {
        t->clear();
    } else {
        // Runs are removed bottom up, so the row numbers of the runs above stay valid.
        for (auto run = gone.rbegin(); run != gone.rend(); ++run)
            t->model()->removeRows(run->first, run->second);
    }
    for (std::size_t i = 0; i < kept; ++i) {
        Row& row = items_[i];
        if (!row.changed) continue;
        row.changed = false;
        if (QTreeWidgetItem* w = t->topLevelItem(int(i))) {
            w->setText(0, toQ(row.item->Caption));
            for (std::size_t c = 0; c < row.item->SubItems.size(); ++c)
                w->setText(int(c) + 1, toQ(row.item->SubItems[c]));
        }
    }
    // New items are added in one call, and their change marks are cleared because their rows are
    // made from their current texts.
    if (kept < items_.size()) {
        QList<QTreeWidgetItem*> added;
        for (std::size_t i = kept; i < items_.size(); ++i) {
            added << newRowItem(*items_[i].item);
            items_[i].changed = false;
        }
        t->addTopLevelItems(added);
    }
    shown_.resize(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) shown_[i] = items_[i].key;

    if (scrollPending_) {
        scrollPending_ = false;
        // The bottom as it was then: rows added after the scroll stay below the view.
        auto at = std::lower_bound(shown_.begin(), shown_.end(), scrollKey_);
        // When the remembered row is the last one shown, or has gone, the view scrolls to the end;
        // otherwise it scrolls so that this row sits at the bottom.
        if (scrollKey_ != 0 && (at == shown_.end() || *at != scrollKey_ || at + 1 == shown_.end()))
            t->scrollToBottom();
        else if (scrollKey_ != 0)
            t->scrollToItem(t->topLevelItem(int(at - shown_.begin())), QAbstractItemView::PositionAtBottom);
    }
    syncing_ = wasSyncing;
}
QWidget* TListView::createWidget(QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    shown_.clear();
    scrollPending_ = false;
    // The single-shot timer is a child of the widget, so it is deleted with it. shown_ is cleared
    // because the new widget starts with no rows.
    auto* timer = new QTimer(t);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, t, [this] { flushRows(); });
    flushTimer_ = timer;
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this, t] {
        if (syncing()) return;
        // The row's item, found by its key: between flushes the rows and the items may differ.
        QTreeWidgetItem* current = t->currentItem();
        int row = current ? t->indexOfTopLevelItem(current) : -1;
        int index = -1;
        if (row >= 0 && std::size_t(row) < shown_.size()) {
            // lower_bound needs items_ ordered by ascending key, which AddItem keeps.
            auto at = std::lower_bound(items_.begin(), items_.end(), shown_[std::size_t(row)],
                                       [](const Row& r, std::uint64_t key) { return r.key < key; });
            if (at == items_.end() || at->key != shown_[std::size_t(row)]) return; // deleted meanwhile
            index = int(at - items_.begin());
        }
        atBoundary([&] { userSelect(index); });
    });
    return t;
}
void TListView::syncWidget(PropId id) {
    auto* t = static_cast<QTreeWidget*>(widget_);
    // syncing_ keeps the selection handler quiet while the headers change and while flushRows
    // rebuilds the rows.
    syncing_ = true;
    if (id == PropId::Other) {
        QStringList headers;
        for (const TListColumn& c : Columns) headers << toQ(c.Caption);
        // At least one column always exists, even when Columns is empty.
        t->setColumnCount(std::max<int>(1, int(Columns.size())));
        t->setHeaderLabels(headers);
        for (std::size_t i = 0; i < Columns.size(); ++i) t->setColumnWidth(int(i), Columns[i].Width);
        // Also fills a widget that has just been made, since scheduleFlush does nothing before the
        // widget exists.
        flushRows();
    } else if (id == PropId::Color || id == PropId::Font) {
        // The rows take the list's colour and font colour; the column headers keep the theme's
        // colours, so that they stay readable whatever the rows look like.
        t->setFont(qtFont(Font, t->font()));
        QPalette p = t->palette();
        p.setColor(QPalette::Base, toQColor(Color));
        p.setColor(QPalette::Text, toQColor(Font.Color));
        t->setPalette(p);
        t->header()->setPalette(QApplication::palette(t->header()));
    } else {
        // syncing_ is cleared before the base class handles the remaining properties.
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}
