#pragma once

#include <cstddef>
#include <cstdint>

namespace vindera {

// Overwrites memory in a way the optimiser may not drop, so key material
// really disappears when an object is done with it.
inline void BurnBytes(void* data, std::size_t size, std::uint8_t value = 0xFF) noexcept {
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = value;
}

template <class T> inline void BurnObject(T& object, std::uint8_t value = 0xFF) noexcept {
    BurnBytes(&object, sizeof(object), value);
}

} // namespace vindera
