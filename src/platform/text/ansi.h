// "ANSI" text: the Chinese code page realised as GB18030, which encodes every
// Unicode character, so a round trip through it loses nothing. Byte budgets
// (captions, names typed by the user) count GB18030 bytes: 1 for ASCII, 2 for
// a common Chinese character, 4 for the rest (emoji, rare ideographs).
//
// All functions are pure, do not block, and may be called from any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tolvanix::platform {

// Text to GB18030 bytes. A lone surrogate (not a character) becomes U+FFFD.
QByteArray ToAnsi(const QString& text);

// GB18030 bytes to text. A byte sequence that is not GB18030 becomes one
// U+FFFD per offending byte; the rest is decoded.
QString FromAnsi(const QByteArray& bytes);

// Number of GB18030 bytes of the text.
int AnsiByteCount(const QString& text);

// The longest leading part of the text that fits in maxBytes GB18030 bytes.
// Never splits a character; a surrogate pair is one character.
QString CutToAnsiBytes(const QString& text, int maxBytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsValidUtf8(const QByteArray& bytes);

// UTF-8 bytes to text, every character as it stands: unlike
// QString::fromUtf8 a leading byte-order mark is kept (as U+FEFF). Bytes
// that are not UTF-8 become U+FFFD.
QString DecodeUtf8(QByteArrayView bytes);

// Whole-file text (play lists and the like): UTF-8 when the bytes are valid
// UTF-8 (a leading byte-order mark is dropped), else GB18030. Plain ASCII
// reads the same either way.
QString DecodeTextFile(const QByteArray& bytes);

}  // namespace tolvanix::platform
