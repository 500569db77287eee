// Round trips, serialisation format, whitespace handling and tree editing.
#include "domtest.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace qv::dom;

namespace {

// Returns what a save of the parsed text would hold. The check is EXPECT and not ASSERT because
// gtest's fatal checks return without a value and so compile only in void functions. After a
// failed parse the caller therefore still gets d.xml() and still runs its own comparison, so one
// bad case can report two failures.
QString roundTrip(const QString& in, bool* ok = nullptr)
{
    Document d;
    const bool parsed = d.loadXML(in);
    if (ok) *ok = parsed;
    EXPECT_TRUE(parsed) << in.toStdString() << "\n" << d.parseError().reason.toStdString();
    return d.xml();
}

// Documents already in serialised form come back unchanged.
void expectUnchanged(std::initializer_list<const char*> cases)
{
    // Each case has to be written exactly as the writer would put it: CR LF line ends, one tab per
    // level in element-only content, double-quoted attributes and a CR LF after the document
    // element. A case that lacks the final CR LF fails even when its markup is right.
    for (const char* c : cases) {
        const QString in = QString::fromUtf8(c);
        EXPECT_EQ(roundTrip(in), in);
    }
}

// Compares the first save with the save of its own reread, not the reread tree with d. An edited
// tree may thus change shape on its way through the file, as long as the text settles after one
// save. The ASSERT leaves only this helper when the reread fails; the calling test carries on.
void expectIdempotent(const Document& d)
{
    const QString once = d.xml();
    Document again;
    ASSERT_TRUE(again.loadXML(once)) << once.toStdString() << "\n" << again.parseError().reason.toStdString();
    EXPECT_EQ(again.xml(), once);
}

}  // namespace

TEST(DomSerialise, NewDocumentTemplate)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<?xml version=\"1.0\"?>\r\n<Element/>")));
    EXPECT_EQ(d.xml(), QStringLiteral("<?xml version=\"1.0\"?>\r\n<Element/>\r\n"));
    // The XML declaration counts as a child of the document, so it stands at index 0 and the
    // element at index 1. It shows up as a processing instruction, DOM type number 7, whose value
    // is the raw text after the name, quotes included.
    ASSERT_EQ(d.childCount(), 2);
    EXPECT_EQ(d.child(0)->nodeTypeValue(), 7);
    EXPECT_EQ(d.child(0)->nodeName(), QStringLiteral("xml"));
    EXPECT_EQ(d.child(0)->nodeValue(), QStringLiteral("version=\"1.0\""));
    ASSERT_NE(d.documentElement(), nullptr);
    EXPECT_EQ(d.documentElement()->startTag(), QStringLiteral("<Element/>"));
    // A node's own xml() ends with its markup. The closing CR LF in the document's text belongs to
    // the document level, so the two must not be compared directly.
    EXPECT_EQ(d.documentElement()->xml(), QStringLiteral("<Element/>"));
}

TEST(DomSerialise, CanonicalDocumentsRoundTrip)
{
    expectUnchanged({
        // document type with an internal subset, kept as written; entity references kept
        "<!DOCTYPE a [\r\n<!ENTITY e \"v\">\r\n<!ELEMENT a ANY>\r\n<!-- in the subset -->\r\n]>\r\n<a>&e; and &e;</a>\r\n",
        // public identifier; the external DTD is not fetched
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n<html/>\r\n",
        "<!DOCTYPE a SYSTEM \"a.dtd\">\r\n<a/>\r\n",
        // CDATA, PI and comment in mixed content
        "<a>x<![CDATA[<y> & ]]>z<?p d?><!--c--></a>\r\n",
        // element-only content is indented with CR LF and tabs
        "<a>\r\n\t<b k=\"1\"/>\r\n\t<!--c-->\r\n\t<?p?>\r\n\t<c>\r\n\t\t<d>t</d>\r\n\t</c>\r\n</a>\r\n",
        // namespace declarations and attributes keep their written order
        "<r b=\"1\" xmlns=\"urn:d\" a=\"2\" xmlns:p=\"urn:p\">\r\n\t<p:c p:x=\"3\" y=\"4\" xmlns:q=\"urn:q\"/>\r\n</r>\r\n",
        // declaration, comments and PIs around the document element
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<!--before-->\r\n<?pi x?>\r\n<a/>\r\n<!--after-->\r\n",
        // an entity reference inside an attribute value is written back as written
        "<!DOCTYPE a [<!ENTITY e \"v\">]>\r\n<a k=\"x&e;&amp;\"/>\r\n",
        // escapes; tab, CR and LF in attribute values survive as references
        "<a k=\"&lt;&amp;&quot;'&#9;&#10;&#13;&gt;\">&lt;&amp;&gt;&#13;\"'</a>\r\n",
        // inside mixed content nothing is indented, at any depth
        "<p>t<b><i/><i>\r\n</i></b></p>\r\n",
        // xml:space="preserve": written as it stands
        "<a xml:space=\"preserve\"> <b/>\r\n\t<c/> </a>\r\n",
    });
}

