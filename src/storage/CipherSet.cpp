/*
 * Holds one object of each of the six ciphers, created at construction and kept until destruction.
 * Callers reuse them by stored type value.
 */
#include "storage/CipherSet.h"

#include "storage/ciphers/Blowfish.h"
#include "storage/ciphers/Cast128.h"
#include "storage/ciphers/Rc2.h"
#include "storage/ciphers/Rc5.h"
#include "storage/ciphers/Rc6.h"
#include "storage/ciphers/Twofish.h"

namespace vindera {

// Every slot is filled here, so ForValue can always dereference its pointer.
TCipherSet::TCipherSet() {
    FCiphers[ctBlowFish] = std::make_unique<TDCP_blowfish>();
    FCiphers[ctTwoFish] = std::make_unique<TDCP_twofish>();
    FCiphers[ctCast128] = std::make_unique<TDCP_cast128>();
    FCiphers[ctRC2] = std::make_unique<TDCP_rc2>();
    FCiphers[ctRC5] = std::make_unique<TDCP_rc5>();
    FCiphers[ctRC6] = std::make_unique<TDCP_rc6>();
}

TCipherSet::~TCipherSet() = default;

TDCP_blockcipher& TCipherSet::ForValue(int value) {
    // Out-of-range values such as -1 or 9 fall back to index 0, Blowfish.
    if (value < 0 || value >= kCryptTypeCount)
        value = ctBlowFish;
    return *FCiphers[value];
}

} // namespace vindera
