#pragma once
// Instrument records are texts in the Chinese ANSI code page (GB2312, read and written as its
// superset GBK, Windows code page 936): a full-width character such as "’" takes two bytes, and
// record fields are counted in those bytes.

#include <QByteArray>
#include <QString>

// The text's bytes in the code page; a character the code page lacks becomes one substitute
// byte. Throws EConvertError when the system offers no converter for the code page.
QByteArray ToGBBytes(const QString &text);
// The text of bytes in the code page; bytes that form no character become U+FFFD.
QString FromGBBytes(const QByteArray &bytes);
