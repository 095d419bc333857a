/*
 * Lets Return and Enter click the focused push or tool button through one event filter per window.
 * PressButtonsOnReturn creates the filter once, as a direct child found by its object name, and
 * installs it on the buttons the window has at that moment. Buttons created later need another
 * call.
 */
#include "desktop/Keyboard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace vindera {

namespace {

class TReturnPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only plain Return or Enter pass. The keypad modifier that keypad Enter carries is
        // allowed; any other modifier leaves the key to the widget.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        // The cast holds because the filter is only installed on push and tool buttons.
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        // Returning true consumes the key, so the button gets no further handling of it.
        return true;
    }
};

} // namespace

void PressButtonsOnReturn(QWidget* window) {
    const QString name = QStringLiteral("ReturnPressesButtons");
    QObject* filter = window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!filter) {
        filter = new TReturnPresses(window);
        filter->setObjectName(name);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
            continue;
        // Installing again would only move the filter to the front.
        button->removeEventFilter(filter);
        button->installEventFilter(filter);
    }
}

} // namespace vindera
