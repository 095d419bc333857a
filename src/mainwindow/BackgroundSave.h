#pragma once

#include <QObject>
#include <QString>

class QActionGroup;

namespace vindera {

class TMain;
class TTrayMenu;

// The window while a sealed book is saved on a worker thread: it stays usable (the menus
// open, the list scrolls, the address card shows), but every command that would change the
// book, start another save or open a dialog in the middle of it waits, greyed, until the save
// is done. The pointer and the status bar say that the program is busy meanwhile.
class TBackgroundSave : public QObject {
    Q_OBJECT

public:
    TBackgroundSave(TMain& main, TTrayMenu& tray, QObject* parent = nullptr);
    ~TBackgroundSave() override;

    void SetSaving(bool saving);
    bool Saving() const { return FSaving; }

private:
    TMain& FMain;
    // The commands that wait; their own enabled states come back with the group.
    QActionGroup* FWaiting = nullptr;
    QString FFileText; // the status bar's file name before the save
    bool FSaving = false;
};

} // namespace vindera
