/*
 * Writes the book as indented JSON to a QIODevice piece by piece instead of building a
 * QJsonDocument, meant to give the same text Qt would format. TJsonStream appends into a growing
 * byte buffer and hands it to the device once it reaches 256 KiB between records. WriteBookJson
 * gathers the top-level entries as named writers, lets extra replace or add entries by name, and
 * sorts them by key. A failed write is remembered and reported only by the final Flush.
 */
#include "model/BookJsonWriter.h"

#include "model/AddressFields.h"
#include "model/BookJson.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vindera {

namespace {

// Indented JSON as Qt formats it: four spaces a level, keys in order, numbers in Qt's
// shortest form, strings escaped as Qt escapes them.
class TJsonStream {
public:
    // The starting capacity leaves 4096 bytes past the flush mark, so the last record before a
    // flush rarely needs growth. FSize, not the vector's size, counts the bytes in use.
    explicit TJsonStream(QIODevice& out) : FOut(out), FBuffer(kFlushAt + 4096) {}

    bool Flush() {
        // After one short or failed write FOk stays false and later writes are skipped. The buffer
        // is emptied either way.
        FOk = FOk && FOut.write(FBuffer.data(), FSize) == FSize;
        FSize = 0;
        return FOk;
    }
    // Between records: hands the buffer over once it holds enough.
    void MaybeFlush() {
        // Only WriteRecords calls this, after each record. The buffer can pass kFlushAt by up to
        // one record, and Room grows it when needed.
        if (FSize >= kFlushAt)
            Flush();
    }

    void Raw(const char* text) { Append(text, qsizetype(std::strlen(text))); }
    void Indent(int level) {
        // Room makes space first; level 3 gives 12 spaces.
        std::memset(Room(4 * level), ' ', static_cast<std::size_t>(4 * level));
        FSize += 4 * level;
    }
    void Integer(qint64 value) { Append(QByteArray::number(value)); }
    // "key": at the given level.
    void Key(int level, QLatin1StringView key) {
        Indent(level);
        Append("\"", 1);
        Append(key.data(), key.size());
        Append("\": ", 3);
    }
    // A QString key goes through String and is escaped like any value.
    void Key(int level, const QString& key) {
        Indent(level);
        String(key);
        Append(": ", 2);
    }

    void String(QStringView text) {
        // Written straight into room for the longest form: six bytes per unit as \uXXXX.
        char* const begin = Room(2 + 6 * text.size());
        char* out = begin;
        *out++ = '"';
        const char16_t* p = text.utf16();
        const char16_t* const end = p + text.size();
        while (p != end) {
            const char16_t u = *p++;
            // Printable ASCII other than quote and backslash is copied as it is.
            if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
                *out++ = char(u);
            } else if (u < 0x80) {
                // Control characters, quote and backslash get a backslash escape.
                Escape(u, out);
            } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
                // A proper pair becomes one code point of four UTF-8 bytes.
                Utf8(QChar::surrogateToUcs4(u, *p++), out);
            } else if (QChar::isSurrogate(u)) {
                Unicode(u, out); // unpaired: no UTF-8 for it
            } else {
                Utf8(u, out);
            }
        }
        *out++ = '"';
        FSize += out - begin;
    }

    void Value(const QJsonValue& value, int level) {
        // Arrays and objects open on the current line, put their items at level + 1 and close at
        // level.
        switch (value.type()) {
        case QJsonValue::Bool:
            Raw(value.toBool() ? "true" : "false");
            break;
        case QJsonValue::Double:
            Number(value);
            break;
        case QJsonValue::String:
            String(value.toString());
            break;
        case QJsonValue::Array: {
            const QJsonArray array = value.toArray();
            Raw("[\n");
            for (qsizetype i = 0; i < array.size(); ++i) {
                Indent(level + 1);
                Value(array.at(i), level + 1);
                Raw(i + 1 < array.size() ? ",\n" : "\n");
            }
            Indent(level);
            Raw("]");
            break;
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            Raw("{\n");
            // QJsonObject iterates in key order, so nested objects come out sorted.
            for (auto it = object.begin(); it != object.end(); ++it) {
                Key(level + 1, it.key());
                Value(it.value(), level + 1);
                Raw(std::next(it) != object.end() ? ",\n" : "\n");
            }
            Indent(level);
            Raw("}");
            break;
        }
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            Raw("null");
            break;
        }
    }

