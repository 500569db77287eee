// Reading documents in their encodings and writing them back in the declared one.
#include "domtest.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <iconv.h>

using namespace qv::dom;

namespace {

// Runs documents through loadBytes, loadXML, decodeText and encodeForSave and compares both the
// text and the exact bytes. Expected text is spelled as UTF-8 escapes and input as raw bytes, so a
// wrong conversion cannot cancel itself out. utf16 and iconvFrom build input in other encodings;
// reopen chains load, save and load again for the round trips. The loading tests cover detection,
// contradictions and error positions. The saving tests cover when a character is written as
// itself, when as a numeric reference, and when the save is refused.
const QString kJapanese = QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");  // 日本語
// The same three characters as kJapanese, two bytes each in Shift_JIS. Tests pair the two
// constants as input and expected text, so a change to one needs the same change to the other.
const QByteArray kJapaneseSjis("\x93\xFA\x96\x7B\x8C\xEA");

QByteArray utf16(const QString& s, bool bigEndian)
{
    // These converters write no byte order mark unless asked. A test that needs UTF-16 without one
    // cuts the two bytes off with mid(2).
    QStringEncoder e(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // encode() yields a lazy result that still refers to the encoder; the conversion to QByteArray
    // at this return runs it while e is alive.
    return e.encode(s);
}

// Bytes of utf8 in an encoding Qt does not offer.
QByteArray iconvFrom(const QByteArray& utf8, const char* encoding)
{
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open(encoding, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1)) << encoding;
    // Four output bytes for each input byte, plus 16 for short input and shift sequences. iconv
    // stops with an error when the buffer is too small, it does not grow it.
    QByteArray out(utf8.size() * 4 + 16, '\0');
    // iconv wants a pointer to non-const although it only reads the input; the cast drops const
    // for the signature alone.
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    // iconv moves in and dst forward and counts the two sizes down. It returns size_t(-1) for
    // input it cannot convert or a full buffer, which fails the test here but does not stop it.
    EXPECT_NE(iconv(cd, &in, &inLeft, &dst, &dstLeft), size_t(-1));
    // A call without input flushes the converter and writes whatever returns a stateful encoding
    // to its initial state. It has to come before the length is taken.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    // dst now stands just past the last byte written, so its distance from the start is the real
    // length; the zero filling behind it is cut.
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

// Loads bytes, saves the document, loads the save: the text both times, and the saved bytes.
struct Reopened {
    // Text of the root element after the first load, to be compared with reopenedText.
    QString text;
    QByteArray saved;
    QString reopenedText;
    // Empty when all three steps worked. A failed load is marked "load: " or "reopen: ", while a
    // refused save leaves the message of encodeForSave as it came.
    QString error;
};

// Stops at the first step that fails, leaving the later fields empty. Callers therefore check
// error before they compare the texts.
Reopened reopen(const QByteArray& bytes)
{
    Reopened r;
    Document d;
    if (!d.loadBytes(bytes)) {
        r.error = QStringLiteral("load: ") + d.parseError().reason;
        return r;
    }
    // documentElement() is used without a null check because a document that loaded has a root
    // element.
    r.text = d.documentElement()->text();
    bool ok = false;
    // The target encoding is not passed in: encodeForSave takes it from the XML declaration at the
    // start of the text that xml() returns.
    r.saved = encodeForSave(d.xml(), ok, r.error);
    if (!ok) return r;
    // A second document, so that nothing from the first load can stand in for what the saved bytes
    // really hold.
    Document back;
    if (!back.loadBytes(r.saved)) r.error = QStringLiteral("reopen: ") + back.parseError().reason;
    else r.reopenedText = back.documentElement()->text();
    return r;
}

}  // namespace

TEST(DomEncoding, LoadsDeclaredAndDetectedEncodings)
{
    // The windows-1252 row uses 0x80, 0x93 and 0x94, which are the euro sign and curly quotes
    // there but control characters in ISO-8859-1, so mixing up the two encodings shows. Both
    // UTF-16 rows declare plain "UTF-16", which leaves the byte order to the mark.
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
        // ASSERT rather than EXPECT, since the next lines dereference the root element.
        ASSERT_TRUE(d.loadBytes(c.bytes)) << c.declared << ": " << d.parseError().reason.toStdString();
        EXPECT_EQ(d.documentElement()->text(), c.text) << c.declared;
        EXPECT_EQ(d.documentElement()->getAttribute(QStringLiteral("k")), c.attr) << c.declared;
        EXPECT_EQ(d.declaredEncoding(), QString::fromLatin1(c.declared));
        // The row with only a byte order mark has a declaration without an encoding, so this
        // pattern would not fit it. In the other rows the declaration is child 0 and its value is
        // the text between the name and the closing mark.
        if (*c.declared) {
            EXPECT_EQ(d.child(0)->nodeValue(), QStringLiteral("version=\"1.0\" encoding=\"%1\"").arg(c.declared));
        }
        // decodeText works on the same bytes without building a document. The last four characters
        // show that nothing is lost or added at the end.
        EXPECT_EQ(decodeText(c.bytes).right(4), QStringLiteral("</a>"));
        EXPECT_TRUE(decodeText(c.bytes).contains(c.text)) << c.declared;
    }
}

