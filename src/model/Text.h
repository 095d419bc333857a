#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vindera {

// A text of a stored record in a third of a QString's room: one pointer. A book holds
// hundreds of thousands of them, most of them empty or short, so the three words of a
// QString per field were most of what a record cost.
//
// The characters live in shared blocks (see TTextArena), each block an ordinary Qt array:
// turning a text into a QString shares its block instead of copying, and a copy of a text
// shares it too. Changing a text puts the new characters into a block of its own thread.
class TText {
public:
    TText() noexcept = default;
    // Implicit both ways, so that fields read and take QStrings as they always did.
    TText(const QString& text);
    explicit TText(QStringView text);
    TText(const TText& other) noexcept;
    TText(TText&& other) noexcept : FChars(std::exchange(other.FChars, nullptr)) {}
    ~TText() { Release(); }

    TText& operator=(const TText& other) noexcept;
    TText& operator=(TText&& other) noexcept;
    TText& operator=(const QString& text) { return *this = TText(text); }
    TText& operator=(QStringView text) { return *this = TText(text); }

    // Shares the characters; an empty text gives a null QString.
    operator QString() const;
    // Lends the characters for as long as the text is not changed.
    operator QStringView() const noexcept { return View(); }
    QString ToString() const { return *this; }
    QStringView View() const noexcept { return QStringView(FChars, size()); }

    bool isEmpty() const noexcept { return FChars == nullptr; }
    qsizetype size() const noexcept {
        if (!FChars)
            return 0;
        const char16_t units = FChars[-1];
        if (units != kLongMark) [[likely]]
            return units;
        std::uint32_t long_units;
        std::memcpy(&long_units, FChars - 4, sizeof long_units);
        return long_units;
    }
    const QChar* constData() const noexcept { return reinterpret_cast<const QChar*>(FChars); }
    const char16_t* utf16() const noexcept { return FChars ? FChars : u""; }
    void clear() noexcept { Release(); }

    // What callers asked of the QString fields.
    QString trimmed() const { return View().trimmed().toString(); }

    friend bool operator==(const TText& a, const TText& b) noexcept { return a.View() == b.View(); }
    friend bool operator==(const TText& a, const QString& b) noexcept { return a.View() == b; }
    friend bool operator==(const TText& a, QStringView b) noexcept { return a.View() == b; }
    friend bool operator==(const TText& a, QLatin1StringView b) noexcept { return a.View() == b; }
    friend bool operator==(const TText& a, const char16_t* b) noexcept {
        return a.View() == QStringView(b);
    }
    friend std::strong_ordering operator<=>(const TText& a, const TText& b) noexcept {
        return a.View().compare(b.View()) <=> 0;
    }

private:
    friend class TTextArena;
    explicit TText(const char16_t* adopted) noexcept : FChars(adopted) {}
    void Release() noexcept;

    // Each text's characters follow two 16-bit units: how far they lie from the start of
    // their block's data, where the block's own address is kept, and how many there are.
    // A long text, alone in its block, has kLongMark for the count and its length in the
    // 32-bit word before the two.
    static constexpr char16_t kLongMark = 0xFFFF;
    const char16_t* FChars = nullptr; // nullptr: empty
};

// Hands out texts that share one allocation per block of a few hundred, so a book read from
// a file costs one allocation per block instead of one per text. A block goes when its last
// text goes; texts outlive the arena.
class TTextArena {
public:
    TTextArena() = default;
    ~TTextArena();
    TTextArena(const TTextArena&) = delete;
    TTextArena& operator=(const TTextArena&) = delete;

    // Room for up to units UTF-16 units of the next text; valid until the next call.
    char16_t* Reserve(qsizetype units);
    // The first units units written to the last Reserve() as a text of its own.
    TText Commit(qsizetype units);

private:
    using TData = QTypedArrayData<char16_t>;
    static void Drop(TData* block) noexcept;
    static char16_t* NewBlock(qsizetype units, TData*& block);
    static void WriteHead(char16_t* chars, qsizetype offset, qsizetype units) noexcept;

    TData* FBlock = nullptr;    // the shared block texts go into
    char16_t* FStart = nullptr; // where its data begins
    char16_t* FNext = nullptr;  // where the next text's header begins
    qsizetype FFree = 0;        // units left in it
    TData* FAlone = nullptr;    // a long text's own block, between Reserve and Commit
    char16_t* FAloneChars = nullptr;
};

} // namespace vindera