private:
    static constexpr qsizetype kFlushAt = 256 * 1024;

    // Lower-case digits, the same case toHex gives for Reserved.
    static char Hex(unsigned digit) { return char(digit < 10 ? '0' + digit : 'a' + digit - 10); }

    static void Escape(char16_t u, char*& out) {
        *out++ = '\\';
        switch (u) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\f':
            *out++ = 'f';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = Hex(u >> 4);
            *out++ = Hex(u & 0xF);
        }
    }
    static void Unicode(char16_t u, char*& out) {
        *out++ = '\\';
        *out++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4)
            *out++ = Hex((u >> shift) & 0xF);
    }
    static void Utf8(char32_t c, char*& out) {
        // String() sends ASCII elsewhere, so here c is at least 0x80. The last continuation byte
        // follows the branches. For example, U+20AC gives E2 82 AC.
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *out++ = char(0x80 | (c & 0x3F));
    }
    // Numbers as Qt writes them: whole ones within 2^53 as integers, others in their
    // shortest form. A whole number beyond that goes to Qt itself, which has changed how it
    // stores such values between versions.
    void Number(const QJsonValue& value) {
        const double d = value.toDouble();
        // DateTimeToJson never gives a non-finite number, so "null" comes only from other values.
        if (!std::isfinite(d)) {
            Raw("null");
        } else if (d != std::floor(d)) {
            // Shortest gives the fewest digits that read back to the same double.
            Append(QByteArray::number(d, 'g', QLocale::FloatingPointShortest));
        } else if (std::fabs(d) < 9007199254740992.0) { // 2^53
            // Below 2^53 every whole double fits qint64 exactly: 12.0 is written as 12.
            Append(QByteArray::number(static_cast<qint64>(d)));
        } else {
            const QByteArray doc = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
            // The compact form is "[x]", and mid strips the brackets.
            Append(doc.mid(1, doc.size() - 2));
        }
    }

    QIODevice& FOut;
    // Room for n more bytes at the end of the buffer.
    char* Room(qsizetype n) {
        if (FSize + n > qsizetype(FBuffer.size()))
            FBuffer.resize(std::max(std::size_t(FSize + n), 2 * FBuffer.size()));
        return FBuffer.data() + FSize;
    }
    void Append(const char* data, qsizetype n) {
        std::memcpy(Room(n), data, static_cast<std::size_t>(n));
        FSize += n;
    }
    void Append(const QByteArray& bytes) { Append(bytes.constData(), bytes.size()); }

    std::vector<char> FBuffer;
    qsizetype FSize = 0;
    bool FOk = true;
};

// The address record's keys in the order a JSON object keeps them.
struct TAddressKey {
    QLatin1StringView Name;
    TText TAddressEntry::*Text = nullptr; // nullptr: one of the four other values
};

const std::vector<TAddressKey>& AddressKeys() {
    // The text fields and the four other keys are sorted by name, matching the order of a
    // QJsonObject's keys.
    static const std::vector<TAddressKey> keys = [] {
        std::vector<TAddressKey> k;
        for (const TAddressTextField& field : AddressTextFields())
            k.push_back({QLatin1StringView(field.Name), field.Member});
        for (const char* other : {"CategoryId", "LastChanged", "Birthday", "Reserved"})
            k.push_back({QLatin1StringView(other), nullptr});
        std::sort(k.begin(), k.end(),
                  [](const TAddressKey& a, const TAddressKey& b) { return a.Name < b.Name; });
        return k;
    }();
    return keys;
}

// fromRawData avoids a copy, and toHex builds a new array, so the result does not point into
// reserved.
QByteArray HexOf(const TReserved& reserved) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(reserved.data()),
                                   static_cast<qsizetype>(reserved.size()))
        .toHex();
}

