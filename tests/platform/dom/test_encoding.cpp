// Reading documents in their encodings and writing them back in the declared one.
#include "platform/dom/xmldom.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

using namespace qv::dom;

namespace {

const QString kJapanese = QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");  // 日本語
const QByteArray kJapaneseSjis("\x93\xFA\x96\x7B\x8C\xEA");

QByteArray utf16(const QString& s, bool bigEndian)
{
    QStringEncoder e(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return e.encode(s);
}

}  // namespace

TEST(DomEncoding, LoadsDeclaredAndDetectedEncodings)
{
    const struct {
        QByteArray bytes;
        const char* declared;
        QString text;
        QString attr;
    } cases[] = {
        {QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a k=\"\xE9\">caf\xE9</a>"), "ISO-8859-1",
         QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("\xC3\xA9")},
        {QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a k=\"\x80\">\x80 \x93q\x94</a>"), "windows-1252",
         QString::fromUtf8("\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"), QString::fromUtf8("\xE2\x82\xAC")},
        {QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a k=\"") + kJapaneseSjis + "\">" + kJapaneseSjis + "</a>",
         "Shift_JIS", kJapanese, kJapanese},
        {QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?><a k=\"\xC3\xA9\">\xC3\xA9</a>"), "", QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xC3\xA9")},
        {utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a k=\"") + kJapanese + QStringLiteral("\">")
                   + kJapanese + QStringLiteral("</a>"),
               false),
         "UTF-16", kJapanese, kJapanese},
        {utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a k=\"") + kJapanese + QStringLiteral("\">")
                   + kJapanese + QStringLiteral("</a>"),
               true),
         "UTF-16", kJapanese, kJapanese},
    };
    for (const auto& c : cases) {
        Document d;
        ASSERT_TRUE(d.loadBytes(c.bytes)) << c.declared << ": " << d.parseError().reason.toStdString();
        EXPECT_EQ(d.documentElement()->text(), c.text) << c.declared;
        EXPECT_EQ(d.documentElement()->getAttribute(QStringLiteral("k")), c.attr) << c.declared;
        EXPECT_EQ(d.declaredEncoding(), QString::fromLatin1(c.declared));
        if (*c.declared) {
            EXPECT_EQ(d.child(0)->nodeValue(), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(c.declared));
        }
        EXPECT_EQ(decodeText(c.bytes).right(4), QStringLiteral("</a>"));
        EXPECT_TRUE(decodeText(c.bytes).contains(c.text)) << c.declared;
    }
}

