// Editing the document in the tree: moves, drag and drop, copy / paste / delete, the
// Insert commands, Convert to Attribute, Expand, Collapse and Smart Select. After every
// command the tree and the DOM must have one shape.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <set>

#include "core/mymod.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "tree/treehost.h"
#include "tree/xmltree.h"
#include "tests/support/testutil.h"

// Failures show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using qv::dom::Node;
using qv::tree::TreeControl;
using qv::tree::TreeNode;

namespace {

// Every kind of node: r holds a(x, "tx"), b, "hello", <!--c-->, <?p d?>, CDATA e, d(y("z")).
// Keys right after the build: a 2_, x 3_, tx 4_, b 5_, hello 6_, c 7_, p 8_, e 9_, d 10_,
// y 11_, z 12_.
const QString kDoc = "<r><a k=\"1\"><x/>tx</a><b/>hello<!--c--><?p d?><![CDATA[e]]><d><y>z</y></d></r>";

// Plays the window around the tree and writes down what the tree asks of it, one list entry per
// call, so tests can check how often and in what order calls came as well as their values.
// LoadXml() does real work: it replaces the document and rebuilds the tree. The tree pointer must
// be set before a pop-up or a load, which the fixture's SetUp() does.
class RecordingHost : public TreeHost {
public:
    // Never shown here; Smart Select locks the repainting of this window while it runs.
    QWidget window;
    // 0 for the tree view. With 1 and an editor set, the comment, CDATA and processing instruction
    // commands type into the editor and leave the tree and the document alone.
    int tab = 0;
    qv::editor::CodeMax* editor = nullptr;
    XmlTree* tree = nullptr;
    std::vector<bool> pasteEnabled;
    std::vector<bool> smartShown;
    QStringList popupSelection;  // key of the selected node at each pop-up
    QStringList loads;

    QWidget* hostWindow() override { return &window; }
    int tabIndex() const override { return tab; }
    qv::editor::CodeMax* hostEditor() override { return editor; }
    void setTreePasteEnabled(bool on) override { pasteEnabled.push_back(on); }
    void showSmartSelect(bool on) override { smartShown.push_back(on); }
    void popupNodeMenu() override
    {
        // Read at the moment of the call, so a test can tell whether the clicked node was selected
        // before the menu opened. With nothing selected an empty string is noted.
        TreeNode* s = tree->TreeView1->selectedItem();
        popupSelection << (s ? s->key() : QString());
    }
    bool LoadXml(const QString& text) override
    {
        // Noted before parsing, so a text that fails to load is in the list too. On failure the
        // tree is not rebuilt.
        loads << text;
        if (!mymod::xmldoc().loadXML(text))
            return false;
        tree->rebuildTree();
        return true;
    }
};

// The document element written without indentation, so that expectations read as markup.
QString compact(const Node* n)
{
    // Writes the node and, by recursion, all below it, with attributes in their stored order.
    // Values go out as they are, without escaping, so the test documents keep to plain characters.
    switch (n->nodeType()) {
    case qv::dom::NodeType::Element: {
        QString out = "<" + n->nodeName();
        for (const qv::dom::Attribute& a : n->attributes())
            out += " " + a.name + "=\"" + a.value + "\"";
        // An element without children takes the short form, however it was written in the source:
        // <d></d> also comes out as <d/>.
        if (!n->hasChildNodes())
            return out + "/>";
        out += ">";
        for (int i = 0; i < n->childCount(); ++i)
            out += compact(n->child(i));
        return out + "</" + n->nodeName() + ">";
    }
    case qv::dom::NodeType::Text: return n->nodeValue();
    case qv::dom::NodeType::CData: return "<![CDATA[" + n->nodeValue() + "]]>";
    case qv::dom::NodeType::Comment: return "<!--" + n->nodeValue() + "-->";
    case qv::dom::NodeType::ProcessingInstruction:
        // No blank is left behind the name when there is no data: <?Instruction?>, but <?p d?>.
        return "<?" + n->nodeName() + (n->nodeValue().isEmpty() ? "" : " " + n->nodeValue()) + "?>";
    default: return "&" + n->nodeName() + ";";
    }
}

// The image number a node of this kind must have in the tree. An entity reference gets 0 here,
// although the tree gives it the image of the sibling before it, so expectInStep() suits documents
// without references.
int kindImage(const Node* d)
{
    switch (d->nodeType()) {
    case qv::dom::NodeType::Element: return 1;
    case qv::dom::NodeType::ProcessingInstruction: return 2;
    case qv::dom::NodeType::Comment: return 3;
    case qv::dom::NodeType::CData: return 4;
    case qv::dom::NodeType::Text: return 5;
    default: return 0;
    }
}

// Edits kDoc, or a document loaded by the test, through the tree's commands and through mouse
// events on its view. Most tests address nodes by path with at(), run a command, compare the
// markup, labels or keys, and finish with expectInStep(), which checks the whole tree against the
// document. Message boxes end up in msgs and calls to the window in host.
class TreeEdit : public ::testing::Test {
protected:
    qvtest::MessageRecorder msgs;
    RecordingHost host;
    TreeControl view, copyBuffer;
    QListWidget pathList;
    // Comes last because it is given the addresses of the host and the controls above. The host
    // needs the tree in return, and gets it in SetUp().
    XmlTree tree{&view, &copyBuffer, &pathList, &host};

