// Parse errors and hostile or extreme inputs.
#include "domtest.h"

#include <gtest/gtest.h>

#include <functional>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace qv::dom;

namespace {

// Feeds Document malformed, oversized and unreadable input and checks the error it reports, that a
// failed load leaves no content, and that large but legitimate documents still load. The loaders
// loadXML, loadBytes and load share one error record, which each new load replaces. Entity tests
// hold the parser between two limits: huge expansions are refused, while many references to a
// moderate entity pass. The DomRevision tests at the end cover change tracking: the revision
// number, the hook that runs before the next change, and swapping content between documents.
QString billionLaughs(bool inAttribute)
{
    QString s = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n");
    // Nine levels, each naming the one before it ten times. lol1 is 10 copies of "lol" and lol9 is
    // 10^9, about three billion characters from a text of a few hundred.
    for (int i = 1; i < 10; ++i) {
        const QString prev = i == 1 ? QStringLiteral("&lol;") : QStringLiteral("&lol%1;").arg(i - 1);
        s += QStringLiteral("<!ENTITY lol%1 \"%2\">\n").arg(i).arg(prev.repeated(10));
    }
    // The top entity is used either in an attribute value or in element text, because the two are
    // expanded in different ways.
    s += inAttribute ? QStringLiteral("]>\n<lolz a=\"&lol9;\"/>") : QStringLiteral("]>\n<lolz>&lol9;</lolz>");
    return s;
}

// ASSERT_TRUE returns from this helper only, which is why it is void; the calling test goes on.
// The file is closed when f goes out of scope, so the bytes are there when the caller loads the
// path.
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
    // A good load first, so that the emptiness checked further down shows that the failed load
    // removed something.
    ASSERT_TRUE(d.loadXML(QStringLiteral("<ok/>")));
    EXPECT_EQ(d.parseError().errorCode, 0);
    EXPECT_FALSE(d.loadXML(QStringLiteral("<a>\r\n  <b>\r\n  </a>\r\n")));
    const ParseError& e = d.parseError();
    EXPECT_NE(e.errorCode, 0);
    EXPECT_EQ(e.line, 3);
    EXPECT_GE(e.linepos, 1);
    // The source line comes with its indentation but without its line break.
    EXPECT_EQ(e.srcText, QStringLiteral("  </a>"));
    EXPECT_TRUE(e.reason.contains(QStringLiteral("mismatch"))) << e.reason.toStdString();
    // libxml2 ends its messages with a line break; the reason must not carry it.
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
    // In turn: a repeated attribute, an undeclared entity, a second root, an undeclared prefix and
    // a bare ampersand. The fourth row has an empty line in front, which must be counted.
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
        // Only the line is fixed exactly; the column just has to be a real one, counted from 1.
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
    // With no text there is no line to point at, so both positions are 0 although the load failed.
    EXPECT_EQ(d.parseError().line, 0);
    EXPECT_EQ(d.parseError().linepos, 0);
    EXPECT_FALSE(d.parseError().reason.isEmpty());
    EXPECT_FALSE(d.loadBytes(QByteArray()));
    EXPECT_EQ(d.parseError().line, 0);
    // A byte order mark alone counts as an empty document.
    EXPECT_FALSE(d.loadBytes(QByteArray("\xEF\xBB\xBF")));
    EXPECT_EQ(d.parseError().line, 0);

    // The folder and what is in it are deleted when dir goes out of scope.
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
    // The file already has the line breaks and indentation that xml() writes, so the text comes
    // back unchanged.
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
    // The marker word exists only in these two files. If it turns up in a document or a message,
    // an external file was read.
    writeFile(secret, "TOPSECRET");
    writeFile(dtd, "<!ENTITY e \"TOPSECRET\">");
    const QString url = QStringLiteral("file://") + secret;
    const QString dtdUrl = QStringLiteral("file://") + dtd;
    // Four ways to name a file: a general entity by URL and by bare path, an external subset, and
    // a parameter entity. QString::arg leaves "% p" and "%p;" alone, since only a percent sign
    // with a digit is a place marker.
    const QString docs[] = {
        QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"%1\">]><a>&x;</a>").arg(url),
        QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"%1\">]><a>&x;</a>").arg(secret),
        QStringLiteral("<!DOCTYPE a SYSTEM \"%1\"><a>&e;</a>").arg(dtdUrl),
        QStringLiteral("<!DOCTYPE a [<!ENTITY % p SYSTEM \"%1\"> %p;]><a>&e;</a>").arg(dtdUrl),
    };
    for (const QString& text : docs) {
        Document d;
        // Both outcomes are accepted: a load that keeps the reference unresolved, or a refusal
        // whose message does not quote the file.
        if (d.loadXML(text)) {
            EXPECT_FALSE(d.xml().contains(QStringLiteral("TOPSECRET"))) << text.toStdString();
            EXPECT_FALSE(d.documentElement()->text().contains(QStringLiteral("TOPSECRET")));
            Node* ref = d.documentElement()->child(0);
            ASSERT_NE(ref, nullptr);
            EXPECT_EQ(ref->nodeType(), NodeType::EntityRef);
            // An empty reference node means that no replacement text was attached.
            EXPECT_EQ(ref->childCount(), 0);
        } else {
            EXPECT_FALSE(d.parseError().reason.contains(QStringLiteral("TOPSECRET")));
        }
    }
    // in an attribute an external entity is refused outright
    Document d;
    // An attribute value cannot hold an unresolved reference as a node, and XML forbids external
    // entities there.
    EXPECT_FALSE(d.loadXML(QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"%1\">]><a k=\"&x;\"/>").arg(url)));
}

