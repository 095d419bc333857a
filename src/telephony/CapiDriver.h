#pragma once

// The CAPI 2.0 driver library, bound at run time. Without it (no ISDN on most machines) the
// incoming-call monitor is simply unavailable.

#include <QString>

#include <cstdint>

struct timeval;

namespace vindera {

// The seven entry points of the Linux CAPI 2.0 library (libcapi20), declared here: the
// program neither links it nor needs its headers.
struct TCapiEntryPoints {
    using TIsInstalled = unsigned (*)();
    using TGetVersion = unsigned char* (*)(unsigned controller, unsigned char* buffer);
    using TRegister = unsigned (*)(unsigned maxLogicalConnections, unsigned maxBDataBlocks,
                                   unsigned maxBDataLength, unsigned* applId);
    using TRelease = unsigned (*)(unsigned applId);
    using TPutMessage = unsigned (*)(unsigned applId, unsigned char* message);
    using TGetMessage = unsigned (*)(unsigned applId, unsigned char** message);
    using TWaitForMessage = unsigned (*)(unsigned applId, struct timeval* timeout);

    TIsInstalled IsInstalled = nullptr;       // CAPI_INSTALLED
    TGetVersion GetVersion = nullptr;         // CAPI_GET_VERSION
    TRegister Register = nullptr;             // CAPI_REGISTER
    TRelease Release = nullptr;               // CAPI_RELEASE
    TPutMessage PutMessage = nullptr;         // CAPI_PUT_MESSAGE
    TGetMessage GetMessage = nullptr;         // CAPI_GET_MESSAGE
    TWaitForMessage WaitForMessage = nullptr; // CAPI_WAIT_FOR_SIGNAL
};

// Result of a wait that ran out of time with nothing queued; no failure.
inline constexpr unsigned CapiReceiveQueueEmpty = 0x1104;

// Environment variable naming another library file to load instead of libcapi20.so.3.
inline constexpr const char* CapiLibraryVariable = "VINDERA_CAPI_LIBRARY";

// Loads the driver library once, before the main window exists: the file that
// VINDERA_CAPI_LIBRARY names, else libcapi20.so.3. Unloads an earlier one first.
// Returns CAPIAvailable().
bool LoadCAPIDriver();
// Forgets the library; monitors must be switched off before.
void UnloadCAPIDriver();

// The library was loaded and all seven entry points were found.
bool CAPIAvailable();
// The entry points; all null unless CAPIAvailable().
const TCapiEntryPoints& CAPIDriver();

} // namespace vindera
