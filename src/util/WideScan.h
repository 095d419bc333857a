#pragma once

// Scans that look at many values at a time with the processor's wide instructions where it
// has them (SSE2 for text, AVX2 for day counts), each beside a plain loop that gives the same
// result on every processor. One switch sends every scan down its plain loop, so that tests
// check both on the same machine.
//
// The text scans are inline: a writer calls them for every short piece of text, where a call
// would cost more than the scan.

#include <QtGlobal>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VINDERA_SSE2_SCANS 1
#endif

namespace vindera {

namespace scan_detail {
inline std::atomic<bool> WideAllowed{true};
} // namespace scan_detail

// Whether the scans may use wide instructions (the default); false sends every scan, on every
// thread, down its plain loop.
inline void AllowWideScans(bool allowed) {
    scan_detail::WideAllowed.store(allowed, std::memory_order_relaxed);
}
inline bool WideScansAllowed() {
    return scan_detail::WideAllowed.load(std::memory_order_relaxed);
}

// The plain loops while one lives, the switch as it was afterwards.
class TPlainScans {
public:
    TPlainScans() : FBefore(WideScansAllowed()) { AllowWideScans(false); }
    ~TPlainScans() { AllowWideScans(FBefore); }
    TPlainScans(const TPlainScans&) = delete;
    TPlainScans& operator=(const TPlainScans&) = delete;

private:
    bool FBefore;
};

// ---------------------------------------------------------------------------------------
// UTF-16 text

// Units that ContainsUnits and FindStartOrBeyondLatin1 may read past the end of a text.
inline constexpr qsizetype ScanSlack = 8;

// The units vCard and iCalendar text escapes.
constexpr bool IsTextEscape(char16_t c) {
    return c == u'\\' || c == u',' || c == u';' || c == u'\r' || c == u'\n';
}

namespace scan_detail {

template <bool StopAtEscapes>
qsizetype CopyAsciiGroupsPlain(char* out, const char16_t* text, qsizetype n) {
    qsizetype done = 0;
    for (; n - done >= 8; done += 8) {
        bool plain = true;
        for (int i = 0; i < 8; ++i) {
            const char16_t c = text[done + i];
            plain = plain && c < 0x80 && !(StopAtEscapes && IsTextEscape(c));
        }
        if (!plain)
            break;
        for (int i = 0; i < 8; ++i)
            out[done + i] = char(text[done + i]);
    }
    return done;
}

inline bool ContainsUnitsPlain(const char16_t* text, qsizetype n, const char16_t* needle,
                               qsizetype m) {
    return std::u16string_view(text, std::size_t(n))
               .find(std::u16string_view(needle, std::size_t(m))) != std::u16string_view::npos;
}

inline qsizetype FindStartOrBeyondLatin1Plain(const char16_t* text, qsizetype n,
                                              const std::array<char16_t, 4>& starts) {
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i];
        if (c > 0xFF || c == starts[0] || c == starts[1] || c == starts[2] || c == starts[3])
            return i;
    }
    return n;
}

#ifdef VINDERA_SSE2_SCANS
template <bool StopAtEscapes>
qsizetype CopyAsciiGroupsWide(char* out, const char16_t* text, qsizetype n) {
    const __m128i notAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    qsizetype done = 0;
    for (; n - done >= 8; done += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
        __m128i plain = _mm_cmpeq_epi16(_mm_and_si128(units, notAscii), zero);
        if constexpr (StopAtEscapes) {
            __m128i special = _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'));
            for (const short c : {',', ';', '\r', '\n'})
                special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16(c)));
            plain = _mm_andnot_si128(special, plain);
        }
        if (_mm_movemask_epi8(plain) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + done), _mm_packus_epi16(units, zero));
    }
    return done;
}

// Positions whose first and last unit match, eight at a time; only those are compared.
inline bool ContainsUnitsWide(const char16_t* text, qsizetype n, const char16_t* needle,
                              qsizetype m) {
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const __m128i first = _mm_set1_epi16(short(needle[0]));
    const __m128i last = _mm_set1_epi16(short(needle[m - 1]));
    const qsizetype starts = n - m + 1;
    for (qsizetype i = 0; i < starts; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + m - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, last))));
        if (starts - i < 8)
            mask &= (1u << (2 * (starts - i))) - 1;
        while (mask != 0) {
            const qsizetype at = i + std::countr_zero(mask) / 2;
            if (m <= 2 ||
                std::memcmp(text + at + 1, needle + 1, std::size_t(m - 2) * sizeof(char16_t)) == 0)
                return true;
            mask &= mask - 1;
            mask &= mask - 1; // both bytes of the lane
        }
    }
    return false;
}