    void SetUp() override
    {
        host.tree = &tree;
        // A fixed size for the mouse tests: the rows must end above the bottom of the view, or
        // emptySpace() would hit a node.
        view.resize(400, 700);
        load(kDoc);
    }
    void load(const QString& text)
    {
        ASSERT_TRUE(mymod::xmldoc().loadXML(text)) << text.toStdString();
        tree.rebuildTree();
    }
    QString xml() const { return compact(mymod::xmldoc().documentElement()); }
    // The node at a path of sibling positions below the root.
    TreeNode* at(const std::vector<int>& path) const
    {
        // An empty path gives the root. {6, 0} is the first child of the root's seventh child, y
        // in kDoc. A path that leads past the end gives null, which select() reports.
        TreeNode* n = view.item(1);
        for (int p : path) {
            n = n ? n->child() : nullptr;
            for (int i = 0; n && i < p; ++i)
                n = n->next();
        }
        return n;
    }
    void select(TreeNode* n)
    {
        ASSERT_NE(n, nullptr);
        n->setSelected(true);
    }
    // The tree written out: key, label and image of every node, children in brackets.
    static QString shape(const TreeControl& t)
    {
        // A loop runs along the siblings and recursion goes down, so the copied branch d reads
        // 10_:d:1[11_:y:1[12_:z:5]]. Since keys are part of it, a comparison also catches a node
        // that was replaced by an equal one under another key.
        QString out;
        std::function<void(TreeNode*)> walk = [&](TreeNode* n) {
            for (; n; n = n->next()) {
                out += n->key() + ":" + n->text() + ":" + QString::number(n->image());
                if (n->child()) {
                    out += "[";
                    walk(n->child());
                    out += "]";
                }
                if (n->next())
                    out += " ";
            }
        };
        walk(t.item(1));
        return out;
    }
    QString shape() const { return shape(view); }
    // Labels below a node, children in brackets, without keys.
    static QString labels(TreeNode* n)
    {
        // The node itself is left out: for a with x, tx and a pasted d the result is x,tx,d[y[z]].
        QString out;
        for (TreeNode* c = n->child(); c; c = c->next()) {
            out += c->text();
            if (c->child())
                out += "[" + labels(c) + "]";
            if (c->next())
                out += ",";
        }
        return out;
    }
    QStringList keysUnder(TreeNode* n) const
    {
        // Direct children only; deeper nodes need a call of their own.
        QStringList out;
        for (TreeNode* c = n->child(); c; c = c->next())
            out << c->key();
        return out;
    }

    // The invariant of every command: the tree has the DOM's shape from the document
    // element down, each tree node maps back to the DOM node in its place and shows its
    // kind and, unless a command relabels on purpose, the label a build would give; keys
    // are unique and none is empty.
    void expectInStep(bool labelsAsBuilt = true)
    {
        // A second tree is built from the same document to learn which labels a build gives. It
        // has controls and a path list of its own, so the tree under test is not touched, and its
        // keys are not compared, as they come from another counter.
        TreeControl freshView, freshBuffer;
        QListWidget freshList;
        XmlTree fresh(&freshView, &freshBuffer, &freshList);
        fresh.rebuildTree();
        struct Step {
            TreeNode* t;
            Node* d;
            TreeNode* built;
        };
        // Each step holds a node of the edited tree, the document node that belongs in its place
        // and the freshly built node there. The three lists of children are walked side by side
        // from the root.
        std::vector<Step> todo{{view.item(1), mymod::xmldoc().documentElement(), freshView.item(1)}};
        std::set<QString> keys;
        int seen = 0;
        while (!todo.empty()) {
            const Step s = todo.back();
            todo.pop_back();
            ASSERT_NE(s.t, nullptr);
            ++seen;
            const QString where = s.t->key() + " " + s.t->text();
            // Compares addresses, not contents: of two equal siblings, a tree node must lead to
            // the one in its own position.
            ASSERT_EQ(tree.GetNodepar(s.t), s.d) << where.toStdString();
            EXPECT_EQ(s.t->image(), kindImage(s.d)) << where.toStdString();
            EXPECT_EQ(s.t->selectedImage(), s.t->image()) << where.toStdString();
            if (labelsAsBuilt) {
                EXPECT_EQ(s.t->text(), s.built->text()) << where.toStdString();
            }
            EXPECT_FALSE(s.t->key().isEmpty()) << where.toStdString();
            // insert() reports false in its second part when the key is already in the set.
            EXPECT_TRUE(keys.insert(s.t->key()).second) << "duplicate key " << where.toStdString();
            // Has to be fatal: the loop below asks the document for one child per tree child, so
            // the counts must agree before it starts.
            ASSERT_EQ(s.t->children(), s.d->childCount()) << where.toStdString();
            int i = 0;
            TreeNode* b = s.built->child();
            for (TreeNode* c = s.t->child(); c; c = c->next(), b = b->next(), ++i)
                todo.push_back({c, s.d->child(i), b});
        }
        // The walk starts at the root and follows children, so a node left outside that branch is
        // missed by it but still counted by the view.
        EXPECT_EQ(seen, view.count()) << "nothing outside the root";
        EXPECT_EQ(view.item(1)->parent(), nullptr);
    }

    // Mouse input on the tree's own viewport.
    QWidget* vp() const { return view.widget()->viewport(); }
    // A node inside a closed branch has no rectangle, so a test calls showAll() or opens the
    // branch before it aims the mouse.
    QPoint pos(TreeNode* n) const { return view.widget()->visualRect(n->modelIndex()).center(); }
    QPoint emptySpace() const { return QPoint(30, vp()->height() - 5); }
    void moveTo(QPoint p)
    {
        // A move has no button of its own; the held left button is passed separately, and that
        // makes it a drag.
        QMouseEvent e(QEvent::MouseMove, p, vp()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp(), &e);
    }
    // Presses on `from`, drags to `to` and leaves the button down.
    void dragTo(TreeNode* from, QPoint to)
    {
        const QPoint p = pos(from);
        QTest::mousePress(vp(), Qt::LeftButton, Qt::NoModifier, p);
        // A short move near the pressed point comes first, then the jump to the target, so the
        // drag begins at its source.
        moveTo(p + QPoint(0, 2));
        moveTo(to);
    }
    void showAll()
    {
        view.show();
        view.expandAll();
    }
};

}  // namespace

// --- moves -----------------------------------------------------------------------

