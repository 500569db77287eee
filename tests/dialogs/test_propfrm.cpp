// The Node Properties dialog: loading a node, OK per kind, the faults it refuses, the
// Symbols button, Syntax Highlight and the layout.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include "dialogs/keystate.h"
#include "dialogs/propfrm.h"
#include "dialogs/synhighlight.h"
#include "tests/dialogs/dlgtest.h"
#include "tests/support/testutil.h"

using qv::dom::Node;

namespace {

// An element with namespace declarations, attributes whose values hold entity
// references, markup characters, quotes and line ends, and children of every kind.
const QString kDoc = QStringLiteral(
    "<?xml version=\"1.0\"?>\r\n"
    "<!DOCTYPE r [<!ENTITY e \"ent\">]>\r\n"
    "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\">"
    "<p:item p:k=\"v\" a=\"&amp; &lt;x&gt; &quot;q&quot; 'a'&#10;line\" z=\"1\">"
    "<p:sub/>text<!--note--><?pi some data?><![CDATA[x < y]]><plain/>"
    "</p:item>"
    "<?target data?><!--c--><![CDATA[cd]]>tx"
    "</r>\r\n");

// Shared ground for the dialog tests. SetUp loads kDoc, whose root has one child per dialog kind,
// in order: element 0, processing instruction 1, comment 2, CDATA 3, text 4. A test therefore
// opens kind k on root()->child(k - 1), and a child added to the root ahead of these would shift
// those indexes.
class PropfrmTest : public ::testing::Test {
protected:
    dlgtest::Host host;
    qvtest::MessageRecorder messages;
    // The document as serialised right after loading. Refused and cancelled edits are compared
    // with this rather than with kDoc, so differences between the source text and the serialiser's
    // own writing do not count.
    QString before;

