#pragma once

// A large book of made-up German addresses for the benchmarks, the same on every run.

#include "model/TypeDef.h"

#include <QString>

#include <cstdint>

namespace vindera {

struct TGeneratedBook {
    // Default columns and view of a new book, the categories and the addresses.
    TProjectOptions Project;
    // In lower case here; every 100th address holds it in some letter case in one of its
    // searched fields, no other address holds it in any case. A search for it ignoring case
    // finds MarkedCount addresses, about 1 %.
    QString MarkerTerm;
    int MarkedCount = 0;
};

// Names, streets, towns, phone numbers, mail and web addresses, some umlauts and some names
// from outside Latin-1, many empty fields; LastChanged always set, Birthday mostly. The
// categories are "Privat" (id 0), "Geschäftlich" (id 1) and more up to the given count;
// every address belongs to one of them.
TGeneratedBook MakeBook(int addresses = 100000, int categories = 20, std::uint32_t seed = 20240611);

} // namespace vindera
