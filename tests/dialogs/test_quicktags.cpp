// The Quick Tags window: its template list, and insertion into the tree and the text.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include "dialogs/qiktagfrm.h"
#include "tests/dialogs/dlgtest.h"
#include "tests/support/testutil.h"

using qv::dom::Node;

namespace {

// The 66 templates that are not elements, by row.
const char* const kDeclarations[] = {
    "<!-- comments -->",
    "<![CDATA[\\nany characters (including markup)\\n]]>",
    "<![IGNORE[\\nmarkup declarations\\n]]>",
    "<![INCLUDE[\\nmarkup declarations\\n]]>",
    "<!ATTLIST element_name attribute_name (choice_1|choice_2) #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name (choice_1|choice_2) #IMPLIED>",
    "<!ATTLIST element_name attribute_name (choice_1|choice_2) #REQUIRED>",
    "<!ATTLIST element_name attribute_name attribute_type default_value>",
    "<!ATTLIST element_name attribute_name CDATA #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name CDATA #IMPLIED>",
    "<!ATTLIST element_name attribute_name CDATA #REQUIRED>",
    "<!ATTLIST element_name attribute_name ENTITIES #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name ENTITIES #IMPLIED>",
    "<!ATTLIST element_name attribute_name ENTITIES #REQUIRED>",
    "<!ATTLIST element_name attribute_name ENTITY #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name ENTITY #IMPLIED>",
    "<!ATTLIST element_name attribute_name ENTITY #REQUIRED>",
    "<!ATTLIST element_name attribute_name ID #IMPLIED>",
    "<!ATTLIST element_name attribute_name ID #REQUIRED>",
    "<!ATTLIST element_name attribute_name IDREF #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name IDREF #IMPLIED>",
    "<!ATTLIST element_name attribute_name IDREF #REQUIRED>",
    "<!ATTLIST element_name attribute_name IDREFS #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name IDREFS #IMPLIED>",
    "<!ATTLIST element_name attribute_name IDREFS #REQUIRED>",
    "<!ATTLIST element_name attribute_name NMTOKEN #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name NMTOKEN #IMPLIED>",
    "<!ATTLIST element_name attribute_name NMTOKEN #REQUIRED>",
    "<!ATTLIST element_name attribute_name NMTOKENS #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name NMTOKENS #IMPLIED>",
    "<!ATTLIST element_name attribute_name NMTOKENS #REQUIRED>",
    "<!ATTLIST element_name attribute_name NOTATION (choice_1|choice_2) #FIXED \"default_value\">",
    "<!ATTLIST element_name attribute_name NOTATION (choice_1|choice_2) #IMPLIED>",
    "<!ATTLIST element_name attribute_name NOTATION (choice_1|choice_2) #REQUIRED>",
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" \"http://www.w3.org/TR/html4/frameset.dtd\">",
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Frameset//EN\" \"DTD/xhtml1-frameset.dtd\">",
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"DTD/xhtml1-strict.dtd\">",
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"DTD/xhtml1-transitional.dtd\">",
    "<!DOCTYPE root_element [\\ninsert DTD here\\n]>",
    "<!DOCTYPE root_element PUBLIC \"DTD_name\" \"DTD_location\">",
    "<!DOCTYPE root_element SYSTEM \"DTD_location\">",
    "<!ELEMENT name (#PCDATA)>",
    "<!ELEMENT name ANY>",
    "<!ELEMENT name EMPTY>",
    "<!ELEMENT parent_name (#PCDATA|child_name_1)*>",
    "<!ELEMENT parent_name (child_name)>",
    "<!ELEMENT parent_name (child_name*)>",
    "<!ELEMENT parent_name (child_name?)>",
    "<!ELEMENT parent_name (child_name_1,child_name_2,child_name_3)>",
    "<!ELEMENT parent_name (child_name_1|child_name_2)>",
    "<!ELEMENT parent_name (child_name+)>",
    "<!ENTITY % entity_name \"entity_value\">",
    "<!ENTITY % entity_name PUBLIC \"public_ID\" \"URI\">",
    "<!ENTITY % entity_name SYSTEM \"URI\">",
    "<!ENTITY entity_name \"replacement text\">",
    "<!ENTITY entity_name PUBLIC \"public_ID\" \"URI\" NDATA notation_type>",
    "<!ENTITY entity_name PUBLIC \"public_ID\" \"URI\">",
    "<!ENTITY entity_name SYSTEM \"URI\" NDATA notation_type>",
    "<!ENTITY entity_name SYSTEM \"URI\">",
    "<!NOTATION name PUBLIC \"public_ID\" \"URI\">",
    "<!NOTATION name SYSTEM \"URI\">",
    "<?PI-target ?>",
    "<?xml version=\"\" ?>",
    "<?xml version=\"\" encoding=\"\" standalone=\"\" ?>",
};

// The element templates as listed: a name ("/" after it for an empty-element tag) and
// the attribute names.
const char* const kElements =
    "a; abbr; acronym; address; all (id, maxOccurs, minOccurs); all; annotation (id); annotation; any (id, "
    "maxOccurs, minOccurs, namespace, processContents); any; anyAttribute (id, namespace, processContents); "
    "anyAttribute; appinfo (source); appinfo; area/ (shape, alt); AREA (SHAPE, ALT); attribute (default, fixed, "
    "form, id, name, ref, type, use); attribute; attributeGroup (id, name, ref); attributeGroup (ref); b; base/ "
    "(href); BASE (HREF); bdo (dir); big; blockquote; body; br/; BR; button (type); caption; choice (id, "
    "maxOccurs, minOccurs); choice; cite; code; col/ (span); COL (SPAN); COLGROUP (SPAN); colgroup (span); "
    "complexContent (id, mixed); complexContent; complexType (abstract, block, final, id, mixed, name); "
    "complexType; dd; del; dfn; div; dl; documentation (source, xml:lang); documentation; dt; duration (id, "
    "value, fixed); duration (value); element (abstract, block, default, final, fixed, form, id, maxOccurs, "
    "minOccurs, name, nillable, ref, substitutionGroup, type); element; em; encoding (id, value, fixed); encoding "
    "(value); enumeration (id, value, fixed); enumeration (value); extension (base, id); extension (base); field "
    "(id, xpath); field (xpath); fieldset; form (action, method); frame/ (frameborder, scrolling); FRAME "
    "(FRAMEBORDER, SCROLLING); frameset; group (name); h1; h2; h3; h4; h5; h6; head; hr/; HR; html (xmlns, "
    "xml:lang, lang); HTML; i; iframe (frameborder, scrolling); img/ (src, alt); IMG (SRC, ALT); import (id, "
    "namespace, schemaLocation); import; include (id, schemaLocation); include (schemaLocation); input/ (type); "
    "INPUT (TYPE); ins; kbd; key (id, name); key (name); keyref (id, name, refer); keyref (name, refer); label; "
    "legend; length (id, value, fixed); length (value); li; link; list (id, itemType); list; map (id, name); MAP "
    "(NAME); maxExclusive (id, value, fixed); maxExclusive (value); maxInclusive (id, value, fixed); maxInclusive "
    "(value); maxLength (id, value, fixed); maxLength (value); meta/ (content); META (CONTENT); minExclusive (id, "
    "value, fixed); minExclusive (value); minInclusive (id, value, fixed); minInclusive (value); minLength (id, "
    "value, fixed); minLength (value); noframes; noscript; notation (id, name, public, system); notation (name, "
    "public); object; ol; optgroup; option; p; param/ (id, name, valuetype); PARAM (NAME, VALUETYPE); pattern (id, "
    "value, fixed); pattern (value); period (id, value, fixed); period (value); pre; precision (id, value, fixed); "
    "precision (value); q; redefine (id, schemaLocation); redefine (schemaLocation); restriction (id, base); "
    "restriction; samp; scale (id, value, fixed); scale (value); schema (attributeFormDefault, blockDefault, "
    "elementFormDefault, finalDefault, id, targetNamespace, version, xml:lang); schema; script (type); select; "
    "selector (id, xpath); selector (xpath); sequence (id, maxOccurs, minOccurs); sequence; simpleContent (id); "
    "simpleContent; simpleType (final, id, name); simpleType; small; span; strong; style (type); sub; sup; table; "
    "tbody; td (rowspan, colspan); textarea (rows, cols); tfoot; th (rowspan, colspan); thead; title; tr; tt; ul; "
    "union (memberTypes, id); union; unique (id, name); unique (name); var; whiteSpace (id, value, fixed); "
    "whiteSpace (value); xsl:apply-imports/; xsl:apply-templates (select, mode); xsl:apply-templates; "
    "xsl:attribute (name, namespace); xsl:attribute (name); xsl:attribute-set (name, use-attribute-sets); "
    "xsl:attribute-set (name); xsl:call-template (name); xsl:choose; xsl:comment; xsl:copy (use-attribute-sets); "
    "xsl:copy; xsl:copy-of/ (select); xsl:decimal-format/; xsl:decimal-format/ (name, decimal-separator, "
    "grouping-separator, infinity, minus-sign, NaN, percent, per-mille, zero-digit, digit, pattern-separator); "
    "xsl:element (name, namespace, use-attribute-sets); xsl:element (name); xsl:fallback; xsl:for-each (select); "
    "xsl:if (test); xsl:import/ (href); xsl:include/ (href); xsl:key/ (name, match, use); xsl:message "
    "(terminate); xsl:message; xsl:namespace-alias/ (stylesheet-prefix, result-prefix); xsl:number/; xsl:number/ "
    "(level, count, from, value, format, lang, letter-value, grouping-separator, grouping-size); xsl:otherwise; "
    "xsl:output/; xsl:output/ (method, version, encoding, omit-xml-declaration, standalone, doctype-public, "
    "doctype-system, cdata-section-elements, indent, media-type); xsl:param (name, select); xsl:param (name); "
    "xsl:preserve-space/ (elements); xsl:processing-instruction (name); xsl:sort/; xsl:sort/ (select, lang, "
    "data-type, order, case-order); xsl:strip-space/ (elements); xsl:stylesheet (id, extension-element-prefixes, "
    "exclude-result-prefixes, version); xsl:stylesheet (version); xsl:template (match, name, priority, mode); "
    "xsl:template; xsl:text (disable-output-escaping); xsl:text; xsl:transform (id, extension-element-prefixes, "
    "exclude-result-prefixes, version); xsl:transform (version); xsl:value-of/ (select); xsl:value-of/ (select, "
    "disable-output-escaping); xsl:variable (name, select); xsl:variable (name); xsl:when (test); xsl:with-param "
    "(name, select); xsl:with-param (name)";

// The ten HTML-style start tags without an end tag.
const QStringList kStartOnly{"AREA", "BASE", "BR", "COL", "FRAME", "HR", "IMG", "INPUT", "META", "PARAM"};

// The expected element rows, with a count for each of the three template forms: a start tag with
// its end tag, an empty-element tag, and a start tag alone. The counts let the test check the mix
// of forms apart from the row texts.
struct Built {
    QStringList rows;
    int pairs = 0, empties = 0, starts = 0;
};

// The element templates built by their three forms; the two rows with values as given.
Built buildElements()
{
    Built b;
    // Splits one entry into name, optional slash and optional attribute list. "area/ (shape, alt)"
    // gives area, a slash and "shape, alt"; "BR" gives a name alone. The name ends at the first
    // blank, parenthesis or slash, so xsl:apply-imports keeps its colon and hyphen.
    static const QRegularExpression entry(QStringLiteral("^([^ (/]+)(/?)(?: \\((.*)\\))?$"));
    for (const QString& e : QString::fromLatin1(kElements).split("; ")) {
        const auto m = entry.match(e);
        EXPECT_TRUE(m.hasMatch()) << e.toStdString();
        const QString name = m.captured(1);
        QString start = "<" + name;
        // An entry without parentheses has an empty third group. Without SkipEmptyParts the split
        // would give one empty name and add a nameless attribute with an empty value to the tag.
        for (const QString& a : m.captured(3).split(", ", Qt::SkipEmptyParts)) {
            QString value;
            // Both comparisons are case-sensitive: colgroup gets a span of 1, while COLGROUP falls
            // through to an empty value. For html, xmlns gets the XHTML namespace and the two
            // language attributes get en.
            if (name == "colgroup")
                value = "1";
            else if (name == "html")
                value = a == "xmlns" ? "http://www.w3.org/1999/xhtml" : "en";
            start += " " + a + "=\"" + value + "\"";
        }
        // The slash decides first, then the kStartOnly list, and what is left becomes a pair. The
        // list is in capitals and matched exactly, so "br/" takes the first branch and "BR" the
        // second, while "HTML", which is not in the list, ends as a pair.
        if (!m.captured(2).isEmpty()) {
            b.rows << start + " />";
            ++b.empties;
        } else if (kStartOnly.contains(name)) {
            b.rows << start + ">";
            ++b.starts;
        } else {
            b.rows << start + "></" + name + ">";
            ++b.pairs;
        }
    }
    return b;
}

TEST(QuickTagTemplates, EveryRowAsListed)
{
    const QStringList& rows = qiktagfrm::QuickTagTemplates();
    // Fatal on a wrong count, because the loops below index up to row 301. The total is the 66
    // declarations plus the 236 element templates.
    ASSERT_EQ(rows.size(), 302);
    for (int i = 0; i < qiktagfrm::kDeclarations; ++i)
        EXPECT_EQ(rows[i], QString::fromLatin1(kDeclarations[i])) << "row " << i;
    const Built b = buildElements();
    ASSERT_EQ(b.rows.size(), 236);
    EXPECT_EQ(b.pairs, 198);
    EXPECT_EQ(b.empties, 28);
    EXPECT_EQ(b.starts, 10);
    for (int i = 0; i < 236; ++i)
        EXPECT_EQ(rows[66 + i], b.rows[i]) << "row " << 66 + i;
    for (int i = 0; i < 302; ++i) {
        // The list runs in three blocks that do not mix: rows 0 to 65 are declarations, 66 to 248
        // elements without the xsl prefix, and 249 to 301 the xsl elements. 66 + 183 = 249 is
        // where the last block starts. Comparing both sides also catches a stray row in the wrong
        // block.
        const bool declaration = rows[i].startsWith("<!") || rows[i].startsWith("<?");
        EXPECT_EQ(declaration, i < 66) << i;
        EXPECT_EQ(rows[i].startsWith("<xsl:"), i >= 249) << i << ": 183 without a prefix, then 53 of XSLT";
    }
    EXPECT_EQ(rows[1], "<![CDATA[\\nany characters (including markup)\\n]]>") << "backslash and n, no line break";
    EXPECT_TRUE(rows.contains("<colgroup span=\"1\"></colgroup>"));
    EXPECT_TRUE(rows.contains("<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\"></html>"));
}

// There is one window at a time, reached through qiktagfrm::current(). Each test opens it over a
// document of its own with open(), which also sets host and before; choose() then picks a row, and
// OKButton does the adding.
class QuickTags : public ::testing::Test {
protected:
    qvtest::MessageRecorder messages;
    dlgtest::Host* host = nullptr;  // owned by the window
    QString before;