TEST(DomParse, EntityExpansionIsBounded)
{
    for (bool inAttribute : {false, true}) {
        Document d;
        EXPECT_FALSE(d.loadXML(billionLaughs(inAttribute)));
        EXPECT_NE(d.parseError().errorCode, 0);
        // The limit is hit while parsing, so the error has a position in the text.
        EXPECT_GT(d.parseError().line, 0);
    }
    // few, large expansions ("quadratic blowup"): below libxml2's own density check
    const QString big = QString(100000, QLatin1Char('x'));
    // 20000 uses of 100000 characters would make 2 * 10^9, from a text of well under a million.
    // The attribute form must hit the same limit as the text form.
    for (const QString& use : {QStringLiteral("&e;"), QStringLiteral("<b k=\"&e;\"/>")}) {
        const QString text = QStringLiteral("<!DOCTYPE a [<!ENTITY e \"%1\">]><a>%2</a>").arg(big, use.repeated(20000));
        Document d;
        EXPECT_FALSE(d.loadXML(text));
        // The exact text is compared because this error has to come from the expansion limit and
        // not from some other check.
        EXPECT_EQ(d.parseError().reason, QStringLiteral("Entity expansion limit exceeded"));
        EXPECT_EQ(d.childCount(), 0);
    }
    // many references to a small entity are fine
    Document ok;
    // Each "&n;" stands for one character, so 200000 of them expand to less than the text that
    // names them. A limit on the number of references alone would wrongly refuse this.
    EXPECT_TRUE(ok.loadXML(QStringLiteral("<!DOCTYPE a [<!ENTITY n \"&#160;\">]><a>%1</a>")
                               .arg(QStringLiteral("x&n;").repeated(200000))))
        << ok.parseError().reason.toStdString();
}

