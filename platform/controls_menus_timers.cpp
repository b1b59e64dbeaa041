// Timers, menus and file dialogs.
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

using namespace platform;

// ---------------------------------------------------------------------------------------------
// Timer

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}
TTimer::~TTimer() {
    delete qtimer_;
}

void TTimer::propertyChanged(PropId id) {
    if (id == PropId::TimerEnabled || id == PropId::Interval) restart();
}

void TTimer::restart() {
    if (!qtimer_) {
        if (!QCoreApplication::instance()) return;
        auto* t = new QTimer;
        // Never early: a coarse timer may end up to 5 % before its interval, and a time-out is a
        // promise to wait at least that long.
        t->setTimerType(Qt::PreciseTimer);
        QObject::connect(t, &QTimer::timeout, t, [this] { atBoundary([this] { fire(); }); });
        qtimer_ = t;
    }
    auto* t = static_cast<QTimer*>(qtimer_);
    t->stop();
    if (Enabled && Interval > 0 && OnTimer) t->start(Interval);
}

bool TTimer::running() const {
    return qtimer_ && static_cast<QTimer*>(qtimer_)->isActive();
}

void TTimer::fire() {
    if (OnTimer) OnTimer(this);
}

// ---------------------------------------------------------------------------------------------
// Menus

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}
TMenuItem::~TMenuItem() {
    if (parent_) {
        auto& list = parent_->items_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    for (TMenuItem* child : items_) child->parent_ = nullptr;
    // A sub-menu owns its own action.
    if (menu_)
        delete menu_;
    else
        delete action_;
}

void TMenuItem::Add(TMenuItem* item) {
    item->parent_ = this;
    items_.push_back(item);
    if (menu_) item->realizeInto(menu_);
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

void TMenuItem::userClick() {
    for (TMenuItem* m = this; m; m = m->parent_)
        if (!m->Visible || !m->Enabled) return;
    Click();
}

void TMenuItem::realizeInto(QObject* container) {
    if (action_) return;
    auto* bar = qobject_cast<QMenuBar*>(container);
    auto* menu = qobject_cast<QMenu*>(container);
    if (!items_.empty()) {
        auto* sub = new QMenu(toQ(Caption));
        menu_ = sub;
        action_ = sub->menuAction();
        if (bar)
            bar->addMenu(sub);
        else if (menu)
            menu->addMenu(sub);
        for (TMenuItem* child : items_) child->realizeInto(sub);
    } else {
        // A caption of "-" makes the item a separator line.
        auto* a = new QAction(Caption == "-" ? QString() : toQ(Caption));
        a->setSeparator(Caption == "-");
        // The command runs once the menu has closed and the menu bar has given the focus back,
        // so that a window it opens, and the one it returns to, find the focus on a control.
        QObject::connect(
            a, &QAction::triggered, a, [this] { atBoundary([this] { userClick(); }); }, Qt::QueuedConnection);
        action_ = a;
        if (bar)
            bar->addAction(a);
        else if (menu)
            menu->addAction(a);
    }
    auto* a = static_cast<QAction*>(action_);
    a->setVisible(Visible);
    a->setEnabled(Enabled);
}

void TMenuItem::propertyChanged(PropId id) {
    if (!action_) return;
    auto* a = static_cast<QAction*>(action_);
    if (id == PropId::Caption)
        a->setText(toQ(Caption));
    else if (id == PropId::Visible)
        a->setVisible(Visible);
    else if (id == PropId::Enabled)
        a->setEnabled(Enabled);
    else if (id == PropId::Checked) {
        a->setCheckable(true);
        a->setChecked(Checked);
    }
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), Items(new TMenuItem(this)) {}

// ---------------------------------------------------------------------------------------------
// File dialogs

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}
TSaveDialog::TSaveDialog(TComponent* owner) : TOpenDialog(owner) {
    save_ = true;
}

// "text|pattern|text|pattern" as Qt's "text (patterns);;text (patterns)".
// "Text (*.x)|*.x|..." as the toolkit's "Text (*.x);;...": the toolkit reads the patterns from
// the parentheses, so a text that shows them already is not given a second pair, and "*.*"
// becomes "*", which also lists files without an extension.
static QString qtFilter(const String& filter) {
    QStringList parts = toQ(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        QString text = parts[i].trimmed();
        if (text.endsWith(')') && text.contains(" (")) text.truncate(text.lastIndexOf(" ("));
        out << text + " (" + patterns + ")";
    }
    return out.join(";;");
}

bool TOpenDialog::Execute() {
    auto& recorder = platform::testing::DialogRecorder::instance();
    if (recorder.installed()) {
        auto answer = recorder.recordFileDialog(save_, Filter, InitialDir, FileName);
        if (!answer) return false;
        FileName = *answer;
        return true;
    }
    QString filters = qtFilter(Filter);
    QStringList list = filters.split(";;");
    QString selected = FilterIndex >= 1 && FilterIndex <= list.size() ? list[FilterIndex - 1] : QString();
    QString start = toQ(FileName.empty() ? InitialDir
                                         : (FileName.find('/') == String::npos && !InitialDir.empty()
                                                ? InitialDir + "/" + FileName
                                                : FileName));
    // The toolkit's own dialog, as its static helpers build it, but with the size, type and date
    // columns as wide as their texts (their fixed widths cut "Verzeichnis" and the date short).
    QFileDialog dialog(nullptr, toQ(Title));
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filters);
    if (!selected.isEmpty()) dialog.selectNameFilter(selected);
    const QFileInfo startInfo(start);
    if (start.isEmpty() || startInfo.isDir()) {
        if (!start.isEmpty()) dialog.setDirectory(start);
    } else {
        dialog.setDirectory(startInfo.absolutePath());
        dialog.selectFile(startInfo.fileName());
    }
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    // The window that has the keyboard gets it back, as after a message box (only the user
    // closes the dialog: the keyboard is with the program).
    QPointer<QWidget> owner = TForm::keyboardOwner();
    TForm::prepareToOpen(&dialog);
    const int result = dialog.exec();
    TForm::giveKeyboardBack(owner);
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    if (chosen.isEmpty()) return false;
    FileName = fromQPath(chosen);
    FilterIndex = int(list.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}
