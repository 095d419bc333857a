// Each scan with the processor's wide instructions and down its plain loop, on random input,
// against a reference written the simplest way.

#include "util/WideScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace vindera;

namespace {

std::string Show(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char hex[12];
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(c));
            out += hex;
        }
    }
    return out;
}

// Runs a check down the wide paths and down the plain loops.
template <class Check> void WithEachPath(Check check) {
    // The wide pass runs first, with no TPlainScans alive. In the plain pass, the emplaced
    // TPlainScans lives until the end of that loop round, so check() runs with wide scans off.
    // Once it is destroyed they are on again, which the last EXPECT holds the code to.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "plain");
        std::optional<TPlainScans> plain;
        if (!wide)
            plain.emplace();
        EXPECT_EQ(WideScansAllowed(), wide);
        check();
    }
    EXPECT_TRUE(WideScansAllowed());
}

// Mostly plain ASCII, as real text is, with now and then a unit from a small set of others:
// escapes, Latin-1, beyond Latin-1, the edges of each range.
class TRandomUnits {
public:
    explicit TRandomUnits(std::uint32_t seed) : FRng(seed) {}

    std::uint32_t Below(std::uint32_t n) { return FRng() % n; }

    // With rareInTen r, a unit comes from kRare with chance r/10 and is otherwise one of 'a' to
    // 'd'. So 0 gives only the four letters, and 2 gives a rare unit about one time in five.
    char16_t Unit(int rareInTen) {
        static const char16_t kRare[] = {u'\\', u',', u';',  u'\r', u'\n',  0x7F,   0x80,
                                         0xDF,  0xFF, 0x100, 0x17F, 0xFF80, 0xFFFF, 0x00};
        if (int(Below(10)) < rareInTen)
            return kRare[Below(std::size(kRare))];
        return char16_t(u'a' + Below(4)); // a few letters, so that terms are found
    }

    std::u16string Text(int maxLength, int rareInTen) {
        // The length is drawn from 0 to maxLength inclusive, so empty texts come up too.
        std::u16string text(Below(std::uint32_t(maxLength) + 1), u' ');
        for (char16_t& c : text)
            c = Unit(rareInTen);
        return text;
    }

private:
    std::mt19937 FRng;
};

// The text with ScanSlack units of stuff behind it that would match if it were read as text.
std::vector<char16_t> WithSlack(const std::u16string& text, char16_t filler) {
    std::vector<char16_t> units(text.begin(), text.end());
    // The length handed to the scans stays text.size(). Any scan that reads into the slack meets
    // filler units that would change its answer.
    units.resize(text.size() + ScanSlack, filler);
    return units;
}

TEST(WideScan, AsciiGroupsAreCopiedUpToTheFirstGroupWithAnotherUnit) {
    for (const bool escapes : {false, true}) {
        SCOPED_TRACE(escapes ? "stopping at escapes" : "stopping beyond ASCII");
        WithEachPath([escapes] {
            TRandomUnits random(escapes ? 5 : 6);
            int copiedSome = 0, stoppedEarly = 0;
            for (int i = 0; i < 20000; ++i) {
                // rareInTen is 0, 1 or 2, so many texts are pure letters and copy right to their
                // last whole group.
                const std::u16string text = random.Text(40, int(random.Below(3)));
                // Reference: the first unit that stops the copy, rounded down to a group.
                std::size_t stop = 0;
                while (stop < text.size() && text[stop] < 0x80 &&
                       !(escapes && IsTextEscape(text[stop])))
                    ++stop;
                // Only whole groups of eight are copied. A first stopping unit at 13 gives 8, one
                // at 7 gives 0, and an unbroken 40-unit text gives 40.
                const qsizetype expected = qsizetype(stop / 8 * 8);
                // The eight spare '#' bytes past the text's length show any write beyond the count
                // returned.
                std::string out(text.size() + 8, '#');
                const qsizetype n = qsizetype(text.size());
                const qsizetype copied = escapes
                                             ? CopyUnescapedAsciiGroups(out.data(), text.data(), n)
                                             : CopyAsciiGroups(out.data(), text.data(), n);
                ASSERT_EQ(copied, expected) << Show(text);
                for (qsizetype k = 0; k < copied; ++k)
                    ASSERT_EQ(out[std::size_t(k)], char(text[std::size_t(k)])) << Show(text);
                ASSERT_EQ(out.substr(std::size_t(copied)),
                          std::string(out.size() - std::size_t(copied), '#'))
                    << "written past the copy: " << Show(text);
                copiedSome += copied > 0;
                // Counts the texts with at least one whole group left uncopied, so that the stop
                // itself is tested and not just the end of the text.
                stoppedEarly += copied + 8 <= n;
            }
            EXPECT_GT(copiedSome, 2000);
            EXPECT_GT(stoppedEarly, 2000);
        });
    }
}

TEST(WideScan, ContainsUnitsAgreesWithAPlainSearch) {
    WithEachPath([] {
        TRandomUnits random(7);
        int found = 0, missed = 0;
        for (int i = 0; i < 30000; ++i) {
            const std::u16string text = random.Text(30, 1);
            std::u16string needle = random.Text(int(random.Below(6)), 1);
            // One time in three the needle is cut from the text itself, with up to six units that
            // may run short at the end, so matches are common. Otherwise it is random, with up to
            // five units.
            if (random.Below(3) == 0 && !text.empty()) {
                const std::size_t from = random.Below(std::uint32_t(text.size()));
                needle = text.substr(from, random.Below(7));
            }
            // An empty needle counts as found, and the reference loop then never runs.
            bool expected = needle.empty();
            for (std::size_t at = 0; at + needle.size() <= text.size() && !expected; ++at)
                expected = text.compare(at, needle.size(), needle) == 0;
            // What lies behind the text completes the needle, and must not count.
            const std::vector<char16_t> units =
                WithSlack(text, needle.empty() ? u'a' : needle.back());
            ASSERT_EQ(ContainsUnits(units.data(), qsizetype(text.size()), needle.data(),
                                    qsizetype(needle.size())),
                      expected)
                << "\"" << Show(needle) << "\" in \"" << Show(text) << "\"";
            (expected ? found : missed) += 1;
        }
        EXPECT_GT(found, 5000);
        EXPECT_GT(missed, 5000);
    });
}

