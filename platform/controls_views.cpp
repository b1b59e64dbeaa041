// Progress bar, status bar, string grid and list view.
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

using namespace platform;

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {}
QWidget* TProgressBar::createWidget(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false); // a plain bar, without a percentage
    return bar;
}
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
// The table widget with its edit ends reachable: an open editor's text is taken into its cell
// when the grid's code moves the current cell or switches editing off.
class GridWidget : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    QWidget* openEditor() const {
        return state() == QAbstractItemView::EditingState ? indexWidget(currentIndex()) : nullptr;
    }
    void commitOpenEdit() {
        if (QWidget* editor = openEditor()) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};
} // namespace

TStringGrid::TStringGrid(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
String TStringGrid::Cells(int col, int row) const {
    if (row < 0 || col < 0 || std::size_t(row) >= cells_.size() ||
        std::size_t(col) >= cells_[std::size_t(row)].size())
        return {};
    return cells_[std::size_t(row)][std::size_t(col)];
}
void TStringGrid::storeCell(int col, int row, const String& text) {
    if (cells_.size() <= std::size_t(row)) cells_.resize(std::size_t(row) + 1);
    auto& r = cells_[std::size_t(row)];
    if (r.size() <= std::size_t(col)) r.resize(std::size_t(col) + 1);
    r[std::size_t(col)] = text;
}
void TStringGrid::SetCell(int col, int row, const String& text) {
    if (row < 0 || col < 0) return;
    storeCell(col, row, text);
    if (widget_ && row < RowCount && col < ColCount) {
        if (QTableWidgetItem* item = static_cast<QTableWidget*>(widget_)->item(row, col)) {
            syncing_ = true;
            item->setText(toQ(text));
            syncing_ = false;
        }
    }
}
void TStringGrid::SetColWidth(int col, int width) {
    if (col < 0) return;
    if (colWidths_.size() <= std::size_t(col)) colWidths_.resize(std::size_t(col) + 1, -1);
    colWidths_[std::size_t(col)] = width;
    if (widget_) static_cast<QTableWidget*>(widget_)->setColumnWidth(col, width);
}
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
    }
    if (widget_) syncWidget(PropId::Position);
    return canSelect;
}
void TStringGrid::propertyChanged(PropId id) {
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
        } else {
            Col.setQuietly(currentCol_);
            Row.setQuietly(currentRow_);
        }
    }
    TWinControl::propertyChanged(id);
}
bool TStringGrid::userEditCell(const String& text) {
    if (!widget_ || !isShowing() || !isEnabledInTree() || !(Options & goEditing) || Col < FixedCols ||
        Row < FixedRows || Col >= ColCount || Row >= RowCount)
        return false;
    auto* t = static_cast<GridWidget*>(widget_);
    QTableWidgetItem* item = t->item(Row, Col);
    if (!item) return false;
    if (!t->openEditor()) t->editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(t->openEditor());
    if (!editor) return false;
    editor->setText(toQ(text));
    return true;
}
bool TStringGrid::editing() const {
    return widget_ && static_cast<GridWidget*>(widget_)->openEditor();
}
void TStringGrid::commitEdit() {
    if (!widget_) return;
    bool was = syncing_;
    syncing_ = false; // the edit's text reaches the cell through the change signal
    static_cast<GridWidget*>(widget_)->commitOpenEdit();
    syncing_ = was;
}
QWidget* TStringGrid::createWidget(QWidget* parent) {
    auto* t = new GridWidget(parent);
    t->setSelectionMode(QAbstractItemView::NoSelection); // until the options say otherwise
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setHorizontalScrollBarPolicy(
        ScrollBars == ssHorizontal || ScrollBars == ssBoth ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(ScrollBars == ssVertical || ScrollBars == ssBoth ? Qt::ScrollBarAsNeeded
                                                                                   : Qt::ScrollBarAlwaysOff);
    QObject::connect(t, &QTableWidget::cellClicked, t,
                     [this](int row, int col) { atBoundary([&] { userSelectCell(col, row); }); });
    QObject::connect(t, &QTableWidget::cellChanged, t, [this, t](int row, int col) {
        if (syncing()) return;
        if (auto* item = t->item(row, col)) storeCell(col, row, fromQ(item->text()));
    });
    return t;
}
void TStringGrid::syncWidget(PropId id) {
    auto* t = static_cast<GridWidget*>(widget_);
    if (id == PropId::Items) {
        commitEdit();
        syncing_ = true;
        // Rows and columns already shown keep their items; only new ones are made.
        int oldRows = t->rowCount(), oldCols = t->columnCount();
        t->setRowCount(RowCount);
        t->setColumnCount(ColCount);
        for (int c = oldCols; c < ColCount; ++c)
            t->setColumnWidth(c, std::size_t(c) < colWidths_.size() && colWidths_[std::size_t(c)] >= 0
                                     ? colWidths_[std::size_t(c)]
                                     : DefaultColWidth);
        for (int r = 0; r < RowCount; ++r) {
            if (r >= oldRows) t->setRowHeight(r, DefaultRowHeight);
            for (int c = r >= oldRows ? 0 : oldCols; c < ColCount; ++c) {
                auto* item = new QTableWidgetItem(toQ(Cells(c, r)));
                if (r < FixedRows || c < FixedCols) {
                    item->setBackground(QApplication::palette().color(QPalette::Button));
                    item->setFlags(Qt::ItemIsEnabled);
                }
                t->setItem(r, c, item);
            }
        }
        syncing_ = false;
    } else if (id == PropId::Position) {
        commitEdit();
        syncing_ = true;
        if (Row < t->rowCount() && Col < t->columnCount()) t->setCurrentCell(Row, Col);
        syncing_ = false;
    } else if (id == PropId::Other) {
        if (!(Options & goEditing)) commitEdit();
        t->setEditTriggers(Options & goEditing
                               ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                     QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                               : QAbstractItemView::NoEditTriggers);
        // Without goDrawFocusSelected the current cell shows only its focus frame.
        if (Options & goDrawFocusSelected) {
            t->setSelectionMode(QAbstractItemView::SingleSelection);
            if (t->currentIndex().isValid())
                t->selectionModel()->select(t->currentIndex(), QItemSelectionModel::ClearAndSelect);
        } else {
            t->setSelectionMode(QAbstractItemView::NoSelection);
            t->clearSelection();
        }
    } else {
        TControl::syncWidget(id);
    }
}

TListView::TListView(TComponent* owner) : TWinControl(owner) {
    Color.setQuietly(clWindow);
}
TListItem* TListView::AddItem(const String& caption, std::vector<String> subItems) {
    auto item = std::make_unique<TListItem>();
    item->Caption = caption;
    item->SubItems = std::move(subItems);
    item->Index = int(items_.size());
    items_.push_back(std::move(item));
    if (widget_) {
        auto* t = static_cast<QTreeWidget*>(widget_);
        QStringList columns{toQ(items_.back()->Caption)};
        for (const String& s : items_.back()->SubItems) columns << toQ(s);
        t->addTopLevelItem(new QTreeWidgetItem(columns));
    }
    return items_.back().get();
}
void TListView::itemChanged(int index) {
    if (!widget_ || index < 0 || index >= ItemCount()) return;
    auto* t = static_cast<QTreeWidget*>(widget_);
    if (QTreeWidgetItem* w = t->topLevelItem(index)) {
        w->setText(0, toQ(items_[std::size_t(index)]->Caption));
        for (std::size_t i = 0; i < items_[std::size_t(index)]->SubItems.size(); ++i)
            w->setText(int(i) + 1, toQ(items_[std::size_t(index)]->SubItems[i]));
    }
}
void TListView::DeleteItem(int index) {
    if (index < 0 || index >= ItemCount()) return;
    items_.erase(items_.begin() + index);
    for (int i = index; i < ItemCount(); ++i) items_[std::size_t(i)]->Index = i;
    if (selected_ == index)
        selected_ = -1;
    else if (selected_ > index)
        --selected_;
    if (widget_) delete static_cast<QTreeWidget*>(widget_)->takeTopLevelItem(index);
}
void TListView::ClearItems() {
    items_.clear();
    selected_ = -1;
    if (widget_) static_cast<QTreeWidget*>(widget_)->clear();
}
void TListView::userSelect(int index) {
    if (!isShowing() || !isEnabledInTree() || index < -1 || index >= ItemCount()) return;
    selected_ = index;
    if (OnSelectItem) OnSelectItem(this);
}
void TListView::scrollToBottom() {
    if (widget_) static_cast<QTreeWidget*>(widget_)->scrollToBottom();
}
QWidget* TListView::createWidget(QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setRootIsDecorated(false);
    t->setUniformRowHeights(true);
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [this, t] {
        if (syncing()) return;
        QTreeWidgetItem* current = t->currentItem();
        atBoundary([&] { userSelect(current ? t->indexOfTopLevelItem(current) : -1); });
    });
    return t;
}
void TListView::syncWidget(PropId id) {
    auto* t = static_cast<QTreeWidget*>(widget_);
    syncing_ = true;
    if (id == PropId::Other) {
        QStringList headers;
        for (const TListColumn& c : Columns) headers << toQ(c.Caption);
        t->setColumnCount(std::max<int>(1, int(Columns.size())));
        t->setHeaderLabels(headers);
        for (std::size_t i = 0; i < Columns.size(); ++i) t->setColumnWidth(int(i), Columns[i].Width);
        if (t->topLevelItemCount() != ItemCount()) {
            t->clear();
            for (auto& item : items_) {
                QStringList columns{toQ(item->Caption)};
                for (const String& s : item->SubItems) columns << toQ(s);
                t->addTopLevelItem(new QTreeWidgetItem(columns));
            }
        }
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
        syncing_ = false;
        TControl::syncWidget(id);
    }
    syncing_ = false;
}