// loadXML gets text that is already decoded, so the encoding name is kept as information and
// converts nothing.
TEST(DomEncoding, LoadXmlIgnoresTheDeclaredEncoding)
{
    Document d;
    const QString euro = QString::fromUtf8("\xC3\xA9\xE2\x82\xAC");
    // ISO-8859-1 has no euro sign; if the text went through the declared encoding on the way in,
    // that character would not survive.
    ASSERT_TRUE(d.loadXML(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>") + euro + QStringLiteral("</a>")));
    EXPECT_EQ(d.documentElement()->text(), euro);
    EXPECT_EQ(d.declaredEncoding(), QStringLiteral("ISO-8859-1"));
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a/>")));
    // The second text has no declaration, so the name from the load before must not linger.
    EXPECT_EQ(d.declaredEncoding(), QString());
}

TEST(DomEncoding, BadBytesAreAParseError)
{
    Document d;
    EXPECT_FALSE(d.loadBytes(QByteArray("<?xml version=\"1.0\"?>\n<a>\n\xFF\xFE\xFD</a>")));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_EQ(d.parseError().line, 3);
    // 0x81 opens a two-byte character in Shift_JIS, and the "<" after it is no valid second byte.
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
    // Single quotes around the encoding name count as well, and the text may break off inside a
    // tag.
    EXPECT_EQ(decodeText(QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><") + kJapaneseSjis),
              QStringLiteral("<?xml version='1.0' encoding='Shift_JIS'?><") + kJapanese);
    // UTF-8 without declaration, and bytes that are not UTF-8
    EXPECT_EQ(decodeText(QByteArray("<a>\xC3\xA9")), QString::fromUtf8("<a>\xC3\xA9"));
    // 0xE9 alone is not valid UTF-8. It comes out as the single character U+00E9 instead of an
    // error or a replacement character.
    EXPECT_EQ(decodeText(QByteArray("<a>\xE9")), QString::fromUtf8("<a>\xC3\xA9"));
    // The byte order mark selects the encoding and is not part of the returned text.
    EXPECT_EQ(decodeText(utf16(QStringLiteral("<a>") + kJapanese, false)), QStringLiteral("<a>") + kJapanese);
    EXPECT_EQ(decodeText(QByteArray()), QString());
}

TEST(DomEncoding, EncodeForSaveInTheDeclaredEncoding)
{
    // ok and err are reused by each call below, so a check on them speaks of the latest call only.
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
    // U+00E9 is the byte 0xE9 in ISO-8859-1. The euro sign is U+20AC, which is 8364 in decimal, so
    // it becomes &#8364; in the attribute and in the text.
    const QByteArray bytes = encodeForSave(latin, ok, err);
    ASSERT_TRUE(ok) << err.toStdString();
    EXPECT_EQ(bytes, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a k=\"\xE9&#8364;\">\xE9&#8364;</a>\r\n"));
    Document d;
    // Loading the bytes again turns the reference back into the character, so the document is the
    // same although its spelling differs.
    ASSERT_TRUE(d.loadBytes(bytes));
    EXPECT_EQ(d.documentElement()->text(), e + euro);
    EXPECT_EQ(d.documentElement()->getAttribute(QStringLiteral("k")), e + euro);

    // windows-1252 holds the euro sign
    EXPECT_EQ(encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>") + euro + QStringLiteral("</a>"), ok, err),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>"));
    EXPECT_TRUE(ok);

    // Shift_JIS round trip
    const QString sjis = QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>") + kJapanese + e + QStringLiteral("</a>");
    // Shift_JIS holds the Japanese characters but not U+00E9. The byte check below covers the
    // former, the reload covers both.
    const QByteArray sjisBytes = encodeForSave(sjis, ok, err);
    ASSERT_TRUE(ok) << err.toStdString();
    EXPECT_TRUE(sjisBytes.contains(kJapaneseSjis));
    ASSERT_TRUE(d.loadBytes(sjisBytes));
    EXPECT_EQ(d.documentElement()->text(), kJapanese + e);

    // UTF-16 gets a byte order mark
    const QByteArray u16 = encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>") + kJapanese + QStringLiteral("</a>"), ok, err);
    EXPECT_TRUE(ok);
    // Little-endian mark, then "<" as two bytes. The length 4 is needed because a QByteArray made
    // from the bare literal would end at the zero byte.
    EXPECT_TRUE(u16.startsWith(QByteArray("\xFF\xFE<\0", 4)));
    ASSERT_TRUE(d.loadBytes(u16));
    EXPECT_EQ(d.documentElement()->text(), kJapanese);
}

// XML recognises character references only in text and attribute values. In the places listed here
// "&#8364;" would stay literal characters or break the markup, so the save has to fail instead.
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
        // Starts as true, so that the check below proves the call itself set it to false.
        bool ok = true;
        QString err;
        const QByteArray out = encodeForSave(decl + body, ok, err);
        EXPECT_FALSE(ok) << body.toStdString();
        // The message must let a user find the problem: the character itself, its code point and
        // the encoding that lacks it.
        EXPECT_TRUE(err.contains(euro)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("ISO-8859-1"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("U+20AC"))) << err.toStdString();
    }
    bool ok = true;
    QString err;
    // With an unknown encoding there is nothing to write in, even though this text is plain ASCII.
    // The name from the declaration appears in the message.
    encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>"), ok, err);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(err.contains(QStringLiteral("no-such-encoding")));
}