TEST(DomParse, BinaryAndTruncatedInput)
{
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator rng(12345);
    for (int round = 0; round < 50; ++round) {
        // The length is 1 to 4095, since the upper bound is excluded. The buffer may start
        // uninitialized because the loop below writes each byte.
        QByteArray bytes(int(rng.bounded(1, 4096)), Qt::Uninitialized);
        for (char& c : bytes) c = char(rng.bounded(256));
        // Odd rounds begin like a proper document, so that the noise reaches the parsing of
        // content and does not fail at the very first byte.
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
    // The uncut text loads, so the failures above come from the cut alone.
    EXPECT_TRUE(d.loadXML(full));
}

TEST(DomParse, DeepDocument)
{
    // Deep enough that code which calls itself once per level risks running out of stack, be it in
    // loading, text(), xml(), cloning or destruction.
    const int depth = 100000;
    QString text;
    // "<a>" and "</a>" are seven characters per level, plus one for the "x" in the middle.
    text.reserve(depth * 7 + 1);
    for (int i = 0; i < depth; ++i) text += QStringLiteral("<a>");
    text += QLatin1Char('x');
    for (int i = 0; i < depth; ++i) text += QStringLiteral("</a>");
    // Held by pointer so that the test can destroy the document at a chosen point.
    auto d = std::make_unique<Document>();
    ASSERT_TRUE(d->loadXML(text)) << d->parseError().reason.toStdString();
    Node* n = d->documentElement();
    // Starts at 1 for the root; the walk ends at the innermost element, whose child is text.
    int levels = 1;
    while (n->firstChild() && n->firstChild()->nodeType() == NodeType::Element) {
        n = n->firstChild();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(d->documentElement()->text(), QStringLiteral("x"));
    const QString out = d->xml();
    std::unique_ptr<Node> copy = d->documentElement()->cloneNode(true);
    // The document writes a line break after its root element, a node on its own does not.
    EXPECT_EQ(copy->xml() + QStringLiteral("\r\n"), out);
    // The copy owns its own nodes, so this is a first deep teardown while the original is still in
    // use.
    copy.reset();
    Document again;
    ASSERT_TRUE(again.loadXML(out));
    EXPECT_EQ(again.xml(), out);
    d.reset();  // teardown of the deep tree
}

TEST(DomParse, LargeTextNode)
{
    // Eleven million characters is more than the ten million libxml2 allows in one text node by
    // default.
    const QString big(11 * 1000 * 1000, QLatin1Char('t'));
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a>") + big + QStringLiteral("</a>")))
        << d.parseError().reason.toStdString();
    // The parser may hand over long text in pieces; they have to end up in a single node.
    ASSERT_EQ(d.documentElement()->childCount(), 1);
    EXPECT_EQ(d.documentElement()->child(0)->nodeValue().size(), big.size());
}

// Declarations get libxml2's own checks.
TEST(DomParse, DeclarationsAreChecked)
{
    // A notation without any identifier, and one with the keyword but no literal behind it.
    const char* refused[] = {
        "<!DOCTYPE r [<!NOTATION n >]><r/>",
        "<!DOCTYPE r [<!NOTATION n SYSTEM>]><r/>",
    };
    for (const char* c : refused) {
        Document d;
        EXPECT_FALSE(d.loadXML(QString::fromUtf8(c))) << c;
        EXPECT_NE(d.parseError().errorCode, 0);
        EXPECT_EQ(d.parseError().line, 1);
    }
    // The fourth row declares an element and an attribute twice. That breaks validity, not
    // well-formedness, so it has to load.
    const char* accepted[] = {
        "<!DOCTYPE r [<!NOTATION n SYSTEM \"viewer\">]><r/>",
        "<!DOCTYPE r [<!NOTATION n PUBLIC \"-//X//NOTATION N//EN\">]><r/>",
        "<!DOCTYPE r [<!NOTATION n PUBLIC \"-//X//NOTATION N//EN\" \"viewer\">]><r/>",
        "<!DOCTYPE r [<!ELEMENT r (a|b)*><!ELEMENT r ANY><!ATTLIST r k ID #IMPLIED><!ATTLIST r k CDATA \"x\">]><r/>",
        "<!DOCTYPE r [<!NOTATION n SYSTEM \"v\"><!ENTITY pic SYSTEM \"p.png\" NDATA n>]><r/>",
    };
    for (const char* c : accepted) {
        Document d;
        EXPECT_TRUE(d.loadXML(QString::fromUtf8(c))) << c << ": " << d.parseError().reason.toStdString();
        // The declaration comes back as written; only the line breaks after it and after the root
        // element are added.
        EXPECT_EQ(d.xml(), QString::fromUtf8(c).replace(QStringLiteral("]><r/>"), QStringLiteral("]>\r\n<r/>\r\n")));
    }
}

// References to an entity are kept, not expanded: many of them to a large text are fine.
TEST(DomParse, ManyReferencesToALargeEntity)
{
    // 1700 uses of 10000 characters are 17 million in full, far below the 2 * 10^9 that
    // EntityExpansionIsBounded expects to be refused. Lowering the limit under this size breaks
    // the test.
    const QString text = QStringLiteral("<!DOCTYPE a [<!ENTITY e \"%1\">]><a>%2</a>")
                             .arg(QString(10000, QLatin1Char('x')), QStringLiteral("&e;").repeated(1700));
    Document d;
    ASSERT_TRUE(d.loadXML(text)) << d.parseError().reason.toStdString();
    Node* a = d.documentElement();
    ASSERT_EQ(a->childCount(), 1700);
    EXPECT_EQ(a->child(1699)->nodeType(), NodeType::EntityRef);
    // The node gives the text of its entity as value, while xml() below writes the short "&e;"
    // again.
    EXPECT_EQ(a->child(1699)->nodeValue().size(), 10000);
    EXPECT_EQ(d.xml(), QStringLiteral("<!DOCTYPE a [<!ENTITY e \"%1\">]>\r\n<a>%2</a>\r\n")
                           .arg(QString(10000, QLatin1Char('x')), QStringLiteral("&e;").repeated(1700)));
    // the same in attribute values, where the text is taken in
    const QString attrs = QStringLiteral("<!DOCTYPE a [<!ENTITY e \"%1\">]><a>%2</a>")
                              .arg(QString(10000, QLatin1Char('x')), QStringLiteral("<b k=\"&e;\"/>").repeated(1700));
    ASSERT_TRUE(d.loadXML(attrs)) << d.parseError().reason.toStdString();
    // In an attribute the reference is replaced: the value has the full 10000 characters and not
    // the three of "&e;".
    EXPECT_EQ(d.documentElement()->child(5)->getAttribute(QStringLiteral("k")).size(), 10000);
    // an entity with markup, checked where each reference stands
    EXPECT_FALSE(d.loadXML(QStringLiteral("<!DOCTYPE a [<!ENTITY e \"<p:x/>\">]><a><b xmlns:p=\"urn:p\">&e;</b>&e;</a>")));
    EXPECT_EQ(d.parseError().line, 1);
}

// Loading what is not a readable regular file says so, and never blocks.
TEST(DomParse, FilesThatCannotBeLoaded)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.xml"));
    // Opening a pipe for reading waits until someone writes to it. Nobody does here, so a loader
    // that does not check the kind of file first would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.xml")), "does not exist"},
        {dir.filePath(QStringLiteral("no/such/folder.xml")), "does not exist"},
        {dir.path(), "is a folder"},
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {QString(), "No file name"},
    };
    for (const auto& c : cases) {
        Document d;
        // Each round starts with content, so the child count at its end shows that the failed load
        // dropped it.
        ASSERT_TRUE(d.loadXML(QStringLiteral("<old/>")));
        EXPECT_FALSE(d.load(c.path)) << c.path.toStdString();
        const ParseError& e = d.parseError();
        EXPECT_NE(e.errorCode, 0);
        EXPECT_TRUE(e.reason.contains(QLatin1String(c.says))) << e.reason.toStdString();
        EXPECT_TRUE(e.reason.contains(c.path)) << e.reason.toStdString();
        EXPECT_EQ(e.line, 0);
        EXPECT_EQ(d.childCount(), 0);
    }
    // a file without read permission (the superuser reads everything)
    if (geteuid() != 0) {
        const QString locked = dir.filePath(QStringLiteral("locked.xml"));
        writeFile(locked, "<a/>");
        // Leaves only write permission for the owner, so opening the file for reading fails.
        ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
        Document d;
        EXPECT_FALSE(d.load(locked));
        EXPECT_TRUE(d.parseError().reason.contains(QStringLiteral("permission denied"))) << d.parseError().reason.toStdString();
    }
}

