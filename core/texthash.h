// A 128-bit digest of a text's UTF-8 bytes, the same whichever pieces the text comes in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstdint>

namespace qv {

class TextHash {
public:
    TextHash();
    void add(QByteArrayView utf8);
    // Adds the text's UTF-8 encoding, converted a piece at a time.
    void add(QStringView text);
    // 16 bytes of hash, then the byte count in decimal.
    QByteArray digest() const;

    static QByteArray of(QByteArrayView utf8);
    static QByteArray of(QStringView text);

private:
    void stripe(const unsigned char* p);
    // Two independent sets of four lanes, each over every 32-byte stripe.
    uint64_t m_lane[8];
    unsigned char m_tail[32];
    size_t m_tailLen = 0;
    uint64_t m_total = 0;
};

}  // namespace qv