// Text and attribute values take references, also after markup that looks like a quote
// or a reference but is none, and in text that does not parse (an editor's, say).
TEST(DomEncoding, EncodeForSaveFindsWhereReferencesMayStand)
{
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The apostrophe in "it's" sits in a comment or an instruction; a scan that took it for an
    // opening quote would misjudge what follows. "&x<b>" starts like a reference but has no
    // semicolon, and in the last row a double quote stands inside a single-quoted value.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("<!DOCTYPE a [<!-- it's -->]><a>") + euro + QStringLiteral("</a>"),
         "<!DOCTYPE a [<!-- it's -->]><a>&#8364;</a>"},
        {QStringLiteral("<!DOCTYPE a [<?p it's?>]><a k=\"") + euro + QStringLiteral("\"/>"),
         "<!DOCTYPE a [<?p it's?>]><a k=\"&#8364;\"/>"},
        {QStringLiteral("<a>&x<b>") + euro + QStringLiteral("</b></a>"), "<a>&x<b>&#8364;</b></a>"},
        {QStringLiteral("<a k='&amp;\"") + euro + QStringLiteral("'>") + euro + QStringLiteral("</a>"),
         "<a k='&amp;\"&#8364;'>&#8364;</a>"},
    };
    for (const auto& [body, bytes] : cases) {
        bool ok = false;
        QString err;
        // The declaration is pure ASCII, so toLatin1 gives its exact bytes. Apart from the
        // references the output has to equal the input, with no line break added.
        EXPECT_EQ(encodeForSave(decl + body, ok, err), decl.toLatin1() + bytes);
        EXPECT_TRUE(ok) << err.toStdString();
    }
    // a character of an entity's name cannot become a reference
    bool ok = true;
    QString err;
    // Here the euro sign stands between "&x" and ";", as part of a name. A reference inside a
    // reference is not XML, so the save is refused.
    encodeForSave(decl + QStringLiteral("<a>&x") + euro + QStringLiteral(";</a>"), ok, err);
    EXPECT_FALSE(ok);
}

// A stateful encoding goes back to ASCII before a reference is written.
TEST(DomEncoding, Iso2022JpShiftsBackBeforeAReference)
{
    // ESC $ B switches to two-byte characters, "F|" is then one of them, and ESC ( B switches back
    // to ASCII.
    const QByteArray in("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n<a>\x1b$BF|\x1b(B&#8364;x</a>");
    const Reopened r = reopen(in);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.text, QString::fromUtf8("\xE6\x97\xA5\xE2\x82\xAC" "x"));
    EXPECT_EQ(r.reopenedText, r.text);
    // The shift back has to come before "&#8364;"; otherwise those ASCII bytes would be read in
    // pairs as Japanese characters.
    EXPECT_TRUE(r.saved.contains("<a>\x1b$BF|\x1b(B&#8364;x</a>")) << r.saved.toStdString();
    // and the file ends in the initial shift state
    const Reopened tail = reopen("<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><a/><!--\x1b$BF|\x1b(B-->");
    ASSERT_TRUE(tail.error.isEmpty()) << tail.error.toStdString();
    // The shift back also comes before the end of the comment, and the line break after it is the
    // one xml() puts behind the last node.
    EXPECT_TRUE(tail.saved.endsWith("\x1b(B-->\r\n")) << tail.saved.toStdString();
}

