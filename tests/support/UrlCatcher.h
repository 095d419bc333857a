#pragma once

// Catches every URL handed to the desktop while it lives, for the schemes a stored text
// might smuggle in too, so that a leak shows. Unsets its handlers when it goes.
// A test file that uses it ends with #include "support/moc_UrlCatcher.cpp".

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace vindera {

class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher() {
        for (const QString& scheme : Schemes())
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~TUrlCatcher() override {
        for (const QString& scheme : Schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    TUrlCatcher(const TUrlCatcher&) = delete;
    TUrlCatcher& operator=(const TUrlCatcher&) = delete;

    static QStringList Schemes() {
        return {QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("ftp"),
                QStringLiteral("mailto"), QStringLiteral("file"),  QStringLiteral("javascript"),
                QStringLiteral("c")};
    }

    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened << url; }
};

} // namespace vindera
