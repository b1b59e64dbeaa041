// Labels, boxes and panels, buttons, speed buttons, check boxes and radio buttons.
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"
#include "platform/qt_glue.h"
#include "platform/sysutils.h"
#include "platform/testing.h"
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>

using namespace platform;

// ---------------------------------------------------------------------------------------------
// Simple controls

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    // Setting the colour with setQuietly gives the label its button-face default in the same way
    // as the other controls' constructors do.
    Color.setQuietly(clBtnFace);
}
namespace {
// A label with an accelerator letter takes Alt and that letter itself (it is its own buddy,
// which makes the toolkit underline the letter and grab the key).
class AcceleratorLabel : public QLabel {
public:
    AcceleratorLabel(QWidget* parent, TLabel* control) : QLabel(parent), control_(control) {}

protected:
    // Only the shortcut event that the label registers as its own buddy is taken here, and
    // returning true marks it handled. Every other event goes to QLabel unchanged.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return QLabel::event(e);
        atBoundary([this] { control_->userAccelerator(); });
        return true;
    }

private:
    TLabel* control_;
};

// An '&' followed by anything but '&' marks an accelerator, while "&&" is an escaped ampersand and
// both characters are skipped. For example, "&Save" gives true and "Save && Exit" gives false. A
// lone '&' at the very end also gives false, because the loop stops one short of the end.
bool hasAccelerator(const String& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return true;
        ++i;
    }
    return false;
}

// The widget must exist, accept Tab focus, be showing and be enabled along its whole parent chain.
bool takesFocus(const TWinControl* c) {
    return c->widget() && (c->widget()->focusPolicy() & Qt::TabFocus) && c->isShowing() &&
           c->isEnabledInTree();
}
} // namespace