// Where an ASCII character reads back as another, a reference stands for it, or the save is refused.
TEST(DomEncoding, AsciiThatReadsBackAsAnotherCharacter)
{
    // In the Japanese single-byte set behind Shift_JIS, 0x5C is the yen sign and 0x7E an overline.
    // Backslash and tilde are therefore given as references 92 and 126, so that the document
    // really holds them.
    const QByteArray in("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a k=\"&#92;\">C:&#92;dir &#126;x " + kJapaneseSjis + "</a>");
    const Reopened r = reopen(in);
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.text, QStringLiteral("C:\\dir ~x ") + kJapanese);
    EXPECT_EQ(r.reopenedText, r.text);
    // Both come out as references again, while the Japanese characters beside them stay plain
    // bytes.
    EXPECT_TRUE(r.saved.contains("C:&#92;dir &#126;x " + kJapaneseSjis)) << r.saved.toStdString();
    EXPECT_TRUE(r.saved.contains("k=\"&#92;\""));
    // a backslash in a comment has no way to be written
    bool ok = true;
    QString err;
    // The C++ literal holds one backslash. Comments know no references, so the save fails and
    // names the character by its code point.
    encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a><!--C:\\dir--></a>"), ok, err);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(err.contains(QStringLiteral("U+005C"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Shift_JIS"))) << err.toStdString();
}