TEST(DomEncoding, LoadXmlIgnoresTheDeclaredEncoding)
{
    Document d;
    const QString euro = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC");
    ASSERT_TRUE(d.loadXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>") + euro + QStringLiteral("</a>")));
    EXPECT_EQ(d.documentElement()->text(), euro);
    EXPECT_EQ(d.declaredEncoding(), QStringLiteral("ISO-8859-1"));
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a/>")));
    EXPECT_EQ(d.declaredEncoding(), QString());
}

TEST(DomEncoding, BadBytesAreAParseError)
{
    Document d;
    EXPECT_FALSE(d.loadBytes(QByteArray("<?xml version=\"1.0\"?>\n<a>\n\xFF\xFE\xFD</a>")));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_EQ(d.parseError().line, 3);
    EXPECT_FALSE(d.loadBytes(QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x81</a>")));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_EQ(d.parseError().line, 2);
    EXPECT_FALSE(d.loadBytes(QByteArray("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>")));
    EXPECT_NE(d.parseError().errorCode, 0);
}

TEST(DomEncoding, DecodeTextForDisplay)
{
    // declared encoding, even for a document that does not parse
    EXPECT_EQ(decodeText(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9")),
              QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xC3\xA9"));
    EXPECT_EQ(decodeText(QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><") + kJapaneseSjis),
              QStringLiteral("<?xml version='1.0' encoding='Shift_JIS'?><") + kJapanese);
    // UTF-8 without declaration, and bytes that are not UTF-8
    EXPECT_EQ(decodeText(QByteArray("<a>\xC3\xA9")), QString::fromUtf8("<a>\xC3\xA9"));
    EXPECT_EQ(decodeText(QByteArray("<a>\xE9")), QString::fromUtf8("<a>\xC3\xA9"));
    EXPECT_EQ(decodeText(utf16(QStringLiteral("<a>") + kJapanese, false)), QStringLiteral("<a>") + kJapanese);
    EXPECT_EQ(decodeText(QByteArray()), QString());
}

TEST(DomEncoding, EncodeForSaveInTheDeclaredEncoding)
{
    bool ok = false;
    QString err;
    const QString e = QString::fromUtf8("\xC3\xA9");
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");

    // no declaration: UTF-8
    EXPECT_EQ(encodeForSave(QStringLiteral("<a>") + euro + QStringLiteral("</a>"), ok, err), QByteArray("<a>\xE2\x82\xAC</a>"));
    EXPECT_TRUE(ok);

    // characters the encoding holds are written as themselves, others as references
    const QString latin = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a k=\"") + e + euro
                          + QStringLiteral("\">") + e + euro + QStringLiteral("</a>\r\n");
    const QByteArray bytes = encodeForSave(latin, ok, err);
    ASSERT_TRUE(ok) << err.toStdString();
    EXPECT_EQ(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a k=\"\xE9&#8364;\">\xE9&#8364;</a>\r\n"));
    Document d;
    ASSERT_TRUE(d.loadBytes(bytes));
    EXPECT_EQ(d.documentElement()->text(), e + euro);
    EXPECT_EQ(d.documentElement()->getAttribute(QStringLiteral("k")), e + euro);

    // windows-1252 holds the euro sign
    EXPECT_EQ(encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>") + euro + QStringLiteral("</a>"), ok, err),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>"));
    EXPECT_TRUE(ok);

    // Shift_JIS round trip
    const QString sjis = QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>") + kJapanese + e + QStringLiteral("</a>");
    const QByteArray sjisBytes = encodeForSave(sjis, ok, err);
    ASSERT_TRUE(ok) << err.toStdString();
    EXPECT_TRUE(sjisBytes.contains(kJapaneseSjis));
    ASSERT_TRUE(d.loadBytes(sjisBytes));
    EXPECT_EQ(d.documentElement()->text(), kJapanese + e);

    // UTF-16 gets a byte order mark
    const QByteArray u16 = encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>") + kJapanese + QStringLiteral("</a>"), ok, err);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(u16.startsWith(QByteArray("\xFF\xFE<\0", 4)));
    ASSERT_TRUE(d.loadBytes(u16));
    EXPECT_EQ(d.documentElement()->text(), kJapanese);
}

TEST(DomEncoding, EncodeForSaveRefusesWhereNoReferenceCanStand)
{
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
    const QString places[] = {
        QStringLiteral("<a") + euro + QStringLiteral("/>"),                              // element name
        QStringLiteral("<a k") + euro + QStringLiteral("=\"1\"/>"),                      // attribute name
        QStringLiteral("<a><!--") + euro + QStringLiteral("--></a>"),                    // comment
        QStringLiteral("<a><![CDATA[") + euro + QStringLiteral("]]></a>"),               // CDATA
        QStringLiteral("<a><?p ") + euro + QStringLiteral("?></a>"),                     // PI
    };
    for (const QString& body : places) {
        bool ok = true;
        QString err;
        const QByteArray out = encodeForSave(decl + body, ok, err);
        EXPECT_FALSE(ok) << body.toStdString();
        EXPECT_TRUE(err.contains(euro)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("ISO-8859-1"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("U+20AC"))) << err.toStdString();
    }
    bool ok = true;
    QString err;
    encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>"), ok, err);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(err.contains(QStringLiteral("no-such-encoding")));
}