TEST(DomSerialise, NormalisingInputs)
{
    // Pairs of input and saved text. Line ends are read as LF and written as CR LF, so "x\r\ny"
    // comes out as it went in. A raw newline in an attribute value is turned into a space by XML's
    // own rules, giving k="x y"; to keep a newline it has to be written as a reference. Quotes are
    // normalised to double ones in attributes but kept as written in the XML declaration.
    const std::pair<const char*, const char*> cases[] = {
        {"<a>\n  <b/>\n  <c> </c>\n</a>", "<a>\r\n\t<b/>\r\n\t<c> </c>\r\n</a>\r\n"},
        {"<a>&#65;&#x42;</a>", "<a>AB</a>\r\n"},
        {"<a k='\"'/>", "<a k=\"&quot;\"/>\r\n"},
        {"<a>x\r\ny</a>", "<a>x\r\ny</a>\r\n"},
        {"<a></a>", "<a/>\r\n"},
        {"<a k = \"1\"\n  j='2' ></a >", "<a k=\"1\" j=\"2\"/>\r\n"},
        {"<?xml version='1.0'?><a/>", "<?xml version='1.0'?>\r\n<a/>\r\n"},
        {"<a>]]&gt;</a>", "<a>]]&gt;</a>\r\n"},
        {"<a k=\"x\ny\"/>", "<a k=\"x y\"/>\r\n"},
        {"  <!--c-->  <a/>  ", "<!--c-->\r\n<a/>\r\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(roundTrip(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// Which whitespace-only text survives loading: the element's child kinds after load.
TEST(DomSerialise, WhitespaceRule)
{
    // The second string holds one digit per child, its DOM type number: 1 element, 3 text, 4
    // CDATA, 5 entity reference, 7 processing instruction, 8 comment. "3134" thus means text,
    // element, text, CDATA: the CDATA section makes the content mixed, so both spaces stay.
    // Comments and processing instructions do not make it mixed, which is why the spaces beside
    // them go.
    const std::pair<const char*, const char*> cases[] = {
        {"<a> <b/> </a>", "1"},                                     // element content: dropped
        {"<a> <!--c--> </a>", "8"},
        {"<a> <?p?> </a>", "7"},
        {"<a> </a>", "3"},                                          // nothing else: kept
        {"<a>x <b/> </a>", "313"},                                  // mixed: kept
        {"<a> <b/> <![CDATA[c]]></a>", "3134"},
        {"<!DOCTYPE a [<!ENTITY e 'v'>]><a> <b/> &e;</a>", "3135"},
        {"<a xml:space=\"preserve\"> <b/> </a>", "313"},
        {"<r xml:space=\"preserve\"><a> <b/> </a></r>", "313"},     // inherited
        {"<r xml:space=\"preserve\"><a xml:space=\"default\"> <b/> </a></r>", "1"},
        {"<p>x<a> <i/> </a></p>", "1"},                             // decided per parent
    };
    for (const auto& [in, kinds] : cases) {
        Document d;
        ASSERT_TRUE(d.loadXML(QString::fromUtf8(in))) << in;
        Node* a = d.documentElement();
        // Where the document element is a wrapper, the element under test is its last child. In
        // <p>x<a> <i/> </a></p> child 0 is the text "x" and child 1 is a, so a new wrapped case
        // must keep a at the end.
        if (a->nodeName() != QLatin1String("a")) a = a->child(a->childCount() - 1);
        QString got;
        for (int i = 0; i < a->childCount(); ++i) got += QString::number(a->child(i)->nodeTypeValue());
        EXPECT_EQ(got, QString::fromUtf8(kinds)) << in;
    }
}

// Whitespace that is kept keeps its own characters, also where runs of the same length
// (long ones too) differ and repeat.
TEST(DomSerialise, KeptWhitespaceIsItsOwn)
{
    // The runs come in groups of equal length: four of 2 characters, three of 300 and two of 72,
    // some equal and some differing only in the last character. Text that was shared or looked up
    // by length, or by its first characters, would give one run the content of another.
    const QString runs[] = {" \t", "\t ", "\n\n", " \t", QString(300, ' '), QString(299, ' ') + "\t",
                            QString(300, ' '), "\r\n" + QString(70, '\t'), "\r\n" + QString(69, '\t') + " "};
    QString text = "<r>";
    // The newline and spaces after each </a> stand in r, which otherwise holds elements alone, so
    // they are dropped on load. That is what makes r's child count equal the number of runs and
    // lets index i serve for both.
    for (const QString& run : runs)
        text += "<a>" + run + "</a>\n  ";
    text += "</r>";
    Document d;
    ASSERT_TRUE(d.loadXML(text));
    Node* r = d.documentElement();
    ASSERT_EQ(r->childCount(), int(std::size(runs)));
    for (int i = 0; i < r->childCount(); ++i) {
        // runs is const, so the replacement works on a copy. The 72-character runs that start with
        // CR LF are expected as 71 characters.
        const QString expected = QString(runs[i]).replace("\r\n", "\n");  // line ends as read
        EXPECT_EQ(r->child(i)->child(0)->nodeValue(), expected) << i;
    }
}

// Puts nodes into the tree that a parser would not have produced, such as empty text, whitespace
// beside elements, and data holding the markup's own end marks, and then asks only that the saved
// text be stable.
TEST(DomSerialise, IdempotentAfterEditing)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<r><a/><m>t<i/></m><s xml:space=\"preserve\"><k/></s></r>")));
    Node* r = d.documentElement();
    // whitespace and empty text put into element-only content
    r->insertBefore(d.createTextNode(QStringLiteral("  \n")), r->child(1));
    // An empty text node writes no characters, so it cannot come back from the file. The reread
    // tree has one node fewer here, and the saved text must be the same all the same.
    r->child(0)->appendChild(d.createTextNode(QString()));
    // awkward data
    r->appendChild(d.createCDATASection(QStringLiteral("a]]>b")));
    // This text makes r's content mixed, so nothing directly inside r is indented on saving. It
    // holds a lone CR and a CR LF, which need different treatment to survive the reader's turning
    // of line ends into LF.
    r->appendChild(d.createTextNode(QStringLiteral("cr\rlf\r\n<&>")));
    r->appendChild(d.createComment(QStringLiteral("line\r\nend")));
    // The indexes count the text inserted above: r now starts with a, the whitespace text, m, s.
    // So child 2 is m, which already has text, and child 3 is s, where xml:space="preserve" holds.
    r->child(2)->appendChild(d.createTextNode(QStringLiteral(" ")));
    r->child(3)->appendChild(d.createTextNode(QStringLiteral("\n ")));
    Node* e = r->appendChild(d.createElement(QStringLiteral("e")));
    e->setAttribute(QStringLiteral("v"), QStringLiteral("tab\tnl\ncr\r\"<&>"));
    e->appendChild(d.createElement(QStringLiteral("f")));
    e->appendChild(d.createTextNode(QStringLiteral("\t")));
    expectIdempotent(d);

    // the edited content in an element-only parent, indented
    Document d2;
    ASSERT_TRUE(d2.loadXML(QStringLiteral("<r><a/></r>")));
    // The space stays in the tree but is not saved, because its parent otherwise holds elements
    // alone. In memory the element has three children, a, the space and b; after a reread it has
    // two.
    d2.documentElement()->appendChild(d2.createTextNode(QStringLiteral(" ")));
    d2.documentElement()->appendChild(d2.createElement(QStringLiteral("b")));
    EXPECT_EQ(d2.xml(), QStringLiteral("<r>\r\n\t<a/>\r\n\t<b/>\r\n</r>\r\n"));
    expectIdempotent(d2);
}

