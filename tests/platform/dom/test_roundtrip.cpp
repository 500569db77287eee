// Every fixture, as it is and with awkward characters put in, saved in each encoding the
// loader reads: parse -> save -> parse -> save gives the same bytes and the same document.
#include "domtest.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace qv::dom;

namespace {

// Encodings the loader reads from a declaration, a BOM or the first bytes.
const char* const kEncodings[] = {
    "UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "UTF-32", "ISO-8859-1", "ISO-8859-15", "windows-1252",
    "US-ASCII", "KOI8-R", "Shift_JIS", "EUC-JP", "ISO-2022-JP", "GB18030", "Big5", "EUC-KR", "IBM037",
};

// Encodings that hold every character: a save in them is never refused.
bool holdsEverything(const QString& e)
{
    return e.startsWith(QLatin1String("UTF")) || e == QLatin1String("GB18030");
}

// The text with its declaration naming encoding (one is added when there is none).
QString declaring(const QString& xml, const QString& encoding)
{
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(encoding);
    if (!xml.startsWith(QLatin1String("<?xml "))) return decl + QStringLiteral("\r\n") + xml;
    return decl + xml.mid(xml.indexOf(QLatin1String("?>")) + 2);
}

struct Saved {
    bool ok = false;
    QByteArray bytes;
    QString error;
};

Saved save(const Document& d)
{
    Saved s;
    s.bytes = encodeForSave(d.xml(), s.ok, s.error);
    // The text given as UTF-8 is saved the same.
    Saved u;
    u.bytes = encodeForSave(d.xmlUtf8(), u.ok, u.error);
    EXPECT_EQ(u.bytes, s.bytes);
    EXPECT_EQ(u.ok, s.ok);
    EXPECT_EQ(u.error, s.error);
    return s;
}

// Saves text as its declaration says, reads it back and saves again. Returns false when
// the save was refused (with a message).
bool roundTrip(const QString& text, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    Document meant;
    if (!meant.loadXML(text)) {
        ADD_FAILURE() << "does not parse: " << meant.parseError().reason.toStdString();
        return false;
    }
    const Saved first = save(meant);
    if (!first.ok) {
        // Only for a character the encoding lacks where no reference may stand.
        EXPECT_TRUE(first.error.contains(QStringLiteral("a character reference cannot stand for it there")))
            << first.error.toStdString();
        EXPECT_FALSE(holdsEverything(meant.declaredEncoding())) << first.error.toStdString();
        return false;
    }
    Document back;
    if (!back.loadBytes(first.bytes)) {
        ADD_FAILURE() << "does not reopen: " << back.parseError().reason.toStdString() << " line "
                      << back.parseError().line;
        return false;
    }
    EXPECT_EQ(domtest::describe(back), domtest::describe(meant));
    const Saved second = save(back);
    EXPECT_TRUE(second.ok) << second.error.toStdString();
    EXPECT_EQ(second.bytes, first.bytes);
    return true;
}

// Puts characters that tend to go wrong into the document's values: line ends, markup
// characters, U+FEFF, characters outside the BMP, ones that some encodings lack or
// read back as others.
void mutate(Document& d, QRandomGenerator& rng)
{
    static const QString pool[] = {
        QStringLiteral("x"), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\t"),
        QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("&"), QStringLiteral("\""),
        QStringLiteral("'"), QStringLiteral("\\"), QStringLiteral("~"), QString(QChar(0xFEFF)),
        QString::fromUtf8("\xC3\xA9"), QString::fromUtf8("\xE2\x82\xAC"), QString::fromUtf8("\xE6\x97\xA5"),
        QString::fromUtf8("\xC2\xA5"), QString::fromUtf8("\xE2\x80\xBE"), QString::fromUtf8("\xF0\x9F\x98\x80"),
    };
    constexpr int kPool = int(std::size(pool));
    auto insert = [&](const QString& v, bool allowCr) {
        QString s = v;
        const int count = 1 + int(rng.bounded(3));
        for (int i = 0; i < count; ++i) {
            const int k = int(rng.bounded(allowCr ? kPool + 1 : kPool));
            s.insert(int(rng.bounded(int(s.size()) + 1)), k == kPool ? QStringLiteral("\r") : pool[k]);
        }
        return s;
    };
    std::vector<Node*> nodes;
    std::vector<Node*> stack;
    for (int i = 0; i < d.childCount(); ++i) stack.push_back(d.child(i));
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        nodes.push_back(n);
        for (int i = 0; i < n->childCount(); ++i) stack.push_back(n->child(i));
    }
    for (Node* n : nodes) {
        if (rng.bounded(2) == 0) continue;
        switch (n->nodeType()) {
        case NodeType::Text:
            n->setNodeValue(insert(n->nodeValue(), true));
            break;
        case NodeType::Element:
            if (!n->attributes().empty()) {
                const Attribute a = n->attributes()[rng.bounded(int(n->attributes().size()))];
                if (!a.name.startsWith(QLatin1String("xmlns")) && !a.name.startsWith(QLatin1String("xml:")))
                    n->setAttribute(a.name, insert(a.value, true));
            } else {
                n->setAttribute(QStringLiteral("added"), insert(QString(), true));
            }
            break;
        case NodeType::Comment:
        case NodeType::CData:
            // No CR (these hold none once read) and no '-' or ']' that could end the markup.
            n->setNodeValue(insert(n->nodeValue(), false));
            break;
        default:
            break;
        }
    }
}

}  // namespace

