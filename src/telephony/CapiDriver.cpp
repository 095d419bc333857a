/*
 * Holds the single process-wide binding to the CAPI library. LoadCAPIDriver loads the library and
 * resolves the seven entry points, and it publishes them only when all of them were found.
 * UnloadCAPIDriver clears the table before it unloads the library.
 */
#include "telephony/CapiDriver.h"

#include <QLibrary>

#include <memory>

namespace vindera {

namespace {

struct TBinding {
    std::unique_ptr<QLibrary> Library;
    TCapiEntryPoints EntryPoints;
    bool Available = false;
};

TBinding& Binding() {
    static TBinding binding;
    return binding;
}

// Casts the resolved address to the entry point's pointer type; false when the symbol is missing.
template <class T> bool Resolve(QLibrary& library, const char* name, T& target) {
    target = reinterpret_cast<T>(library.resolve(name));
    return target != nullptr;
}

} // namespace

bool LoadCAPIDriver() {
    UnloadCAPIDriver();
    TBinding& binding = Binding();
    const QString path = qEnvironmentVariable(CapiLibraryVariable);
    // Version 3 makes QLibrary look for libcapi20.so.3.
    auto library = path.isEmpty() ? std::make_unique<QLibrary>(QStringLiteral("capi20"), 3)
                                  : std::make_unique<QLibrary>(path);
    if (!library->load())
        return false;

    TCapiEntryPoints entry;
    // Every entry point is tried even after a miss; on any miss the library is unloaded and the
    // binding stays as UnloadCAPIDriver left it.
    bool all = true;
    all &= Resolve(*library, "capi20_isinstalled", entry.IsInstalled);
    all &= Resolve(*library, "capi20_get_version", entry.GetVersion);
    all &= Resolve(*library, "capi20_register", entry.Register);
    all &= Resolve(*library, "capi20_release", entry.Release);
    all &= Resolve(*library, "capi20_put_message", entry.PutMessage);
    all &= Resolve(*library, "capi20_get_message", entry.GetMessage);
    all &= Resolve(*library, "capi20_waitformessage", entry.WaitForMessage);
    if (!all) {
        library->unload();
        return false;
    }
    // Published only here, so CAPIAvailable() being true means all seven pointers are non-null.
    binding.Library = std::move(library);
    binding.EntryPoints = entry;
    binding.Available = true;
    return true;
}

void UnloadCAPIDriver() {
    TBinding& binding = Binding();
    binding.EntryPoints = TCapiEntryPoints();
    binding.Available = false;
    if (binding.Library) {
        binding.Library->unload();
        binding.Library.reset();
    }
}

bool CAPIAvailable() {
    return Binding().Available;
}

const TCapiEntryPoints& CAPIDriver() {
    return Binding().EntryPoints;
}

} // namespace vindera
