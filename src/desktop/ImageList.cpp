#include "desktop/ImageList.h"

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
        if (FPixmaps[index].isNull())
            continue;
        // The 32 px picture serves 16 px icons on screens scaled above 100 %.
        QIcon icon;
        icon.addFile(file, QSize(Size, Size));
        icon.addFile(QStringLiteral(":/imagelist/32x32/%1.png").arg(index, 3, 10, QLatin1Char('0')),
                     QSize(2 * Size, 2 * Size));
        FIcons[index] = icon;
    }
}

QIcon TImageList::Icon(int index) const {
    return Contains(index) ? FIcons[index] : QIcon();
}

QPixmap TImageList::Pixmap(int index) const {
    return Contains(index) ? FPixmaps[index] : QPixmap();
}

} // namespace vindera