inline qsizetype FindStartOrBeyondLatin1Wide(const char16_t* text, qsizetype n,
                                             const std::array<char16_t, 4>& starts) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s0 = _mm_set1_epi16(short(starts[0]));
    const __m128i s1 = _mm_set1_epi16(short(starts[1]));
    const __m128i s2 = _mm_set1_epi16(short(starts[2]));
    const __m128i s3 = _mm_set1_epi16(short(starts[3]));
    for (qsizetype i = 0; i < n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const unsigned latin1 =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(c, 8), zero)));
        const __m128i start =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(c, s0), _mm_cmpeq_epi16(c, s1)),
                         _mm_or_si128(_mm_cmpeq_epi16(c, s2), _mm_cmpeq_epi16(c, s3)));
        unsigned hits = (~latin1 | unsigned(_mm_movemask_epi8(start))) & 0xFFFFu;
        if (n - i < 8)
            hits &= (1u << (2 * (n - i))) - 1;
        if (hits != 0)
            return i + std::countr_zero(hits) / 2;
    }
    return n;
}
#endif

} // namespace scan_detail

// Copies the plain ASCII at the start of text to out as bytes, in whole groups of eight units:
// returns how many units were copied, a multiple of eight that ends before the first group
// holding a unit above 0x7F. out has room for n bytes; nothing past the copy is written.
inline qsizetype CopyAsciiGroups(char* out, const char16_t* text, qsizetype n) {
#ifdef VINDERA_SSE2_SCANS
    if (WideScansAllowed())
        return scan_detail::CopyAsciiGroupsWide<false>(out, text, n);
#endif
    return scan_detail::CopyAsciiGroupsPlain<false>(out, text, n);
}

// The same, ending also before a group that holds a unit text escapes (IsTextEscape).
inline qsizetype CopyUnescapedAsciiGroups(char* out, const char16_t* text, qsizetype n) {
#ifdef VINDERA_SSE2_SCANS
    if (WideScansAllowed())
        return scan_detail::CopyAsciiGroupsWide<true>(out, text, n);
#endif
    return scan_detail::CopyAsciiGroupsPlain<true>(out, text, n);
}

// Whether the m units of needle occur in the n units of text, which may be read ScanSlack
// units past its end.
inline bool ContainsUnits(const char16_t* text, qsizetype n, const char16_t* needle, qsizetype m) {
#ifdef VINDERA_SSE2_SCANS
    if (WideScansAllowed())
        return scan_detail::ContainsUnitsWide(text, n, needle, m);
#endif
    return scan_detail::ContainsUnitsPlain(text, n, needle, m);
}

// The first place in the n units of text of one of the four starts or of a unit beyond
// Latin-1 (above 0xFF); n when there is none. text may be read ScanSlack units past its end.
inline qsizetype FindStartOrBeyondLatin1(const char16_t* text, qsizetype n,
                                         const std::array<char16_t, 4>& starts) {
#ifdef VINDERA_SSE2_SCANS
    if (WideScansAllowed())
        return scan_detail::FindStartOrBeyondLatin1Wide(text, n, starts);
#endif
    return scan_detail::FindStartOrBeyondLatin1Plain(text, n, starts);
}

// ---------------------------------------------------------------------------------------
// Day counts

// Day counts looked up in a bitmap of Days days from day First on. A value that is a whole day
// of that range looks at its own bit; any other value (a time of day, a day outside, no
// number) looks at bit Outside, which the map keeps set, so that the value is picked and
// tested on its own.
struct TDayMap {
    std::int32_t First;
    std::uint32_t Days;    // below 2^31
    std::uint32_t Outside; // Days or more
};

// The bit a value looks at, without a branch and without a conversion to an integer: added to
// 1.5 * 2^52 - First, a value leaves its offset from First in the low 32 bits of the sum's
// representation, the exponent fixed so that one unit of the mantissa is one day and the sum
// rounded to a whole one.
inline std::uint32_t DayBit(double value, const TDayMap& map) {
    const double shift = 6755399441055744.0 - map.First;
    const double shifted = value + shift;
    std::uint64_t representation = 0;
    std::memcpy(&representation, &shifted, sizeof shifted);
    const auto offset = static_cast<std::uint32_t>(representation);
    // A whole day (NaN is none), within 32 bits of First (infinities and huge values are not),
    // and within the range itself.
    const auto usual = static_cast<std::uint32_t>(shifted - shift == value) &
                       static_cast<std::uint32_t>((representation >> 32) == 0x43380000u) &
                       static_cast<std::uint32_t>(offset < map.Days);
    return map.Outside ^ ((offset ^ map.Outside) & (0u - usual));
}

// Whether the bitmap has the bit set.
inline bool DayMarked(const std::uint64_t* bits, std::uint32_t bit) {
    return ((bits[bit / 64] >> (bit % 64)) & 1) != 0;
}

// The indexes of the values whose bit (DayBit) is set in bits, in order; returns how many.
// picked has room for count indexes.
int PickMarkedDays(const double* values, int count, const TDayMap& map, const std::uint64_t* bits,
                   int* picked);

} // namespace vindera