TEST(DomSerialise, IdempotentOnFixtures)
{
    // These are literals, not the fixture files. Just the stability of the saved text is checked,
    // so the exact form of a first save is not pinned down here; the expectations for that are in
    // the tests that spell out their output.
    const char* cases[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"<x>v</x>\"><!ENTITY f \"fv\">]><a>\n <b>&e;</b>\n <c k=\"&f;\"/></a>",
        "<a>\n\t<b>x <i>y</i> <![CDATA[z]]></b>\n\t<c>\n\t\t<d/>\n\t</c>\n</a>",
        "<a xmlns=\"urn:x\" xmlns:p=\"urn:p\"><p:b p:k=\"1\"><c/></p:b>text<!--c--><?pi d?></a>",
        "<a><![CDATA[]]></a>",
        "<a><b xml:space=\"preserve\">  <c>  <d/>  </c>  </b></a>",
    };
    for (const char* c : cases) {
        Document d;
        ASSERT_TRUE(d.loadXML(QString::fromUtf8(c))) << c;
        expectIdempotent(d);
    }
}

TEST(DomSerialise, IndentationIsCappedForDeepNesting)
{
    QString in;
    for (int i = 0; i < 100; ++i) in += QStringLiteral("<a>");
    for (int i = 0; i < 100; ++i) in += QStringLiteral("</a>");
    Document d;
    ASSERT_TRUE(d.loadXML(in));
    const QString out = d.xml();
    // The document element is at depth 0, so depth 64 is the first to have 64 tabs, cap or no cap.
    // This check shows that indentation does reach 64; the next one, that nothing at depth 65 to
    // 99 goes beyond it.
    EXPECT_TRUE(out.contains(QStringLiteral("\r\n") + QString(64, QLatin1Char('\t')) + QStringLiteral("<a>")));
    EXPECT_FALSE(out.contains(QString(65, QLatin1Char('\t'))));
    expectIdempotent(d);
}

// The node kinds of the tree labels: element, text, comment, PI, CDATA.
TEST(DomNodes, KindsNamesAndMarkup)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a k=\"v\"><b/>hi<!--c--><?p d?><![CDATA[e]]></a>")));
    Node* a = d.documentElement();
    EXPECT_EQ(a->startTag(), QStringLiteral("<a k=\"v\">"));
    EXPECT_TRUE(a->xml().startsWith(a->startTag()));
    ASSERT_EQ(a->childCount(), 5);
    // The three arrays run in parallel with the children of a, in document order. The types are
    // the DOM numbers, and the tree labels depend on the pairing of number, name and markup.
    const int types[] = {1, 3, 8, 7, 4};
    const char* names[] = {"b", "#text", "#comment", "p", "#cdata-section"};
    const char* markup[] = {"<b/>", "hi", "<!--c-->", "<?p d?>", "<![CDATA[e]]>"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(a->child(i)->nodeTypeValue(), types[i]);
        EXPECT_EQ(a->child(i)->nodeName(), QString::fromUtf8(names[i]));
        EXPECT_EQ(a->child(i)->xml(), QString::fromUtf8(markup[i]));
        // None of these nodes has content between a start and an end tag, so the start tag is the
        // node's whole markup. For b that includes the slash of the empty element.
        EXPECT_EQ(a->child(i)->startTag(), QString::fromUtf8(markup[i]));
    }
    EXPECT_EQ(a->child(1)->nodeValue(), QStringLiteral("hi"));
    EXPECT_EQ(a->child(3)->nodeValue(), QStringLiteral("d"));
    // text() joins the text "hi" and the CDATA content "e"; the comment and the processing
    // instruction between them add nothing.
    EXPECT_EQ(a->text(), QStringLiteral("hie"));
}

TEST(DomNodes, DocumentTypeAndEntityReference)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral(
        "<!DOCTYPE a PUBLIC \"pub\" \"sys.dtd\" [<!ENTITY e \"ev\">]><a k=\"&e;!\">x&e;</a>")));
    Node* dt = d.child(0);
    ASSERT_EQ(dt->nodeType(), NodeType::DocumentType);
    EXPECT_EQ(dt->nodeName(), QStringLiteral("a"));
    EXPECT_EQ(dt->publicId(), QStringLiteral("pub"));
    EXPECT_EQ(dt->systemId(), QStringLiteral("sys.dtd"));
    EXPECT_EQ(dt->internalSubset(), QStringLiteral("<!ENTITY e \"ev\">"));
    // The public and system identifiers have accessors of their own and must not turn up in the
    // attribute list.
    EXPECT_TRUE(dt->attributes().empty());
    Node* a = d.documentElement();
    // Reading an attribute gives the expanded value: with e defined as "ev", the written &e;!
    // reads as ev!. The written form is kept apart from it for saving.
    EXPECT_EQ(a->getAttribute(QStringLiteral("k")), QStringLiteral("ev!"));
    ASSERT_EQ(a->childCount(), 2);
    // In element content the reference stays a node of its own, type 5, named after the entity,
    // while text() of the parent includes what it stands for.
    EXPECT_EQ(a->child(1)->nodeTypeValue(), 5);
    EXPECT_EQ(a->child(1)->nodeName(), QStringLiteral("e"));
    EXPECT_EQ(a->text(), QStringLiteral("xev"));
    // a new value replaces the written form
    a->setAttribute(QStringLiteral("k"), QStringLiteral("&e;"));
    // setAttribute takes a plain value, not markup. The ampersand is therefore escaped on writing,
    // and the five characters "&e;" plus its escape do not become an entity reference again.
    EXPECT_EQ(a->startTag(), QStringLiteral("<a k=\"&amp;e;\">"));
}

