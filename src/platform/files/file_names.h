// File names as the file system holds them. A Linux file name is bytes,
// mostly UTF-8; one that is not (a name written in GBK on an old disk) must
// still name its file. Such bytes travel in the name's text as characters
// of a private range, one per byte, so that the name goes through the
// program as text (into the hand-over between two players and the
// settings, both UTF-8) and comes back to the very same bytes.
// Pure; any thread.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tolvanix::platform {

// The text of a file name's bytes: its UTF-8 characters as they are, and
// every other byte b as the character U+EF00 + b (U+EF80 to U+EFFF). The
// bytes of a character of that range are taken one by one the same way, so
// that no two names give one text.
QString FileNameFromBytes(QByteArrayView bytes);

// The bytes a file name's text stands for: UTF-8, a character from U+EF80
// to U+EFFF as the one byte it carries. FileNameBytes(FileNameFromBytes(b))
// is b for every b.
QByteArray FileNameBytes(QStringView name);

}  // namespace tolvanix::platform
