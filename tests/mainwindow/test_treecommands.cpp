// The tree commands in the window: every tree Edit and Insert menu item and every button of
// the tree and insert toolbars reaches its command; Paste is offered after the first Copy;
// Smart Select shows one state twice; the pop-up menu; the text view's Insert items.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include "core/document.h"
#include "dialogs/modal.h"
#include "dialogs/propfrm.h"
#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "tests/support/mainwindowtest.h"
#include "tests/support/testutil.h"
#include "tree/xmltree.h"

using qv::tree::TreeNode;

// The base class supplies the window w and the message recorder msgs. The helpers work on two
// views of one document: at() finds nodes in the tree control, expectDocument() reads the shared
// DOM, so a command is started on the first and judged by the second.
class TreeCommands : public qvtest::MainWindowTest {
protected:
    // ASSERT needs a function returning void. On failure it leaves this helper, not the test that
    // called it.
    void load(const QString& text) { ASSERT_TRUE(w.core().LoadXml(text)); }
    // The path lists zero-based child positions from the root, while the control's item() counts
    // from one. An empty path is the root; {0, 1} is the second child of the root's first child. A
    // path that leaves the tree gives null.
    TreeNode* at(const std::vector<int>& path) const
    {
        TreeNode* n = w.TreeView1->item(1);
        for (int p : path) {
            n = n ? n->child() : nullptr;
            for (int i = 0; n && i < p; ++i)
                n = n->next();
        }
        return n;
    }
    // The shared DOM's document element against the expected markup's, both serialised.
    static void expectDocument(const QString& expected, const std::string& what)
    {
        // The expected markup goes through the same parser and serialiser as the real document, so
        // differences in spelling that the DOM does not keep cannot fail the test. Anything
        // outside the document element is not compared.
        qv::dom::Document e;
        ASSERT_TRUE(e.loadXML(expected));
        EXPECT_EQ(mymod::xmldoc().documentElement()->xml().toStdString(),
                  e.documentElement()->xml().toStdString())
            << what;
    }
};

TEST_F(TreeCommands, EveryMenuItemAndButtonRunsItsCommand)
{
    // One row describes a command: its menu item, its toolbar and key, the markup before, the node
    // to select and the markup after. Pointers to members let the rows name controls without a
    // window.
    struct Case {
        QAction* mainfrm::*item;
        qv::KeyedToolBar* mainfrm::*bar;
        const char* key;
        const char* doc;
        std::vector<int> select;
        const char* after;
    };
    using M = mainfrm;
    // Left moves a node out of its parent to stand right after it; right makes it a child of the
    // sibling before it. In the last row the element is copied into an attribute and stays where
    // it is.
    const Case cases[] = {
        {&M::mnumoveup, &M::Toolbar2, "up", "<r><a/><b/></r>", {1}, "<r><b/><a/></r>"},
        {&M::mnumovedown, &M::Toolbar2, "down", "<r><a/><b/></r>", {0}, "<r><b/><a/></r>"},
        {&M::mnumoveleft, &M::Toolbar2, "left", "<r><a><b/></a></r>", {0, 0}, "<r><a/><b/></r>"},
        {&M::mnumoveright, &M::Toolbar2, "right", "<r><a/><b/></r>", {1}, "<r><a><b/></a></r>"},
        {&M::mnudeletetag, &M::Toolbar2, "Delete1", "<r><a/><b/></r>", {0}, "<r><b/></r>"},
        {&M::mnuelement, &M::Toolbar5, "element", "<r/>", {}, "<r><Element/></r>"},
        {&M::mnutext, &M::Toolbar5, "text", "<r/>", {}, "<r>Text</r>"},
        {&M::mnucomment, &M::Toolbar5, "comment", "<r/>", {}, "<r><!--Comment--></r>"},
        {&M::mnucdata, &M::Toolbar5, "cdata", "<r/>", {}, "<r><![CDATA[Data]]></r>"},
        {&M::mnupi, &M::Toolbar5, "pi", "<r/>", {}, "<r><?Instruction?></r>"},
        {&M::mnuconverttoattribute, &M::Toolbar5, "elementtoattribute", "<r><a>x</a></r>", {0},
         "<r a=\"x\"><a>x</a></r>"},
    };
    for (const Case& c : cases) {
        for (bool viaButton : {false, true}) {
            // Loaded again for each way, because the menu run has already changed the document.
            // The node is looked up after the load, as earlier tree nodes belong to the previous
            // document.
            load(c.doc);
            TreeNode* n = at(c.select);
            n->setSelected(true);
            if (viaButton)
                (w.*c.bar)->click(c.key);
            else
                (w.*c.item)->trigger();
            expectDocument(c.after, std::string(c.key) + (viaButton ? " button" : " menu"));
        }
    }
    EXPECT_TRUE(msgs.shown.empty());

    // Copy then Paste, each way; keys are compared exactly, so "Copy" is no button.
    for (bool viaButton : {false, true}) {
        load("<r><a><z/></a><b/></r>");
        at({0})->setSelected(true);
        viaButton ? w.Toolbar2->click("copy") : w.mnucopytag->trigger();
        // The selection moves between Copy and Paste, so the pasted element lands inside b. Its
        // child z shows that the whole subtree is copied.
        at({1})->setSelected(true);
        w.Toolbar2_ButtonClick("Paste");
        expectDocument("<r><a><z/></a><b/></r>", "a key in another case does nothing");
        viaButton ? w.Toolbar2->click("paste") : w.mnupastetag->trigger();
        expectDocument("<r><a><z/></a><b><a><z/></a></b></r>", viaButton ? "paste button" : "paste menu");
    }

    // Expand and Collapse, each way.
    for (bool viaButton : {false, true}) {
        load("<r><a><b><c/></b></a></r>");
        viaButton ? w.Toolbar2->click("expand") : w.mnuexpand->trigger();
        EXPECT_TRUE(at({0, 0})->expanded());
        viaButton ? w.Toolbar2->click("contract") : w.mnucontract->trigger();
        // Collapse leaves the root open and closes the level below it, so a is still visible but
        // shut.
        EXPECT_TRUE(w.TreeView1->item(1)->expanded());
        EXPECT_FALSE(at({0})->expanded());
    }
}

