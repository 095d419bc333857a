#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vindera {

// Windows-1252, the code page of passwords and of older address files' texts.
// Exact table of our own; the five unassigned bytes map to the C1 controls of the same value.
QString FromAnsi(QByteArrayView bytes);
// A character the code page lacks becomes '?' (one per character, surrogate pairs included).
QByteArray ToAnsi(const QString& text);
// True when ToAnsi keeps every character: a password with others would collide with the
// one that has "?" in their place.
bool IsAnsiRepresentable(const QString& text);
// The German refusal of such a password.
QString NonAnsiPasswordMessage();

} // namespace vindera