TEST(DomNodes, NamespaceResolution)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral(
        "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a><b xmlns=\"\"/><p:c xmlns:p=\"urn:inner\"/></p:a></r>")));
    Node* r = d.documentElement();
    Node* a = r->child(0);
    EXPECT_EQ(r->namespaceURI(), QStringLiteral("urn:d"));
    EXPECT_EQ(a->namespaceURI(), QStringLiteral("urn:p"));
    EXPECT_EQ(a->prefix(), QStringLiteral("p"));
    EXPECT_EQ(a->baseName(), QStringLiteral("a"));
    // xmlns="" takes back the default namespace that r declares. QString compares null and empty
    // as equal, so this check accepts either.
    EXPECT_EQ(a->child(0)->namespaceURI(), QString());
    // A declaration counts for the element that carries it, so p:c resolves through its own
    // xmlns:p and not through the one on r.
    EXPECT_EQ(a->child(1)->namespaceURI(), QStringLiteral("urn:inner"));
    // nodes added later resolve from where they now stand
    Node* n = a->appendChild(d.createElement(QStringLiteral("p:n")));
    EXPECT_EQ(n->namespaceURI(), QStringLiteral("urn:p"));
    Node* m = n->appendChild(d.createElement(QStringLiteral("m")));
    // m has no prefix, so the lookup climbs past n and a to the default namespace on r. It does
    // not take over the namespace of its parent.
    EXPECT_EQ(m->namespaceURI(), QStringLiteral("urn:d"));
    std::unique_ptr<Node> detached = a->removeChild(n);
    // Once removed, n has no ancestors that declare p, so the answer changes from urn:p to empty.
    // A namespace read before a node is moved must not be relied on afterwards.
    EXPECT_EQ(detached->namespaceURI(), QString());
    // The xml prefix is bound by the XML namespaces standard itself, so it resolves even on an
    // element that has no parent.
    EXPECT_EQ(d.createElement(QStringLiteral("xml:x"))->namespaceURI(),
              QStringLiteral("http://www.w3.org/XML/1998/namespace"));
}

TEST(DomNodes, EditingOperations)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<r><a/><b/><c/></r>")));
    Node* r = d.documentElement();
    Node* a = r->child(0);
    Node* b = r->child(1);
    Node* c = r->child(2);
    EXPECT_EQ(b->indexInParent(), 1);
    EXPECT_EQ(b->nextSibling(), c);
    EXPECT_EQ(b->previousSibling(), a);
    EXPECT_EQ(a->parentNode(), r);
    EXPECT_EQ(r->nextSibling(), nullptr);

    // The parent takes over the new node and gives back a plain pointer to it. The order is now a,
    // x, b, c, which moves c from index 2 to 3.
    Node* x = r->insertBefore(d.createElement(QStringLiteral("x")), b);
    EXPECT_EQ(x->indexInParent(), 1);
    EXPECT_EQ(c->indexInParent(), 3);
    // removeChild hands ownership to the caller. The siblings close up to x, b, c at 0, 1 and 2,
    // and the removed node reports no parent and index -1.
    std::unique_ptr<Node> gone = r->removeChild(a);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->parentNode(), nullptr);
    EXPECT_EQ(gone->indexInParent(), -1);
    EXPECT_EQ(x->indexInParent(), 0);
    // a takes c's place at index 2 and c comes back to the caller. old must stay in scope: it
    // keeps c alive for the two calls below, which pass c as a node that is not a child of r and
    // expect null instead of a change.
    std::unique_ptr<Node> old = r->replaceChild(std::move(gone), c);
    EXPECT_EQ(old.get(), c);
    EXPECT_EQ(r->child(2)->nodeName(), QStringLiteral("a"));
    EXPECT_EQ(r->removeChild(c), nullptr);  // no longer a child
    EXPECT_EQ(r->insertBefore(d.createElement(QStringLiteral("y")), c), nullptr);
    EXPECT_EQ(r->child(5), nullptr);
    EXPECT_EQ(r->child(-1), nullptr);
    EXPECT_EQ(d.xml(), QStringLiteral("<r>\r\n\t<x/>\r\n\t<b/>\r\n\t<a/>\r\n</r>\r\n"));

    // text nodes hold no children
    EXPECT_EQ(d.createTextNode(QStringLiteral("t"))->appendChild(d.createElement(QStringLiteral("z"))), nullptr);

    // attributes: replace keeps the place, new ones append
    b->setAttribute(QStringLiteral("k"), QStringLiteral("1"));
    // The order of these calls is what is tested: k, then j, then k again. Setting k a second time
    // changes the value where it stands, giving k="3" j="2". The name with a space is ignored
    // without any return value to tell the caller.
    b->setAttribute(QStringLiteral("j"), QStringLiteral("2"));
    b->setAttribute(QStringLiteral("k"), QStringLiteral("3"));
    b->setAttribute(QStringLiteral("bad name"), QStringLiteral("4"));
    EXPECT_EQ(b->startTag(), QStringLiteral("<b k=\"3\" j=\"2\"/>"));
    b->removeAttribute(QStringLiteral("k"));
    EXPECT_FALSE(b->hasAttribute(QStringLiteral("k")));
    b->setNodeName(QStringLiteral("bb"));
    // A name that may not start with a digit is turned down and the element keeps bb, so a caller
    // who needs to know must check the name beforehand.
    b->setNodeName(QStringLiteral("1x"));
    EXPECT_EQ(b->startTag(), QStringLiteral("<bb j=\"2\"/>"));

    // document level
    Node* top = d.insertBefore(d.createComment(QStringLiteral("c")), r);
    EXPECT_EQ(top->nextSibling(), r);
    // Comments beside the document element count as children of the document, so inserting one
    // moves r from 0 to 1 while documentElement() still finds it.
    EXPECT_EQ(r->indexInParent(), 1);
    EXPECT_EQ(d.documentElement(), r);
    EXPECT_EQ(d.xml().left(10), QStringLiteral("<!--c-->\r\n"));
    // The returned owner is a temporary, so the comment is destroyed here and top must not be used
    // after this line.
    ASSERT_TRUE(d.removeChild(top));
    EXPECT_EQ(r->indexInParent(), 0);
}

