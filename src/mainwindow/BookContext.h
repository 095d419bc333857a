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

    // Sets Changed; the change mark and "Speichern" follow at once.
    void MarkChanged() const;
    // The tray menu of addresses is out of date.
    void MustRebuildMenue() const;
    bool IsOpen() const { return Project.IsOpen(); }
};

} // namespace vindera