TEST_F(TreeEdit, MoveUpAndDownExchangeSiblingsAndRenameDescendants)
{
    select(at({1}));  // b, after a(x, tx)
    tree.mnumoveup_Click();
    // The first 30 characters reach four letters into "hello", enough to show b in front of a.
    EXPECT_EQ(xml().left(30), "<r><b/><a k=\"1\"><x/>tx</a>hell");
    EXPECT_EQ(keysUnder(view.item(1)).mid(0, 2), (QStringList{"5_", "2_"}));
    EXPECT_EQ(view.selectedItem(), at({0})) << "the moved node is selected";
    expectInStep();

    // The node with children: it keeps its key, each descendant gets one more "_" a move.
    select(at({1}));
    // a goes back in front of b. It keeps 2_, while x turns from 3_ into 3__ and tx from 4_ into
    // 4__; the move down afterwards adds another underscore to both.
    tree.mnumoveup_Click();
    EXPECT_EQ(keysUnder(at({0})), (QStringList{"3__", "4__"}));
    EXPECT_EQ(at({0})->key(), "2_");
    select(at({0}));
    tree.mnumovedown_Click();
    EXPECT_EQ(keysUnder(at({1})), (QStringList{"3___", "4___"}));
    EXPECT_EQ(view.selectedItem(), at({1}));
    // The collection must find the node under its new key, not just show that key on it.
    EXPECT_EQ(view.item("3___"), at({1, 0}));
    EXPECT_FALSE(qv::ui::isHourglass());
    expectInStep();

    // b down past every other kind to the end, then back up to the start.
    select(at({0}));
    // The root has seven children, so six moves take b from position 0 to position 6, past each of
    // the other kinds once.
    for (int i = 0; i < 6; ++i)
        tree.mnumovedown_Click();
    EXPECT_EQ(view.selectedItem(), at({6}));
    EXPECT_EQ(xml(), "<r><a k=\"1\"><x/>tx</a>hello<!--c--><?p d?><![CDATA[e]]><d><y>z</y></d><b/></r>");
    expectInStep();
    for (int i = 0; i < 6; ++i)
        tree.mnumoveup_Click();
    EXPECT_EQ(xml(), "<r><b/><a k=\"1\"><x/>tx</a>hello<!--c--><?p d?><![CDATA[e]]><d><y>z</y></d></r>");
    // Twelve more moves leave the key alone: the moved node keeps its own, and b has no
    // descendants to rename.
    EXPECT_EQ(at({0})->key(), "5_");
    expectInStep();
}

TEST_F(TreeEdit, MoveLeftAndRightTakeTheBranch)
{
    // Right: b goes in as the last child of a, which opens to show it.
    select(at({1}));
    tree.mnumoveright_Click();
    EXPECT_EQ(labels(view.item(1)).left(16), "a k=\"1\"[x,tx,b],");
    EXPECT_EQ(view.selectedItem(), at({0, 2}));
    // Without the opening, the selected node would sit hidden in a closed branch.
    EXPECT_TRUE(at({0})->expanded());
    EXPECT_EQ(at({0, 2})->key(), "5_");
    expectInStep();

    // Left of the last child of a: straight after a, in the root.
    tree.mnumoveleft_Click();
    EXPECT_EQ(xml(), "<r><a k=\"1\"><x/>tx</a><b/>hello<!--c--><?p d?><![CDATA[e]]><d><y>z</y></d></r>");
    EXPECT_EQ(view.selectedItem(), at({1}));
    expectInStep();

    // Left of y (inside d, the last child of the root): y ends the document element.
    select(at({6, 0}));
    // d is the root's child 6, so y lands at position 7 behind it. Its child z is renamed from 12_
    // to 12__, as in the other moves.
    tree.mnumoveleft_Click();
    EXPECT_EQ(at({7})->text(), "y");
    EXPECT_EQ(at({7, 0})->key(), "12__");
    EXPECT_TRUE(xml().endsWith("<d/><y>z</y></r>")) << xml().toStdString();
    expectInStep();
}

TEST_F(TreeEdit, MovesThatDoNothing)
{
    showAll();
    struct Case {
        const char* what;
        std::vector<int> path;
        void (XmlTree::*move)();
    };
    // Moving right needs an element as the sibling before. x at {0, 0} has no sibling before it,
    // and the nodes at 3 to 6 each follow a text, a comment, a processing instruction and a CDATA
    // section. Moving left from a child of the root would leave the document element, and the root
    // itself has nowhere to go.
    const Case cases[] = {
        {"up on a first child", {0}, &XmlTree::mnumoveup_Click},
        {"down on a last child", {6}, &XmlTree::mnumovedown_Click},
        {"left on a child of the root", {3}, &XmlTree::mnumoveleft_Click},
        {"right on a first child", {0, 0}, &XmlTree::mnumoveright_Click},
        {"right after a text", {3}, &XmlTree::mnumoveright_Click},
        {"right after a comment", {4}, &XmlTree::mnumoveright_Click},
        {"right after a PI", {5}, &XmlTree::mnumoveright_Click},
        {"right after a CDATA", {6}, &XmlTree::mnumoveright_Click},
        {"up on the root", {}, &XmlTree::mnumoveup_Click},
        {"down on the root", {}, &XmlTree::mnumovedown_Click},
        {"left on the root", {}, &XmlTree::mnumoveleft_Click},
        {"right on the root", {}, &XmlTree::mnumoveright_Click},
    };
    const QString before = shape(), doc = xml();
    for (const Case& c : cases) {
        TreeNode* n = at(c.path);
        select(n);
        (tree.*c.move)();
        // The shape includes the keys, so a move that took the node out and put it back with
        // renamed descendants would fail here as well.
        EXPECT_EQ(shape(), before) << c.what;
        EXPECT_EQ(xml(), doc) << c.what;
        EXPECT_EQ(view.selectedItem(), n) << c.what;
        EXPECT_FALSE(qv::ui::isHourglass()) << c.what;
    }
}

