#include "desktop/AppIcon.h"
#include "shell/AppIdentity.h"

#include "support/TestApp.h"

#include <QFileInfo>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace vindera;

namespace {

TEST(AppIdentity, NamesTheDesktopEntryThatIsInstalled) {
    TestApp();
    ApplyDesktopIdentity();
    EXPECT_EQ(QGuiApplication::desktopFileName(), DesktopId());
    // The entry, the metainfo and the icons are installed under this name.
    for (const QString& file :
         {QStringLiteral("/%1.desktop"), QStringLiteral("/%1.metainfo.xml.in"),
          QStringLiteral("/icons/hicolor/scalable/apps/%1.svg")})
        EXPECT_TRUE(QFileInfo(QStringLiteral(VINDERA_DATA_DIR) + file.arg(DesktopId())).isFile())
            << file.arg(DesktopId()).toStdString();
}

TEST(AppIdentity, EveryWindowTakesTheIconAtEverySize) {
    TestApp();
    ApplyDesktopIdentity();
    const QIcon icon = QGuiApplication::windowIcon();
    for (int size : {16, 22, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        // A picture that fails to load would leave a listed but empty size.
        const QPixmap pixmap = icon.pixmap(size, size);
        EXPECT_EQ(pixmap.size(), QSize(size, size)) << size;
        EXPECT_FALSE(pixmap.toImage().isNull()) << size;
    }
}

} // namespace