TEST(DomNodes, CloneDeepAndShallow)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<r k=\"v\"><a>t<b/></a><!--c--></r>")));
    Node* r = d.documentElement();
    std::unique_ptr<Node> deep = r->cloneNode(true);
    std::unique_ptr<Node> shallow = r->cloneNode(false);
    // The clone has no parent, but inside it the links must point within the copy: the child's
    // parent is the clone itself, not r. The shallow copy keeps the attributes and loses the
    // children, so it is written as an empty element.
    EXPECT_EQ(deep->xml(), r->xml());
    EXPECT_EQ(deep->parentNode(), nullptr);
    EXPECT_EQ(deep->child(0)->parentNode(), deep.get());
    EXPECT_EQ(deep->child(1)->indexInParent(), 1);
    EXPECT_EQ(shallow->xml(), QStringLiteral("<r k=\"v\"/>"));
    deep->child(0)->setAttribute(QStringLiteral("z"), QStringLiteral("1"));
    EXPECT_FALSE(r->child(0)->hasAttribute(QStringLiteral("z")));
    // a clone can be appended, repeatedly
    r->appendChild(deep->cloneNode(true));
    // Appending gives the clone away and leaves deep null, so it has to come after the last use of
    // deep. The count is the two original children and the two copies.
    r->appendChild(std::move(deep));
    EXPECT_EQ(r->childCount(), 4);
}

TEST(DomNodes, Names)
{
    // A name may hold one colon with something valid on both sides, so p:a passes while a:, :a and
    // a:b:c do not. The middle dot in the last valid name is allowed because it is not the first
    // character.
    const char* valid[] = {"a", "Element", "_x", "p:a", "a-b.c1", "\xC3\xA9t\xC3\xA9", "x\xC2\xB7y"};
    const char* invalid[] = {"", "1abc", "a b", "-a", "a:", ":a", "a:b:c", "a<b", "a&b"};
    for (const char* n : valid) {
        EXPECT_TRUE(isValidName(QString::fromUtf8(n))) << n;
        EXPECT_TRUE(nameError(QString::fromUtf8(n)).isEmpty()) << n;
    }
    for (const char* n : invalid) {
        EXPECT_FALSE(isValidName(QString::fromUtf8(n))) << n;
        EXPECT_FALSE(nameError(QString::fromUtf8(n)).isEmpty()) << n;
    }
    Document d;
    // Creating a node with a bad name yields null instead of throwing, so the result has to be
    // checked before use. nameError gives the reason, and for 1abc it must mention the offending
    // character.
    EXPECT_EQ(d.createElement(QStringLiteral("1abc")), nullptr);
    EXPECT_EQ(d.createElement(QStringLiteral("a b")), nullptr);
    EXPECT_TRUE(nameError(QStringLiteral("1abc")).contains(QLatin1Char('1')));
    ASSERT_NE(d.createElement(QStringLiteral("ok")), nullptr);
    EXPECT_EQ(d.createElement(QStringLiteral("ok"))->nodeName(), QStringLiteral("ok"));
    EXPECT_EQ(d.createProcessingInstruction(QStringLiteral("9"), QString()), nullptr);
}

TEST(DomNodes, DetachedNodesOutliveTheirDocument)
{
    QString big = QStringLiteral("<!--top--><r>");
    for (int i = 0; i < 20000; ++i) big += QStringLiteral("<e n=\"%1\">t%1</e>").arg(i);
    big += QStringLiteral("</r>");
    auto d = std::make_unique<Document>();
    ASSERT_TRUE(d->loadXML(big));
    Node* r = d->documentElement();
    std::unique_ptr<Node> early = r->removeChild(r->child(3));
    // Taking out child 3 has already moved the later ones down by one, so index 19000 now holds
    // the element numbered 19001. That is the number expected further down.
    std::unique_ptr<Node> late = r->removeChild(r->child(19000));
    std::unique_ptr<Node> comment = d->removeChild(d->child(0));
    ASSERT_TRUE(early && late && comment);
    // Reloading and then dropping the document must leave the detached nodes intact,
    // also while they sit in another document that is itself reloaded.
    ASSERT_TRUE(d->loadXML(big));
    Document other;
    ASSERT_TRUE(other.loadXML(QStringLiteral("<o/>")));
    Node* moved = other.documentElement()->appendChild(std::move(late));
    d.reset();
    ASSERT_TRUE(Document().loadXML(big));  // reuses freed memory
    EXPECT_EQ(early->xml(), QStringLiteral("<e n=\"3\">t3</e>"));
    EXPECT_EQ(comment->xml(), QStringLiteral("<!--top-->"));
    EXPECT_EQ(moved->xml(), QStringLiteral("<e n=\"19001\">t19001</e>"));
    EXPECT_EQ(other.xml(), QStringLiteral("<o>\r\n\t<e n=\"19001\">t19001</e>\r\n</o>\r\n"));
    // Takes the node out of its second document before that one is reloaded. From here on, back is
    // its sole owner, and the node must still read correctly after the reload.
    std::unique_ptr<Node> back = other.documentElement()->removeChild(moved);
    ASSERT_TRUE(other.loadXML(QStringLiteral("<p/>")));
    EXPECT_EQ(back->child(0)->nodeValue(), QStringLiteral("t19001"));
    // early and back came from the same load of the same document. Destroying one must not take
    // away the data that the other still reads.
    early.reset();
    EXPECT_EQ(back->getAttribute(QStringLiteral("n")), QStringLiteral("19001"));
}

TEST(DomNodes, RepeatedValuesStayApart)
{
    // Many distinct short values, each written several times, read back unchanged,
    // and editing one copy leaves the others alone.
    QString in = QStringLiteral("<r>");
    // Child k holds the value k % 3000, so children 0, 3000 and 6000 all carry v0 and w0. Editing
    // child 0 and reading child 3000 below therefore compares two copies of the same value.
    for (int rep = 0; rep < 3; ++rep)
        for (int i = 0; i < 3000; ++i) in += QStringLiteral("<e v=\"v%1\">w%1</e>").arg(i);
    in += QStringLiteral("</r>");
    Document d;
    ASSERT_TRUE(d.loadXML(in));
    Node* r = d.documentElement();
    ASSERT_EQ(r->childCount(), 9000);
    for (int k = 0; k < 9000; ++k) {
        const Node* e = r->child(k);
        ASSERT_EQ(e->getAttribute(QStringLiteral("v")), QStringLiteral("v%1").arg(k % 3000)) << k;
        ASSERT_EQ(e->child(0)->nodeValue(), QStringLiteral("w%1").arg(k % 3000)) << k;
    }
    r->child(0)->setAttribute(QStringLiteral("v"), QStringLiteral("changed"));
    r->child(0)->child(0)->setNodeValue(QStringLiteral("changed"));
    EXPECT_EQ(r->child(3000)->getAttribute(QStringLiteral("v")), QStringLiteral("v0"));
    EXPECT_EQ(r->child(3000)->child(0)->nodeValue(), QStringLiteral("w0"));
}

