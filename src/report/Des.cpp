// The token cipher shared with the national platform.
#include "Des.h"

#include "core/utErrors.h"

#include <QStringEncoder>

#include <array>
#include <cstdint>

namespace {
// The tables of FIPS 46-3. Bit positions count from 1 at the most significant bit.
constexpr std::array<uint8_t, 64> IP = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// FP, the final permutation and the inverse of IP, is applied to the two 32-bit halves after the
// sixteenth round.
constexpr std::array<uint8_t, 64> FP = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9, 49, 17, 57, 25};

// E expands a 32-bit half to 48 bits by reading some positions twice, so that it can be XORed with
// a 48-bit subkey in Feistel.
constexpr std::array<uint8_t, 48> E = {
    32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

// P reorders the 32 bits that the eight S-boxes give out in Feistel.
constexpr std::array<uint8_t, 32> P = {
    16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
    2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25};

// PC1 keeps 56 of the key's 64 bits and drops the eight parity bits; its output splits into the
// 28-bit halves c and d.
constexpr std::array<uint8_t, 56> PC1 = {
    57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18,
    10, 2, 59, 51, 43, 35, 27, 19, 11, 3, 60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22,
    14, 6, 61, 53, 45, 37, 29, 21, 13, 5, 28, 20, 12, 4};

// PC2 picks 48 of the 56 bits of c:d to form one round's subkey.
constexpr std::array<uint8_t, 48> PC2 = {
    14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10,
    23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Shifts gives the left rotation of both halves in each round; the counts add up to 28, so c and d
// come back to their start after round 16.
constexpr std::array<uint8_t, 16> Shifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each S-box holds 4 rows of 16 four-bit values in row-major order, which Feistel indexes as row *
// 16 + column.
constexpr uint8_t S[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7,
     0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0,
     15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10,
     3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15,
     13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8,
     13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7,
     1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15,
     13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4,
     3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9,
     14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14,
     11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11,
     10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6,
     4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1,
     13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2,
     6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7,
     1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8,
     2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}};

// Picks bits of an inBits-wide value into a new value, the table's first entry becoming the
// result's most significant bit.
template <size_t N>
uint64_t Permute(uint64_t value, int inBits, const std::array<uint8_t, N> &table)
{
    // Each entry shifts result left by one bit, so after N entries the output fills its low N
    // bits. Position p reads the bit at value >> (inBits - p): position 1 reads the top bit and
    // position inBits reads the lowest.
    uint64_t result = 0;
    for (uint8_t position : table)
        result = (result << 1) | ((value >> (inBits - position)) & 1U);
    return result;
}

// Rotates a 28-bit half left by count, which is 1 or 2. The mask drops the bits pushed above bit
// 27. For count 1, bit 27 comes back as bit 0 through half >> 27. The half must already fit in 28
// bits, because higher bits would be shifted down into the result.
uint32_t Rotate28(uint32_t half, int count)
{
    return ((half << count) | (half >> (28 - count))) & 0x0FFFFFFFU;
}

// Works out the round function: E expands right, the subkey is XORed in, the eight S-boxes
// substitute the bits and P permutes the result.
uint32_t Feistel(uint32_t right, uint64_t subKey)
{
    const uint64_t expanded = Permute(right, 32, E) ^ subKey;
    uint32_t substituted = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 reads bits 47 to 42 (shift 42) and box 7 reads bits 5 to 0 (shift 0), so the boxes
        // take the 48 bits from left to right.
        const unsigned six = static_cast<unsigned>((expanded >> (42 - 6 * box)) & 0x3F);
        // Row from the outer bits, column from the inner four.
        const unsigned row = ((six & 0x20) >> 4) | (six & 0x01);
        // For example, six = 37 (100101) gives row (2 | 1) = 3 and column (18 & 15) = 2, which is
        // entry 50 of the box.
        const unsigned column = (six >> 1) & 0x0F;
        // Each box appends 4 bits, so box 0's output ends up in the top nibble of the 32-bit
        // value.
        substituted = (substituted << 4) | S[box][row * 16 + column];
    }
    return static_cast<uint32_t>(Permute(substituted, 32, P));
}

// Reads exactly 8 bytes in big-endian order, so bytes[0] becomes the most significant byte. The
// caller must supply all 8.
uint64_t BytesToBlock(const char *bytes)
{
    uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
        block = (block << 8) | static_cast<uint8_t>(bytes[i]);
    return block;
}
} // namespace