// Namespace declarations and attributes, many and interleaved, keep their written order.
TEST(DomParse, ManyAttributesKeepTheirOrder)
{
    QString tag = QStringLiteral("<a");
    QStringList names;
    for (int i = 0; i < 20000; ++i) {
        // Groups of three: for i = 3, 4, 5 the names are xmlns:p3, k4 and p3:k, the last using the
        // prefix declared two places before. libxml2 reports namespace declarations apart from
        // attributes, so the written order has to be restored.
        const QString n = i % 3 == 0 ? QStringLiteral("xmlns:p%1").arg(i) : i % 3 == 1 ? QStringLiteral("k%1").arg(i)
                                                                                       : QStringLiteral("p%1:k").arg(i - 2);
        names << n;
        tag += QStringLiteral(" %1=\"%2\"").arg(n).arg(i);
    }
    Document d;
    ASSERT_TRUE(d.loadXML(tag + QStringLiteral("/>"))) << d.parseError().reason.toStdString();
    const auto& attrs = d.documentElement()->attributes();
    ASSERT_EQ(int(attrs.size()), names.size());
    for (int i = 0; i < names.size(); ++i) {
        // ASSERT stops at the first wrong place; one misplaced name would otherwise produce
        // thousands of failures.
        ASSERT_EQ(attrs[size_t(i)].name, names[i]) << i;
        ASSERT_EQ(attrs[size_t(i)].value, QString::number(i)) << i;
    }
    EXPECT_EQ(d.xml(), tag + QStringLiteral("/>\r\n"));
}

