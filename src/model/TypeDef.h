#pragma once

// The address book as it lives in memory while a user is logged in.

#include "model/RecordBlocks.h"
#include "model/Text.h"

#include <QString>
#include <QVector>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace vindera {

enum TLViewStyle : std::uint8_t {
    lvsSmallIcon = 0,
    lvsList = 1,
    lvsReport = 2,
};

// One address field, as a column of the detail view and a field of the export.
enum TLDO : std::uint8_t {
    ldoCategory = 0,
    ldoLastName,
    ldoFirstName,
    ldoStreet,
    ldoLocation,
    ldoBirthday,
    ldoTelPrivate,
    ldoMobilPrivate,
    ldoFaxPrivate,
    ldoTelBusiness,
    ldoMobilBusiness,
    ldoFaxBusiness,
    ldoWebSite,
    ldoPEmail,
    ldoBEmail,
    ldoBank,
    ldoBLZ,
    ldoKtoNr,
    ldoKtoInhaber,
    ldoICQ,
    ldoMSN,
    ldoYAHOO,
    ldoOtherMessenger,
    ldoComment,
    ldoLastChanged,
};

using TLDOArray = QVector<TLDO>;
using TIntegerArray = QVector<std::int32_t>;
using TReserved = std::array<std::uint8_t, 48>;

// The reserved bytes of an address, kept as they were read. They are zero in almost every
// record, so they take room of their own only when they are not.
class TReservedBytes {
public:
    TReservedBytes() noexcept = default;
    TReservedBytes(const TReserved& bytes) { *this = bytes; }
    TReservedBytes(const TReservedBytes& other)
        : FBytes(other.FBytes ? std::make_unique<TReserved>(*other.FBytes) : nullptr) {}
    TReservedBytes(TReservedBytes&&) noexcept = default;
    TReservedBytes& operator=(const TReservedBytes& other) {
        if (this != &other)
            *this = TReserved(other);
        return *this;
    }
    TReservedBytes& operator=(TReservedBytes&&) noexcept = default;
    TReservedBytes& operator=(const TReserved& bytes) {
        if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }))
            FBytes.reset();
        else if (FBytes)
            *FBytes = bytes;
        else
            FBytes = std::make_unique<TReserved>(bytes);
        return *this;
    }

    operator TReserved() const { return FBytes ? *FBytes : TReserved{}; }
    const std::uint8_t* data() const noexcept { return FBytes ? FBytes->data() : kZero.data(); }
    static constexpr std::size_t size() noexcept { return std::tuple_size_v<TReserved>; }
    std::uint8_t operator[](std::size_t i) const noexcept { return data()[i]; }
    // For changing single bytes; takes room even if they stay zero.
    std::uint8_t& operator[](std::size_t i) { return Bytes()[i]; }
    TReserved& Bytes() {
        if (!FBytes)
            FBytes = std::make_unique<TReserved>();
        return *FBytes;
    }

    friend bool operator==(const TReservedBytes& a, const TReservedBytes& b) noexcept {
        return std::equal(a.data(), a.data() + size(), b.data());
    }
    friend bool operator==(const TReservedBytes& a, const TReserved& b) noexcept {
        return std::equal(b.begin(), b.end(), a.data());
    }

private:
    static constexpr TReserved kZero{};
    std::unique_ptr<TReserved> FBytes;
};

// Days since 1899-12-30, the fraction being the local time of day.
using TDateTime = double;

struct TCatEntry {
    std::int32_t CatId = 0;
    QString CatName;
    std::int32_t ImageIndex = 0;
    TReserved Reserved{};
};

struct TAddressEntry {
    std::int32_t CategoryId = 0;
    TText FirstName;
    TText LastName;
    TText Street;
    TText Location;
    TText TelBusiness;
    TText MobilBusiness;
    TText FaxBusiness;
    TText TelPrivate;
    TText MobilPrivate;
    TText FaxPrivate;
    TText WebSite;
    TText PEmail;
    TText BEmail;
    TText Comment;
    TText KontoNummer;
    TText BLZ;
    TText NameDerBank;
    TText Kontoinhaber;
    TDateTime LastChanged = 0;
    TReservedBytes Reserved;
    TText ICQ;
    TText MSN;
    TText YAHOO;
    TText OtherMessenger;
    TDateTime Birthday = 0; // 0: no birthday known
};

