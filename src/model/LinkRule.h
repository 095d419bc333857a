#pragma once

// When an e-mail or web field looks like something one could open. The edit dialog
// underlines such fields as a hint; the text itself is never changed.

#include <QString>

namespace vindera {

// True when the text contains "@".
bool LooksLikeEmailLink(const QString& text);

// True when the text begins with "http://", "https://", "ftp://ftp.", "ftp." or "gopher",
// compared with case: "HTTP://" and a bare host name do not count.
bool LooksLikeWebLink(const QString& text);

} // namespace vindera