quint64 DesEncryptBlock(quint64 block, quint64 key)
{
    // Key schedule.
    const uint64_t permutedKey = Permute(key, 64, PC1);
    // PC1 gives 56 bits: the upper 28 become c and the lower 28 become d.
    uint32_t c = static_cast<uint32_t>(permutedKey >> 28) & 0x0FFFFFFFU;
    uint32_t d = static_cast<uint32_t>(permutedKey) & 0x0FFFFFFFU;
    // The 16 subkeys are rebuilt on every call, so DesEncryptECB runs the key schedule again for
    // each block.
    std::array<uint64_t, 16> subKeys{};
    for (int round = 0; round < 16; ++round) {
        // The rotations add up: each round rotates halves that earlier rounds have already
        // rotated.
        c = Rotate28(c, Shifts[round]);
        d = Rotate28(d, Shifts[round]);
        subKeys[round] = Permute((uint64_t(c) << 28) | d, 56, PC2);
    }
    // Sixteen rounds between the initial and final permutations.
    const uint64_t permuted = Permute(block, 64, IP);
    uint32_t left = static_cast<uint32_t>(permuted >> 32);
    uint32_t right = static_cast<uint32_t>(permuted);
    for (int round = 0; round < 16; ++round) {
        // Feistel step: the new right half is left XOR f(right, K), and the old right half becomes
        // left.
        const uint32_t next = left ^ Feistel(right, subKeys[round]);
        left = right;
        right = next;
    }
    // The halves go in as right above left, which cancels the last round's swap before FP is
    // applied.
    return Permute((uint64_t(right) << 32) | left, 64, FP);
}

QByteArray DesEncryptECB(const QByteArray &plain, const QByteArray &keyBytes)
{
    // A key longer than 8 bytes is cut to 8, and a shorter one is filled with NUL bytes; a 5-byte
    // key gets 3 zero bytes.
    QByteArray key = keyBytes.left(8);
    key.append(QByteArray(8 - key.size(), '\0'));
    const uint64_t keyBlock = BytesToBlock(key.constData());

    QByteArray padded = plain;
    // pad is always from 1 to 8. A 13-byte input gets 3 bytes of value 3 and becomes 16 bytes. A
    // 16-byte input gets a whole block of eights and becomes 24 bytes.
    const int pad = 8 - plain.size() % 8;
    padded.append(QByteArray(pad, static_cast<char>(pad)));

    // padded is a multiple of 8 bytes, so the loop only ever reads whole blocks.
    QByteArray cipher(padded.size(), Qt::Uninitialized);
    for (int offset = 0; offset < padded.size(); offset += 8) {
        uint64_t block = DesEncryptBlock(BytesToBlock(padded.constData() + offset), keyBlock);
        // Writes the block back most significant byte first, the reverse of BytesToBlock.
        for (int i = 7; i >= 0; --i) {
            cipher[offset + i] = static_cast<char>(block & 0xFF);
            block >>= 8;
        }
    }
    return cipher;
}

QByteArray GB2312Bytes(const QString &text)
{
    // Code page 936, which Windows names GB2312.
    QStringEncoder encoder("GBK");
    // isValid is false when this Qt build cannot supply the named codec; in that case nothing is
    // encrypted.
    if (!encoder.isValid())
        throw EConvertError(QStringLiteral("本机不支持GB2312编码。"));
    QByteArray bytes = encoder.encode(text);
    // A character with no GBK form sets hasError, and the text is refused rather than encrypted in
    // a lossy form.
    if (encoder.hasError())
        throw EConvertError(QStringLiteral("文本中有不能以GB2312编码的字符。"));
    return bytes;
}

QString DesEncryptText(const QString &text, const QString &key)
{
    // Only the last character is checked, so a NUL earlier in the text passes. An empty text
    // passes too and becomes one padding block, which is 16 hex digits.
    if (!text.isEmpty() && text.back() == QChar(0))
        throw EConvertError(DesNullCharError);
    // Each cipher byte becomes two hex digits, so 16 bytes give 32 characters. Latin-1 is enough
    // because hex digits are ASCII.
    return QString::fromLatin1(DesEncryptECB(GB2312Bytes(text), GB2312Bytes(key)).toHex().toUpper());
}