TEST_F(TreeCommands, PasteIsOfferedOnlyAfterTheFirstCopy)
{
    load("<r><a/><b/></r>");
    EXPECT_FALSE(w.mnupastetag->isEnabled());
    EXPECT_FALSE(w.Toolbar2->button("paste")->isEnabled());
    at({1})->setSelected(true);
    // Tried before any Copy, when there is nothing to paste, to show that the disabled state
    // really stops the command.
    w.Toolbar2->click("paste");
    expectDocument("<r><a/><b/></r>", "a disabled button does nothing");
    at({0})->setSelected(true);
    w.Toolbar2->click("copy");
    EXPECT_TRUE(w.mnupastetag->isEnabled());
    EXPECT_TRUE(w.Toolbar2->button("paste")->isEnabled());
    // New keeps the buffer and the offer.
    w.core().mnuNew_Click();
    EXPECT_TRUE(w.mnupastetag->isEnabled());
    EXPECT_TRUE(w.Toolbar2->button("paste")->isEnabled());
    // The root is now the new document's Element, so the pasted a can only come from the buffer
    // filled before New.
    w.TreeView1->item(1)->setSelected(true);
    w.mnupastetag->trigger();
    expectDocument("<Element><a/></Element>", "the snapshot after New");
}

TEST_F(TreeCommands, SmartSelectShowsOneStateOnTheMenuAndTheButton)
{
    load("<r><a><b><c/></b></a><d><e/></d></r>");
    QAction* item = w.mnutagselectedonly;
    QAction* button = w.Toolbar2->button("smartselect");
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(button->isChecked());
    // Each pair is the control used and the state expected after it: menu on, button off, button
    // on, menu off. Every control thus switches both ways and also undoes what the other one did.
    const std::pair<bool, bool> steps[] = {{false, true}, {true, false}, {true, true}, {false, false}};
    for (auto [viaButton, on] : steps) {
        viaButton ? w.Toolbar2->click("smartselect") : item->trigger();
        EXPECT_EQ(item->isChecked(), on);
        EXPECT_EQ(button->isChecked(), on);
        EXPECT_EQ(w.tree().smartSelect, on);
    }
    // The steps above end with the option off, so one more trigger turns it on for the click
    // below.
    item->trigger();
    // With everything open beforehand, a closed d after the click must be the work of Smart
    // Select.
    w.mnuexpand->trigger();
    // A click on a node in the window's tree applies it, with the window's repaint lock.
    bool frozen = false;
    // The lock is gone again when the click returns, so it has to be sampled while a node expands.
    // Since b was already open, a signal also means that nodes were closed and opened again.
    QObject::connect(w.TreeView1->widget(), &QTreeView::expanded, &w,
                     [&] { frozen = Freeze::lockedWindow() == &w && !w.updatesEnabled(); });
    QTreeView* v = w.TreeView1->widget();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(at({0, 0})->modelIndex()).center());
    EXPECT_TRUE(frozen);
    EXPECT_TRUE(w.updatesEnabled());
    EXPECT_TRUE(at({0, 0})->expanded());
    EXPECT_FALSE(at({1})->expanded());
}

TEST_F(TreeCommands, RightClickOpensTheNodeMenuOnTheClickedNode)
{
    load("<r><a/><b/></r>");
    w.Form_Resize();
    QTreeView* v = w.TreeView1->widget();
    // The point is the middle of b's row in viewport coordinates, which is why the click goes to
    // the viewport and not to the tree view. No node was selected by the test, so the selection
    // must come from the click.
    QTest::mouseClick(v->viewport(), Qt::RightButton, Qt::NoModifier, v->visualRect(at({1})->modelIndex()).center());
    EXPECT_EQ(w.TreeView1->selectedItem(), at({1}));
    // The click has returned and the menu is still open, so showing it does not block. It has to
    // be hidden at the end.
    EXPECT_TRUE(w.mnueditnod1->isVisible());
    EXPECT_EQ(w.mnueditnod1->actions().value(0), w.mnueditnod);
    w.mnueditnod1->hide();
}

