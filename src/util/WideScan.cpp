/*
 * Collects, in ascending order, the indexes of doubles whose day bit is set in a bitmap.
 * PickMarkedDays takes the AVX2 loop only when the processor has AVX2 and wide scans are allowed,
 * and the plain loop otherwise. Both loops derive each bit as DayBit does, write an index at
 * picked[found] for every value, and advance found only for marked values.
 */
#include "util/WideScan.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Defined only for x86-64 with GCC or Clang, which the target attribute and __builtin_cpu_supports
// below need.
#define VINDERA_AVX2_SCANS 1
#endif

namespace vindera {

namespace {

// Branch-free, so that the compiler does several values at a time: first every value's bit,
// then the picks.
[[gnu::noinline]] int PickMarkedDaysPlain(const double* __restrict values, int count,
                                          const TDayMap& dayMap,
                                          const std::uint64_t* __restrict bits,
                                          int* __restrict picked) {
    const TDayMap map = dayMap; // picked could point into it for all the compiler knows
    constexpr int Chunk = 2048;
    // Handling 2048 values at a time keeps the bit array at 8 KiB on the stack.
    std::array<std::uint32_t, Chunk> dayBits;
    int found = 0;
    for (int start = 0; start < count; start += Chunk) {
        const int n = std::min(Chunk, count - start);
        for (int i = 0; i < n; ++i)
            dayBits[i] = DayBit(values[start + i], map);
        for (int i = 0; i < n; ++i) {
            // An index is written for every value, and the next one overwrites it when the value
            // is unmarked, so picked needs room for count indexes.
            picked[found] = start + i;
            found += static_cast<int>(DayMarked(bits, dayBits[i]));
        }
    }
    return found;
}

#ifdef VINDERA_AVX2_SCANS
// Four values at a time, each bit looked up where it is made: the plain loops took as long as
// reading the values. Only a group with a marked day costs a branch.
[[gnu::target("avx2"), gnu::noinline]] int PickMarkedDaysWide(const double* __restrict values,
                                                              int count, const TDayMap& dayMap,
                                                              const std::uint64_t* __restrict bits,
                                                              int* __restrict picked) {
    const TDayMap map = dayMap;
    const __m256d shift = _mm256_set1_pd(6755399441055744.0 - map.First);
    const __m256i high = _mm256_set1_epi64x(0x43380000);
    const __m256i low = _mm256_set1_epi64x(0xFFFFFFFF);
    const __m256i days = _mm256_set1_epi64x(map.Days);
    const __m256i outside = _mm256_set1_epi64x(map.Outside);
    const __m256i bitOfWord = _mm256_set1_epi64x(63);
    const auto* words = reinterpret_cast<const long long*>(bits);
    int found = 0;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d value = _mm256_loadu_pd(values + i);
        const __m256d shifted = _mm256_add_pd(value, shift);
        const __m256i whole =
            _mm256_castpd_si256(_mm256_cmp_pd(_mm256_sub_pd(shifted, shift), value, _CMP_EQ_OQ));
        const __m256i representation = _mm256_castpd_si256(shifted);
        // Makes the same high-word test as DayBit, on the top 32 bits of each lane's
        // representation.
        const __m256i near = _mm256_cmpeq_epi64(_mm256_srli_epi64(representation, 32), high);
        const __m256i offset = _mm256_and_si256(representation, low);
        const __m256i within = _mm256_cmpgt_epi64(days, offset);
        const __m256i usual = _mm256_and_si256(_mm256_and_si256(whole, near), within);
        // The mask lanes are all ones or all zeros, so the byte blend takes either the whole
        // offset or Outside.
        const __m256i bit = _mm256_blendv_epi8(outside, offset, usual);
        // Gathers the bitmap's 64-bit word bit/64 for each lane, at a scale of 8 bytes.
        const __m256i word = _mm256_i64gather_epi64(words, _mm256_srli_epi64(bit, 6), 8);
        const __m256i set =
            _mm256_slli_epi64(_mm256_srlv_epi64(word, _mm256_and_si256(bit, bitOfWord)), 63);
        // Takes the lowest set bit first, so the indexes stay ascending.
        for (int mask = _mm256_movemask_pd(_mm256_castsi256_pd(set)); mask != 0; mask &= mask - 1)
            picked[found++] = i + std::countr_zero(static_cast<unsigned>(mask));
    }
    // Handles the last count%4 values the way the plain loop does.
    for (; i < count; ++i) {
        picked[found] = i;
        found += static_cast<int>(DayMarked(bits, DayBit(values[i], map)));
    }
    return found;
}
#endif

} // namespace

int PickMarkedDays(const double* values, int count, const TDayMap& map, const std::uint64_t* bits,
                   int* picked) {
#ifdef VINDERA_AVX2_SCANS
    // The processor is queried once, on the first call; the switch is read on every call, so
    // TPlainScans takes effect at once.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide && WideScansAllowed())
        return PickMarkedDaysWide(values, count, map, bits, picked);
#endif
    return PickMarkedDaysPlain(values, count, map, bits, picked);
}

} // namespace vindera