// A tree node that has lost its DOM node: no command may change the tree alone.
TEST_F(TreeEdit, CommandsLeaveTheTreeAloneWhenTheDomStepFails)
{
    using Cmd = void (XmlTree::*)();
    const std::pair<const char*, Cmd> commands[] = {
        {"up", &XmlTree::mnumoveup_Click},         {"down", &XmlTree::mnumovedown_Click},
        {"left", &XmlTree::mnumoveleft_Click},     {"right", &XmlTree::mnumoveright_Click},
        {"copy", &XmlTree::mnucopytag_Click},      {"paste", &XmlTree::mnupastetag_Click},
        {"delete", &XmlTree::mnudeletetag_Click},  {"element", &XmlTree::mnuelement_Click},
        {"text", &XmlTree::mnutext_Click},         {"cdata", &XmlTree::mnucdata_Click},
        {"comment", &XmlTree::mnucomment_Click},   {"pi", &XmlTree::mnupi_Click},
        {"convert", &XmlTree::mnuconverttoattribute_Click},
    };
    // Give the buffer something, so that Paste has a branch to add.
    select(at({1}));
    // b is copied once, before the loop. Loading new documents below leaves the buffer alone, and
    // the comparison at the end relies on that.
    tree.mnucopytag_Click();
    const QString buffer = shape(copyBuffer);
    for (const auto& [what, cmd] : commands) {
        // A new document for each command, because the loop takes nodes out of the last one.
        load("<r><a/><b><c>t</c></b><d>u</d></r>");
        // The DOM loses d and b's child behind the tree's back, once the tree is whole (as
        // every command that changes the DOM makes it first: nodes not made yet would come
        // from the DOM as it is).
        tree.fixLabels();
        // Position 2 is d and position 1 is b, so afterwards {2} and {1, 0} exist in the tree but
        // lead to nothing in the document. Both are elements with one text child, so Paste and
        // Convert to Attribute have no reason to refuse them with a message of their own.
        Node* de = mymod::xmldoc().documentElement();
        de->removeChild(de->child(2));
        de->child(1)->removeChild(de->child(1)->child(0));
        for (std::vector<int> path : {std::vector<int>{2}, std::vector<int>{1, 0}}) {
            TreeNode* n = at(path);
            select(n);
            const QString before = shape(), doc = xml();
            (tree.*cmd)();
            EXPECT_EQ(shape(), before) << what;
            EXPECT_EQ(xml(), doc) << what;
        }
    }
    EXPECT_EQ(shape(copyBuffer), buffer) << "a failed Copy keeps the buffer whole";
    EXPECT_TRUE(msgs.shown.empty());
}

// --- drag and drop, through the tree widget's own mouse events ---------------------

TEST_F(TreeEdit, DropOntoAnElementMakesTheFirstChild)
{
    showAll();
    // Pointers are kept, not paths: taking b out shifts d from position 6 to 5, but d itself stays
    // the same tree node.
    TreeNode* b = at({1});
    TreeNode* d = at({6});
    dragTo(b, pos(d));
    EXPECT_TRUE(tree.indrag);
    EXPECT_EQ(tree.dragnode, b);
    EXPECT_EQ(view.dropHighlight(), d) << "the target is marked while dragging";
    // The mark must follow the pointer to another node and back before the button is released.
    moveTo(pos(at({2})));
    EXPECT_EQ(view.dropHighlight(), at({2}));
    moveTo(pos(d));
    QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, pos(d));

    EXPECT_EQ(labels(d), "b,y[z]");
    EXPECT_EQ(d->child()->key(), "5_") << "a drop keeps every key";
    EXPECT_EQ(d->child()->next()->child()->key(), "12_");
    EXPECT_TRUE(xml().endsWith("<d><b/><y>z</y></d></r>")) << xml().toStdString();
    EXPECT_EQ(view.dropHighlight(), nullptr);
    EXPECT_FALSE(tree.indrag);
    // A drop that was carried out forgets its source; a refused one does not, as the next test
    // shows.
    EXPECT_EQ(tree.dragnode, nullptr);
    expectInStep();

    // A branch onto its own parent, then onto the root: first child each time.
    TreeNode* y = at({5, 1});
    // y is already a child of d, behind b. Dropped on d it becomes the first child, so the order
    // changes though the parent does not.
    dragTo(y, pos(at({5})));
    QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, pos(at({5})));
    EXPECT_EQ(labels(at({5})), "y[z],b");
    y = at({5, 0});
    dragTo(y, pos(view.item(1)));
    QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, pos(view.item(1)));
    EXPECT_EQ(at({0})->text(), "y");
    // z still has its first key after two drops of its parent, where two menu moves would have
    // made it 12___.
    EXPECT_EQ(at({0, 0})->key(), "12_");
    EXPECT_TRUE(xml().startsWith("<r><y>z</y><a")) << xml().toStdString();
    expectInStep();
}

TEST_F(TreeEdit, DropsThatChangeNothing)
{
    showAll();
    struct Case {
        const char* what;
        // A function, not a fixed point: the position is worked out when the case runs, from the
        // layout of that moment.
        std::function<QPoint()> target;
    };
    const Case cases[] = {
        {"onto itself", [&] { return pos(at({0})); }},
        {"into its own branch", [&] { return pos(at({0, 0})); }},
        {"onto a text node", [&] { return pos(at({2})); }},
        {"onto a comment", [&] { return pos(at({3})); }},
        {"onto empty space", [&] { return emptySpace(); }},
    };
    const QString before = shape(), doc = xml();
    for (const Case& c : cases) {
        // Fetched again for each case, and still the same node, since a refused drop replaces
        // nothing.
        TreeNode* a = at({0});
        dragTo(a, c.target());
        QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, c.target());
        EXPECT_EQ(shape(), before) << c.what;
        EXPECT_EQ(xml(), doc) << c.what;
        EXPECT_EQ(view.dropHighlight(), nullptr) << c.what;
        EXPECT_FALSE(tree.indrag) << c.what;
        EXPECT_EQ(tree.dragnode, a) << c.what << ": the pressed node stays remembered";
    }
    // The root dragged onto its own child.
    dragTo(view.item(1), pos(at({6})));
    QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, pos(at({6})));
    EXPECT_EQ(shape(), before);
    EXPECT_EQ(xml(), doc);

    // The pressed node left the tree (a move replaced it): the drop has no source.
    QTest::mouseClick(vp(), Qt::LeftButton, Qt::NoModifier, pos(at({1})));
    // The click selects b and makes it the pressed node. The move then puts a new tree node in its
    // place, so the remembered pointer has to be cleared or it would point to a node that is gone.
    tree.mnumoveup_Click();
    EXPECT_EQ(tree.dragnode, nullptr);
    const QString moved = shape(), movedDoc = xml();
    // A press on empty space names no new source, so the drag that follows has nothing to drop on
    // d.
    QTest::mousePress(vp(), Qt::LeftButton, Qt::NoModifier, emptySpace());
    moveTo(emptySpace() - QPoint(0, 2));
    moveTo(pos(at({6})));
    QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, pos(at({6})));
    EXPECT_EQ(shape(), moved);
    EXPECT_EQ(xml(), movedDoc);
    expectInStep();
}