TEST_F(TreeCommands, InsertInTheTextViewGoesThroughTheEditorAndTheSwitch)
{
    load("<r/>");
    w.setTabIndex(1);
    EXPECT_FALSE(w.mnuelement->isEnabled());
    EXPECT_FALSE(w.mnutext->isEnabled());
    w.CodeMax1->setText("<r></r>");
    // Line and column count from zero, so column 3 is just after <r>.
    w.CodeMax1->setCaretPos(0, 3);
    w.mnucomment->trigger();
    EXPECT_EQ(w.CodeMax1->text(), "<r><!----></r>");
    // The caret ends inside the new comment, ready for typing: column 3 plus the four characters
    // of <!-- makes 7.
    EXPECT_EQ(w.CodeMax1->caretPos().col, 7);
    expectDocument("<r/>", "the DOM waits for the switch");
    // Going back to the tree parses the edited text, and the comment then appears as the root's
    // one child.
    w.setTabIndex(0);
    ASSERT_EQ(w.TreeView1->item(1)->children(), 1);
    EXPECT_EQ(at({0})->image(), 3);
}

TEST_F(TreeCommands, DeleteOfTheRootGivesTheTemplateToTheTextView)
{
    load("<r><a/></r>");
    w.TreeView1->item(1)->setSelected(true);
    w.Toolbar2->click("Delete1");
    // Deleting the root does not leave an empty tree: a single node from the template takes its
    // place, and the key count agrees with it.
    EXPECT_EQ(w.tree().keycount, 1);
    ASSERT_EQ(w.TreeView1->count(), 1);
    EXPECT_EQ(w.TreeView1->item(1)->text(), "Element");
    w.setTabIndex(1);
    EXPECT_EQ(w.CodeMax1->text(), mymod::kTemplate + "\r\n");
}

TEST_F(TreeCommands, EditNodeFromEveryPlace)
{
    load("<a><b><c/></b>text<!--note--></a>");
    std::vector<QString> captions;
    QString typed;  // when set, the comment box gets it and OK is pressed
    // The handler answers in place of a person at the dialog. It records the caption, then cancels
    // while typed is empty or fills in the box and presses OK. It holds references to captions and
    // typed, so it must be removed before the test returns.
    qv::dialogs::setModalHandler([&](QDialog* d) {
        // The cast is unchecked; it relies on every dialog opened in this test being a Propfrm.
        auto* p = static_cast<Propfrm*>(d);
        captions.push_back(p->windowTitle());
        if (typed.isEmpty())
            return int(QDialog::Rejected);
        p->show();
        p->comentbox->setText(typed);
        p->OKButton->click();
        return p->result();
    });
    auto select = [&](TreeNode* n) { n->setSelected(true); };

    select(at({2}));  // the comment
    w.mnueditnod4->trigger();
    w.mnueditnod->trigger();
    w.Toolbar5_ButtonClick("tooleditnode");
    // 13 is the character code of the Enter key.
    w.tree().TreeView1_KeyPress(13);
    w.tree().TreeView1_KeyPress('a');  // other keys open nothing
    w.tree().TreeView1_DblClick();
    // Five openings are expected: two menu items, the toolbar key, Enter and the double click. The
    // letter adds none.
    EXPECT_EQ(captions, std::vector<QString>(5, "Comment Properties:"));

    captions.clear();
    select(at({0}));  // an element with children: its double click is the tree's own
    w.tree().TreeView1_DblClick();
    EXPECT_TRUE(captions.empty());
    select(at({0, 0}));  // an element without children opens
    w.tree().TreeView1_DblClick();
    select(at({1}));
    w.tree().TreeView1_DblClick();
    EXPECT_EQ(captions, (std::vector<QString>{"Element Properties:", "Text Properties:"}));

    // OK writes the node and the tree node shows its new label.
    typed = "changed";
    // The earlier dialogs were all cancelled, so the comment still reads "note" up to this point.
    select(at({2}));
    w.mnueditnod4->trigger();
    EXPECT_EQ(at({2})->text(), "changed");
    expectDocument("<a><b><c/></b>text<!--changed--></a>", "the comment was edited");
    qv::dialogs::setModalHandler({});
}

TEST_F(TreeCommands, ElemeditorSaysWhyANameIsRefused)
{
    // A valid name returns a new element of that name; a refused one returns null and shows a
    // message.
    EXPECT_EQ(w.tree().elemeditor("ok-name")->nodeName(), "ok-name");
    // The first name starts with a digit and the second holds a space, neither of which XML allows
    // in an element name.
    for (const char* bad : {"1abc", "a b"}) {
        // Cleared on each pass so that the count of one belongs to the current name.
        msgs.shown.clear();
        EXPECT_EQ(w.tree().elemeditor(bad), nullptr) << bad;
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, qv::dom::nameError(bad));
        EXPECT_EQ(msgs.shown[0].title, "Quorvel XML Editor");
        EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Exclamation);
    }
}