    void SetUp() override
    {
        ASSERT_TRUE(host.load(kDoc));
        before = mymod::xmldoc().xml();
    }
    // Asked anew on each call, because OK on an element rebuilds it: a Node pointer kept from
    // before may no longer be the one in the document.
    Node* root() { return mymod::xmldoc().documentElement(); }
    // The dialog for a node, shown and activated: its contents are loaded.
    std::unique_ptr<Propfrm> open(int kind, Node* node)
    {
        // With no parent widget the returned pointer is the only owner, and the dialog goes away
        // with it. openFor must precede showActive, since the first activation is what loads the
        // node it was given.
        auto dlg = std::make_unique<Propfrm>(nullptr, host);
        dlg->openFor(kind, node);
        dlgtest::showActive(dlg.get());
        return dlg;
    }
    // The document saved and loaded again reads back the same.
    void expectRoundTrip()
    {
        const QString saved = mymod::xmldoc().xml();
        qv::dom::Document back;
        // A failed ASSERT in this helper leaves only the helper; the calling test goes on and is
        // still reported as failed.
        ASSERT_TRUE(back.loadXML(saved)) << back.parseError().reason.toStdString();
        EXPECT_EQ(back.xml(), saved);
    }
};

TEST_F(PropfrmTest, OpensPerKindWithFrameCaptionAndContents)
{
    struct Case {
        int kind;
        Node* node;
        const char* caption;
        const char* frame;
    };
    Node* r = root();
    const Case cases[] = {
        {1, r->child(0), "Element Properties:", "frameelname"},
        {2, r->child(1), "Processing Instruction Properties:", "frameprocall"},
        {3, r->child(2), "Comment Properties:", "framecomment"},
        {4, r->child(3), "CDATA Properties:", "framecdta"},
        {5, r->child(4), "Text Properties:", "frametext"},
    };
    for (const Case& c : cases) {
        auto dlg = open(c.kind, c.node);
        EXPECT_EQ(dlg->windowTitle(), c.caption);
        for (const char* f : {"frameelname", "frameprocall", "framecomment", "framecdta", "frametext"})
            EXPECT_EQ(dlg->findChild<QGroupBox*>(f)->isVisible(), QString(f) == c.frame) << c.kind << f;
        EXPECT_TRUE(dlg->infoloaded);
        EXPECT_TRUE(dlg->CancelButton->hasFocus());
        EXPECT_FALSE(dlg->cmdsynbols->isEnabled());
    }
    auto el = open(1, r->child(0));
    EXPECT_EQ(el->elname->text(), "p:item");
    // Rows count from 1, in attribute order: p:k, a, z. That leaves 0 free as the answer of
    // selectedRow() when there is no selection.
    ASSERT_EQ(el->rowCount(), 3);
    EXPECT_EQ(el->row(1)->text(0), "p:k");
    EXPECT_EQ(el->row(2)->text(1), "& <x> \"q\" 'a'\nline");
    EXPECT_EQ(el->selectedRow(), 0) << "no row selected at open";
    EXPECT_TRUE(el->cmdadd->isEnabled());
    for (QPushButton* b : {el->cmdmodify, el->cmdremove, el->cmdconvert, el->cmdatup, el->cmdatdown})
        EXPECT_FALSE(b->isEnabled());
    auto pi = open(2, r->child(1));
    EXPECT_EQ(pi->txtprocall->text(), "target");
    EXPECT_EQ(pi->txtdata->text(), "data");
    EXPECT_EQ(open(3, r->child(2))->comentbox->text(), "c");
    EXPECT_EQ(open(4, r->child(3))->cdatbox->text(), "cd");
    EXPECT_EQ(open(5, r->child(4))->textbx->text(), "tx");
}

TEST_F(PropfrmTest, TabOrderAndTheEditorBoxes)
{
    Propfrm dlg(nullptr, host);
    const QStringList want{"CancelButton", "OKButton", "cmdsynbols", "Combo1",    "cdatbox",   "textbx",
                           "elname",       "cmdadd",   "cmdmodify",  "cmdremove", "cmdconvert", "ListView1",
                           "cmdatup",      "cmdatdown", "txtprocall", "txtdata",  "comentbox"};
    // The chain as Tab walks it; an editor box takes the focus through its own editor.
    QStringList got;
    // nextInFocusChain() runs in a ring, so the walk starts at Cancel and ends when it comes back
    // there. It has to be a do loop because the end condition already holds before the first step.
    QWidget* w = dlg.CancelButton;
    do {
        QWidget* named = qobject_cast<qv::editor::CodeMax*>(w->parentWidget()) ? w->parentWidget() : w;
        // The chain also passes through helper widgets, and a CodeMax and its inner editor both
        // yield the name of the box. Names not in the list are dropped, and a name counts where it
        // first appears.
        if (want.contains(named->objectName()) && !got.contains(named->objectName()))
            got << named->objectName();
        w = w->nextInFocusChain();
    } while (w != dlg.CancelButton);
    EXPECT_EQ(got, want);
    for (qv::editor::CodeMax* box : {dlg.txtdata, dlg.comentbox, dlg.cdatbox, dlg.textbx})
        EXPECT_EQ(box->fontName(), "Courier New");
    EXPECT_FALSE(dlg.OKButton->isDefault() || dlg.OKButton->autoDefault() || dlg.CancelButton->autoDefault());
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST_F(PropfrmTest, ElementOkWithoutChangesKeepsDocumentAndMapping)
{
    // A nested element and the document element, each rebuilt by an OK with no change.
    for (Node* target : {root()->child(0), root()}) {
        // Child pointers are taken before OK, to be compared afterwards: rebuilding the element
        // must move its existing children over, not copy them. The list of targets is also made
        // before the loop; the first pass rebuilds only the nested element, so the root pointer in
        // the list still holds for the second.
        std::vector<Node*> kids;
        for (int i = 0; i < target->childCount(); ++i)
            kids.push_back(target->child(i));
        const bool isRoot = target == root();
        const std::vector<int> path = isRoot ? std::vector<int>{} : std::vector<int>{0};
        auto dlg = open(1, target);
        dlg->OKButton->click();
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(mymod::xmldoc().xml(), before);
        Node* now = isRoot ? root() : root()->child(0);
        EXPECT_EQ(dlg->curnode, now);
        EXPECT_EQ(dlg->newLabel(), dlgtest::label(now->startTag()));
        EXPECT_EQ(now->namespaceURI(), isRoot ? "urn:d" : "urn:p");
        // Every child is the same DOM node at the same position, so every child tree
        // node still maps to it.
        ASSERT_EQ(now->childCount(), int(kids.size()));
        for (size_t i = 0; i < kids.size(); ++i) {
            EXPECT_EQ(now->child(int(i)), kids[i]);
            EXPECT_EQ(kids[i]->parentNode(), now);
        }
        qv::tree::TreeNode* tn = isRoot ? host.tree.item(1) : host.node({0});
        for (int i = 0; i < int(kids.size()); ++i) {
            qv::tree::TreeNode* c = tn->child();
            for (int k = 0; k < i; ++k)
                c = c->next();
            EXPECT_EQ(host.GetNodepar(c), kids[size_t(i)]) << i;
        }
        expectRoundTrip();
    }
}

TEST_F(PropfrmTest, AttributeValuesWithEntityReferencesKeepTheirValues)
{
    // The entity e stands for ent, so the loaded value is "x ent & y". Rebuilding the element has
    // to carry over the resolved value, and saving has to escape the ampersand again, exactly
    // once, or the second load would read something else.
    ASSERT_TRUE(host.load("<!DOCTYPE r [<!ENTITY e \"ent\">]><r a=\"x &e; &amp; y\"><k/></r>"));
    auto dlg = open(1, root());
    dlg->OKButton->click();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(root()->getAttribute("a"), "x ent & y");
    qv::dom::Document back;
    ASSERT_TRUE(back.loadXML(mymod::xmldoc().xml()));
    EXPECT_EQ(back.documentElement()->getAttribute("a"), "x ent & y");
    expectRoundTrip();
}

TEST_F(PropfrmTest, ElementRenamedWithRowsInOrderAndTheLaterDuplicateWinning)
{
    auto dlg = open(1, root()->child(0));
    dlg->elname->setText("p:renamed");
    // Row 3 ("z") up to the top, then "p:k" renamed to "z" with its own value.
    dlg->row(3)->setSelected(true);
    // The moved row stays selected, so the second click moves the same row again: p:k, a, z
    // becomes p:k, z, a and then z, p:k, a.
    dlg->cmdatup_Click();
    dlg->cmdatup_Click();
    ASSERT_EQ(dlg->row(1)->text(0), "z");
    // Now two rows are named z, the first with the value 1 and the second with v. The attribute
    // keeps the place of the first row and takes the value of the later one, hence z with v ahead
    // of a.
    dlg->row(2)->setText(0, "z");
    dlg->OKButton->click();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    Node* e = root()->child(0);
    EXPECT_EQ(e->nodeName(), "p:renamed");
    EXPECT_EQ(e->namespaceURI(), "urn:p");
    ASSERT_EQ(e->attributes().size(), 2u);
    EXPECT_EQ(e->attributes()[0].name, "z");
    EXPECT_EQ(e->attributes()[0].value, "v") << "the later row's value stands";
    EXPECT_EQ(e->attributes()[1].name, "a");
    EXPECT_EQ(dlg->newLabel().left(10), "p:renamed ");
    EXPECT_EQ(e->childCount(), 6);
    expectRoundTrip();
}

TEST_F(PropfrmTest, ElementFaultsLeaveTheDocumentAndTheDialogAsTheyWere)
{
    struct Case {
        const char* name;
        const char* removeRow;  // a row taken away first, or none
        const char* message;    // the start of the one message
    };
    const Case cases[] = {
        {"1item", nullptr, "This name may not begin with the '1' character"},
        {"", nullptr, "The name may not be empty."},
        {"q:item", nullptr, "Namespace prefix q on item is not defined"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        auto dlg = open(1, root()->child(0));
        dlg->elname->setText(c.name);
        dlg->OKButton->click();
        EXPECT_NE(dlg->result(), QDialog::Accepted) << c.name;
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->elname->text(), c.name) << "the contents stay";
        ASSERT_EQ(messages.shown.size(), 1u) << c.name;
        EXPECT_TRUE(messages.shown[0].text.startsWith(c.message)) << messages.shown[0].text.toStdString();
        EXPECT_EQ(messages.shown[0].title, "Quorvel XML Editor");
        EXPECT_EQ(messages.shown[0].icon, qv::ui::Icon::Exclamation);
        EXPECT_EQ(mymod::xmldoc().xml(), before);
    }
    // Taking the p declaration away from the document element would leave p:item's
    // prefix undeclared.
    messages.shown.clear();
    // The rows of the document element are its two namespace declarations, xmlns in row 1 and
    // xmlns:p in row 2. The message names p:item, a child: the check on OK has to reach below the
    // element being edited.
    auto dlg = open(1, root());
    dlg->row(2)->setSelected(true);
    ASSERT_EQ(dlg->row(2)->text(0), "xmlns:p");
    dlg->cmdremove_Click();
    dlg->OKButton->click();
    EXPECT_NE(dlg->result(), QDialog::Accepted);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Namespace prefix p on p:item is not defined");
    EXPECT_EQ(mymod::xmldoc().xml(), before);
}

TEST_F(PropfrmTest, ProcessingInstructionReplacedOrRefused)
{
    Node* old = root()->child(1);
    auto dlg = open(2, old);
    dlg->txtprocall->setText("other");
    dlg->txtdata->setText("");
    dlg->OKButton->click();
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    Node* pi = root()->child(1);
    EXPECT_EQ(pi->nodeName(), "other");
    EXPECT_EQ(pi->nodeValue(), "");
    EXPECT_EQ(dlg->newLabel(), "other ") << "target and one blank";
    expectRoundTrip();

    // The accepted change above makes "before" out of date, so the refused cases compare with a
    // new snapshot. Each case reopens the same node, which works because a refusal leaves it in
    // place.
    const QString now = mymod::xmldoc().xml();
    struct Case {
        const char* target;
        const char* data;
        const char* message;
    };
    // The spelling of the target matters: xml in lower case gets the message about the
    // declaration, XmL the general one. The last case puts control character 1 into the data,
    // which XML 1.0 does not allow.
    const Case faults[] = {
        {"xml", "a", "XML declaration allowed only at the start of the document"},
        {"XmL", "a", "Invalid PI name"},
        {"a:b", "a", "colons are forbidden from PI names 'a:b'"},
        {"1x", "a", "This name may not begin with the '1' character: 1x"},
        {"p", "a?>b", "The data of a processing instruction cannot hold the text \"?>\"."},
        {"p", "a\x01", "ParsePI: PI p never end ..."},
    };
    for (const Case& c : faults) {
        messages.shown.clear();
        auto d = open(2, root()->child(1));
        d->txtprocall->setText(c.target);
        d->txtdata->setText(c.data);
        d->OKButton->click();
        EXPECT_NE(d->result(), QDialog::Accepted) << c.target;
        EXPECT_EQ(d->txtprocall->text(), c.target);
        ASSERT_EQ(messages.shown.size(), 1u) << c.target;
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(mymod::xmldoc().xml(), now);
    }
}

TEST_F(PropfrmTest, CharacterDataSetOrRefused)
{
    struct Case {
        int kind;
        int child;
        const char* text;
        const char* fault;  // nullptr: accepted
    };
    // Empty text is accepted for all three kinds. A comment ending in a hyphen is refused like one
    // with two inside, since the hyphen would run into the closing mark and make a double one.
    // Text may hold an ampersand or a less-than sign, which saving escapes, but not control
    // character 7.
    const Case cases[] = {
        {3, 2, "new comment", nullptr},
        {3, 2, "", nullptr},
        {3, 2, "a--b", "Double hyphen within comment"},
        {3, 2, "ends-", "Double hyphen within comment"},
        {4, 3, "if (a < b) {}", nullptr},
        {4, 3, "", nullptr},
        {4, 3, "a]]>b", "A CDATA section cannot hold the text \"]]>\"."},
        {5, 4, "a & b < c", nullptr},
        {5, 4, "", nullptr},
        {5, 4, "bell\x07", "PCDATA invalid Char value 7"},
    };
    for (const Case& c : cases) {
        // Accepted cases change the document, so each case starts from a fresh load. It is the
        // same text as in SetUp, so "before" stays valid as the state a refused case must keep.
        ASSERT_TRUE(host.load(kDoc));
        messages.shown.clear();
        auto dlg = open(c.kind, root()->child(c.child));
        qv::editor::CodeMax* box = c.kind == 3 ? dlg->comentbox : c.kind == 4 ? dlg->cdatbox : dlg->textbx;
        box->setText(c.text);
        dlg->OKButton->click();
        Node* n = root()->child(c.child);
        if (!c.fault) {
            EXPECT_EQ(dlg->result(), QDialog::Accepted) << c.text;
            EXPECT_EQ(n->nodeValue(), c.text);
            EXPECT_EQ(dlg->newLabel(), c.text);
            EXPECT_TRUE(messages.shown.empty());
            expectRoundTrip();
        } else {
            EXPECT_NE(dlg->result(), QDialog::Accepted) << c.text;
            EXPECT_TRUE(dlg->isVisible());
            ASSERT_EQ(messages.shown.size(), 1u) << c.text;
            EXPECT_TRUE(messages.shown[0].text.startsWith(c.fault)) << messages.shown[0].text.toStdString();
            EXPECT_EQ(mymod::xmldoc().xml(), before);
        }
    }
}

TEST_F(PropfrmTest, LinesTypedInABoxAreStoredAsALoadedDocumentHoldsThem)
{
    auto dlg = open(5, root()->child(4));
    dlg->textbx->setText("one");
    dlg->textbx->setCaretPos(0, 3);
    QTest::keyClick(dlg->textbx->scintilla(), Qt::Key_Return);
    QTest::keyClicks(dlg->textbx->scintilla(), "two");
    // Guards the point of the test: unless the box really holds CR LF, the checks below show
    // nothing. XML parsers turn CR LF into LF, so the node must hold LF alone; a kept CR would be
    // saved as a character reference.
    ASSERT_TRUE(dlg->textbx->text().contains("\r\n"));
    dlg->OKButton->click();
    EXPECT_EQ(root()->child(4)->nodeValue(), "one\ntwo");
    EXPECT_FALSE(mymod::xmldoc().xml().contains("&#13;"));
    expectRoundTrip();
}

TEST_F(PropfrmTest, CancelCloseBoxAndKeysWriteNothing)
{
    symtarget = 3;
    auto dlg = open(1, root()->child(0));
    dlg->elname->setText("changed");
    dlg->row(1)->setSelected(true);
    dlg->cmdremove_Click();
    // Neither Escape nor Enter means anything to the dialog itself.
    dlg->elname->setFocus();
    // QLineEdit lets Escape and Return pass on to the dialog, where a plain QDialog would reject
    // on Escape and press its default button on Return. Propfrm has to swallow both, or typed
    // changes would be lost or written by a stray key.
    QTest::keyClick(dlg->elname, Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible()) << "Escape";
    QTest::keyClick(dlg->elname, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible()) << "Return";
    dlg->CancelButton->click();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    auto other = open(3, root()->child(2));
    other->comentbox->setText("x");
    other->close();
    EXPECT_EQ(other->result(), QDialog::Rejected);
    EXPECT_EQ(mymod::xmldoc().xml(), before);
    EXPECT_EQ(symtarget, 3);
}

TEST_F(PropfrmTest, LoadsOnFirstActivationOnly)
{
    Propfrm dlg(nullptr, host);
    dlg.openFor(1, root()->child(0));
    EXPECT_FALSE(dlg.infoloaded);
    EXPECT_TRUE(dlg.elname->text().isEmpty()) << "nothing loads before the first activation";
    dlgtest::showActive(&dlg);
    ASSERT_TRUE(dlg.infoloaded);
    dlg.elname->setText("typed");
    // The attribute dialog or the picker closing makes it active again.
    QEvent activate(QEvent::WindowActivate);
    // Sent by hand, so a second activation arrives whatever the window system does. Loading again
    // would put p:item back over the typed name or list the attributes twice, hence both checks.
    QApplication::sendEvent(&dlg, &activate);
    EXPECT_EQ(dlg.elname->text(), "typed");
    EXPECT_EQ(dlg.rowCount(), 3);
}

TEST_F(PropfrmTest, EditNodeRunsTheDialogModalAndReportsTheLabel)
{
    // Plays the user for modal dialogs, one step for each dialog run. With a single step queued,
    // the second run finds none and ends as cancelled. The third call, with kind 6, shows no
    // dialog at all, so three calls leave two names in modal.shown.
    dlgtest::ModalScript modal;
    modal.steps.push_back([](QDialog* d) {
        auto* p = static_cast<Propfrm*>(d);
        // Activation has to come first: it loads the text of the node, which would otherwise
        // replace what the script types.
        dlgtest::showActive(p);
        p->comentbox->setText("edited");
        p->OKButton->click();
        return p->result();
    });
    QString label;
    EXPECT_TRUE(Propfrm::editNode(nullptr, host, 3, root()->child(2), &label));
    EXPECT_EQ(label, "edited");
    EXPECT_EQ(root()->child(2)->nodeValue(), "edited");
    EXPECT_FALSE(Propfrm::editNode(nullptr, host, 3, root()->child(2), &label)) << "cancelled";
    EXPECT_FALSE(Propfrm::editNode(nullptr, host, 6, root(), &label)) << "no such kind";
    EXPECT_EQ(modal.shown, (std::vector<QString>{"Propfrm", "Propfrm"}));
}

TEST_F(PropfrmTest, SymbolsButtonFollowsTheFocusAndTargetsTheKindsBox)
{
    for (int kind = 2; kind <= 5; ++kind) {
        auto dlg = open(kind, root()->child(kind - 1));
        qv::editor::CodeMax* boxes[] = {dlg->txtdata, dlg->comentbox, dlg->cdatbox, dlg->textbx};
        // Kinds 2 to 5 line up with boxes 0 to 3. Kind 4, for example, opens child 3, uses
        // boxes[2], the CDATA box, and is expected to set symtarget to 3.
        qv::editor::CodeMax* box = boxes[kind - 2];
        EXPECT_FALSE(dlg->cmdsynbols->isEnabled());
        box->setFocus();
        EXPECT_TRUE(dlg->cmdsynbols->isEnabled()) << kind;
        if (kind == 2) {
            dlg->txtprocall->setFocus();
            EXPECT_FALSE(dlg->cmdsynbols->isEnabled());
            box->setFocus();
        }
        // The enabled state must survive the focus moving to a button; otherwise clicking Symbols
        // would take the focus from the box and switch the button off.
        dlg->OKButton->setFocus();
        EXPECT_TRUE(dlg->cmdsynbols->isEnabled()) << "other controls leave it";
        box->setText("ab");
        box->setCaretPos(0, 1);
        dlgtest::ModalScript modal;
        modal.steps.push_back(dlgtest::pickSymbols(QString::fromUtf8("\xc2\xb1")));
        dlg->cmdsynbols->click();
        EXPECT_EQ(modal.shown, std::vector<QString>{"frmCharacterMap"});
        EXPECT_EQ(symtarget, kind - 1);
        // The literal is split because b is a hex digit: in one piece, the escape for the second
        // byte would swallow it.
        EXPECT_EQ(box->text(), QString::fromUtf8("a\xc2\xb1" "b"));
        EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
    }
    // An element has no data box: the button stays disabled and symtarget unchanged.
    symtarget = 4;
    dlgtest::ModalScript modal;
    auto el = open(1, root()->child(0));
    el->elname->setFocus();
    el->ListView1->setFocus();
    EXPECT_FALSE(el->cmdsynbols->isEnabled());
    // Called directly, since click() on a disabled button does nothing. The handler itself has to
    // return without touching symtarget or showing the picker.
    el->cmdsynbols_Click();
    EXPECT_EQ(symtarget, 4);
}

TEST_F(PropfrmTest, SyntaxHighlightStartsAtJavaAndMapsEachLanguage)
{
    auto dlg = open(4, root()->child(3));
    EXPECT_EQ(dlg->Combo1->currentText(), "Java");
    EXPECT_EQ(qv::dialogs::colouringLanguage(dlg->cdatbox), "Java");
    const std::pair<const char*, const char*> lexers[] = {
        {"C/C++", "C++"}, {"Basic", "Basic"}, {"Pascal", "Pascal"}, {"SQL", "SQL"},
        {"HTML", "HTML"}, {"XML", "XML"},     {"<none>", ""},       {"Java", "Java"},
    };
    for (auto [item, language] : lexers) {
        dlg->Combo1->setCurrentText(item);
        EXPECT_EQ(qv::dialogs::colouringLanguage(dlg->cdatbox), language) << item;
        EXPECT_EQ(dlg->cdatbox->colorSyntax(), QString(item) != "<none>") << item;
    }
    dlg->Combo1->setCurrentText("SQL");
    EXPECT_EQ(open(4, root()->child(3))->Combo1->currentText(), "Java") << "not remembered";
}

TEST_F(PropfrmTest, LayoutFollowsTheSizeAndStopsShortOfOverlaps)
{
    auto dlg = open(1, root()->child(0));
    const double tpp = dlg->twipsPerPixelX();
    auto tw = [&](int px) { return px * tpp; };
    // At design size the frame is the outer width less 360 twips.
    EXPECT_NEAR(tw(dlg->frameelname->width()), tw(dlg->width()) + 120 - 360, tpp);
    EXPECT_NEAR(tw(dlg->CancelButton->x()), tw(dlg->width()) + 120 - 1215 - 260, tpp);
    EXPECT_EQ(dlg->OKButton->y(), dlg->cmdsynbols->y());
    EXPECT_EQ(dlg->StatusBar1->geometry().bottom(), dlg->height() - 1);

    const QSize design = dlg->size();
    for (int kind = 1; kind <= 5; ++kind) {
        // Kind 1 takes over the dialog opened above, which leaves dlg empty. The design size and
        // tpp were read before that, and nothing from here on may use dlg.
        auto d = kind == 1 ? std::move(dlg) : open(kind, root()->child(kind - 1));
        d->resize(1, 1);
        QApplication::processEvents();
        EXPECT_GT(d->width(), 1) << "a small dialog stops at its least size";
        const QList<QWidget*> all = d->findChildren<QWidget*>();
        for (QWidget* w : all)
            EXPECT_GE(qMin(w->width(), w->height()), 0) << w->objectName().toStdString();
        EXPECT_LE(d->cmdsynbols->geometry().right(), d->OKButton->x()) << kind;
        EXPECT_LE(d->OKButton->geometry().right(), d->CancelButton->x()) << kind;
        QGroupBox* frame = nullptr;
        for (const char* f : {"frameelname", "frameprocall", "framecomment", "framecdta", "frametext"})
            if (d->findChild<QGroupBox*>(f)->isVisible())
                frame = d->findChild<QGroupBox*>(f);
        ASSERT_TRUE(frame);
        EXPECT_LT(frame->geometry().bottom(), d->OKButton->y()) << kind;
        // Nothing in a frame is cut by its bottom edge.
        QList<QGroupBox*> boxes = frame->findChildren<QGroupBox*>();
        boxes << frame;
        for (QGroupBox* box : boxes)
            for (QWidget* c : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                EXPECT_LE(c->geometry().bottom(), box->height()) << c->objectName().toStdString();
        // Enlarged again, the layout follows.
        d->resize(design + QSize(200, 100));
        QApplication::processEvents();
        EXPECT_NEAR(tw(frame->width()), tw(d->width()) + 120 - 360, tpp) << kind;
        EXPECT_NEAR(tw(d->CancelButton->x()), tw(d->width()) + 120 - 1215 - 260, tpp) << kind;
    }
}

TEST_F(PropfrmTest, MinimisedItLaysOutNothingAndRestoredItDoes)
{
    auto dlg = open(3, root()->child(2));
    const int boxWidth = dlg->comentbox->width();
    dlg->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(dlg->isMinimized());
    // Widened by 150 pixels while minimised: the box keeps its width for now and gains those 150
    // on restore, so restoring has to trigger the layout that was left out.
    dlg->resize(dlg->size() + QSize(150, 0));
    EXPECT_EQ(dlg->comentbox->width(), boxWidth) << "no layout while minimised";
    dlg->setWindowState(Qt::WindowNoState);
    EXPECT_NEAR(dlg->comentbox->width(), boxWidth + 150, 1) << "the layout runs on restore";
}

TEST_F(PropfrmTest, StatusBarShowsTheLockKeysAndInsert)
{
    auto dlg = open(5, root()->child(4));
    auto* bar = dlg->StatusBar1;
    EXPECT_EQ(bar->capsPanel->text(), "CAPS");
    EXPECT_EQ(bar->numPanel->text(), "NUM");
    EXPECT_EQ(bar->insPanel->text(), "INS");
    // insertOn() is static, so its state outlives one dialog and may be either value here; the
    // checks go by the starting state. The second key press puts it back for the tests that
    // follow.
    const bool ins = qv::dialogs::KeyStateBar::insertOn();
    dlg->textbx->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    EXPECT_EQ(qv::dialogs::KeyStateBar::insertOn(), !ins);
    EXPECT_EQ(bar->insPanel->isEnabled(), !ins);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    EXPECT_EQ(bar->insPanel->isEnabled(), ins);
}

}  // namespace
