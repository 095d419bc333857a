#include "mainwindow/ImageList.h"

#include <QString>

// The pictures live in a static library: nothing would pull their object file in otherwise.
static void initImageListResources() {
    Q_INIT_RESOURCE(imagelist);
}

namespace vindera {

const TImageList& TImageList::Instance() {
    // Never destroyed: pixmaps must not outlive the application object, which static
    // destruction would make them do.
    static const TImageList* const instance = new TImageList;
    return *instance;
}

TImageList::TImageList() {
    initImageListResources();
    for (int index = 0; index < Count; ++index) {
        const QString file =
            QStringLiteral(":/imagelist/%1.png").arg(index, 3, 10, QLatin1Char('0'));
        FPixmaps[index] = QPixmap(file);
        if (!FPixmaps[index].isNull())
            FIcons[index] = QIcon(FPixmaps[index]);
    }
}

QIcon TImageList::Icon(int index) const {
    return Contains(index) ? FIcons[index] : QIcon();
}

QPixmap TImageList::Pixmap(int index) const {
    return Contains(index) ? FPixmaps[index] : QPixmap();
}

} // namespace vindera
