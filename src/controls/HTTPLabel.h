#pragma once

// A label that behaves like a link: it lights up while the mouse is over it, shows a hand
// cursor when it has a target and opens that target (a web or "mailto:" address) when
// clicked, or from the keyboard when Tab has brought the focus to it.

#include <QColor>
#include <QFlags>
#include <QLabel>
#include <QString>

namespace vindera {

enum TFontStyle {
    fsBold = 0x1,
    fsItalic = 0x2,
    fsUnderline = 0x4,
    fsStrikeOut = 0x8,
};
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFontStyles)

class THTTPLabel : public QLabel {
    Q_OBJECT

public:
    explicit THTTPLabel(QWidget* parent = nullptr);
    explicit THTTPLabel(const QString& text, QWidget* parent = nullptr);

    // The link target; empty: no link (plain label, default cursor, no highlight unless
    // HighLightOnBlankURL).
    QString Url() const { return FUrl; }
    void setUrl(const QString& url);
    bool ShowUrlAsHint() const { return FShowUrlAsHint; }
    void setShowUrlAsHint(bool show);
    bool HighLightOnBlankURL() const { return FHighLightOnBlankURL; }
    void setHighLightOnBlankURL(bool highlight);
    // Kept for the settings that name it; the desktop has no sound for hovering a link.
    bool PlaySoundOnFocus() const { return FPlaySound; }
    void setPlaySoundOnFocus(bool play) { FPlaySound = play; }

    QColor BGColorNormal() const { return FBGColorNormal; }
    void setBGColorNormal(const QColor& color);
    QColor BGColorHighlight() const { return FBGColorHighlight; }
    void setBGColorHighlight(const QColor& color);
    QColor FontColorNormal() const { return FFontColorNormal; }
    void setFontColorNormal(const QColor& color);
    QColor FontColHighlightFocused() const { return FFontColHighlightFocused; }
    void setFontColHighlightFocused(const QColor& color);
    QColor FontColHighlightNoneFocused() const { return FFontColHighlightNoneFocused; }
    void setFontColHighlightNoneFocused(const QColor& color);

    TFontStyles FontStyleNormal() const { return FFontStyleNormal; }
    void setFontStyleNormal(TFontStyles style);
    TFontStyles FontStyleHighlightFocused() const { return FFontStyleHighlightFocused; }
    void setFontStyleHighlightFocused(TFontStyles style);
    TFontStyles FontStyleHighlightNoneFocused() const { return FFontStyleHighlightNoneFocused; }
    void setFontStyleHighlightNoneFocused(TFontStyles style);

    // The mouse is over the label.
    bool Focused() const { return FFocused; }

signals:
    // Mouse entered or left; the variant for the window's state comes first, the general
    // one last.
    void getFocus();
    void looseFocus();
    void getFocusWindowActive();
    void looseFocusWindowActive();
    void getFocusWindowInActive();
    void looseFocusWindowInActive();
    // After the target was handed to the desktop, also for a label without a target.
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Return, Enter and Space open the target as a click does.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool WindowActive() const;
    bool Highlights() const { return !FUrl.isEmpty() || FHighLightOnBlankURL; }
    void RefreshLook();
    void ApplyLook(const QColor& text, TFontStyles style, const QColor& background);
    void OpenTarget();

    QString FUrl;
    bool FShowUrlAsHint = false;
    bool FHighLightOnBlankURL = false;
    bool FPlaySound = true;
    bool FFocused = false;
    bool FPressed = false;
    bool FApplyingFont = false;
    QColor FBGColorNormal;
    QColor FBGColorHighlight;
    QColor FFontColorNormal;
    QColor FFontColHighlightFocused;
    QColor FFontColHighlightNoneFocused;
    TFontStyles FFontStyleNormal;
    TFontStyles FFontStyleHighlightFocused = fsBold | fsUnderline;
    TFontStyles FFontStyleHighlightNoneFocused = fsUnderline;
};

} // namespace vindera