TEST_F(TreeEdit, RightClickSelectsThenPopsUpTheNodeMenu)
{
    showAll();
    QTest::mouseClick(vp(), Qt::RightButton, Qt::NoModifier, pos(at({3})));
    ASSERT_EQ(host.popupSelection.size(), 1);
    EXPECT_EQ(host.popupSelection[0], "7_") << "the clicked node is selected before the menu opens";
    EXPECT_EQ(tree.dragnode, at({3}));
    // Set by hand, to see that the press below takes the mark away even where there is no node.
    view.setDropHighlight(at({0}));
    QTest::mouseClick(vp(), Qt::RightButton, Qt::NoModifier, emptySpace());
    ASSERT_EQ(host.popupSelection.size(), 2);
    EXPECT_EQ(host.popupSelection[1], "7_") << "empty space: the menu for the node selected before";
    EXPECT_EQ(view.dropHighlight(), nullptr) << "a press clears the drop mark";
    QTest::mouseClick(vp(), Qt::LeftButton, Qt::NoModifier, pos(at({1})));
    EXPECT_EQ(host.popupSelection.size(), 2) << "a left click pops up nothing";
}

// --- copy, paste, delete -----------------------------------------------------------

TEST_F(TreeEdit, CopyAndPasteABranchKeepShapeWithFreshKeys)
{
    // Keys up to 12_ are in use, so the pasted branch gets 13_ to 15_, from its top node
    // downwards, while the buffer keeps the source's 10_ to 12_.
    select(at({6}));  // d(y(z))
    tree.mnucopytag_Click();
    EXPECT_EQ(shape(copyBuffer), "10_:d:1[11_:y:1[12_:z:5]]") << "source keys, the copied node at root level";
    EXPECT_EQ(host.pasteEnabled, std::vector<bool>{true});
    ASSERT_NE(tree.copynode, nullptr);
    EXPECT_EQ(compact(tree.copynode.get()), "<d><y>z</y></d>");
    // The copied node belongs to no parent: it is a snapshot apart from the document, so later
    // edits and even the deletion of its source do not reach it.
    EXPECT_EQ(tree.copynode->parentNode(), nullptr);

    select(at({0}));  // a(x, tx)
    // Closed first, so that an expansion by Paste would be noticed.
    at({0})->setExpanded(false);
    tree.mnupastetag_Click();
    EXPECT_EQ(labels(at({0})), "x,tx,d[y[z]]");
    EXPECT_EQ(keysUnder(at({0})).last(), "13_");
    EXPECT_EQ(at({0, 2, 0})->key(), "14_");
    EXPECT_EQ(at({0, 2, 0, 0})->key(), "15_");
    EXPECT_EQ(view.selectedItem(), at({0})) << "the selection stays on the target";
    EXPECT_FALSE(at({0})->expanded()) << "Paste expands nothing";
    EXPECT_FALSE(at({0, 2})->expanded());
    EXPECT_EQ(mymod::xmldoc().documentElement()->child(0)->xml(), "<a k=\"1\"><x/>tx<d><y>z</y></d></a>");
    expectInStep();

    // Into the copied node itself, twice: the snapshot each time, never the copy just made.
    select(at({6}));
    // If Paste copied the live node, the second paste would carry the first one inside it. The
    // result shows two equal copies of d[y[z]] side by side instead.
    tree.mnupastetag_Click();
    tree.mnupastetag_Click();
    EXPECT_EQ(labels(at({6})), "y[z],d[y[z]],d[y[z]]");
    EXPECT_EQ(shape(copyBuffer), "10_:d:1[11_:y:1[12_:z:5]]");
    expectInStep();

    // The snapshot outlives its source; a second Copy replaces it.
    select(at({6}));
    tree.mnudeletetag_Click();
    select(at({1}));
    tree.mnupastetag_Click();
    EXPECT_EQ(labels(at({1})), "d[y[z]]");
    // With the old d deleted, the root holds a, b, hello, c, p and e, so the comment is at
    // position 3.
    select(at({3}));  // the comment c
    tree.mnucopytag_Click();
    select(at({1}));
    tree.mnupastetag_Click();
    EXPECT_EQ(labels(at({1})), "d[y[z]],c");
    // One entry for each Copy; the pastes in between do not call the host.
    EXPECT_EQ(host.pasteEnabled, (std::vector<bool>{true, true}));
    expectInStep();
}

TEST_F(TreeEdit, CopyAndPasteShowTheHourglassWhileTheyAddNodes)
{
    // The lists are filled while rows are being inserted, the one time when the hourglass can be
    // seen: it is off again once the command returns. Their length also counts the insertions.
    std::vector<bool> copying, pasting;
    QObject::connect(copyBuffer.widget()->model(), &QAbstractItemModel::rowsInserted, &copyBuffer,
                     [&] { copying.push_back(qv::ui::isHourglass()); });
    QObject::connect(view.widget()->model(), &QAbstractItemModel::rowsInserted, &view,
                     [&] { pasting.push_back(qv::ui::isHourglass()); });
    select(at({6}));
    tree.mnucopytag_Click();
    EXPECT_FALSE(qv::ui::isHourglass());
    select(at({0}));
    tree.mnupastetag_Click();
    EXPECT_FALSE(qv::ui::isHourglass());
    EXPECT_EQ(copying, std::vector<bool>{true});
    EXPECT_EQ(pasting, std::vector<bool>{true}) << "one insertion for the whole pasted branch";
}