// UTF-7 cannot be written so that the markup reads back; EBCDIC can, and reopens the same.
TEST(DomEncoding, Utf7RefusedEbcdicWritten)
{
    bool ok = true;
    QString err;
    const QByteArray u7 = encodeForSave(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>x</a>"), ok, err);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(u7.isEmpty());
    // The whole message is compared, so a change to its wording has to be made here too.
    EXPECT_EQ(err, QStringLiteral("The encoding \"UTF-7\" named in the XML declaration is not supported for writing."));
    // reading UTF-7 still works
    Document d;
    // In UTF-7 "+AOk-" is a base64 run for the 16-bit value 0x00E9.
    ASSERT_TRUE(d.loadBytes("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>+AOk-</a>")) << d.parseError().reason.toStdString();
    EXPECT_EQ(d.documentElement()->text(), QString::fromUtf8("\xC3\xA9"));

    const QString text = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"IBM037\"?>\r\n<a k=\"[x]\">caf\xC3\xA9 \xE2\x82\xAC</a>\r\n");
    // IBM037 has no euro sign, so the reference is put in before the conversion; iconv would fail
    // on the character. replace() changes its string in place, hence the copy of text.
    const QByteArray ebcdic = iconvFrom(QString(text).replace(QString::fromUtf8("\xE2\x82\xAC"), QStringLiteral("&#8364;")).toUtf8(), "IBM037");
    ASSERT_TRUE(d.loadBytes(ebcdic)) << d.parseError().reason.toStdString();
    EXPECT_EQ(d.declaredEncoding(), QStringLiteral("IBM037"));
    // The declaration is recognised as such although its bytes are not ASCII.
    EXPECT_EQ(d.child(0)->nodeName(), QStringLiteral("xml"));
    EXPECT_EQ(d.documentElement()->getAttribute(QStringLiteral("k")), QStringLiteral("[x]"));
    EXPECT_EQ(d.documentElement()->text(), QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    // The parsed document holds the euro sign itself, whereas decodeText below does not parse and
    // so leaves the reference as written.
    EXPECT_EQ(d.xml(), text);
    EXPECT_EQ(decodeText(ebcdic), QString(text).replace(QString::fromUtf8("\xE2\x82\xAC"), QStringLiteral("&#8364;")));
    const QByteArray saved = encodeForSave(d.xml(), ok, err);
    ASSERT_TRUE(ok) << err.toStdString();
    // Saving has to choose the same reference again, which gives the original file back byte for
    // byte.
    EXPECT_EQ(saved, ebcdic);
    // an EBCDIC document must say which code page it is in
    EXPECT_FALSE(d.loadBytes(iconvFrom("<?xml version=\"1.0\"?><a/>", "IBM037")));
    // The first bytes reveal the EBCDIC family but not which of its code pages applies, so a
    // missing name is an error and not a guess.
    EXPECT_TRUE(d.parseError().reason.contains(QStringLiteral("EBCDIC"))) << d.parseError().reason.toStdString();
}

// Bytes that contradict the declaration are refused, saying what contradicts what.
TEST(DomEncoding, BytesThatContradictTheDeclaration)
{
    const QByteArray bom8("\xEF\xBB\xBF");
    // mentions lists two pieces the reason must contain, one for each side of the contradiction.
    // The row with mid(2) has no byte order mark, so there UTF-16 must be recognised from the
    // pattern of its bytes.
    const struct {
        QByteArray bytes;
        const char* mentions[2];
    } refused[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<root/>", {"UTF-16", "single bytes"}},
        {"<?xml version=\"1.0\" encoding=\"UCS-4\"?>\n<root/>", {"UCS-4", "single bytes"}},
        {bom8 + "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root>\xC3\xA9</root>", {"UTF-8", "ISO-8859-1"}},
        {utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root/>"), false), {"UTF-16", "utf-8"}},
        {utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\n<root/>"), false), {"little-endian", "UTF-16BE"}},
        {utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<root/>"), true).mid(2), {"UTF-16", "ISO-8859-1"}},
        {"<?xml version=\"1.0\" encoding=\"IBM037\"?>\n<root/>", {"IBM037", "declaration"}},
    };
    for (const auto& c : refused) {
        Document d;
        EXPECT_FALSE(d.loadBytes(c.bytes)) << c.mentions[0] << " / " << c.mentions[1];
        const ParseError& e = d.parseError();
        EXPECT_NE(e.errorCode, 0);
        EXPECT_EQ(e.line, 1);
        for (const char* m : c.mentions)
            EXPECT_TRUE(e.reason.contains(QLatin1String(m))) << e.reason.toStdString();
        // Nothing of the refused document is kept.
        EXPECT_EQ(d.childCount(), 0);
    }
    // what agrees still loads
    const QByteArray agreeing[] = {
        bom8 + "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
        bom8 + "<?xml version=\"1.0\"?><a/>",
        utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><a/>"), false),
        utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>"), true),
        utf16(QStringLiteral("<?xml version=\"1.0\"?><a/>"), true).mid(2),
        "<?xml version=\"1.0\" encoding=\"utf8\"?><a/>",
    };
    // Names match without regard to case, and "utf8" passes for UTF-8. Plain "UTF-16" agrees with
    // either byte order, and UTF-16 without mark or name still loads.
    for (const QByteArray& b : agreeing) {
        Document d;
        EXPECT_TRUE(d.loadBytes(b)) << d.parseError().reason.toStdString();
    }
}

// A load that fails for its bytes says which byte, where, and what encoding it was read in.
TEST(DomEncoding, DecodingFailuresSayWhy)
{
    // Positions count from 1 and in characters: "<a>caf" is six long, so the bad byte is at 7. A
    // byte order mark is not counted, which puts 0xFF behind "<a>" at 4. An unknown encoding is
    // reported at 1, 1.
    const struct {
        QByteArray bytes;
        int line, linepos;
        const char* mentions[2];
    } cases[] = {
        {"<a>caf\xE9</a>", 1, 7, {"0xE9", "names no other encoding"}},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\ncaf\xE9</a>", 3, 4, {"0xE9", "named in the XML declaration"}},
        {"\xEF\xBB\xBF<a>\xFF</a>", 1, 4, {"0xFF", "byte order mark"}},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a>\x81</a>", 2, 4, {"0x81", "Shift_JIS"}},
        {"<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>", 1, 1, {"no-such-encoding", "not supported"}},
    };
    for (const auto& c : cases) {
        Document d;
        EXPECT_FALSE(d.loadBytes(c.bytes));
        const ParseError& e = d.parseError();
        EXPECT_NE(e.errorCode, 0);
        EXPECT_EQ(e.line, c.line) << e.reason.toStdString();
        EXPECT_EQ(e.linepos, c.linepos) << e.reason.toStdString();
        for (const char* m : c.mentions)
            EXPECT_TRUE(e.reason.contains(QLatin1String(m))) << e.reason.toStdString();
        // The reason has to fit on one line.
        EXPECT_FALSE(e.reason.contains(QLatin1Char('\n'))) << e.reason.toStdString();
    }
    // an error before the bad byte is still the parser's own
    Document d;
    EXPECT_FALSE(d.loadBytes("<a>\n</b>\ncaf\xE9</a>"));
    EXPECT_EQ(d.parseError().line, 2);
    EXPECT_FALSE(d.parseError().reason.contains(QStringLiteral("UTF-8")));
}