TEST(WideScan, FindsTheFirstStartOrUnitBeyondLatin1) {
    WithEachPath([] {
        TRandomUnits random(8);
        int atEnd = 0, beyond = 0, start = 0;
        for (int i = 0; i < 30000; ++i) {
            const std::u16string text = random.Text(40, int(random.Below(2)));
            std::array<char16_t, 4> starts;
            for (char16_t& s : starts)
                s = random.Below(3) == 0 ? char16_t(u'a' + random.Below(4)) : char16_t(0xFFFF);
            std::size_t expected = 0;
            // The reference gives the index of the first unit above 0xFF or equal to a start, or
            // text.size() if there is none.
            while (expected < text.size() && text[expected] <= 0xFF &&
                   std::find(starts.begin(), starts.end(), text[expected]) == starts.end())
                ++expected;
            const std::vector<char16_t> units =
                WithSlack(text, random.Below(2) ? 0x100 : starts[0]);
            ASSERT_EQ(FindStartOrBeyondLatin1(units.data(), qsizetype(text.size()), starts),
                      qsizetype(expected))
                << Show(text) << " starts " << Show(std::u16string(starts.begin(), starts.end()));
            (expected == text.size() ? atEnd : text[expected] > 0xFF ? beyond : start) += 1;
        }
        EXPECT_GT(atEnd, 2000);
        EXPECT_GT(beyond, 2000);
        EXPECT_GT(start, 2000);
    });
}

// Day counts: whole days inside and outside the range, its edges, times of day that may round
// to a day, and values that are no day at all.
TEST(WideScan, PicksTheValuesWhoseDayIsMarked) {
    const TDayMap map{-500, 3000, 3008};
    // Reference: whole days of the range look at their own bit, everything else at Outside.
    const auto bitOf = [&map](double value) {
        if (!std::isfinite(value) || std::floor(value) != value || value < map.First ||
            value >= double(map.First) + map.Days)
            return map.Outside;
        return std::uint32_t(value - map.First);
    };
    WithEachPath([&] {
        std::mt19937 rng(9);
        int picked = 0, left = 0;
        for (int round = 0; round < 300; ++round) {
            // One bit for every index up to map.Outside, which is the highest bit the reference
            // can ask for.
            std::vector<std::uint64_t> bits(map.Outside / 64 + 1);
            for (std::uint64_t& word : bits)
                word = (std::uint64_t(rng()) << 32 | rng()) & (std::uint64_t(rng()) << 32 | rng());
            // Rounds alternate between a marked and an unmarked Outside bit, so values outside the
            // range are picked in half the rounds and left out in the others.
            const bool outsideMarked = round % 2 == 0;
            if (outsideMarked)
                bits[map.Outside / 64] |= std::uint64_t{1} << (map.Outside % 64);
            else
                bits[map.Outside / 64] &= ~(std::uint64_t{1} << (map.Outside % 64));
            // Zero values can come up, which tests an empty input.
            std::vector<double> values(rng() % 3000);
            for (double& value : values) {
                switch (rng() % 8) {
                case 0:
                    value = map.First + double(rng() % 4); // the first days
                    break;
                case 1:
                    value = map.First + double(map.Days) - 1 - double(rng() % 3); // the last
                    break;
                case 2:
                    value = double(int(rng() % 400000) - 200000); // mostly outside
                    break;
                case 3:
                    // A time of day inside the range. Only a fraction of 0 (one draw in a
                    // thousand) is a whole day; every other draw must map to Outside.
                    value = map.First + double(rng() % map.Days) + (rng() % 1000) / 1000.0;
                    break;
                case 4: {
                    // NaN and the infinities, magnitudes far beyond any day, a whole number
                    // exactly 2^32 above First, negative zero, and values just below First by half
                    // a day and by 1e-9.
                    const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              1e300,
                                              -1e300,
                                              4294967296.0 + map.First,
                                              -0.0,
                                              map.First - 0.5,
                                              map.First - 1e-9};
                    value = special[rng() % std::size(special)];
                    break;
                }
                default:
                    value = map.First + double(rng() % map.Days);
                }
            }
            std::vector<int> expected, got(values.size());
            for (std::size_t i = 0; i < values.size(); ++i) {
                // DayBit is checked against the reference value by value before the batch pick, so
                // a mismatch names the value that caused it.
                ASSERT_EQ(DayBit(values[i], map), bitOf(values[i])) << values[i];
                if (DayMarked(bits.data(), bitOf(values[i])))
                    expected.push_back(int(i));
            }
            // got is sized to hold every value. PickMarkedDays writes the indices it picks and
            // returns their count, and the vector is cut to that count before it is compared with
            // the ascending indices in expected.
            got.resize(std::size_t(
                PickMarkedDays(values.data(), int(values.size()), map, bits.data(), got.data())));
            ASSERT_EQ(got, expected) << "round " << round;
            picked += int(got.size());
            left += int(values.size() - got.size());
        }
        // Both totals must be large, so neither a scan that picks everything nor one that picks
        // nothing could pass.
        EXPECT_GT(picked, 10000);
        EXPECT_GT(left, 10000);
    });
}

} // namespace
