/*
 * Computes the address card's layout in one pass: a bold name header, then street and location
 * without labels, then a label and value row for each non-empty contact field. Each text gets its
 * position from a running y while the widest line is tracked, so the final Size covers every text
 * that was placed. CardLines reads the same Body back and joins texts that share a y into one
 * line.
 */
#include "mainwindow/CardLayout.h"

#include "model/EntryText.h"

#include <QFontMetrics>

#include <algorithm>

namespace vindera {

namespace {

constexpr int TextLeft = 5;
constexpr int ValueGap = 30;
constexpr int LineGap = 4;
constexpr int RightMargin = 8;

// A card draws one line per text; control characters would only show as boxes.
QString OneLine(const QString& text) {
    QString line = text;
    // Only characters of the Cc category, such as tab, CR and LF, are replaced one for one, so the
    // length of the text stays the same.
    for (QChar& c : line)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return line;
}

} // namespace

QRect TCardLayout::HeaderRect(int panelWidth) const {
    // The bar is inset 2 pixels on each side and ends 4 pixels below a bold line: with a width of
    // 200 and NameHeight 16 it runs from (2,2) to (197,20).
    return QRect(QPoint(2, 2), QPoint(panelWidth - 3, NameHeight + 4));
}

QString ValueColumnCaption() {
    return QStringLiteral("E-Mail geschäftlich:");
}

TCardLayout LayoutCard(const TCardFields& fields, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics metrics(font);

    TCardLayout layout;
    layout.Name =
        OneLine(TrimBlanksAndControls(fields.FirstName + QLatin1Char(' ') + fields.LastName));
    layout.NamePos = QPoint(TextLeft, 3);
    layout.NameHeight = boldMetrics.height();
    layout.LineHeight = metrics.height();
    // A card without a name still has a header of one line.
    const QString measuredName = layout.Name.isEmpty() ? QStringLiteral("  ") : layout.Name;
    int width = boldMetrics.horizontalAdvance(measuredName) + TextLeft;
    // The body starts 3 pixels below the header bar's bottom edge at NameHeight + 4.
    int y = layout.NameHeight + 7;

    const int captionWidth = metrics.horizontalAdvance(ValueColumnCaption());
    // All values start at the same x, the caption width plus 30 pixels, so the value column lines
    // up.
    layout.ValueX = captionWidth + ValueGap;

    // Street and location stand without labels; an empty one takes no room.
    const QString street = OneLine(fields.Street);
    if (!street.isEmpty()) {
        layout.Body.append({QPoint(TextLeft, y), street});
        width = std::max(width, metrics.horizontalAdvance(street) + TextLeft);
        y += 2 * layout.LineHeight; // an empty line follows the street
    }
    const QString location = OneLine(fields.Location);
    if (!location.isEmpty()) {
        layout.Body.append({QPoint(TextLeft, y), location});
        width = std::max(width, metrics.horizontalAdvance(location) + TextLeft);
        y += layout.LineHeight + LineGap;
    }

    const struct {
        const char16_t* label;
        const QString& value;
        bool underlined;
    } lines[] = {
        {u"Geschäftlich:", fields.TelBusiness, false},
        {u"Geschäftl. mobil:", fields.MobilBusiness, false},
        {u"Geschäftl. Fax:", fields.FaxBusiness, false},
        {u"Privat:", fields.TelPrivate, false},
        {u"Privat Mobil:", fields.MobilPrivate, false},
        {u"Privat Fax:", fields.FaxPrivate, false},
        {u"WWW-Seite:", fields.WebSite, true},
        {u"E-Mail geschäftl.:", fields.BEmail, true},
        {u"E-Mail privat:", fields.PEmail, true},
    };
    for (const auto& line : lines) {
        const QString value = OneLine(line.value);
        if (value.isEmpty())
            continue;
        layout.Body.append({QPoint(TextLeft, y), QString::fromUtf16(line.label)});
        layout.Body.append({QPoint(layout.ValueX, y), value, line.underlined});
        // A labelled row's width is measured from the caption width, where ValueX puts the value:
        // a 120-pixel caption and a 90-pixel value need 240.
        width = std::max(width, captionWidth + metrics.horizontalAdvance(value) + ValueGap);
        y += layout.LineHeight + LineGap;
    }

    // The height is the last y, which already holds the gap after the last row; the right margin
    // is added to the width only.
    layout.Size = QSize(width + RightMargin, y);
    return layout;
}

QStringList CardLines(const TCardLayout& layout) {
    QStringList lines;
    int lineTop = -1;
    for (const TCardText& text : layout.Body) {
        // Texts with the same top form one line: a label and its value are joined by a blank,
        // while street and location each stand alone. Because lineTop starts at -1, the first text
        // always starts a new line.
        if (text.Pos.y() == lineTop) {
            lines.last() += QLatin1Char(' ') + text.Text;
        } else {
            lines.append(text.Text);
            lineTop = text.Pos.y();
        }
    }
    return lines;
}

} // namespace vindera
