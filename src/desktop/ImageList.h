#pragma once

#include "model/ImageIndex.h"

#include <QIcon>
#include <QPixmap>

#include <array>

namespace vindera {

// The shared image list TVImageList: 228 pictures of 16x16 pixels (each with a 32x32 variant
// in its icon for scaled screens), used by the category tree,
// the address list, the category icon dialog, the tray menu and the address information
// window. Built once, on first use (a QGuiApplication must exist by then), and kept for the
// rest of the run; Icon() and Pixmap() hand out shared copies, cheap enough for every paint.
class TImageList {
public:
    static constexpr int Count = 228;
    static constexpr int Size = 16;

    static const TImageList& Instance();

    // A null icon or pixmap for an index outside 0..Count-1 (e.g. -1: no category). Pixmap()
    // is the 16 px picture alone; painting code takes Icon() and the device pixel ratio.
    QIcon Icon(int index) const;
    QPixmap Pixmap(int index) const;

    static constexpr bool Contains(int index) { return index >= 0 && index < Count; }

    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

private:
    TImageList();

    std::array<QPixmap, Count> FPixmaps;
    std::array<QIcon, Count> FIcons;
};

inline const TImageList& TVImageList() {
    return TImageList::Instance();
}

} // namespace vindera