QWidget* TLabel::createWidget(QWidget* parent) {
    return new AcceleratorLabel(parent, this);
}
// An explicit FocusControl is used as it is. Otherwise the first focusable windowed control after
// the label in Parent's control order is taken.
void TLabel::userAccelerator() {
    if (!isShowing() || !isEnabledInTree()) return;
    TWinControl* target = FocusControl;
    if (!target && Parent) {
        // The first control after the label in the window's design, as for a dialog's text.
        bool after = false;
        for (int i = 0; i < Parent->ControlCount() && !target; ++i) {
            TControl* c = Parent->Controls(i);
            if (c == this)
                after = true;
            else if (auto* w = dynamic_cast<TWinControl*>(c); after && w && takesFocus(w))
                target = w;
        }
    }
    // The FocusControl target was never checked by the search, so it is tested here too. A hidden
    // or disabled target is skipped silently.
    if (target && takesFocus(target)) target->SetFocus();
}
void TLabel::syncWidget(PropId id) {
    auto* l = static_cast<QLabel*>(widget_);
    if (id == PropId::Caption) {
        // With an accelerator, the label is its own buddy so the toolkit registers Alt+letter.
        // Without one, the text goes through plainCaption and the buddy is cleared.
        const bool accelerator = hasAccelerator(Caption);
        l->setText(accelerator ? toQ(Caption) : plainCaption(Caption));
        l->setBuddy(accelerator ? l : nullptr);
    } else if (id == PropId::Alignment)
        l->setAlignment((Alignment == taCenter         ? Qt::AlignHCenter
                         : Alignment == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft) |
                        Qt::AlignVCenter);
    else if (id == PropId::Geometry && AutoSize) {
        // After adjustSize the label is moved back to Left and Top. It is then kept at least as
        // large as Width and Height. For example, a hint of 40×15 with Width 100 and Height 13
        // gives 100×15.
        l->adjustSize();
        l->move(Left, Top);
        l->resize(std::max(l->sizeHint().width(), int(Width)), std::max(l->sizeHint().height(), int(Height)));
    } else if (id == PropId::Color && !Transparent) {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, toQColor(Color));
        l->setPalette(p);
    } else
        TControl::syncWidget(id);
    // This runs after the new text is set, so the autosize works from the caption just shown.
    if (id == PropId::Caption && AutoSize) syncWidget(PropId::Geometry);
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {}
QWidget* TGroupBox::createWidget(QWidget* parent) {
    return new QGroupBox(parent);
}
// The group box title goes through plainCaption, so it has no accelerator.
void TGroupBox::syncWidget(PropId id) {
    if (id == PropId::Caption)
        static_cast<QGroupBox*>(widget_)->setTitle(plainCaption(Caption));
    else
        TControl::syncWidget(id);
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {}
QWidget* TPanel::createWidget(QWidget* parent) {
    return new QLabel(parent);
}
void TPanel::syncWidget(PropId id) {
    auto* l = static_cast<QLabel*>(widget_);
    switch (id) {
    case PropId::Caption:
        l->setText(plainCaption(Caption));
        break;
    case PropId::Alignment:
        l->setAlignment((Alignment == taCenter         ? Qt::AlignHCenter
                         : Alignment == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        break;
    case PropId::Color: {
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, toQColor(Color));
        l->setPalette(p);
        break;
    }
    // The outer bevel alone picks the frame: bvNone gives no frame, bvLowered a sunken panel, and
    // any other value a raised panel.
    case PropId::Other:
        l->setFrameStyle(BevelOuter == bvNone
                             ? QFrame::NoFrame
                             : QFrame::Panel | (BevelOuter == bvLowered ? QFrame::Sunken : QFrame::Raised));
        break;
    default:
        TControl::syncWidget(id);
    }
}

TButton::TButton(TComponent* owner) : TWinControl(owner) {}
QWidget* TButton::createWidget(QWidget* parent) {
    auto* b = new QPushButton(parent);
    // The connection's context is the widget itself, so clicks stop reaching the control once the
    // widget is destroyed.
    QObject::connect(b, &QPushButton::clicked, b, [this] { atBoundary([this] { userClick(); }); });
    return b;
}
void TButton::syncWidget(PropId id) {
    if (id == PropId::Caption)
        static_cast<QPushButton*>(widget_)->setText(toQ(Caption));
    else if (id == PropId::Other)
        static_cast<QPushButton*>(widget_)->setDefault(Default);
    else
        TControl::syncWidget(id);
}
void TBitBtn::syncWidget(PropId id) {
    if (id == PropId::Other) {
        auto* b = static_cast<QPushButton*>(widget_);
        struct Picture {
            const char* themeName;
            QStyle::StandardPixmap standard;
        };
        static const Picture pictures[] = {{"", QStyle::SP_CustomBase},
                                           {"edit-clear", QStyle::SP_DialogResetButton},
                                           {"media-playback-pause", QStyle::SP_MediaPause},
                                           {"media-playback-start", QStyle::SP_MediaPlay}};
        // The table is indexed directly by Glyph, so its order must follow the glyph values, and
        // Glyph must name one of its four entries.
        const Picture& picture = pictures[Glyph];
        QIcon icon;
        if (Glyph != bgNone) {
            icon = QIcon::fromTheme(picture.themeName);
            // When the icon theme lacks the name, the style's standard pixmap is used instead.
            if (icon.isNull()) icon = b->style()->standardIcon(picture.standard, nullptr, b);
        }
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
    }
    // This is passed on for every id, PropId::Other included, so TButton still applies Caption and
    // Default.
    TButton::syncWidget(id);
}

void TButton::Click() {
    // A button with a modal result ends its modal window with it.
    if (ModalResult != mrNone)
        if (TForm* f = parentForm()) f->ModalResult = ModalResult;
    // The form's ModalResult is set before the base Click runs.
    TControl::Click();
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {}
QWidget* TSpeedButton::createWidget(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(Flat);
    b->setFocusPolicy(Qt::NoFocus); // a speed button is clicked, never tabbed to
    QObject::connect(b, &QToolButton::clicked, b, [this] { atBoundary([this] { userClick(); }); });
    return b;
}
void TSpeedButton::syncWidget(PropId id) {
    auto* b = static_cast<QToolButton*>(widget_);
    if (id == PropId::Caption)
        b->setText(toQ(Caption));
    else if (id == PropId::Down) {
        // The button can only be checked inside a group, so an ungrouped button never stays down.
        b->setCheckable(GroupIndex > 0);
        b->setChecked(Down);
    } else
        TControl::syncWidget(id);
}
// Only siblings under the same Parent with the same positive GroupIndex are released, and only
// when this button goes down.
void TSpeedButton::propertyChanged(PropId id) {
    // Going down releases the others of the group.
    if (id == PropId::Down && Down && GroupIndex > 0 && Parent)
        for (int i = 0; i < Parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TSpeedButton*>(Parent->Controls(i));
                other && other != this && other->GroupIndex == GroupIndex)
                other->Down = false;
    TControl::propertyChanged(id);
}
// In a group, an up button goes down, and a down button comes up only with AllowAllUp. For
// example, clicking the down button of group 1 with AllowAllUp false leaves it down. Click runs
// for grouped and ungrouped buttons alike.
void TSpeedButton::userClick() {
    if (!isShowing() || !isEnabledInTree()) return;
    if (GroupIndex > 0) {
        if (!Down)
            Down = true;
        else if (AllowAllUp)
            Down = false;
        // The tool button has already toggled its own check state. This puts it back to Down,
        // which may have stayed the same.
        if (widget_) syncWidget(PropId::Down);
    }
    Click();
}

// Check boxes and radio buttons: the toolkit's button reports the user's clicks and shows the
// caption and the checked state.
static QWidget* clickReporting(QAbstractButton* b, TControl* control) {
    QObject::connect(b, &QAbstractButton::clicked, b,
                     [control] { atBoundary([control] { control->userClick(); }); });
    return b;
}
// Returns false for any id other than Caption and Checked, so the caller falls back to
// TControl::syncWidget.
static bool syncCheckable(QWidget* widget, PropId id, const String& caption, bool checked) {
    auto* b = static_cast<QAbstractButton*>(widget);
    if (id == PropId::Caption)
        b->setText(toQ(caption));
    else if (id == PropId::Checked)
        b->setChecked(checked);
    else
        return false;
    return true;
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {}
QWidget* TCheckBox::createWidget(QWidget* parent) {
    return clickReporting(new QCheckBox(parent), this);
}
void TCheckBox::syncWidget(PropId id) {
    if (!syncCheckable(widget_, id, Caption, Checked)) TControl::syncWidget(id);
}
void TCheckBox::propertyChanged(PropId id) {
    TControl::propertyChanged(id);
    // Click follows every change of Checked, whether it was set by code or by the user.
    if (id == PropId::Checked) Click();
}
void TCheckBox::userClick() {
    if (isShowing() && isEnabledInTree()) Checked = !Checked;
    // The widget is re-synced even when the click was refused, so a hidden or disabled box shows
    // the unchanged Checked again.
    if (widget_) syncWidget(PropId::Checked);
}

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {}
QWidget* TRadioButton::createWidget(QWidget* parent) {
    auto* b = new QRadioButton(parent);
    b->setAutoExclusive(false); // the group rule is ours
    return clickReporting(b, this);
}
void TRadioButton::syncWidget(PropId id) {
    if (!syncCheckable(widget_, id, Caption, Checked)) TControl::syncWidget(id);
}
void TRadioButton::propertyChanged(PropId id) {
    TControl::propertyChanged(id);
    // Unchecking neither releases siblings nor fires Click. Checking clears every sibling under
    // Parent with the same GroupIndex.
    if (id != PropId::Checked || !Checked) return;
    if (Parent)
        for (int i = 0; i < Parent->ControlCount(); ++i)
            if (auto* other = dynamic_cast<TRadioButton*>(Parent->Controls(i));
                other && other != this && other->GroupIndex == GroupIndex)
                other->Checked = false;
    Click();
}
void TRadioButton::userClick() {
    // A click only ever checks the button. The non-exclusive widget would uncheck an already
    // checked button, so it is re-synced to Checked.
    if (isShowing() && isEnabledInTree()) Checked = true;
    if (widget_) syncWidget(PropId::Checked);
}