TEST_F(TreeEdit, CopyOfTheRootNestsTheWholeDocumentElement)
{
    select(view.item(1));
    tree.mnucopytag_Click();
    EXPECT_EQ(copyBuffer.count(), view.count());
    select(at({1}));
    tree.mnupastetag_Click();
    // The part before ",b[" is a with its children. In the copy b is still empty, as the snapshot
    // was taken before anything was pasted into it.
    EXPECT_EQ(labels(at({1})), "r[" + labels(view.item(1)).section(",b[", 0, 0) + ",b,hello,c,p d,e,d[y[z]]]");
    // The twelve nodes of kDoc plus a copy of the same twelve.
    EXPECT_EQ(view.count(), 2 * copyBuffer.count());
    expectInStep();
}

TEST_F(TreeEdit, PasteOnlyIntoAnElement)
{
    select(at({1}));
    tree.mnucopytag_Click();
    const QString before = shape(), doc = xml();
    for (int i : {0 + 2, 3, 4, 5}) {  // text, comment, PI, CDATA
        select(at({i}));
        tree.mnupastetag_Click();
        EXPECT_EQ(shape(), before);
        EXPECT_EQ(xml(), doc);
    }
    // One message for each refused paste, none from the Copy before.
    ASSERT_EQ(msgs.shown.size(), 4u);
    for (const auto& m : msgs.shown) {
        EXPECT_EQ(m.text, "You can only paste into a Topic");
        EXPECT_EQ(m.title, "Quorvel XML Editor");
        EXPECT_EQ(m.icon, qv::ui::Icon::Exclamation);
        EXPECT_EQ(m.buttons, qv::ui::Buttons::OK);
    }
}

TEST_F(TreeEdit, DeleteMovesTheSelectionToThePreviousSiblingOrTheParent)
{
    load("<r><a/><b/><c/><d><e/></d></r>");
    // Three deletes in a row, with positions shifting each time: b goes and a is selected, a goes
    // and the root is selected, and then c and d are left, so e is found at {1, 0}.
    select(at({1}));
    tree.mnudeletetag_Click();
    EXPECT_EQ(view.selectedItem(), at({0})) << "the middle of three: the first";
    select(at({0}));
    tree.mnudeletetag_Click();
    EXPECT_EQ(view.selectedItem(), view.item(1)) << "the first child: the parent";
    select(at({1, 0}));
    tree.mnudeletetag_Click();
    EXPECT_EQ(view.selectedItem(), at({1})) << "an only child: the parent";
    EXPECT_EQ(xml(), "<r><c/><d/></r>");
    expectInStep();
}

TEST_F(TreeEdit, DeleteOfTheRootLeavesTheTemplate)
{
    // Fills the buffer before the document goes, so its survival can be checked at the end.
    select(at({6}));
    tree.mnucopytag_Click();
    select(view.item(1));
    tree.mnudeletetag_Click();
    EXPECT_TRUE(msgs.shown.empty()) << "no confirmation";
    // The root is not simply removed: the tree asks the host to load the template, so the document
    // always has a document element.
    EXPECT_EQ(host.loads, QStringList{mymod::kTemplate});
    EXPECT_EQ(mymod::xmldoc().xml(), mymod::kTemplate + "\r\n");
    ASSERT_EQ(view.count(), 1);
    EXPECT_EQ(view.item(1)->text(), "Element");
    EXPECT_TRUE(view.item(1)->selected());
    EXPECT_TRUE(view.item(1)->expanded());
    // The root has the fixed key 1_, so the next one is 2_. A plain rebuild lets the counter run
    // on; deleting the root sets it back.
    EXPECT_EQ(tree.trekey(), "2_") << "the key counter starts again";
    EXPECT_EQ(shape(copyBuffer), "10_:d:1[11_:y:1[12_:z:5]]") << "the copy buffer is kept";
}

// --- insert commands and Convert to Attribute ---------------------------------------

TEST_F(TreeEdit, InsertCommandsAddTheSameNodeToTheDomAndTheTree)
{
    struct Case {
        void (XmlTree::*cmd)();
        const char* label;
        int image;
        const char* markup;
    };
    const Case cases[] = {
        {&XmlTree::mnuelement_Click, "Element", 1, "<Element/>"},
        {&XmlTree::mnutext_Click, "Text", 5, "Text"},
        {&XmlTree::mnucdata_Click, "Data", 4, "<![CDATA[Data]]>"},
        {&XmlTree::mnucomment_Click, "Comment", 3, "<!--Comment-->"},
        {&XmlTree::mnupi_Click, "Instruction", 2, "<?Instruction?>"},
    };
    for (const Case& c : cases) {
        // An element selected: its new last child; the element opens, the selection stays.
        load("<r><a><b/></a><!--c--></r>");
        TreeNode* a = at({0});
        a->setExpanded(false);
        select(a);
        // Worked out before the command runs, because the command raises the counter.
        const QString key = QString::number(tree.keycount + 1) + "_";
        (tree.*c.cmd)();
        ASSERT_EQ(a->children(), 2) << c.label;
        TreeNode* n = a->child()->next();
        EXPECT_EQ(n->text(), c.label);
        EXPECT_EQ(n->image(), c.image);
        EXPECT_EQ(n->key(), key) << "a fresh key";
        EXPECT_TRUE(a->expanded()) << c.label;
        EXPECT_EQ(view.selectedItem(), a) << c.label;
        EXPECT_FALSE(n->selected()) << c.label;
        // The marker %1 stands for the markup of the new node; further down, where it occurs
        // twice, a single arg() fills both places.
        EXPECT_EQ(xml(), QString("<r><a><b/>%1</a><!--c--></r>").arg(c.markup)) << c.label;
        expectInStep();

        // Any other node selected: right after it, as its sibling, at the end of the
        // siblings or in their middle.
        select(at({1}));
        (tree.*c.cmd)();
        EXPECT_EQ(at({2})->text(), c.label);
        EXPECT_EQ(view.selectedItem(), at({1})) << c.label;
        EXPECT_EQ(xml(), QString("<r><a><b/>%1</a><!--c-->%1</r>").arg(c.markup)) << c.label;
        expectInStep();
        // z stands behind the comment, so a node appended at the end instead of right after the
        // selection would be in the wrong place.
        load("<r><!--m--><z/></r>");
        select(at({0}));
        (tree.*c.cmd)();
        EXPECT_EQ(at({1})->text(), c.label);
        EXPECT_EQ(xml(), QString("<r><!--m-->%1<z/></r>").arg(c.markup)) << c.label;
        expectInStep();
    }

    // Two texts on one element stand side by side and serialise run together.
    load("<r/>");
    select(view.item(1));
    tree.mnutext_Click();
    tree.mnutext_Click();
    // The document must keep two separate text nodes as well, or expectInStep() finds different
    // child counts, even though the markup cannot show the border between them.
    EXPECT_EQ(view.item(1)->children(), 2);
    EXPECT_EQ(xml(), "<r>TextText</r>");
    EXPECT_TRUE(mymod::xmldoc().xml().contains("<r>TextText</r>"));
    expectInStep();
}

