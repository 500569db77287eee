// Parse errors and hostile or extreme inputs.
#include "platform/dom/xmldom.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace qv::dom;

namespace {

QString billionLaughs(bool inAttribute)
{
    QString s = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n");
    for (int i = 1; i < 10; ++i) {
        const QString prev = i == 1 ? QStringLiteral("&lol;") : QStringLiteral("&lol%1;").arg(i - 1);
        s += QStringLiteral("<!ENTITY lol%1 \"%2\">\n").arg(i).arg(prev.repeated(10));
    }
    s += inAttribute ? QStringLiteral("]>\n<lolz a=\"&lol9;\"/>") : QStringLiteral("]>\n<lolz>&lol9;</lolz>");
    return s;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(DomParse, ErrorFields)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<ok/>")));
    EXPECT_EQ(d.parseError().errorCode, 0);
    EXPECT_FALSE(d.loadXML(QStringLiteral("<a>\r\n  <b>\r\n  </a>\r\n")));
    const ParseError& e = d.parseError();
    EXPECT_NE(e.errorCode, 0);
    EXPECT_EQ(e.line, 3);
    EXPECT_GE(e.linepos, 1);
    EXPECT_EQ(e.srcText, QStringLiteral("  </a>"));
    EXPECT_TRUE(e.reason.contains(QStringLiteral("mismatch"))) << e.reason.toStdString();
    EXPECT_FALSE(e.reason.endsWith(QLatin1Char('\n')));
    // a failed load leaves nothing behind
    EXPECT_EQ(d.childCount(), 0);
    EXPECT_EQ(d.documentElement(), nullptr);
    EXPECT_EQ(d.xml(), QString());
    // a later good load clears the error
    ASSERT_TRUE(d.loadXML(QStringLiteral("<ok/>")));
    EXPECT_EQ(d.parseError().errorCode, 0);
    EXPECT_EQ(d.parseError().line, 0);
}

TEST(DomParse, ErrorPositionsOnFirstAndLaterLines)
{
    const struct {
        const char* text;
        int line;
        const char* src;
    } cases[] = {
        {"<a>\n<b k=\"1\" k=\"2\"/>\n</a>", 2, "<b k=\"1\" k=\"2\"/>"},
        {"<a>&undefined;</a>", 1, "<a>&undefined;</a>"},
        {"<a/><b/>", 1, "<a/><b/>"},
        {"<a>\n\n<p:x/></a>", 3, "<p:x/></a>"},  // undeclared prefix
        {"<?xml version=\"1.0\"?>\n<a>\n  text & more\n</a>", 3, "  text & more"},
    };
    for (const auto& c : cases) {
        Document d;
        EXPECT_FALSE(d.loadXML(QString::fromUtf8(c.text))) << c.text;
        EXPECT_NE(d.parseError().errorCode, 0);
        EXPECT_EQ(d.parseError().line, c.line) << c.text;
        EXPECT_GE(d.parseError().linepos, 1) << c.text;
        EXPECT_EQ(d.parseError().srcText, QString::fromUtf8(c.src)) << c.text;
        EXPECT_FALSE(d.parseError().reason.isEmpty());
    }
}

TEST(DomParse, EmptyTextHasNoLine)
{
    Document d;
    EXPECT_FALSE(d.loadXML(QString()));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_EQ(d.parseError().line, 0);
    EXPECT_EQ(d.parseError().linepos, 0);
    EXPECT_FALSE(d.parseError().reason.isEmpty());
    EXPECT_FALSE(d.loadBytes(QByteArray()));
    EXPECT_EQ(d.parseError().line, 0);
    EXPECT_FALSE(d.loadBytes(QByteArray("\xEF\xBB\xBF")));
    EXPECT_EQ(d.parseError().line, 0);

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.xml"));
    writeFile(empty, QByteArray());
    EXPECT_FALSE(d.load(empty));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_EQ(d.parseError().line, 0);
}

TEST(DomParse, LoadFromFileAndMissingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xml"));
    writeFile(path, "<?xml version=\"1.0\"?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n");
    Document d;
    ASSERT_TRUE(d.load(path));
    EXPECT_EQ(d.xml(), QStringLiteral("<?xml version=\"1.0\"?>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"));
    EXPECT_FALSE(d.load(dir.filePath(QStringLiteral("missing.xml"))));
    EXPECT_NE(d.parseError().errorCode, 0);
    EXPECT_FALSE(d.parseError().reason.isEmpty());
    EXPECT_EQ(d.childCount(), 0);  // the earlier content is gone
}

TEST(DomParse, ExternalEntitiesAreNotLoaded)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    const QString dtd = dir.filePath(QStringLiteral("ext.dtd"));
    writeFile(secret, "TOPSECRET");
    writeFile(dtd, "<!ENTITY e \"TOPSECRET\">");
    const QString url = QStringLiteral("file://") + secret;
    const QString dtdUrl = QStringLiteral("file://") + dtd;
    const QString docs[] = {
        QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"%1\">]><a>&x;</a>").arg(url),
        QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"%1\">]><a>&x;</a>").arg(secret),
        QStringLiteral("<!DOCTYPE a SYSTEM \"%1\"><a>&e;</a>").arg(dtdUrl),
        QStringLiteral("<!DOCTYPE a [<!ENTITY % p SYSTEM \"%1\"> %p;]><a>&e;</a>").arg(dtdUrl),
    };
    for (const QString& text : docs) {
        Document d;
        if (d.loadXML(text)) {
            EXPECT_FALSE(d.xml().contains(QStringLiteral("TOPSECRET"))) << text.toStdString();
            EXPECT_FALSE(d.documentElement()->text().contains(QStringLiteral("TOPSECRET")));
            Node* ref = d.documentElement()->child(0);
            ASSERT_NE(ref, nullptr);
            EXPECT_EQ(ref->nodeType(), NodeType::EntityRef);
            EXPECT_EQ(ref->childCount(), 0);
        } else {
            EXPECT_FALSE(d.parseError().reason.contains(QStringLiteral("TOPSECRET")));
        }
    }
    // in an attribute an external entity is refused outright
    Document d;
    EXPECT_FALSE(d.loadXML(QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"%1\">]><a k=\"&x;\"/>").arg(url)));
}

