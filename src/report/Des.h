#pragma once
// The token cipher shared with the national platform: DES (FIPS 46-3) in ECB mode with PKCS #5
// padding over the GB2312 bytes of a text, written as upper-case hexadecimal.

#include <QByteArray>
#include <QString>

// The failure text of a plaintext whose last character is NUL.
inline const QString DesNullCharError = QStringLiteral("Error: the last char is NULL char.");

// One 64-bit block enciphered under a 64-bit key (parity bits ignored), most significant byte
// first.
quint64 DesEncryptBlock(quint64 block, quint64 key);

// ECB over the bytes with PKCS #5 padding (1 to 8 bytes of the pad length; a whole block when
// the length is a multiple of 8). The key is the first 8 bytes of keyBytes, NUL-filled when
// shorter.
QByteArray DesEncryptECB(const QByteArray &plain, const QByteArray &keyBytes);

// The bytes of a text in the GB2312 code page (Windows code page 936). Throws EConvertError
// when a character has no GB2312 form.
QByteArray GB2312Bytes(const QString &text);

// The token of a text: DesEncryptECB of its GB2312 bytes under the key text's GB2312 bytes, as
// two upper-case hexadecimal digits per byte. A text whose last character is NUL is refused
// (EConvertError with DesNullCharError).
QString DesEncryptText(const QString &text, const QString &key);
