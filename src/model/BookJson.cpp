/*
 * Converts a book's view options, categories and addresses to a QJsonObject and back. BookToJson
 * starts from FileFormatToJson's entries and passes the two dates through DateTimeToJson.
 * BookFromJson reads through TJsonReader, which turns a missing or null key into 0 or empty and
 * keeps only the first type or range error while reading goes on. The lists are built in locals
 * and moved into the project only when no error was recorded, so a failed read leaves the project
 * as it was.
 */
#include "model/BookJson.h"

#include "model/AddressFields.h"

#include <QJsonArray>

#include <cmath>
#include <cstring>
#include <limits>

namespace vindera {

namespace {

// toHex gives two lower-case digits per byte, the form Reserved() checks for when it reads the
// string back.
QString HexOf(const TReserved& reserved) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(reserved.data()), reserved.size()).toHex());
}

// Reads typed values and remembers the first problem.
class TJsonReader {
public:
    // The caller's string is the error state itself: empty means no problem so far.
    explicit TJsonReader(QString& error) : FError(error) {}
    bool Ok() const { return FError.isEmpty(); }

    template <class Int> Int Integer(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return 0;
        const double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
        // A JSON number is a double, so it must be whole and inside Int's range. For uint8_t, 300
        // and 2.5 both fail. A string such as "3" fails on isDouble, and the NaN default keeps it
        // out of the comparisons.
        if (!v.isDouble() || d != std::floor(d) || d < double(std::numeric_limits<Int>::min()) ||
            d > double(std::numeric_limits<Int>::max())) {
            Fail(key);
            return 0;
        }
        // The range was checked on the double, so this cast cannot overflow.
        return static_cast<Int>(v.toInteger());
    }

    QString Text(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return QString();
        // A wrong type still returns toString()'s result, but the recorded error makes
        // BookFromJson discard everything it read.
        if (!v.isString())
            Fail(key);
        return v.toString();
    }

    double Date(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return 0;
        // Numbers pass unchanged. Any other value must be exactly 16 hex digits, whose bits become
        // the double: the inverse of DateTimeToJson.
        if (v.isDouble())
            return v.toDouble();
        bool ok = false;
        const std::uint64_t bits = v.toString().toULongLong(&ok, 16);
        if (!v.isString() || !ok || v.toString().size() != 16) {
            Fail(key);
            return 0;
        }
        double d;
        // memcpy moves the bit pattern without breaking aliasing rules.
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    TReserved Reserved(const QJsonObject& o) {
        TReserved r{};
        const QJsonValue v = o.value(QLatin1String("Reserved"));
        if (v.isUndefined() || v.isNull())
            return r;
        const QByteArray hex = v.toString().toLatin1();
        const QByteArray bytes = QByteArray::fromHex(hex);
        // fromHex silently skips characters that are not hex. The length checks and the round trip
        // against the lower-cased input reject such strings, while upper-case digits are still
        // accepted.
        if (!v.isString() || hex.size() != 96 || bytes.size() != 48 ||
            bytes.toHex() != hex.toLower()) {
            Fail("Reserved");
            return r;
        }
        std::memcpy(r.data(), bytes.constData(), r.size());
        return r;
    }

    QJsonArray Array(const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(QLatin1String(key));
        // A missing or null key gives toArray()'s empty array, so an absent list reads as empty,
        // not as an error.
        if (!v.isUndefined() && !v.isNull() && !v.isArray())
            Fail(key);
        return v.toArray();
    }

    QJsonObject Object(const QJsonValue& v, const char* key) {
        // The caller adds a record even for a non-object; its fields come out as 0 or empty and
        // are discarded with the failed read.
        if (!v.isObject())
            Fail(key);
        return v.toObject();
    }

    void Fail(const char* key) {
        // Later failures keep the first message, so the user sees the earliest bad key.
        if (FError.isEmpty())
            FError = QStringLiteral("Ungültiger Wert für „%1“.").arg(QLatin1String(key));
    }

private:
    QString& FError;
};

} // namespace

QJsonValue DateTimeToJson(double value) {
    // Finite values other than -0 stay numbers. NaN, the infinities and -0 become the hex of their
    // bits; -0.0, for example, becomes "8000000000000000".
    if (std::isfinite(value) && !(value == 0 && std::signbit(value)))
        return value;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Padding to 16 digits keeps small bit patterns at the length Date() requires.
    return QString::fromLatin1(QByteArray::number(bits, 16).rightJustified(16, '0'));
}

QJsonObject FileFormatToJson(const TFileFormat& format) {
    QJsonObject json;
    json.insert(QStringLiteral("cipher"), format.Cipher);
    json.insert(QStringLiteral("version"), static_cast<qint64>(format.Version));
    // The "kdf" entry appears only when HasKdf is set.
    if (format.HasKdf)
        json.insert(QStringLiteral("kdf"),
                    QJsonObject{
                        {QStringLiteral("memory"), static_cast<qint64>(format.KdfMemoryKiB)},
                        {QStringLiteral("iterations"), static_cast<qint64>(format.KdfIterations)},
                        {QStringLiteral("parallelism"), static_cast<qint64>(format.KdfParallelism)},
                    });
    return json;
}

