// Conversions between the program's types and Qt's; used only inside platform/.
#pragma once

#include "platform/controls.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QString>

namespace platform {

inline QString toQ(const String& text) {
    return QString::fromUtf8(cp1252ToUtf8(text));
}
inline String fromQ(const QString& text) {
    return utf8ToCp1252(text.toUtf8().toStdString());
}
// A file or folder name from the toolkit: characters Windows-1252 lacks stay, marked (text.h).
inline String fromQPath(const QString& path) {
    return ansiPath(path.toUtf8().toStdString());
}

// A caption with "&" mnemonics shown by a widget that has none: "&&" is "&", a single "&" goes.
QString plainCaption(const String& caption);

// The colour of a TColor; system colours resolve through the widget palette (invalid = default).
QColor toQColor(TColor color);

TControl* controlOf(QObject* widget);

// The toolkit's font for a control's Font, starting from the widget's own.
QFont qtFont(const TFont& font, QFont base);

// The one event filter that turns widget input into the controls' user actions.
class EventBridge : public QObject {
public:
    static EventBridge* instance();
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs a handler at an event boundary (exceptions are shown, not passed to Qt).
void atBoundary(const std::function<void()>& handler);

// Shows a value that a transfer may change once per block (a position, a caption with the block
// number): the first change at once, further ones at most every `ms` milliseconds, the newest
// always last. Each repaint would otherwise sit between a reply and the next block.
void refreshAtMost(QObject* widget, bool& pending, int ms, const std::function<void()>& apply);

unsigned short virtualKeyOf(int qtKey);
TShiftState shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);

} // namespace platform