TEST(DomNodes, NamespaceDeclarationLookalikes)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral(
        "<r xmlns:pq=\"urn:pq\" xmlnsxp=\"no\" xmlns:p=\"urn:p\"><p:a xmlnsp=\"no\"/><pq:b/><c/></r>")));
    // xmlnsxp and xmlnsp have no colon after xmlns, so they are ordinary attributes. Were xmlnsp
    // taken as a declaration of p, p:a would resolve to "no". pq is declared before p and begins
    // with it, so prefixes must be matched over their whole length.
    Node* r = d.documentElement();
    EXPECT_EQ(r->child(0)->namespaceURI(), QStringLiteral("urn:p"));
    EXPECT_EQ(r->child(1)->namespaceURI(), QStringLiteral("urn:pq"));
    EXPECT_EQ(r->child(2)->namespaceURI(), QString());
}

TEST(DomNodes, StartTagOfElementWithEmptyTextChildren)
{
    Document d;
    struct Case {
        std::vector<QString> kids;  // "" an empty text node, "t" text, "e" an element
        const char* tag;
    };
    const Case cases[] = {
        {{}, "<a k=\"v\"/>"},
        {{""}, "<a k=\"v\"/>"},
        {{"", ""}, "<a k=\"v\"/>"},
        {{"", "t"}, "<a k=\"v\">"},
        {{"", "e"}, "<a k=\"v\">"},
    };
    // An empty text node writes nothing, so an element holding only such nodes must still get the
    // short form with the slash. A test for the mere presence of children would write <a k="v"> in
    // the second and third case.
    for (const Case& c : cases) {
        std::unique_ptr<Node> a = d.createElement(QStringLiteral("a"));
        a->setAttribute(QStringLiteral("k"), QStringLiteral("v"));
        for (const QString& k : c.kids) {
            if (k == QLatin1String("e")) a->appendChild(d.createElement(QStringLiteral("b")));
            else a->appendChild(d.createTextNode(k));
        }
        EXPECT_EQ(a->startTag(), QString::fromUtf8(c.tag)) << c.kids.size();
        // Without its last character, the short tag still ends in the slash, so in the first three
        // cases xml() must choose the empty form too. For the last two cases the remainder is <a
        // k="v", which begins both forms.
        EXPECT_TRUE(a->xml().startsWith(a->startTag().chopped(1)));
    }
}

// Empty identifiers are given identifiers: written back as they were.
TEST(DomSerialise, EmptyDocumentTypeIdentifiers)
{
    // An identifier given as "" and one not given at all must be told apart. The last case, with
    // no identifiers, shows the other side: nothing may be added there.
    expectUnchanged({
        "<!DOCTYPE a PUBLIC \"-//X//DTD A//EN\" \"\">\r\n<a/>\r\n",
        "<!DOCTYPE a SYSTEM \"\">\r\n<a/>\r\n",
        "<!DOCTYPE a PUBLIC \"\" \"a.dtd\">\r\n<a/>\r\n",
        "<!DOCTYPE a PUBLIC \"\" \"\" [<!ENTITY e \"v\">]>\r\n<a/>\r\n",
        "<!DOCTYPE a>\r\n<a/>\r\n",
    });
}

// A leading U+FEFF in a value is a character like any other.
TEST(DomSerialise, LeadingFeffIsKept)
{
    const QString bom(QChar(0xFEFF));
    // Some literals are split after \xBF because a hex escape takes in every hex digit that
    // follows: in "\xBF" "c" the c would otherwise join the escape. U+FEFF may even start an
    // element name, as it lies in the range U+FDF0 to U+FFFD that XML allows there.
    const struct {
        const char* bytes;
        const char* markup;
    } cases[] = {
        {"<r>\xEF\xBB\xBFword</r>", "<r>\xEF\xBB\xBFword</r>"},
        {"<r>\xEF\xBB\xBF\xEF\xBB\xBFtwo</r>", "<r>\xEF\xBB\xBF\xEF\xBB\xBFtwo</r>"},
        {"<r k=\"\xEF\xBB\xBFv\"/>", "<r k=\"\xEF\xBB\xBFv\"/>"},
        {"<r><!--\xEF\xBB\xBF" "c--></r>", "<r>\r\n\t<!--\xEF\xBB\xBF" "c-->\r\n</r>"},
        {"<r><?p \xEF\xBB\xBF" "d?></r>", "<r>\r\n\t<?p \xEF\xBB\xBF" "d?>\r\n</r>"},
        {"<r><![CDATA[\xEF\xBB\xBF" "c]]></r>", "<r><![CDATA[\xEF\xBB\xBF" "c]]></r>"},
        {"<r><\xEF\xBB\xBFn/></r>", "<r>\r\n\t<\xEF\xBB\xBFn/>\r\n</r>"},
    };
    for (const auto& c : cases) {
        for (bool fromBytes : {true, false}) {
            Document d;
            const bool ok = fromBytes ? d.loadBytes(QByteArray(c.bytes)) : d.loadXML(QString::fromUtf8(c.bytes));
            ASSERT_TRUE(ok) << c.bytes << ": " << d.parseError().reason.toStdString();
            EXPECT_EQ(d.documentElement()->xml(), QString::fromUtf8(c.markup)) << c.bytes;
            // The expected text goes through fromUtf8 as well, so a character lost on both sides
            // would still compare equal. This check asks for the character itself.
            EXPECT_TRUE(d.documentElement()->xml().contains(bom));
        }
    }
    Document d;
    ASSERT_TRUE(d.loadBytes("<r>\xEF\xBB\xBFword</r>"));
    EXPECT_EQ(d.documentElement()->text(), bom + QStringLiteral("word"));
    // a byte order mark before the document is still no text
    ASSERT_TRUE(d.loadBytes("\xEF\xBB\xBF<r>x</r>"));
    EXPECT_EQ(d.xml(), QStringLiteral("<r>x</r>\r\n"));
}

