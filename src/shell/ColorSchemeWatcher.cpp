/*
 * Follows the desktop portal's color-scheme setting and reports whether it asks for dark. The
 * constructor subscribes to SettingChanged, then asks once, asynchronously, with ReadOne; a failed
 * or empty ReadOne reply is retried once with Read. Replies and change signals both go through
 * Take, which unwraps nested variants, counts only the value 1 as dark and emits preferDarkChanged
 * only when that differs from the stored value, so a first answer that is not dark emits nothing.
 */
#include "shell/ColorSchemeWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vindera {

namespace {

const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

// Read() wraps the value in one more variant than ReadOne(); unwrap whatever is there.
QVariant Unwrapped(QVariant value) {
    // Four layers at most: a value nested deeper stays wrapped, fails toUInt and so counts as not
    // dark.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
            // A marshalled argument that is not a variant is left as it is for toUInt to read.
            if (argument.currentType() != QDBusArgument::VariantType)
                break;
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

} // namespace

TColorSchemeWatcher::TColorSchemeWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), FBus(bus) {
    if (!FBus.isConnected())
        return;
    FBus.connect(QString::fromLatin1(PortalService), QString::fromLatin1(PortalPath),
                 QString::fromLatin1(SettingsInterface), QStringLiteral("SettingChanged"), this,
                 SLOT(SettingChanged(QDBusMessage)));
    Ask("ReadOne");
}

void TColorSchemeWatcher::Ask(const char* method) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalService), QString::fromLatin1(PortalPath),
        QString::fromLatin1(SettingsInterface), QString::fromLatin1(method));
    message << AppearanceNamespace << ColorSchemeKey;
    auto* call = new QDBusPendingCallWatcher(FBus.asyncCall(message, 5000), this);
    // The flag decides whether a failure falls back to Read; a failed Read asks nothing more, so
    // there is one retry at most.
    const bool readOne = qstrcmp(method, "ReadOne") == 0;
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, readOne](QDBusPendingCallWatcher* w) { Answered(w, readOne); });
}

void TColorSchemeWatcher::Answered(QDBusPendingCallWatcher* call, bool readOne) {
    // deleteLater rather than delete, because the watcher is still emitting finished while this
    // runs.
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        // Older portals know only Read().
        if (readOne)
            Ask("Read");
        return;
    }
    Take(reply.arguments().constFirst());
}

void TColorSchemeWatcher::SettingChanged(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3 && arguments[0].toString() == AppearanceNamespace &&
        arguments[1].toString() == ColorSchemeKey)
        Take(arguments[2]);
}

void TColorSchemeWatcher::Take(const QVariant& value) {
    bool ok = false;
    const uint scheme = Unwrapped(value).toUInt(&ok);
    // 0, 2 and unreadable values all give false; e.g. 1 then 2 emits true, then false.
    const bool dark = ok && scheme == 1;
    if (dark == FPreferDark)
        return;
    FPreferDark = dark;
    emit preferDarkChanged(dark);
}

} // namespace vindera
