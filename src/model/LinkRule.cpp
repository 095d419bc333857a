/*
 * Two plain text tests, an "@" check and a case-sensitive prefix list, decide whether a field
 * looks like a link.
 */
#include "model/LinkRule.h"

#include <array>

namespace vindera {

bool LooksLikeEmailLink(const QString& text) {
    return text.contains(QLatin1Char('@'));
}

bool LooksLikeWebLink(const QString& text) {
    static const std::array<QLatin1String, 5> prefixes = {
        QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://ftp."),
        QLatin1String("ftp."), QLatin1String("gopher")};
    for (const QLatin1String& prefix : prefixes)
        if (text.startsWith(prefix, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace vindera
