/*
 * Runs two differently seeded 64-bit hashes over the same bytes and joins them with the byte
 * count. Input passes through add, which cuts it into 32-byte stripes and keeps the remainder in
 * m_tail until more bytes arrive. Each stripe updates all eight lanes, four for each half. digest
 * folds lanes and tail into local values, so it leaves the state alone and more input may follow
 * it.
 */
#include "core/texthash.h"

#include <QStringEncoder>
#include <cstring>

namespace qv {

namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kP5 = 0x27D4EB2F165667C5ULL;
constexpr uint64_t kSeed[2] = {0x2545F4914F6CDD1DULL, 0x9E3779B97F4A7C15ULL};

// r must lie between 1 and 63: at 0 the right shift would be by 64, which C++ leaves undefined.
inline uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
inline uint64_t read64(const unsigned char* p)
{
    // Copying the bytes allows p to have any alignment; a cast pointer would not.
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline uint32_t read32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint64_t round(uint64_t acc, uint64_t in)
{
    acc += in * kP2;
    return rotl(acc, 31) * kP1;
}
inline uint64_t merge(uint64_t h, uint64_t lane)
{
    h ^= round(0, lane);
    return h * kP1 + kP4;
}

}  // namespace

TextHash::TextHash()
{
    for (int s = 0; s < 2; ++s) {
        uint64_t* v = m_lane + 4 * s;
        // The sums may pass 64 bits; unsigned arithmetic wraps, and the hash relies on that.
        v[0] = kSeed[s] + kP1 + kP2;
        v[1] = kSeed[s] + kP2;
        v[2] = kSeed[s];
        v[3] = kSeed[s] - kP1;
    }
}

void TextHash::stripe(const unsigned char* p)
{
    for (int i = 0; i < 4; ++i) {
        const uint64_t w = read64(p + 8 * i);
        m_lane[i] = round(m_lane[i], w);
        // The second set reads the words in another order, so the halves differ in more than
        // their seeds.
        m_lane[4 + i] = round(m_lane[4 + i], rotl(w, 17) ^ kP5);
    }
}

void TextHash::add(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return;
    auto p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = size_t(utf8.size());
    m_total += n;
    // Older bytes must go first to keep the order. With 20 bytes waiting and 50 arriving, 12
    // complete the tail's stripe, 32 make another, and 6 become the new tail.
    if (m_tailLen) {
        const size_t take = std::min(n, sizeof m_tail - m_tailLen);
        std::memcpy(m_tail + m_tailLen, p, take);
        m_tailLen += take;
        p += take;
        n -= take;
        if (m_tailLen < sizeof m_tail)
            return;
        stripe(m_tail);
        m_tailLen = 0;
    }
    for (; n >= 32; p += 32, n -= 32)
        stripe(p);
    // Fewer than 32 bytes are left and the tail is empty at this point, so the copy fits and
    // overwrites nothing still needed.
    std::memcpy(m_tail, p, n);
    m_tailLen = n;
}

void TextHash::add(QStringView text)
{
    QStringEncoder enc(QStringEncoder::Utf8);
    constexpr qsizetype kChars = 32 * 1024;
    QByteArray buf(kChars * 3, Qt::Uninitialized);
    for (qsizetype at = 0; at < text.size(); at += kChars) {
        // A piece ends after a high surrogate only when the text does; the encoder keeps
        // a split pair across pieces anyway.
        char* end = enc.appendToBuffer(buf.data(), text.mid(at, std::min(kChars, text.size() - at)));
        add(QByteArrayView(buf.constData(), end - buf.constData()));
    }
}

QByteArray TextHash::digest() const
{
    uint64_t out[2];
    for (int s = 0; s < 2; ++s) {
        const uint64_t* v = m_lane + 4 * s;
        uint64_t h;
        // Below 32 bytes in total no stripe has run and the lanes still hold their start values,
        // so the hash begins from the seed instead.
        if (m_total >= 32) {
            h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
            for (int i = 0; i < 4; ++i)
                h = merge(h, v[i]);
        } else {
            h = kSeed[s] + kP5;
        }
        h += m_total;
        const unsigned char* p = m_tail;
        size_t n = m_tailLen;
        // A 15-byte tail is taken as one 8-byte word, one 4-byte word and three single bytes. The
        // second half also mixes kP3 into its 8-byte words.
        for (; n >= 8; p += 8, n -= 8)
            h = rotl(h ^ round(0, read64(p) ^ (s ? kP3 : 0)), 27) * kP1 + kP4;
        if (n >= 4) {
            h = rotl(h ^ (uint64_t(read32(p)) * kP1), 23) * kP2 + kP3;
            p += 4;
            n -= 4;
        }
        for (; n; ++p, --n)
            h = rotl(h ^ (*p * kP5), 11) * kP1;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        out[s] = h;
    }
    QByteArray d(reinterpret_cast<const char*>(out), sizeof out);
    d.append(QByteArray::number(qulonglong(m_total)));
    return d;
}

QByteArray TextHash::of(QByteArrayView utf8)
{
    TextHash h;
    h.add(utf8);
    return h.digest();
}

QByteArray TextHash::of(QStringView text)
{
    TextHash h;
    h.add(text);
    return h.digest();
}

}  // namespace qv