// A saved file has one kind of line end, CR LF, and reads back the same.
TEST(DomSerialise, EveryLineEndIsCrLf)
{
    // Holds a bare LF in each place the writer has to handle separately: the document type,
    // comments, a processing instruction, text, CDATA and preserved whitespace. The newline in the
    // attribute is a reference, and it must stay one, since a raw line end there would be read
    // back as a space.
    const QString in = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ENTITY e \"v\">\n]>\n<!--top\ncomment-->\n<a k=\"x&#10;y\">\n"
        "\t<!--two\nlines-->\n\t<?pi one\ntwo?>\n\t<m>text\nover lines<![CDATA[cdata\nlines]]>&e;</m>\n"
        "\t<p xml:space=\"preserve\">\n<i/>\n</p>\n</a>\n");
    Document d;
    ASSERT_TRUE(d.loadXML(in));
    const QString out = d.xml();
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == QLatin1Char('\n')) {
            ASSERT_TRUE(i > 0 && out[i - 1] == QLatin1Char('\r')) << "bare LF at " << i;
        }
        if (out[i] == QLatin1Char('\r')) {
            ASSERT_TRUE(i + 1 < out.size() && out[i + 1] == QLatin1Char('\n')) << "bare CR at " << i;
        }
    }
    EXPECT_TRUE(out.contains(QStringLiteral("k=\"x&#10;y\"")));
    EXPECT_TRUE(out.contains(QStringLiteral("<!--two\r\nlines-->")));
    EXPECT_TRUE(out.contains(QStringLiteral("<![CDATA[cdata\r\nlines]]>")));
    Document back;
    ASSERT_TRUE(back.loadXML(out));
    EXPECT_EQ(domtest::describe(back), domtest::describe(d));
    EXPECT_EQ(back.xml(), out);

    // text set with CR, LF and CR LF: each reads back as set
    Document e;
    ASSERT_TRUE(e.loadXML(QStringLiteral("<a>x</a>")));
    e.documentElement()->child(0)->setNodeValue(QStringLiteral("1\n2\r3\r\n4"));
    // LF becomes CR LF, a lone CR becomes &#13;, and CR LF becomes &#13; followed by CR LF. The
    // reader turns the raw CR LF into LF and the reference into CR, which restores 1\n2\r3\r\n4
    // exactly. Writing the CR raw would lose it.
    EXPECT_EQ(e.xml(), QStringLiteral("<a>1\r\n2&#13;3&#13;\r\n4</a>\r\n"));
    ASSERT_TRUE(back.loadXML(e.xml()));
    EXPECT_EQ(back.documentElement()->text(), QStringLiteral("1\n2\r3\r\n4"));
}

// xml:space given a default by the internal subset counts like a written one.
TEST(DomSerialise, XmlSpaceDefaultedByTheSubset)
{
    // Preserving and indenting can alternate by level. In the fourth case r preserves, so a
    // follows <r> with no line break, but a itself is back to the default and sits at depth 1: its
    // child b gets two tabs and its end tag one.
    const std::pair<const char*, const char*> cases[] = {
        {"<!DOCTYPE a [<!ATTLIST a xml:space (default|preserve) \"preserve\">]><a> <b/> </a>",
         "<!DOCTYPE a [<!ATTLIST a xml:space (default|preserve) \"preserve\">]>\r\n<a> <b/> </a>\r\n"},
        // fixed, and inherited by the children
        {"<!DOCTYPE r [<!ATTLIST a xml:space CDATA #FIXED \"preserve\">]><r><a> <b> <c/> </b> </a></r>",
         "<!DOCTYPE r [<!ATTLIST a xml:space CDATA #FIXED \"preserve\">]>\r\n<r>\r\n\t<a> <b> <c/> </b> </a>\r\n</r>\r\n"},
        // a written value wins over the default
        {"<!DOCTYPE a [<!ATTLIST a xml:space CDATA \"preserve\">]><a xml:space=\"default\"> <b/> </a>",
         "<!DOCTYPE a [<!ATTLIST a xml:space CDATA \"preserve\">]>\r\n<a xml:space=\"default\">\r\n\t<b/>\r\n</a>\r\n"},
        // a "default" default ends a written preserve; the first declaration holds
        {"<!DOCTYPE r [<!ATTLIST a xml:space CDATA \"default\"><!ATTLIST a xml:space CDATA \"preserve\">]>"
         "<r xml:space=\"preserve\"><a> <b/> </a></r>",
         "<!DOCTYPE r [<!ATTLIST a xml:space CDATA \"default\"><!ATTLIST a xml:space CDATA \"preserve\">]>\r\n"
         "<r xml:space=\"preserve\"><a>\r\n\t\t<b/>\r\n\t</a></r>\r\n"},
        // only xml:space itself, not an attribute of that local name
        {"<!DOCTYPE a [<!ATTLIST a space CDATA \"preserve\">]><a> <b/> </a>",
         "<!DOCTYPE a [<!ATTLIST a space CDATA \"preserve\">]>\r\n<a>\r\n\t<b/>\r\n</a>\r\n"},
    };
    for (const auto& [in, out] : cases) {
        Document d;
        ASSERT_TRUE(d.loadXML(QString::fromUtf8(in))) << in;
        EXPECT_EQ(d.xml(), QString::fromUtf8(out)) << in;
        expectIdempotent(d);
    }
    Document d;
    // Uses the #FIXED case, where a inherits nothing and gets "preserve" from the subset alone.
    // Its three children are a space, b and a space, so both the loading and the writing of a
    // single node follow the default.
    ASSERT_TRUE(d.loadXML(QString::fromUtf8(cases[1].first)));
    Node* a = d.documentElement()->child(0);
    EXPECT_EQ(a->xml(), QStringLiteral("<a> <b> <c/> </b> </a>"));
    ASSERT_EQ(a->childCount(), 3);
    EXPECT_EQ(a->child(1)->xml(), QStringLiteral("<b> <c/> </b>"));
    // The default steers whitespace but is not reported as an attribute. If it were, it could end
    // up in the saved markup as something the user did not write.
    EXPECT_FALSE(a->hasAttribute(QStringLiteral("xml:space")));
}