// Owns its records: a record keeps its address while it is in the list, so views may hold
// plain pointers to it. The records live in blocks of many (see TRecordBlocks).
template <class T> class TRecordList {
public:
    using value_type = T;

    TRecordList() = default;
    ~TRecordList() { Clear(); }
    TRecordList(TRecordList&& other) noexcept
        : FItems(std::exchange(other.FItems, {})), FBlocks(std::move(other.FBlocks)) {}
    TRecordList& operator=(TRecordList&& other) noexcept {
        if (this != &other) {
            Clear();
            FItems = std::exchange(other.FItems, {});
            FBlocks = std::move(other.FBlocks);
        }
        return *this;
    }
    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;

    // Appends a new, zero-filled record and returns it.
    T& Add() {
        return Place([](void* slot) { return new (slot) T(); });
    }
    T& Add(const T& copy) {
        return Place([&copy](void* slot) { return new (slot) T(copy); });
    }
    // Appends every record of other, which is empty afterwards. The records keep their
    // address: this list takes over the blocks they live in.
    void Splice(TRecordList&& other) {
        if (this == &other || !other.FBlocks)
            return;
        if (FBlocks)
            FBlocks->Absorb(*other.FBlocks);
        else
            FBlocks = std::move(other.FBlocks);
        FItems.insert(FItems.end(), other.FItems.begin(), other.FItems.end());
        other.FItems.clear();
        other.FBlocks.reset();
    }

    // Disposes of the record; false when it is not in this list.
    bool Remove(const T* record) {
        // From the back: the record just added is the one most often taken back.
        const auto found = std::find(FItems.rbegin(), FItems.rend(), record);
        if (found == FItems.rend())
            return false;
        T* const item = *found;
        FItems.erase(std::next(found).base());
        Dispose(item);
        return true;
    }
    // Disposes of every record the predicate picks; returns how many.
    template <class Pred> int RemoveIf(Pred pick) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < FItems.size(); ++i) {
            T* const item = FItems[i];
            if (pick(*item))
                Dispose(item);
            else
                FItems[kept++] = item;
        }
        const int removed = static_cast<int>(FItems.size() - kept);
        FItems.resize(kept);
        return removed;
    }
    // The blocks go with the records: a book closed hands its memory back, and no slot is
    // kept for reuse one by one.
    void Clear() {
        for (T* item : FItems)
            item->~T();
        FItems.clear();
        FBlocks.reset();
    }
    int IndexOf(const T* record) const {
        for (std::size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i] == record)
                return static_cast<int>(i);
        return -1;
    }
    // Moves the record at from to position to (others shift); records keep their address.
    void Move(int from, int to) {
        T* const item = FItems[from];
        FItems.erase(FItems.begin() + from);
        FItems.insert(FItems.begin() + to, item);
    }
    // Reorders the records; the comparison sees references.
    template <class Less> void Sort(Less less) {
        std::sort(FItems.begin(), FItems.end(),
                  [&](const T* a, const T* b) { return less(*a, *b); });
    }

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    T& operator[](int i) { return *FItems[static_cast<std::size_t>(i)]; }
    const T& operator[](int i) const { return *FItems[static_cast<std::size_t>(i)]; }

    // Iteration yields references to the records.
    template <class It, class V> class Iter {
    public:
        explicit Iter(It it) : FIt(it) {}
        V& operator*() const { return **FIt; }
        V* operator->() const { return *FIt; }
        Iter& operator++() {
            ++FIt;
            return *this;
        }
        bool operator!=(const Iter& other) const { return FIt != other.FIt; }
        bool operator==(const Iter& other) const { return FIt == other.FIt; }

    private:
        It FIt;
    };
    using iterator = Iter<typename std::vector<T*>::iterator, T>;
    using const_iterator = Iter<typename std::vector<T*>::const_iterator, const T>;
    iterator begin() { return iterator(FItems.begin()); }
    iterator end() { return iterator(FItems.end()); }
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

private:
    template <class Make> T& Place(Make make) {
        if (!FBlocks)
            FBlocks = std::make_unique<TRecordBlocks>(sizeof(T), alignof(T));
        void* const slot = FBlocks->Take();
        T* item = nullptr;
        try {
            item = make(slot);
            FItems.push_back(item);
        } catch (...) {
            if (item)
                item->~T();
            FBlocks->Give(slot);
            throw;
        }
        return *item;
    }
    void Dispose(T* item) {
        item->~T();
        FBlocks->Give(item);
    }

    std::vector<T*> FItems;
    std::unique_ptr<TRecordBlocks> FBlocks;
};

using TAddressList = TRecordList<TAddressEntry>;
using TCatList = TRecordList<TCatEntry>;

struct TFileOptions {
    TLViewStyle ListViewStyle = lvsSmallIcon;
    TLDOArray ListDetailsOptions;    // columns of the detail view, in order
    TIntegerArray ListDetailsWidths; // parallel to ListDetailsOptions
};

// The open address book. The lists are absent while no book is open.
struct TProjectOptions {
    TFileOptions FileOptions;
    QString FileName;
    QString UserName;
    std::optional<TAddressList> AddressList;
    std::optional<TCatList> CatList;
    QString Password;
    // The file format the book was read from, and so is written in again: 259 for a key
    // from Argon2id with a MAC; 258 and older are written as 258.
    std::uint32_t FileVersion = 0;

    bool IsOpen() const { return AddressList.has_value() && CatList.has_value(); }
};

// Disposes of every record and leaves the list absent.
void FreeAddressList(std::optional<TAddressList>& list);
void FreeCategoryList(std::optional<TCatList>& list);

// Back to "no book": texts empty, lists absent, arrays empty, lvsSmallIcon.
void ResetProjectOptions(TProjectOptions& project);

// Smallest id >= 1 that no category uses.
std::int32_t NextFreeCatId(const TCatList& list);

// First category named exactly name; catId is -1 when there is none.
bool CategoryExists(const TCatList& list, const QString& name, std::int32_t& catId);

// Finds the category named name or appends it with the given picture; created tells which.
std::int32_t FindOrCreateCategory(TCatList& categories, const QString& name, int imageIndex,
                                  bool& created);

// "%d Einträge in %d Kategorien" for an open book, as imports report it.
QString ImportCountsText(const TProjectOptions& project);

// The 18 columns ldoLastName..ldoKtoInhaber, 50 pixels each.
void SetDefaultColumns(TFileOptions& options);

// A new user's book: details view, default columns, "Privat" and "Geschäftlich", no addresses.
void SetNewBookDefaults(TProjectOptions& project);

} // namespace vindera
