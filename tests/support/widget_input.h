// Input as the window system delivers it to a widget: mouse clicks and key presses as events.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace testsupport {

// A left click in the middle of the widget.
inline void clickWithMouse(QWidget* widget) {
    QPointF at = QPointF(widget->rect().center());
    QPointF global = QPointF(widget->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// A key pressed while `widget` (by default the one with the focus) has the keyboard.
inline void pressKey(int qtKey, const QString& text = {}, QWidget* widget = QApplication::focusWidget()) {
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
}

} // namespace testsupport