QJsonObject BookToJson(const TProjectOptions& project, const TFileFormat& format) {
    const TFileOptions& options = project.FileOptions;
    QJsonObject json = FileFormatToJson(format);
    json.insert(QStringLiteral("ListViewStyle"), static_cast<int>(options.ListViewStyle));
    QJsonArray columns, widths;
    for (TLDO f : options.ListDetailsOptions)
        columns.append(static_cast<int>(f));
    for (std::int32_t w : options.ListDetailsWidths)
        widths.append(w);
    json.insert(QStringLiteral("ListDetailsOptions"), columns);
    json.insert(QStringLiteral("ListDetailsWidths"), widths);

    QJsonArray categories;
    if (project.CatList) {
        for (const TCatEntry& cat : *project.CatList) {
            QJsonObject c;
            c.insert(QStringLiteral("CatId"), cat.CatId);
            c.insert(QStringLiteral("CatName"), cat.CatName);
            c.insert(QStringLiteral("ImageIndex"), cat.ImageIndex);
            c.insert(QStringLiteral("Reserved"), HexOf(cat.Reserved));
            categories.append(c);
        }
    }
    json.insert(QStringLiteral("categories"), categories);

    QJsonArray addresses;
    if (project.AddressList) {
        for (const TAddressEntry& a : *project.AddressList) {
            QJsonObject o;
            o.insert(QStringLiteral("CategoryId"), a.CategoryId);
            for (const TAddressTextField& field : AddressTextFields())
                o.insert(QLatin1String(field.Name), (a.*field.Member).ToString());
            // Both dates go through DateTimeToJson so Date() restores the exact same bits.
            o.insert(QStringLiteral("LastChanged"), DateTimeToJson(a.LastChanged));
            o.insert(QStringLiteral("Birthday"), DateTimeToJson(a.Birthday));
            o.insert(QStringLiteral("Reserved"), HexOf(a.Reserved));
            addresses.append(o);
        }
    }
    json.insert(QStringLiteral("addresses"), addresses);
    return json;
}

bool BookFromJson(const QJsonObject& json, TProjectOptions& project, QString& error) {
    error.clear();
    TJsonReader r(error);
    TFileOptions options;
    options.ListViewStyle =
        static_cast<TLViewStyle>(r.Integer<std::uint8_t>(json, "ListViewStyle"));
    const QJsonArray columns = r.Array(json, "ListDetailsOptions");
    const QJsonArray widths = r.Array(json, "ListDetailsWidths");
    // Each column needs a width; a length mismatch fails with the widths key named.
    if (columns.size() != widths.size())
        r.Fail("ListDetailsWidths");
    for (qsizetype i = 0; i < columns.size() && r.Ok(); ++i) {
        // Each pair is wrapped in a temporary object so Integer's checks apply. An error then
        // names „v“ or „w“, not the array.
        const QJsonObject wrap{{QStringLiteral("v"), columns[i]}, {QStringLiteral("w"), widths[i]}};
        options.ListDetailsOptions.append(static_cast<TLDO>(r.Integer<std::uint8_t>(wrap, "v")));
        options.ListDetailsWidths.append(r.Integer<std::int32_t>(wrap, "w"));
    }

    TCatList cats;
    for (const QJsonValue& v : r.Array(json, "categories")) {
        const QJsonObject o = r.Object(v, "categories");
        // The record is appended before its fields are checked, so a bad element still counts
        // until the failure discards the list.
        TCatEntry& cat = cats.Add();
        cat.CatId = r.Integer<std::int32_t>(o, "CatId");
        cat.CatName = r.Text(o, "CatName");
        cat.ImageIndex = r.Integer<std::int32_t>(o, "ImageIndex");
        cat.Reserved = r.Reserved(o);
    }

    TAddressList addresses;
    for (const QJsonValue& v : r.Array(json, "addresses")) {
        const QJsonObject o = r.Object(v, "addresses");
        TAddressEntry& a = addresses.Add();
        a.CategoryId = r.Integer<std::int32_t>(o, "CategoryId");
        for (const TAddressTextField& field : AddressTextFields())
            a.*field.Member = r.Text(o, field.Name);
        a.LastChanged = r.Date(o, "LastChanged");
        a.Birthday = r.Date(o, "Birthday");
        a.Reserved = r.Reserved(o);
    }

    // On failure the project is untouched and error holds the first message.
    if (!r.Ok())
        return false;
    project.FileOptions = std::move(options);
    // emplace replaces any lists the project already held.
    project.CatList.emplace(std::move(cats));
    project.AddressList.emplace(std::move(addresses));
    return true;
}

} // namespace vindera
