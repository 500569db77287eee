// The text digest: the same for a text whichever pieces it comes in and whether it comes as
// UTF-8 or as characters; different for texts that differ.
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include "core/texthash.h"

using qv::TextHash;

TEST(TextHash, PiecesAndFormsDoNotMatter)
{
    QRandomGenerator rng(11);
    for (int len : {0, 1, 7, 31, 32, 33, 64, 100, 5000, 200000}) {
        QString text;
        for (int i = 0; i < len; ++i)
            text += QChar(char16_t(rng.bounded(2) ? 'a' + rng.bounded(26) : 0xE9 + rng.bounded(0x2000)));
        if (len > 40)
            text.insert(len / 2, QString::fromUtf8("\xF0\x9F\x98\x80"));  // a pair that pieces may split
        const QByteArray utf8 = text.toUtf8();
        const QByteArray whole = TextHash::of(utf8);
        EXPECT_EQ(TextHash::of(QStringView(text)), whole) << len;
        TextHash pieces;
        for (qsizetype at = 0; at < utf8.size();) {
            const qsizetype n = std::min<qsizetype>(1 + rng.bounded(70), utf8.size() - at);
            pieces.add(QByteArrayView(utf8).sliced(at, n));
            at += n;
        }
        EXPECT_EQ(pieces.digest(), whole) << len;
    }
}

TEST(TextHash, TextsThatDifferHashApart)
{
    // Every one-byte change, swap and extension of a text, and texts of zeros of every length.
    const QByteArray base = "<doc><item id=\"1\">value 1</item><item id=\"2\">value 2</item></doc>";
    QSet<QByteArray> seen{TextHash::of(base)};
    int made = 1;
    for (qsizetype i = 0; i < base.size(); ++i) {
        QByteArray changed = base;
        changed[i] = char(changed[i] ^ 1);
        seen.insert(TextHash::of(changed));
        QByteArray swapped = base;
        if (i + 1 < base.size() && base[i] != base[i + 1]) {
            std::swap(swapped[i], swapped[i + 1]);
            seen.insert(TextHash::of(swapped));
            ++made;
        }
        seen.insert(TextHash::of(base.left(i)));
        made += 2;
    }
    for (int n = 0; n < 100; ++n, ++made)
        seen.insert(TextHash::of(QByteArray(n, '\0') + "x"));
    EXPECT_EQ(seen.size(), made);
}