TEST(DomParse, EntityExpansionIsBounded)
{
    for (bool inAttribute : {false, true}) {
        Document d;
        EXPECT_FALSE(d.loadXML(billionLaughs(inAttribute)));
        EXPECT_NE(d.parseError().errorCode, 0);
        EXPECT_GT(d.parseError().line, 0);
    }
    // few, large expansions ("quadratic blowup"): below libxml2's own density check
    const QString big = QString(100000, QLatin1Char('x'));
    for (const QString& use : {QStringLiteral("&e;"), QStringLiteral("<b k=\"&e;\"/>")}) {
        const QString text = QStringLiteral("<!DOCTYPE a [<!ENTITY e \"%1\">]><a>%2</a>").arg(big, use.repeated(20000));
        Document d;
        EXPECT_FALSE(d.loadXML(text));
        EXPECT_EQ(d.parseError().reason, QStringLiteral("Entity expansion limit exceeded"));
        EXPECT_EQ(d.childCount(), 0);
    }
    // many references to a small entity are fine
    Document ok;
    EXPECT_TRUE(ok.loadXML(QStringLiteral("<!DOCTYPE a [<!ENTITY n \"&#160;\">]><a>%1</a>")
                               .arg(QStringLiteral("x&n;").repeated(200000))))
        << ok.parseError().reason.toStdString();
}

TEST(DomParse, BinaryAndTruncatedInput)
{
    QRandomGenerator rng(12345);
    for (int round = 0; round < 50; ++round) {
        QByteArray bytes(int(rng.bounded(1, 4096)), Qt::Uninitialized);
        for (char& c : bytes) c = char(rng.bounded(256));
        if (round % 2) bytes.prepend("<?xml version=\"1.0\"?><a>");
        Document d;
        EXPECT_FALSE(d.loadBytes(bytes));
        EXPECT_NE(d.parseError().errorCode, 0);
        EXPECT_FALSE(d.parseError().reason.isEmpty());
    }
    const QString full = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"v\">]>\n<a k=\"1\">\n<b>t&e;<![CDATA[c]]></b><!--x--><?p q?>\n</a>");
    for (int n = 1; n < full.size(); ++n) {
        Document d;
        EXPECT_FALSE(d.loadXML(full.left(n))) << n;
        EXPECT_NE(d.parseError().errorCode, 0);
        EXPECT_GE(d.parseError().line, 1);
    }
    Document d;
    EXPECT_TRUE(d.loadXML(full));
}

TEST(DomParse, DeepDocument)
{
    const int depth = 100000;
    QString text;
    text.reserve(depth * 7 + 1);
    for (int i = 0; i < depth; ++i) text += QStringLiteral("<a>");
    text += QLatin1Char('x');
    for (int i = 0; i < depth; ++i) text += QStringLiteral("</a>");
    auto d = std::make_unique<Document>();
    ASSERT_TRUE(d->loadXML(text)) << d->parseError().reason.toStdString();
    Node* n = d->documentElement();
    int levels = 1;
    while (n->firstChild() && n->firstChild()->nodeType() == NodeType::Element) {
        n = n->firstChild();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(d->documentElement()->text(), QStringLiteral("x"));
    const QString out = d->xml();
    std::unique_ptr<Node> copy = d->documentElement()->cloneNode(true);
    EXPECT_EQ(copy->xml() + QStringLiteral("\r\n"), out);
    copy.reset();
    Document again;
    ASSERT_TRUE(again.loadXML(out));
    EXPECT_EQ(again.xml(), out);
    d.reset();  // teardown of the deep tree
}

TEST(DomParse, LargeTextNode)
{
    const QString big(11 * 1000 * 1000, QLatin1Char('t'));
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a>") + big + QStringLiteral("</a>")))
        << d.parseError().reason.toStdString();
    ASSERT_EQ(d.documentElement()->childCount(), 1);
    EXPECT_EQ(d.documentElement()->child(0)->nodeValue().size(), big.size());
}