TEST_F(TreeEdit, InsertInTheTextViewTypesASnippetWithTheCaretInside)
{
    qv::editor::CodeMax editor;
    host.editor = &editor;
    // Tab 1 together with an editor sends the command to the text instead of the tree.
    host.tab = 1;
    struct Case {
        void (XmlTree::*cmd)();
        const char* result;
        int caret;
    };
    // The caret lands between the opening and closing marks: 2 characters of "ab" plus 4 for <!--
    // give 6, plus 9 for <![CDATA[ give 11, plus 2 for <? give 4. The literal of the processing
    // instruction is split because two question marks before > would form a trigraph.
    const Case cases[] = {
        {&XmlTree::mnucomment_Click, "ab<!---->f", 6},
        {&XmlTree::mnucdata_Click, "ab<![CDATA[]]>f", 11},
        {&XmlTree::mnupi_Click, "ab<?" "?>f", 4},
    };
    const QString before = shape(), doc = xml();
    for (const Case& c : cases) {
        editor.setText("abcdef");
        editor.setSel({0, 2, 0, 5});  // "cde"
        (tree.*c.cmd)();
        EXPECT_EQ(editor.text(), c.result);
        EXPECT_EQ(editor.caretPos().col, c.caret) << c.result;
        EXPECT_TRUE(editor.selText().isEmpty()) << c.result;
    }
    // No selection: at the caret.
    editor.setText("xy");
    editor.setCaretPos(0, 1);
    tree.mnupi_Click();
    EXPECT_EQ(editor.text(), "x<?" "?>y");
    // Column 1 plus the two characters of the opening mark.
    EXPECT_EQ(editor.caretPos().col, 3);
    EXPECT_EQ(shape(), before) << "the tree and the DOM wait for the view switch";
    EXPECT_EQ(xml(), doc);
}

TEST_F(TreeEdit, ConvertToAttributeSetsTheParentsAttribute)
{
    load("<r xmlns:q=\"urn:q\"><a k=\"v\"><b>x</b><c><d/></c><e><![CDATA[cd]]></e><k>w</k></a>"
         "<q:f xmlns:q=\"urn:q\"><g>1</g></q:f></r>");
    // Held across all the commands below: converting changes this element's attributes but does
    // not replace it.
    const Node* a = mymod::xmldoc().documentElement()->child(0);
    select(at({0, 0}));
    tree.mnuconverttoattribute_Click();
    EXPECT_EQ(a->startTag(), "<a k=\"v\" b=\"x\">");
    EXPECT_EQ(at({0})->text(), "a k=\"v\" b=\"x\"") << "the parent's label shows the attribute";
    EXPECT_EQ(labels(at({0})), "b[x],c[d],e[cd],k[w]") << "the element and its text stay";
    EXPECT_EQ(view.selectedItem(), at({0, 0}));
    // Twice, or onto an attribute of the same name: one attribute, the new value.
    tree.mnuconverttoattribute_Click();
    // The child k has the same name as an attribute a already has. Its text w takes the place of
    // v, and the attribute keeps its position in front of b.
    select(at({0, 3}));
    tree.mnuconverttoattribute_Click();
    EXPECT_EQ(a->startTag(), "<a k=\"w\" b=\"x\">");
    // The only child of c is the element d, which has no text, so the attribute is made with an
    // empty value.
    select(at({0, 1}));
    tree.mnuconverttoattribute_Click();
    EXPECT_TRUE(a->hasAttribute("c"));
    EXPECT_EQ(a->getAttribute("c"), "") << "an empty element gives an empty value";
    select(at({0, 2}));
    tree.mnuconverttoattribute_Click();
    EXPECT_EQ(a->getAttribute("e"), "cd") << "a CDATA child";
    EXPECT_EQ(at({0})->text(), "a k=\"w\" b=\"x\" c=\"\" e=\"cd\"");
    // The refreshed label is the whole start tag, namespace declaration included.
    EXPECT_EQ(at({1})->text(), "q:f") << "as built";
    select(at({1, 0}));
    tree.mnuconverttoattribute_Click();
    // The build had cut the declaration, as it stands in q:f's own start tag. The refreshed label
    // brings it back together with the new attribute g.
    EXPECT_EQ(at({1})->text(), "q:f xmlns:q=\"urn:q\" g=\"1\"");
    EXPECT_TRUE(msgs.shown.empty());
    // Labels are not compared here: a new build would cut the declaration from q:f again, while
    // the converted node shows its full start tag.
    expectInStep(false);
}