// What the user wrote stays, even a declaration of the xml prefix.
TEST(DomSerialise, XmlPrefixDeclarationKept)
{
    // The xml prefix is bound without any declaration, so these add no meaning and would be easy
    // to drop as redundant. The second case also checks that such a declaration keeps its place
    // among the other attributes.
    expectUnchanged({
        "<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" k=\"1\"/>\r\n",
        "<a b=\"0\" xmlns:p=\"urn:p\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" p:k=\"1\" xmlns=\"urn:d\"/>\r\n",
        "<r>\r\n\t<a xml:lang=\"en\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>\r\n</r>\r\n",
    });
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" k=\"1\"/>")));
    EXPECT_EQ(d.documentElement()->getAttribute(QStringLiteral("xmlns:xml")),
              QStringLiteral("http://www.w3.org/XML/1998/namespace"));
}

// Labels are cut at the first '>' of the start tag: none may stand in an attribute value.
TEST(DomSerialise, GreaterThanEscapedInAttributeValues)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<!DOCTYPE r [<!ENTITY e \"v\">]><r><b k=\"x&gt;y\" j=\"2\"/><c k=\"&e;>\"/></r>")));
    Node* b = d.documentElement()->child(0);
    EXPECT_EQ(b->getAttribute(QStringLiteral("k")), QStringLiteral("x>y"));
    EXPECT_EQ(b->startTag(), QStringLiteral("<b k=\"x&gt;y\" j=\"2\"/>"));
    const QString tag = b->startTag();
    // If the first '>' is also the last character, cutting there gives the whole tag. With a raw
    // '>' in k the cut would stop at <b k="x> and lose the rest.
    EXPECT_EQ(tag.left(tag.indexOf(QLatin1Char('>')) + 1), tag);
    // written with an entity reference: kept as written, '>' escaped
    EXPECT_EQ(d.documentElement()->child(1)->startTag(), QStringLiteral("<c k=\"&e;&gt;\"/>"));
    b->setAttribute(QStringLiteral("n"), QStringLiteral(">"));
    EXPECT_EQ(b->startTag(), QStringLiteral("<b k=\"x&gt;y\" j=\"2\" n=\"&gt;\"/>"));
    expectIdempotent(d);
}

TEST(DomNodes, AttributesByIndexMatchTheList)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<!DOCTYPE r [<!ENTITY e \"E\">]>"
                                         "<r xmlns=\"urn:d\" k=\"a&e;b\" xmlns:p=\"urn:p\" p:j=\"&lt;\" n=\"\"/>")));
    Node* r = d.documentElement();
    // Compares access by index with the list, and also asks for one index past the end and for -1,
    // which must both give an empty string. The ASSERT leaves only the lambda, so the test goes on
    // after a mismatch in size.
    auto check = [&](const char* when) {
        const std::vector<Attribute> list = r->attributes();
        ASSERT_EQ(r->attributeCount(), int(list.size())) << when;
        for (int i = 0; i < r->attributeCount(); ++i) {
            EXPECT_EQ(r->attributeName(i), list[size_t(i)].name) << when << i;
            EXPECT_EQ(r->attributeValue(i), list[size_t(i)].value) << when << i;
        }
        EXPECT_EQ(r->attributeName(r->attributeCount()), QString()) << when;
        EXPECT_EQ(r->attributeValue(-1), QString()) << when;
    };
    // Read by index before the list is ever made, then compared with it.
    const QStringList names{QStringLiteral("xmlns"), QStringLiteral("k"), QStringLiteral("xmlns:p"),
                            QStringLiteral("p:j"), QStringLiteral("n")};
    // Values come back expanded: with e as "E", a&e;b reads aEb, and &lt; reads as a plain "<".
    // Namespace declarations are counted and indexed like other attributes, in written order. The
    // null QString at the end compares equal to the empty value of n.
    const QStringList values{QStringLiteral("urn:d"), QStringLiteral("aEb"), QStringLiteral("urn:p"),
                             QStringLiteral("<"), QString()};
    ASSERT_EQ(r->attributeCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r->attributeName(i), names[i]);
        EXPECT_EQ(r->attributeValue(i), values[i]);
    }
    check("loaded");
    r->setAttribute(QStringLiteral("k"), QStringLiteral("new"));
    // After this, four attributes remain and k is still at index 1, since setting it kept its
    // place and the removed one stood after it.
    r->removeAttribute(QStringLiteral("n"));
    check("edited");
    EXPECT_EQ(r->attributeValue(1), QStringLiteral("new"));
    EXPECT_EQ(d.createTextNode(QStringLiteral("t"))->attributeCount(), 0);
    EXPECT_EQ(d.child(0)->attributeCount(), 0);  // the document type's identifiers are not attributes
}

TEST(DomNodes, ClonesAndOriginalsEditApart)
{
    Document d;
    ASSERT_TRUE(d.loadXML(QStringLiteral("<r><e k=\"v\">t<?p d?><!--c--></e></r>")));
    Node* e = d.documentElement()->child(0);
    std::unique_ptr<Node> copy = e->cloneNode(true);
    // These edits touch e after the copy was made, and the comment edit below touches just the
    // copy. The two results must differ in exactly those places, so neither node may write into
    // data that it shares with the other.
    e->setAttribute(QStringLiteral("k"), QStringLiteral("w"));
    e->child(0)->setNodeValue(QStringLiteral("u"));
    e->setNodeName(QStringLiteral("f"));
    copy->child(2)->setNodeValue(QStringLiteral("x"));
    EXPECT_EQ(e->xml(), QStringLiteral("<f k=\"w\">u<?p d?><!--c--></f>"));
    EXPECT_EQ(copy->xml(), QStringLiteral("<e k=\"v\">t<?p d?><!--x--></e>"));
    // The copy outlives the document it was taken from, and can join a new one.
    ASSERT_TRUE(d.loadXML(QStringLiteral("<s/>")));
    d.documentElement()->appendChild(std::move(copy));
    d.documentElement()->child(0)->child(0)->setNodeName(QStringLiteral("never"));  // a text node has no name to set
    EXPECT_EQ(d.xml(), QStringLiteral("<s>\r\n\t<e k=\"v\">t<?p d?><!--x--></e>\r\n</s>\r\n"));
}