    // A test that ends early can leave the window up, and the next open() would then only bring
    // that one forward instead of building a new one. The clipboard switch outlives a test too, so
    // it is turned off here whether or not the test did so.
    void TearDown() override
    {
        if (qiktagfrm* w = qiktagfrm::current())
            delete w;
        qv::ui::setClipboardFailsForTests(false);
    }
    // Opens the window in a view, over a document.
    qiktagfrm* open(int tab, const QString& doc = "<r><e/>text<!--c--><![CDATA[d]]><?p q?></r>")
    {
        auto h = std::make_unique<dlgtest::Host>();
        host = h.get();
        EXPECT_TRUE(host->load(doc));
        // Has to be set before the window is made, since the list is filled by the view at that
        // moment: 0 is the tree, 1 the text, 2 the preview. Tests that change it later keep the
        // list they opened with.
        host->tab = tab;
        before = mymod::xmldoc().xml();
        return qiktagfrm::mnuQuicktag_Click(nullptr, std::move(h));
    }
    void choose(qiktagfrm* w, const QString& row)
    {
        const QList<QListWidgetItem*> found = w->List1->findItems(row, Qt::MatchExactly);
        // Exactly one match: with none or several, the test would act on a row it did not mean.
        // ASSERT leaves only choose(), so the caller goes on with the selection as it was, and the
        // failure stays recorded.
        ASSERT_EQ(found.size(), 1) << row.toStdString();
        w->List1->setCurrentItem(found.first());
        // Needed where a test clicks with the mouse: a row outside the viewport has a rectangle
        // that a click cannot hit.
        w->List1->scrollToItem(found.first());
    }
    void expectUnchanged()
    {
        EXPECT_EQ(mymod::xmldoc().xml(), before);
        // The default document has six tree nodes: r and its five children, which are e, the text,
        // the comment, the CDATA section and the processing instruction. The count holds for that
        // document only.
        EXPECT_EQ(host->tree.count(), 6);
    }
};

TEST_F(QuickTags, TheListDependsOnTheViewAtOpening)
{
    qiktagfrm* w = open(0);
    EXPECT_EQ(w->windowTitle(), "Quick Tags");
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(dlgtest::tabOrder(w->CancelButton, 3), (QStringList{"CancelButton", "OKButton", "List1"}));
    // In the tree view the 236 element templates are offered alone, since a declaration cannot
    // become an element; the text view below offers all 302.
    ASSERT_EQ(w->List1->count(), 236);
    EXPECT_EQ(w->List1->item(0)->text(), "<a></a>");
    EXPECT_EQ(w->List1->item(235)->text(), "<xsl:with-param name=\"\"></xsl:with-param>");
    EXPECT_TRUE(w->List1->selectedItems().isEmpty());
    // Long rows scroll into view: seven times the list's width.
    EXPECT_EQ(w->List1->item(0)->sizeHint().width(), 7 * w->List1->width());
    qiktagfrm::closeWindow();
    EXPECT_EQ(qiktagfrm::current(), nullptr);

    w = open(1);
    ASSERT_EQ(w->List1->count(), 302);
    EXPECT_EQ(w->List1->item(0)->text(), "<!-- comments -->");
    // The view changes behind an open window, and the list must keep its 302 rows. That is how a
    // declaration can still be chosen while Add works on the tree, which another test relies on.
    host->tab = 0;
    choose(w, "<b></b>");
    // Opening again only brings the window forward.
    EXPECT_EQ(qiktagfrm::mnuQuicktag_Click(nullptr, std::make_unique<dlgtest::Host>()), w);
    EXPECT_EQ(w->List1->count(), 302) << "a later view change leaves the list";
    EXPECT_EQ(w->List1->currentItem()->text(), "<b></b>");
    w->CancelButton->click();
    EXPECT_EQ(qiktagfrm::current(), nullptr);
    // current() is already null here, so TearDown no longer finds this window. A deferred delete
    // otherwise waits for an event loop, which this test does not run; sending it now destroys the
    // window, and the Host it owns, inside the test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(QuickTags, AddToTreeAsLastChildOfAnElementOrAfterAnotherNode)
{
    // One selected node and one template per case. Position n below the root picks child n of the
    // default document, and an empty list means the root itself. Elements take the new node as
    // their last child; text, comments, CDATA sections and processing instructions cannot have
    // children, so it goes right after them.
    struct Case {
        std::vector<int> at;  // the selected tree node, by position below the root
        const char* row;
        int domParentDepth;   // 1: appended to the selected element; 0: after the node
        const char* label;
        const char* markup;   // the new element's start tag
    };
    // Attribute names are kept and values dropped: the colgroup template carries a span of 1, yet
    // the new element and its label have an empty one. The AREA template, a start tag without an
    // end tag, still makes a complete, empty element.
    const Case cases[] = {
        {{}, "<a></a>", 1, "a", "<a/>"},
        {{0}, "<br />", 1, "br", "<br/>"},
        {{1}, "<area shape=\"\" alt=\"\" />", 0, "area shape=\"\" alt=\"\"", "<area shape=\"\" alt=\"\"/>"},
        {{2}, "<colgroup span=\"1\"></colgroup>", 0, "colgroup span=\"\"", "<colgroup span=\"\"/>"},
        {{3}, "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\"></html>", 0,
         "html xmlns=\"\" xml:lang=\"\" lang=\"\"", "<html xmlns=\"\" xml:lang=\"\" lang=\"\"/>"},
        {{4}, "<AREA SHAPE=\"\" ALT=\"\">", 0, "AREA SHAPE=\"\" ALT=\"\"", "<AREA SHAPE=\"\" ALT=\"\"/>"},
    };
    for (const Case& c : cases) {
        qiktagfrm* w = open(0);
        qv::tree::TreeNode* S = c.at.empty() ? host->tree.item(1) : host->node({c.at[0]});
        // S in the tree and D in the DOM are both fetched before the click, as the fixed points
        // from which the new node is then found on either side.
        Node* D = host->GetNodepar(S);
        S->setSelected(true);
        choose(w, c.row);
        w->OKButton->click();
        Node* E = c.domParentDepth ? D->lastChild() : D->nextSibling();
        ASSERT_TRUE(E) << c.row;
        EXPECT_EQ(E->startTag(), c.markup);
        // Finds the same place in the tree: one next() for a sibling, or the end of the chain for
        // a child, since child() gives the first one. In the root case the walk passes the five
        // children already there and stops at the sixth.
        qv::tree::TreeNode* N = c.domParentDepth ? S->child() : S->next();
        if (c.domParentDepth)
            while (N && N->next())
                N = N->next();
        ASSERT_TRUE(N);
        EXPECT_EQ(N->text(), c.label);
        EXPECT_EQ(N->image(), 1);
        EXPECT_EQ(N->selectedImage(), 1);
        EXPECT_EQ(host->GetNodepar(N), E) << "the tree and the DOM stay in step";
        EXPECT_TRUE(S->selected()) << "the new node is not selected";
        EXPECT_TRUE(S->expanded());
        EXPECT_TRUE(w->isVisible()) << "Add leaves the window open";
        EXPECT_TRUE(messages.shown.empty());
        // Deleting the window also frees its Host, so the next open() starts with a new document,
        // tree and list.
        delete w;
    }
}

TEST_F(QuickTags, TemplatesWithThePrefixOfXsltGiveADocumentThatLoadsAgain)
{
    qiktagfrm* w = open(0);
    choose(w, "<xsl:element name=\"\"></xsl:element>");
    w->OKButton->click();
    Node* E = mymod::xmldoc().documentElement()->lastChild();
    EXPECT_EQ(E->nodeName(), "xsl:element");
    EXPECT_EQ(E->getAttribute("name"), "");
    // The document declares no xsl prefix, so the namespace has to come from the add itself.
    // Without a declaration in the saved text, the reload at the end would fail on an undeclared
    // prefix.
    EXPECT_EQ(E->namespaceURI(), "http://www.w3.org/1999/XSL/Transform");
    // Once its prefix is declared above, the next one needs no declaration of its own.
    host->tree.item(1)->child()->setSelected(true);
    mymod::xmldoc().documentElement()->setAttribute("xmlns:xsl", "http://www.w3.org/1999/XSL/Transform");
    choose(w, "<xsl:value-of select=\"\" />");
    w->OKButton->click();
    EXPECT_EQ(mymod::xmldoc().documentElement()->child(0)->lastChild()->startTag(), "<xsl:value-of select=\"\"/>");
    qv::dom::Document back;
    ASSERT_TRUE(back.loadXML(mymod::xmldoc().xml())) << back.parseError().reason.toStdString();
    EXPECT_EQ(back.xml(), mymod::xmldoc().xml());
}

TEST_F(QuickTags, ANameTheDomRefusesAddsNothingAnywhere)
{
    qiktagfrm* w = open(1);
    // Opened in the text view so that the list holds the declarations, then switched to the tree
    // view so that Add goes to the DOM. Opened in the tree view, the window would not offer these
    // rows.
    host->tab = 0;
    for (const char* row : {"<?xml version=\"\" ?>", "<!-- comments -->", "<!DOCTYPE root_element SYSTEM \"DTD_location\">"}) {
        messages.shown.clear();
        choose(w, row);
        // Collapsed first, so that the check after the click shows that Add expands the selected
        // node even when it adds nothing.
        host->tree.item(1)->setExpanded(false);
        w->OKButton->click();
        ASSERT_EQ(messages.shown.size(), 1u) << row;
        EXPECT_EQ(messages.shown[0].title, "Quorvel XML Editor");
        expectUnchanged();
        EXPECT_TRUE(host->tree.item(1)->expanded()) << "the selected node is still expanded";
    }
    // With no row selected the empty name is refused the same way.
    messages.shown.clear();
    // clearSelection() leaves the current item where it was, so an Add going by the current row
    // would still find the DOCTYPE template. The message about an empty name shows that the
    // selection is what counts.
    w->List1->clearSelection();
    w->OKButton->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "The name may not be empty.");
    expectUnchanged();
}

TEST_F(QuickTags, AddToTextSurroundsTheSelectionThroughTheClipboard)
{
    struct Case {
        const char* row;
        const char* result;
    };
    // A pair is split around the selection; the other forms go in whole ahead of it, so br ends up
    // before abc. The CDATA template has no end tag to split at, and its backslash and n go in as
    // two characters, not as a line break.
    const Case cases[] = {
        {"<b></b>", "x <b>abc</b> y"},
        {"<br />", "x <br />abc y"},
        {"<xsl:element name=\"\"></xsl:element>", "x <xsl:element name=\"\">abc</xsl:element> y"},
        {"<![CDATA[\\nany characters (including markup)\\n]]>",
         "x <![CDATA[\\nany characters (including markup)\\n]]>abc y"},
    };
    for (const Case& c : cases) {
        qiktagfrm* w = open(1);
        host->editor.setText("x abc y");
        host->editor.setSel({0, 2, 0, 5});
        qv::ui::setClipboardText("users own");
        choose(w, c.row);
        w->OKButton->click();
        EXPECT_EQ(host->editor.text(), c.result);
        EXPECT_EQ(qv::ui::clipboardText(), "users own");
        EXPECT_EQ(mymod::xmldoc().xml(), before) << "the DOM waits for the next view switch";
        delete w;
    }
}

TEST_F(QuickTags, AddToTextAtTheCaretAndWithARefusingClipboard)
{
    qiktagfrm* w = open(1);
    host->editor.setText("ab");
    host->editor.setCaretPos(0, 1);
    qv::ui::setClipboardText("");
    choose(w, "<i></i>");
    // A double click on a row is Add.
    const QPoint onRow = w->List1->visualItemRect(w->List1->currentItem()).topLeft() + QPoint(20, 5);
    QTest::mouseClick(w->List1->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(w->List1->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseRelease(w->List1->viewport(), Qt::LeftButton, {}, onRow);
    // One pair in the text: the click before the double click only selects, and the double click
    // adds once.
    EXPECT_EQ(host->editor.text(), "a<i></i>b");
    EXPECT_EQ(qv::ui::clipboardText(), "") << "no text before, empty text after";
    // The clipboard takes nothing: the template goes in directly, one undo step.
    qv::ui::setClipboardText("kept");
    // From here the clipboard refuses text. The i template is still the selected row, so after the
    // text is reset and its first letter selected, Add should give the pair around a, followed by
    // b.
    qv::ui::setClipboardFailsForTests(true);
    host->editor.setText("ab");
    host->editor.setSel({0, 0, 0, 1});
    w->OKButton->click();
    EXPECT_EQ(host->editor.text(), "<i>a</i>b");
    qv::ui::setClipboardFailsForTests(false);
    EXPECT_EQ(qv::ui::clipboardText(), "kept");
    // Start and end tag go in as one step: a single undo takes out both, not just the piece
    // inserted last.
    host->editor.undo();
    EXPECT_EQ(host->editor.text(), "ab");
}

TEST_F(QuickTags, AddInThePreviewDoesNothing)
{
    qiktagfrm* w = open(0);
    host->editor.setText("t");
    // Switched after opening, so the list is the one of the tree view. The DOM, the tree and the
    // editor are all compared afterwards, since Add in the other two views writes to one side or
    // the other.
    host->tab = 2;
    choose(w, "<a></a>");
    w->OKButton->click();
    expectUnchanged();
    EXPECT_EQ(host->editor.text(), "t");
    EXPECT_TRUE(w->isVisible());
}

}  // namespace
