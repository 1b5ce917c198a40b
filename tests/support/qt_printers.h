// What a failing comparison prints of Qt's texts: the text itself, quoted,
// instead of gtest's dump of the object's bytes; of a colour, its channels.
// Every test source sees these first (the test support forces this header
// into each of them), so that no two sources print the same type two ways.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Found by argument-dependent lookup: Qt's types live in the global
// namespace.
void PrintTo(const QString& text, std::ostream* os);
void PrintTo(const QStringList& texts, std::ostream* os);
void PrintTo(const QByteArray& bytes, std::ostream* os);
void PrintTo(const QColor& colour, std::ostream* os);

namespace testing::internal {

// A C string compared with a QString or a QByteArray is a text too, as gtest
// takes one compared with a std::string; otherwise it shows as a pointer.
#define TOLVANIX_FORMAT_C_STRING_AS_TEXT(CharType, QtType)                                                   \
    template <>                                                                                              \
    class FormatForComparison<CharType*, QtType> {                                                           \
      public:                                                                                                \
        static std::string Format(CharType* value) { return value ? PrintToString(QtType(value)) : "NULL"; } \
    }

TOLVANIX_FORMAT_C_STRING_AS_TEXT(char, QString);
TOLVANIX_FORMAT_C_STRING_AS_TEXT(const char, QString);
TOLVANIX_FORMAT_C_STRING_AS_TEXT(char, QByteArray);
TOLVANIX_FORMAT_C_STRING_AS_TEXT(const char, QByteArray);

#undef TOLVANIX_FORMAT_C_STRING_AS_TEXT

}  // namespace testing::internal
