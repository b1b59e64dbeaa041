#include "platform/forms.h"

#include "platform/application.h"
#include "platform/qt_glue.h"
#include "platform/testing.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

using namespace platform;

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    Visible.setQuietly(false);
}

TForm::~TForm() {
    if (modalLoop_) static_cast<QEventLoop*>(modalLoop_)->exit();
    if (OnDestroy) OnDestroy(this);
    // Children first: their widgets live inside this window's widget.
    for (int i = ControlCount() - 1; i >= 0; --i) Controls(i)->Parent = nullptr;
    dropWidget();
}

void TForm::doCreate() {
    if (OnCreate) OnCreate(this);
}

QWidget* TForm::createWidget(QWidget*) {
    auto* window = new QWidget(nullptr, BorderStyle == bsDialog || BorderStyle == bsToolWindow ? Qt::Dialog
                                                                                               : Qt::Window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (Menu) {
        auto* bar = new QMenuBar(window);
        menuBar_ = bar;
        layout->setMenuBar(bar);
        for (int i = 0; i < Menu->Items->Count(); ++i) Menu->Items->Items(i)->realizeInto(bar);
    }
    client_ = new QWidget(window);
    layout->addWidget(client_);
    return window;
}

void TForm::syncWidget(PropId id) {
    switch (id) {
    case PropId::Caption:
        // A progress window's caption counts the blocks.
        refreshAtMost(widget_, titlePending_, 20, [this] {
            if (widget_) widget_->setWindowTitle(toQ(Caption));
        });
        break;
    case PropId::Geometry:
        client_->setFixedSize(ClientWidth, ClientHeight);
        if (Position == poDesigned) widget_->move(Left, Top);
        break;
    case PropId::Visible:
        break; // Show and Hide decide
    case PropId::ActiveControl:
        if (ActiveControl && ActiveControl->widget()) ActiveControl->widget()->setFocus();
        break;
    default:
        TControl::syncWidget(id);
    }
}

void TForm::propertyChanged(PropId id) {
    if (id == PropId::ModalResult) {
        if (modalLoop_ && ModalResult != mrNone) static_cast<QEventLoop*>(modalLoop_)->exit();
        return;
    }
    TWinControl::propertyChanged(id);
}

void TForm::showWidget(bool modal) {
    bool first = !widget_;
    realize(nullptr);
    // The toolkit takes a window's modality only when it shows: a window that is already on
    // the screen goes off and comes back as modal.
    Qt::WindowModality wanted = modal ? Qt::ApplicationModal : Qt::NonModal;
    if (widget_->windowModality() != wanted) {
        if (widget_->isVisible()) widget_->hide();
        widget_->setWindowModality(wanted);
    }
    if (modal && Application && Application->MainForm != this && Application->MainForm &&
        Application->MainForm->widget()) {
        // Kept above the main window by a window manager, as a dialog of it.
        widget_->winId();
        if (QWindow* own = widget_->windowHandle())
            own->setTransientParent(Application->MainForm->widget()->windowHandle());
    }
    if (first && Position == poScreenCenter)
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            widget_->adjustSize();
            QRect r = s->availableGeometry();
            widget_->move(r.center() - QPoint(widget_->width() / 2, widget_->height() / 2));
        }
    widget_->show();
    widget_->raise();
    widget_->activateWindow();
    if (ActiveControl && ActiveControl->widget()) ActiveControl->widget()->setFocus();
}

void TForm::Show() {
    bool wasVisible = Visible;
    Visible = true;
    showWidget();
    if (!wasVisible && OnShow) OnShow(this);
}

void TForm::Hide() {
    if (!Visible) return;
    Visible = false;
    if (widget_) widget_->hide();
    if (OnHide) OnHide(this);
}

int TForm::ShowModal() {
    ModalResult.setQuietly(mrNone);
    Visible = true;
    showWidget(true);
    if (OnShow) OnShow(this);

    QEventLoop loop;
    QObject* outer = modalLoop_;
    modalLoop_ = &loop;
    ++modalDepth_;
    if (auto action = testing::takeModalAction())
        QTimer::singleShot(0, &loop, [this, action] { atBoundary([&] { action(*this); }); });
    // Under the test recorder a dialog nobody answers must not hang the run.
    if (testing::DialogRecorder::instance().installed())
        QTimer::singleShot(30000, &loop, [this] { ModalResult = mrCancel; });

    for (;;) {
        if (ModalResult == mrNone && !Application->Terminated()) loop.exec();
        if (Application->Terminated()) {
            ModalResult.setQuietly(mrCancel);
            break;
        }
        if (ModalResult == mrNone) continue;
        // The modal loop ends through OnClose, which may keep the window open.
        TCloseAction action = caHide;
        try {
            if (OnClose) OnClose(this, action);
        } catch (...) {
            action = caNone;
            ModalResult.setQuietly(mrNone);
            atBoundary([] { throw; });
        }
        if (action == caNone) {
            ModalResult.setQuietly(mrNone);
            continue;
        }
        break;
    }
    --modalDepth_;
    modalLoop_ = outer;
    if (widget_) widget_->hide();
    Visible = false;
    return ModalResult;
}

void TForm::Close() {
    if (modalDepth_ > 0) {
        ModalResult = mrCancel;
        return;
    }
    if (closing_) return;
    closing_ = true;
    TCloseAction action = caHide;
    try {
        if (OnClose) OnClose(this, action);
    } catch (...) {
        closing_ = false;
        throw;
    }
    closing_ = false;
    if (action == caNone) return;
    if (Application && Application->MainForm == this)
        Application->Terminate();
    else
        Hide();
}

void TForm::userCloseBox() {
    Close();
}