TEST(DomRevision, MovesOnEveryChangeAndOnlyThen)
{
    using namespace qv::dom;
    Document doc;
    ASSERT_TRUE(doc.loadXML("<a k=\"1\"><b>t</b></a>"));
    Node* a = doc.documentElement();
    Node* b = a->child(0);
    quint64 last = doc.revision();
    // Compares with the revision seen last and then stores the current one, so each call reports
    // only what changed since the call before.
    auto moved = [&] {
        const quint64 now = doc.revision();
        const bool m = now != last;
        last = now;
        return m;
    };
    // Reading and writing out change nothing.
    (void)doc.xml();
    (void)a->startTag();
    (void)a->attributes();
    (void)b->text();
    EXPECT_FALSE(moved());
    // The order matters. "remove" takes out the element that "append" added, "replace" takes b out
    // of the tree, so no later entry uses it, and "load" does the same to the tree that a points
    // into.
    const std::vector<std::pair<const char*, std::function<void()>>> edits{
        {"text of a nested node", [&] { b->child(0)->setNodeValue("u"); }},
        {"attribute set", [&] { a->setAttribute("j", "2"); }},
        {"attribute removed", [&] { a->removeAttribute("k"); }},
        {"rename", [&] { b->setNodeName("c"); }},
        {"append", [&] { b->appendChild(doc.createElement("d")); }},
        {"remove", [&] { (void)b->removeChild(b->lastChild()); }},
        {"replace", [&] { (void)a->replaceChild(doc.createComment("x"), b); }},
        {"top level", [&] { doc.appendChild(doc.createComment("y")); }},
        {"load", [&] { doc.loadXML("<a/>"); }},
        {"clear", [&] { doc.clear(); }},
    };
    for (const auto& [what, edit] : edits) {
        edit();
        EXPECT_TRUE(moved()) << what;
    }
    // A detached node's edits belong to no document; nothing repeats across documents.
    std::unique_ptr<Node> loose = doc.createElement("z");
    // The node was made by doc but never put into it, so changing it must leave the revision of
    // doc alone.
    loose->setAttribute("q", "1");
    EXPECT_FALSE(moved());
    Document other;
    other.loadXML("<a/>");
    // Revisions differ between documents too, so a stored number cannot be mistaken for the state
    // of another document.
    EXPECT_NE(other.revision(), doc.revision());
}

TEST(DomRevision, TheHookSeesTheContentBeforeTheNextChangeOnce)
{
    using namespace qv::dom;
    Document doc;
    ASSERT_TRUE(doc.loadXML("<a><b/></a>"));
    std::vector<QString> seen;
    // The hook reads the document while it runs, so it has to be called before the change is
    // applied.
    doc.beforeNextChange([&] { seen.push_back(doc.documentElement()->xml()); });
    (void)doc.xml();
    EXPECT_TRUE(seen.empty()) << "reading is no change";
    doc.documentElement()->child(0)->setNodeName("c");
    doc.documentElement()->child(0)->setNodeName("d");
    // Two edits but one entry: the hook is used up by the first change.
    ASSERT_EQ(seen.size(), 1u);
    // The saved text must be the current one with the old name back in place, which is the state
    // before the first edit and not the one between the two.
    EXPECT_EQ(seen[0], doc.documentElement()->xml().replace("<d/>", "<b/>"));
    // A load is a change too; a document that goes away runs nothing.
    doc.beforeNextChange([&] { seen.push_back("load"); });
    doc.loadXML("<x/>");
    EXPECT_EQ(seen.back(), "load");
    {
        // The content is loaded before the hook is set, so destruction is the only event left that
        // could run it.
        Document gone;
        gone.loadXML("<y/>");
        gone.beforeNextChange([&] { seen.push_back("gone"); });
    }
    EXPECT_NE(seen.back(), "gone");
}

TEST(DomRevision, SwappedContentMovesWithItsNodes)
{
    using namespace qv::dom;
    Document a, b;
    ASSERT_TRUE(a.loadXML("<a k=\"1\"><x/></a>"));
    // Fails on purpose: b then holds an error and no nodes, and both have to change sides in the
    // swap.
    ASSERT_FALSE(b.loadXML("<b>"));
    Node* x = a.documentElement()->child(0);
    // Both revisions must move, since each document shows different content after the swap.
    const quint64 ra = a.revision(), rb = b.revision();
    a.swapContent(b);
    EXPECT_NE(a.revision(), ra);
    EXPECT_NE(b.revision(), rb);
    EXPECT_EQ(a.documentElement(), nullptr);
    EXPECT_NE(a.parseError().errorCode, 0) << "the error moved too";
    ASSERT_NE(b.documentElement(), nullptr);
    // The node object itself changes owner and is not copied, so pointers taken before the swap
    // can still be used.
    EXPECT_EQ(b.documentElement()->child(0), x) << "handles stay valid";
    // Edits of a moved node count for its new document, and it writes out whole.
    const quint64 before = b.revision();
    x->setNodeName("y");
    EXPECT_NE(b.revision(), before);
    // The source had no line breaks; xml() puts the child on its own line with a tab.
    EXPECT_EQ(b.documentElement()->xml(), "<a k=\"1\">\r\n\t<y/>\r\n</a>");
    // Each document drops what it owns after the swap: b the nodes that came from a, and a the
    // failed load's empty content.
    b.clear();
    a.clear();
}
