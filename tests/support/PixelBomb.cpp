#include "support/PixelBomb.h"

#include <array>
#include <cstdint>

namespace testing::orvinta {

namespace {

std::uint32_t crc32(const QByteArray& bytes)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ std::uint8_t(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void bigEndian(QByteArray& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

void chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    bigEndian(png, std::uint32_t(data.size()));
    const QByteArray typed = QByteArray(type) + data;
    png.append(typed);
    bigEndian(png, crc32(typed));
}

// Deflate's bits, least significant first; Huffman codes go most significant bit first.
class Bits {
public:
    void put(std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    void code(std::uint32_t value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    QByteArray finish()
    {
        if (m_used)
            m_out.append(char(m_byte));
        return m_out;
    }

private:
    void bit(std::uint32_t b)
    {
        m_byte |= std::uint8_t(b << m_used);
        if (++m_used == 8) {
            m_out.append(char(m_byte));
            m_byte = 0;
            m_used = 0;
        }
    }
    QByteArray m_out;
    std::uint8_t m_byte = 0;
    int m_used = 0;
};

// A zlib stream of `count` zero bytes: one zero, then copies of the 258 bytes before (the longest
// a copy goes), in one block of deflate's fixed codes.
QByteArray zeros(std::uint64_t count)
{
    Bits bits;
    bits.put(1, 1); // the last block
    bits.put(1, 2); // fixed codes
    const auto zero = [&] { bits.code(0x30, 8); }; // literal 0
    zero();
    std::uint64_t left = count - 1;
    for (; left >= 258; left -= 258) {
        bits.code(0xc5, 8); // length 258 (code 285)
        bits.code(0, 5); // distance 1 (code 0)
    }
    for (; left > 0; --left)
        zero();
    bits.code(0, 7); // end of block
    QByteArray stream("\x78\x01", 2);
    stream.append(bits.finish());
    // Adler-32 of zeros: the sum of bytes stays 1, the sum of sums grows by one a byte.
    bigEndian(stream, std::uint32_t(count % 65521) << 16 | 1);
    return stream;
}

} // namespace

QByteArray pixelBombPng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    bigEndian(header, std::uint32_t(width));
    bigEndian(header, std::uint32_t(height));
    header.append("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter choice, not interlaced
    chunk(png, "IHDR", header);
    // Each row: its filter byte (none) and three bytes a pixel, all zero.
    chunk(png, "IDAT", zeros(std::uint64_t(height) * (1 + 3 * std::uint64_t(width))));
    chunk(png, "IEND", {});
    return png;
}

} // namespace testing::orvinta