TEST(DomRoundTrip, FixturesInTheirOwnEncoding)
{
    const QStringList names = domtest::fixtureNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = domtest::readFixture(name);
        Document d;
        ASSERT_TRUE(d.loadBytes(bytes)) << d.parseError().reason.toStdString();
        const Saved first = save(d);
        ASSERT_TRUE(first.ok) << first.error.toStdString();
        Document back;
        ASSERT_TRUE(back.loadBytes(first.bytes)) << back.parseError().reason.toStdString();
        EXPECT_EQ(domtest::describe(back), domtest::describe(d));
        EXPECT_EQ(back.declaredEncoding(), d.declaredEncoding());
        const Saved second = save(back);
        ASSERT_TRUE(second.ok);
        EXPECT_EQ(second.bytes, first.bytes);
    }
}

TEST(DomRoundTrip, FixturesInEveryEncoding)
{
    for (const QString& name : domtest::fixtureNames()) {
        Document d;
        ASSERT_TRUE(d.loadBytes(domtest::readFixture(name))) << name.toStdString();
        const QString xml = d.xml();
        for (const char* e : kEncodings)
            roundTrip(declaring(xml, QLatin1String(e)), name + QLatin1Char(' ') + QLatin1String(e));
    }
}

TEST(DomRoundTrip, MutatedFixturesInEveryEncoding)
{
    QRandomGenerator rng(20240611);
    int saved = 0;
    for (int round = 0; round < 6; ++round) {
        for (const QString& name : domtest::fixtureNames()) {
            Document d;
            ASSERT_TRUE(d.loadBytes(domtest::readFixture(name))) << name.toStdString();
            mutate(d, rng);
            const QString xml = d.xml();
            for (const char* e : kEncodings)
                saved += roundTrip(declaring(xml, QLatin1String(e)),
                                   QStringLiteral("%1 round %2 %3").arg(name).arg(round).arg(QLatin1String(e)));
        }
    }
    EXPECT_GT(saved, 0);
}

TEST(DomRoundTrip, EncodingsNotWrittenAreRefusedWithAMessage)
{
    Document d;
    ASSERT_TRUE(d.loadBytes("<?xml version=\"1.0\" encoding=\"UTF-7\"?><a>x</a>"));
    const Saved s = save(d);
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.bytes.isEmpty());
    EXPECT_TRUE(s.error.contains(QStringLiteral("UTF-7"))) << s.error.toStdString();
    EXPECT_TRUE(s.error.contains(QStringLiteral("not supported for writing"))) << s.error.toStdString();
}

// The UTF-8 forms of the text are the text's own: written whole or in pieces, and read back
// as loadXML reads the text, for the fixtures as they are and with characters that tend to go
// wrong put in.
TEST(DomRoundTrip, TheUtf8TextIsTheTextsOwn)
{
    QRandomGenerator rng(7);
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : domtest::fixtureNames()) {
            SCOPED_TRACE(QStringLiteral("%1 round %2").arg(name).arg(round).toStdString());
            Document d;
            ASSERT_TRUE(d.loadBytes(domtest::readFixture(name)));
            if (round)
                mutate(d, rng);
            const QString xml = d.xml();
            EXPECT_EQ(d.xmlUtf8(), xml.toUtf8());
            Document fromText, fromUtf8;
            const bool textOk = fromText.loadXML(xml);
            EXPECT_EQ(fromUtf8.loadXMLUtf8(d.xmlUtf8()), textOk);
            EXPECT_EQ(domtest::describe(fromUtf8), domtest::describe(fromText));
        }
    }
}

TEST(DomRoundTrip, Utf8WritingInPiecesAndStopping)
{
    // Large enough for several pieces.
    QString text = QStringLiteral("<r>");
    for (int i = 0; i < 40000; ++i)
        text += QStringLiteral("<e n=\"%1\">caf\u00e9 \U0001F600</e>").arg(i);
    text += QStringLiteral("</r>");
    Document d;
    ASSERT_TRUE(d.loadXML(text));
    QByteArray joined;
    int pieces = 0;
    EXPECT_TRUE(d.writeUtf8([&](QByteArrayView p) {
        joined.append(p);
        ++pieces;
        return true;
    }));
    EXPECT_GT(pieces, 2);
    EXPECT_EQ(joined, d.xml().toUtf8());
    int calls = 0;
    EXPECT_FALSE(d.writeUtf8([&](QByteArrayView) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2) << "nothing more after the sink said stop";
}

TEST(DomRoundTrip, Utf8ReadingOfBytesThatAreNotUtf8)
{
    // Bytes that are not UTF-8 read as the text they decode to, BOM or not.
    const QByteArray cases[] = {QByteArray("<a>\xff\xfe</a>"), QByteArray("\xEF\xBB\xBF<a>x</a>"),
                                QByteArray("<a>\xC3</a>"), QByteArray("<a x='\xED\xA0\x80'/>")};
    for (const QByteArray& bytes : cases) {
        Document fromText, fromUtf8;
        const bool ok = fromText.loadXML(QString::fromUtf8(bytes));
        EXPECT_EQ(fromUtf8.loadXMLUtf8(bytes), ok) << bytes.toHex().toStdString();
        EXPECT_EQ(domtest::describe(fromUtf8), domtest::describe(fromText));
        EXPECT_EQ(fromUtf8.parseError().reason, fromText.parseError().reason);
    }
}