void WriteAddress(TJsonStream& json, const TAddressEntry& a) {
    const std::vector<TAddressKey>& keys = AddressKeys();
    json.Raw("{\n");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const TAddressKey& key = keys[i];
        json.Key(3, key.Name);
        // Text fields go through their member pointer; the four other keys are told apart by name.
        if (key.Text) {
            json.String(a.*key.Text);
        } else if (key.Name == QLatin1StringView("CategoryId")) {
            json.Integer(a.CategoryId);
        } else if (key.Name == QLatin1StringView("Reserved")) {
            json.Raw("\"");
            // Hex digits need no escaping, so they go out raw.
            json.Raw(HexOf(a.Reserved).constData());
            json.Raw("\"");
        } else {
            const double value =
                key.Name == QLatin1StringView("Birthday") ? a.Birthday : a.LastChanged;
            // Value writes DateTimeToJson's result, a number or a hex string, exactly as
            // BookToJson would store it.
            json.Value(DateTimeToJson(value), 3);
        }
        json.Raw(i + 1 < keys.size() ? ",\n" : "\n");
    }
    // Records sit in arrays at level 1, so their own braces close at level 2.
    json.Indent(2);
    json.Raw("}");
}

void WriteCategory(TJsonStream& json, const TCatEntry& cat) {
    // The four keys are written in a fixed order that is already alphabetical.
    json.Raw("{\n");
    json.Key(3, QLatin1StringView("CatId"));
    json.Integer(cat.CatId);
    json.Raw(",\n");
    json.Key(3, QLatin1StringView("CatName"));
    json.String(cat.CatName);
    json.Raw(",\n");
    json.Key(3, QLatin1StringView("ImageIndex"));
    json.Integer(cat.ImageIndex);
    json.Raw(",\n");
    json.Key(3, QLatin1StringView("Reserved"));
    json.Raw("\"");
    json.Raw(HexOf(cat.Reserved).constData());
    json.Raw("\"\n");
    json.Indent(2);
    json.Raw("}");
}

// Writes a list's records one by one, as the elements of an array at level 1.
template <class List, class Write>
void WriteRecords(TJsonStream& json, const List* list, Write write) {
    json.Raw("[\n");
    if (list) {
        // The countdown decides the comma and assumes Count() equals the number of records
        // iterated.
        int left = list->Count();
        for (const auto& record : *list) {
            json.Indent(2);
            write(json, record);
            json.Raw(--left > 0 ? ",\n" : "\n");
            json.MaybeFlush();
        }
    }
    json.Indent(1);
    json.Raw("]");
}

} // namespace

bool WriteBookJson(QIODevice& out, const TProjectOptions& project, int cipher,
                   std::uint32_t version, const QJsonObject& extra) {
    const TFileOptions& options = project.FileOptions;
    using TWrite = std::function<void(TJsonStream&)>;
    // Each plain value is captured by copy and written at level 1, after its key.
    auto value = [](QJsonValue v) { return [v](TJsonStream& json) { json.Value(v, 1); }; };
    QJsonArray columns, widths;
    for (TLDO f : options.ListDetailsOptions)
        columns.append(static_cast<int>(f));
    for (std::int32_t w : options.ListDetailsWidths)
        widths.append(w);

    // The two list writers capture project by reference and run before this function returns.
    std::vector<std::pair<QString, TWrite>> entries = {
        {QStringLiteral("cipher"), value(cipher)},
        {QStringLiteral("version"), value(static_cast<qint64>(version))},
        {QStringLiteral("ListViewStyle"), value(static_cast<int>(options.ListViewStyle))},
        {QStringLiteral("ListDetailsOptions"), value(columns)},
        {QStringLiteral("ListDetailsWidths"), value(widths)},
        {QStringLiteral("categories"),
         [&](TJsonStream& json) {
             WriteRecords(json, project.CatList ? &*project.CatList : nullptr, WriteCategory);
         }},
        {QStringLiteral("addresses"),
         [&](TJsonStream& json) {
             WriteRecords(json, project.AddressList ? &*project.AddressList : nullptr,
                          WriteAddress);
         }},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        // An extra entry under a name of ours takes its place, as an insert would.
        std::erase_if(entries, [&](const auto& e) { return e.first == it.key(); });
        entries.emplace_back(it.key(), value(it.value()));
    }
    // Sorting by key puts the top level in the same order as a QJsonObject's keys.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    TJsonStream json(out);
    json.Raw("{\n");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        json.Key(1, entries[i].first);
        entries[i].second(json);
        json.Raw(i + 1 < entries.size() ? ",\n" : "\n");
    }
    json.Raw("}\n");
    // True only if every buffered byte reached the device.
    return json.Flush();
}

} // namespace vindera
