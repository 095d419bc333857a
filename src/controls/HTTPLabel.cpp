/*
 * Implements THTTPLabel, a QLabel that acts as a link. Its look is one of three sets of text
 * colour, font style and background, chosen by RefreshLook from whether the mouse is over the
 * label, whether it has a target or HighLightOnBlankURL, and whether its window is active; each
 * setter that changes a value refreshes the look. A left press and release inside the label, or
 * Return, Enter or Space, hand the target to OpenTarget and then emit clicked.
 */
#include "controls/HTTPLabel.h"

#include "desktop/UrlOpener.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vindera {

namespace {

// Returns whether the value changed, so setters skip tooltip and look updates when handed the
// value they already hold.
template <typename T> bool Assign(T& field, const T& value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

THTTPLabel::THTTPLabel(QWidget* parent) : THTTPLabel(QString(), parent) {}

THTTPLabel::THTTPLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Defaults come from the palette at construction: normal text on the window colour, the active
    // highlight as selection text on the selection colour, and the inactive one in the selection
    // colour on the normal background.
    const QPalette colors = palette();
    FBGColorNormal = colors.color(QPalette::Window);
    FBGColorHighlight = colors.color(QPalette::Highlight);
    FFontColorNormal = colors.color(QPalette::WindowText);
    FFontColHighlightFocused = colors.color(QPalette::HighlightedText);
    FFontColHighlightNoneFocused = colors.color(QPalette::Highlight);
    // Needed so that the Window colour set by ApplyLook actually fills the background.
    setAutoFillBackground(true);
    RefreshLook();
}

void THTTPLabel::setUrl(const QString& url) {
    if (!Assign(FUrl, url))
        return;
    if (FUrl.isEmpty())
        unsetCursor();
    else
        setCursor(Qt::PointingHandCursor);
    // A link is reached with Tab like any button; a label without a target is not.
    setFocusPolicy(FUrl.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    // With the hint on, the tooltip follows each new URL, and an empty URL clears it.
    if (FShowUrlAsHint)
        setToolTip(FUrl);
    RefreshLook();
}

void THTTPLabel::setShowUrlAsHint(bool show) {
    if (!Assign(FShowUrlAsHint, show))
        return;
    // Switching it off switches the hint off altogether.
    setToolTip(show ? FUrl : QString());
}

void THTTPLabel::setHighLightOnBlankURL(bool highlight) {
    if (Assign(FHighLightOnBlankURL, highlight))
        RefreshLook();
}

void THTTPLabel::setBGColorNormal(const QColor& color) {
    if (Assign(FBGColorNormal, color))
        RefreshLook();
}

void THTTPLabel::setBGColorHighlight(const QColor& color) {
    if (Assign(FBGColorHighlight, color))
        RefreshLook();
}

void THTTPLabel::setFontColorNormal(const QColor& color) {
    if (Assign(FFontColorNormal, color))
        RefreshLook();
}

void THTTPLabel::setFontColHighlightFocused(const QColor& color) {
    if (Assign(FFontColHighlightFocused, color))
        RefreshLook();
}

void THTTPLabel::setFontColHighlightNoneFocused(const QColor& color) {
    if (Assign(FFontColHighlightNoneFocused, color))
        RefreshLook();
}

void THTTPLabel::setFontStyleNormal(TFontStyles style) {
    if (Assign(FFontStyleNormal, style))
        RefreshLook();
}

void THTTPLabel::setFontStyleHighlightFocused(TFontStyles style) {
    if (Assign(FFontStyleHighlightFocused, style))
        RefreshLook();
}

void THTTPLabel::setFontStyleHighlightNoneFocused(TFontStyles style) {
    if (Assign(FFontStyleHighlightNoneFocused, style))
        RefreshLook();
}

bool THTTPLabel::WindowActive() const {
    return window()->isActiveWindow();
}

void THTTPLabel::ApplyLook(const QColor& text, TFontStyles style, const QColor& background) {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, text);
    colors.setColor(QPalette::Window, background);
    // Only a palette or font that differs is set, since each set raises a change event and a
    // FontChange leads back into changeEvent.
    if (colors != palette())
        setPalette(colors);

    QFont styled = font();
    styled.setBold(style.testFlag(fsBold));
    styled.setItalic(style.testFlag(fsItalic));
    styled.setUnderline(style.testFlag(fsUnderline));
    styled.setStrikeOut(style.testFlag(fsStrikeOut));
    if (styled != font()) {
        // Our own font change must not come back as a change from outside.
        FApplyingFont = true;
        setFont(styled);
        FApplyingFont = false;
    }
    update();
}

void THTTPLabel::RefreshLook() {
    // FFocused means the mouse is over the label, not keyboard focus. In an inactive window the
    // hovered look keeps the normal background with its own colour and style, by default only
    // underlined.
    if (FFocused && Highlights()) {
        if (WindowActive())
            ApplyLook(FFontColHighlightFocused, FFontStyleHighlightFocused, FBGColorHighlight);
        else
            ApplyLook(FFontColHighlightNoneFocused, FFontStyleHighlightNoneFocused, FBGColorNormal);
        return;
    }
    ApplyLook(FFontColorNormal, FFontStyleNormal, FBGColorNormal);
}

void THTTPLabel::enterEvent(QEnterEvent* event) {
    QLabel::enterEvent(event);
    FFocused = true;
    const bool active = WindowActive();
    RefreshLook();
    if (active)
        emit getFocusWindowActive();
    else
        emit getFocusWindowInActive();
    emit getFocus();
}

void THTTPLabel::leaveEvent(QEvent* event) {
    QLabel::leaveEvent(event);
    FFocused = false;
    // Leaving cancels a pending press, so a release after the mouse came back is no click.
    FPressed = false;
    RefreshLook();
    if (WindowActive())
        emit looseFocusWindowActive();
    else
        emit looseFocusWindowInActive();
    emit looseFocus();
}

void THTTPLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        FPressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void THTTPLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(event);
        return;
    }
    // A click needs both the press and the release of the left button inside the label; any other
    // release only clears the press.
    const bool click = FPressed && rect().contains(event->position().toPoint());
    FPressed = false;
    event->accept();
    if (!click)
        return;
    OpenTarget();
    emit clicked();
}

void THTTPLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Only the keypad flag may accompany the key, so Enter on the number pad counts but Ctrl+Enter
    // passes on to QLabel.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        event->accept();
        OpenTarget();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void THTTPLabel::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    update();
}

void THTTPLabel::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    update();
}

void THTTPLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    // The keyboard's place, drawn as the style draws it on a button; the colours stay the
    // ones of the mouse's rules.
    if (!hasFocus())
        return;
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // The frame is drawn against the current Window colour, which ApplyLook may have set to the
    // highlight background.
    frame.backgroundColor = palette().color(QPalette::Window);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void THTTPLabel::OpenTarget() {
    if (FUrl.isEmpty())
        return;
    // The program's own addresses; a web address still goes only to a browser.
    const QString target = FUrl.trimmed();
    // Only a mailto: address is used as it stands; anything else goes through WebUrl.
    const QUrl url = target.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)
                         ? QUrl(target)
                         : WebUrl(target);
    OpenUrl(url); // a failure is not reported: the label is a convenience
}

void THTTPLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A font set from outside is restyled with the current look's flags on top; FApplyingFont
    // keeps ApplyLook's own setFont from coming back here.
    if (event->type() == QEvent::FontChange && !FApplyingFont)
        RefreshLook();
}

} // namespace vindera
