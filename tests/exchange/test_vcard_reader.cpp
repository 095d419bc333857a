#include "exchange/VCardReader.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using namespace vindera;

namespace {

QStringList Strings(const QVarLengthArray<QStringView, 8>& views) {
    QStringList strings;
    for (QStringView view : views)
        strings << view.toString();
    return strings;
}

// The forms without strings of their own give what the string forms give, for values with
// and without escapes, parts of both kinds side by side, and storage left over from a
// longer value before.
TEST(VCardValueViews, AgreeWithTheStringForms) {
    const QString many = QStringLiteral("a\\;b;").repeated(40) + QStringLiteral("end\\\\");
    const QString values[] = {
        QString(),
        QStringLiteral("Mustermann;Erika;;Dr.;"),
        QStringLiteral("Doe\\;X;John\\nY;plain;;"),
        QStringLiteral("Zeile1\\nZeile2\\,mit Komma"),
        QStringLiteral(";;;"),
        QStringLiteral("ends in a backslash\\"),
        QStringLiteral("unknown \\q escape;\\\\;\\N"),
        QStringLiteral("Grüße 😀\\;ß;"),
        many,
    };
    QString storage = QStringLiteral("left over from before").repeated(20);
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        for (const QChar separator : {QChar(u';'), QChar(u',')}) {
            QVarLengthArray<QStringView, 8> parts;
            SplitVCardValue(value, separator, storage, parts);
            EXPECT_EQ(Strings(parts), SplitVCardValue(value, separator));
        }
        EXPECT_EQ(UnescapeVCardText(value, storage).toString(), UnescapeVCardText(value));
    }
    QVarLengthArray<QStringView, 8> parts;
    SplitVCardValue(QStringLiteral("a\\,b,c"), u',', storage, parts);
    EXPECT_EQ(Strings(parts), (QStringList{"a,b", "c"}));
}

} // namespace
