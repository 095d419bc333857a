#pragma once

#include "model/TypeDef.h"

namespace vindera {

class TMain;
class TSession;

// What every command on the open book works with: the window, the book and the flags.
struct TBookContext {
    TMain& Main;
    TProjectOptions& Project;
    TSession& Session;
    // Counts the changes of the book; what is derived from the records stays valid while
    // it stands still.
    std::uint64_t& Revision;

    // Sets Changed; the change mark and "Speichern" follow at once. Every change of the
    // records goes through here before the views are refilled.
    void MarkChanged() const;
    // The tray menu of addresses is out of date.
    void MustRebuildMenue() const;
    bool IsOpen() const { return Project.IsOpen(); }
};

} // namespace vindera