TEST_F(TreeEdit, ConvertToAttributeMessages)
{
    const QString one = "Please select an 'Element' tag which has only one 'Child' tag";
    const QString leaf = one + ", which itself has no 'Child' tags";
    struct Case {
        std::vector<int> path;
        QString message;
    };
    // d has one child, y, but y holds z, so it gets the longer message. An empty text in the table
    // means that no message may appear, which is the case for the root.
    const Case cases[] = {
        {{2}, one},    {{3}, one},    {{4}, one}, {{5}, one},  // text, comment, PI, CDATA
        {{0}, one},                                          // a: two children
        {{1}, one},                                          // b: none
        {{6}, leaf},                                         // d: its one child has a child
        {{}, ""},                                            // the root: nothing at all
    };
    const QString before = shape(), doc = xml();
    for (const Case& c : cases) {
        // Emptied for each case, so the count below belongs to this command alone.
        msgs.shown.clear();
        TreeNode* n = at(c.path);
        select(n);
        tree.mnuconverttoattribute_Click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(msgs.shown.empty());
        } else {
            ASSERT_EQ(msgs.shown.size(), 1u) << c.message.toStdString();
            EXPECT_EQ(msgs.shown[0].text, c.message);
            EXPECT_EQ(msgs.shown[0].title, "Quorvel XML Editor");
            EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Exclamation);
        }
        EXPECT_EQ(shape(), before);
        EXPECT_EQ(xml(), doc);
    }
}

// --- Expand, Collapse, Smart Select ---------------------------------------------------

TEST_F(TreeEdit, CollapseLeavesTheRootOpenAndExpandOpensAll)
{
    showAll();
    std::vector<bool> hourglass;
    // The signal comes while the command is at work, so the lambda sees the hourglass as it is
    // during the change.
    QObject::connect(view.widget(), &QTreeView::expanded, view.widget(),
                     [&] { hourglass.push_back(qv::ui::isHourglass()); });
    tree.mnucontract_Click();
    EXPECT_TRUE(view.item(1)->expanded());
    for (int i = 2; i <= view.count(); ++i)
        EXPECT_FALSE(view.item(i)->expanded()) << view.item(i)->text().toStdString();
    EXPECT_TRUE(view.widget()->visualRect(at({6})->modelIndex()).isValid()) << "the root's children show";
    EXPECT_FALSE(view.widget()->visualRect(at({6, 0})->modelIndex()).isValid());
    // A single expansion arrives, the root's, with the hourglass on.
    EXPECT_EQ(hourglass, std::vector<bool>{true}) << "the hourglass while the tree changes";
    EXPECT_FALSE(qv::ui::isHourglass());

    tree.mnuexpand_Click();
    // Visible rows are checked instead of the expanded state: a row has a rectangle when all the
    // nodes above it are open, which works for leaves too.
    for (int i = 1; i <= view.count(); ++i)
        EXPECT_TRUE(view.widget()->visualRect(view.item(i)->modelIndex()).isValid())
            << view.item(i)->text().toStdString();
    EXPECT_FALSE(qv::ui::isHourglass());
}

TEST_F(TreeEdit, SmartSelectOpensOnlyThePathToTheClickedNode)
{
    load("<r><a><b><c><d/></c><c2/></b><b2><x/></b2></a><e><f/></e></r>");
    showAll();
    tree.mnutagselectedonly_Click();
    EXPECT_TRUE(tree.smartSelect);
    EXPECT_EQ(host.smartShown, std::vector<bool>{true});
    EXPECT_TRUE(view.item(1)->expanded()) << "the toggle alone changes nothing";
    EXPECT_TRUE(at({1})->expanded());

    // The repaint lock holds for the whole run.
    std::vector<bool> frozen;
    // Notes at each expansion and collapse whether the host's window is the locked one and has its
    // updates off. Checking both shows that the lock is recorded and also in force.
    auto record = [&] { frozen.push_back(Freeze::lockedWindow() == &host.window && !host.window.updatesEnabled()); };
    QObject::connect(view.widget(), &QTreeView::expanded, view.widget(), record);
    QObject::connect(view.widget(), &QTreeView::collapsed, view.widget(), record);

    TreeNode* c = at({0, 0, 0});  // three levels down
    QTest::mouseClick(vp(), Qt::LeftButton, Qt::NoModifier, pos(c));
    EXPECT_EQ(view.selectedItem(), c);
    for (int i = 1; i <= view.count(); ++i) {
        TreeNode* n = view.item(i);
        // The path is r, a, b and the clicked c itself. c2, b2 and e lie beside it and must be
        // closed, though showAll() had opened the whole tree.
        const bool open = n == view.item(1) || n == at({0}) || n == at({0, 0}) || n == c;
        EXPECT_EQ(n->expanded(), open) << n->text().toStdString();
    }
    // Without this, the next check would also pass if no signal had come at all.
    ASSERT_FALSE(frozen.empty());
    EXPECT_EQ(std::count(frozen.begin(), frozen.end(), false), 0);
    EXPECT_TRUE(host.window.updatesEnabled()) << "released once the run ends";
    EXPECT_EQ(Freeze::lockedWindow(), nullptr);

    // For the root the path is the root alone, so the branch opened by the click before closes
    // again.
    QTest::mouseClick(vp(), Qt::LeftButton, Qt::NoModifier, pos(view.item(1)));
    for (int i = 1; i <= view.count(); ++i)
        EXPECT_EQ(view.item(i)->expanded(), i == 1) << view.item(i)->text().toStdString();

    // Off: the tree stays as it is, and clicks change no expansion.
    tree.mnutagselectedonly_Click();
    EXPECT_EQ(host.smartShown, (std::vector<bool>{true, false}));
    view.item(1)->setExpanded(true);
    // With e opened by hand and a closed, the click on a must leave both as they are and do no
    // more than select.
    at({1})->setExpanded(true);
    QTest::mouseClick(vp(), Qt::LeftButton, Qt::NoModifier, pos(at({0})));
    EXPECT_TRUE(at({1})->expanded());
    EXPECT_FALSE(at({0})->expanded());
    EXPECT_EQ(view.selectedItem(), at({0}));
}
