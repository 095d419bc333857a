#pragma once

#include "storage/BlockCipher.h"

#include <memory>

namespace vindera {

// One object of each cipher, owned for the whole run and reused by every
// operation (each operation initialises its cipher and burns it again).
class TCipherSet {
public:
    TCipherSet();
    ~TCipherSet();
    TCipherSet(const TCipherSet&) = delete;
    TCipherSet& operator=(const TCipherSet&) = delete;

    // The cipher for a stored value; values outside 0..5 take Blowfish.
    TDCP_blockcipher& ForValue(int value);

private:
    std::unique_ptr<TDCP_blockcipher> FCiphers[kCryptTypeCount];
};

} // namespace vindera
