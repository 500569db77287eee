// The full build makes the nodes below the root's children only when they are needed. Against
// the same tree added whole, node by node, every node must look the same however it is reached
// and after every kind of change.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListWidget>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <random>

#include "core/mymod.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "tree/xmltree.h"
#include "tests/support/testutil.h"

using qv::dom::Node;
using qv::dom::NodeType;
using qv::tree::TreeControl;
using qv::tree::TreeNode;

namespace {

// Elements (empty, with attributes, with a namespace of their own), texts, comments, CDATA,
// PIs and entity references, mixed at random; one element very wide, one branch very deep.
QString generated(unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    int made = 0;
    std::function<QString(int)> content = [&](int depth) {
        QString out;
        const int n = depth > 5 ? pick(2) : 1 + pick(5);
        for (int i = 0; i < n; ++i, ++made) {
            switch (pick(8)) {
            case 0: out += "t" + QString::number(made); break;
            case 1: out += "<!--c" + QString::number(made) + "-->"; break;
            case 2: out += "<![CDATA[d" + QString::number(made) + "]]>"; break;
            case 3: out += "<?p" + QString::number(made) + " x?>"; break;
            case 4: out += "&e;"; break;
            case 5: out += "<m/>"; break;
            case 6:
                out += "<q:n xmlns:q=\"urn:q\" k=\"" + QString::number(made) + "\">" + content(depth + 1) + "</q:n>";
                break;
            default: out += "<n>" + content(depth + 1) + "</n>"; break;
            }
        }
        return out;
    };
    QString doc = "<!DOCTYPE r [<!ENTITY e \"x\">]><r xmlns:q=\"urn:q\">&e;";
    for (int i = 0; i < 12; ++i)
        doc += "<s>" + content(0) + "</s>";
    doc += "<wide>";
    for (int i = 0; i < 150; ++i)
        doc += i % 3 ? content(4) : "<w/>";
    doc += "</wide>";
    // The last node of all sits at the bottom of the deep branch.
    QString deep = "<!--last-->";
    for (int i = 0; i < 60; ++i)
        deep = "<d>" + content(6) + "<!--before-->" + deep + "</d>";
    doc += deep + "</r>";
    return doc;
}

// The image the build gives a DOM node; other kinds take the image of the node before them.
int kindImage(const Node* n, int previous)
{
    switch (n->nodeType()) {
    case NodeType::Element: return 1;
    case NodeType::ProcessingInstruction: return 2;
    case NodeType::Comment: return 3;
    case NodeType::CData: return 4;
    case NodeType::Text: return 5;
    default: return previous;
    }
}

// The full build as it was before any node was deferred: every node added at once, in pre-order,
// keys counting up from the tree's key counter, labels made when shown.
void buildWhole(XmlTree& x)
{
    TreeControl& t = *x.TreeView1;
    Node* top = mymod::xmldoc().documentElement();
    t.clear();
    t.beginBuild();
    TreeNode* root = t.add(nullptr, qv::tree::tvwLast, "1_", XmlTree::nametree(top->startTag()), 1, 1);
    root->setSelected(true);
    struct Frame {
        const Node* dom;
        TreeNode* tree;
        int next;
        int previous;
    };
    std::vector<Frame> stack{{top, root, 0, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.dom->childCount()) {
            stack.pop_back();
            continue;
        }
        const Node* c = f.dom->child(f.next++);
        f.previous = kindImage(c, f.previous);
        TreeNode* n = t.appendLazyChild(f.tree, quint64(++x.keycount), f.previous);
        if (c->hasChildNodes())
            stack.push_back({c, n, 0, 0});
    }
    t.endBuild();
    root->setExpanded(true);
}

QString idx(const TreeNode* n) { return n ? QString::number(n->index()) : QString("-"); }

// Everything a node shows of itself, its neighbours and its row in the view. What the view
// asks before it shows the children comes first.
QString describe(TreeControl& t, TreeNode* n)
{
    if (!n)
        return "none";
    const QAbstractItemModel* m = t.widget()->model();
    const QModelIndex i = n->modelIndex();
    const QStringList own{
        m->hasChildren(i) ? "kids" : "leaf", QString::number(int(m->flags(i))),
        idx(t.nodeFor(m->index(0, 0, i))),
        n->key(), n->text(), QString::number(n->image()), QString::number(n->selectedImage()),
        QString::number(n->index()), QString::number(n->row()), QString::number(n->children()),
        n->expanded() ? "open" : "shut", n->selected() ? "sel" : "-",
        idx(n->parent()), idx(n->child()), idx(n->next()), idx(n->previous()),
        idx(n->firstSibling()), idx(n->lastSibling()),
        t.item(n->key()) == n ? "keyed" : "key lost",
        QString::number(m->rowCount(i)), m->data(i).toString(), QString::number(i.row()),
        idx(t.nodeFor(m->parent(i))), t.nodeFor(m->index(i.row(), 0, m->parent(i))) == n ? "row" : "row lost",
    };
    return own.join('|');
}

class DeferredBuild : public ::testing::Test {
protected:
    TreeControl lazy, lazyBuffer, whole, wholeBuffer;
    QListWidget lazyList, wholeList;
    XmlTree lazyTree{&lazy, &lazyBuffer, &lazyList};
    XmlTree wholeTree{&whole, &wholeBuffer, &wholeList};
    std::mt19937 rng{7};

    void SetUp() override
    {
        for (TreeControl* t : {&lazy, &whole})
            t->resize(300, 600);
    }
    void load(unsigned seed, qint64 keycount = 40)
    {
        ASSERT_TRUE(mymod::xmldoc().loadXML(generated(seed)));
        lazyTree.keycount = wholeTree.keycount = keycount;
        lazyTree.rebuildTree();
        buildWhole(wholeTree);
        ASSERT_EQ(lazy.count(), whole.count());
        ASSERT_EQ(lazyTree.keycount, wholeTree.keycount) << "the counter moves past every key laid out";
    }
    // Node i of each tree, compared, reached through the deferred tree's item(i).
    void expectNode(int i)
    {
        ASSERT_EQ(describe(lazy, lazy.item(i)), describe(whole, whole.item(i))) << "node " << i;
    }
    void expectSame()
    {
        ASSERT_EQ(lazy.count(), whole.count());
        for (int i = 1; i <= whole.count(); ++i)
            expectNode(i);
        EXPECT_EQ(lazy.item(0), nullptr);
        EXPECT_EQ(lazy.item(lazy.count() + 1), nullptr);
    }
    std::vector<int> shuffled(int n)
    {
        std::vector<int> order;
        for (int i = 1; i <= n; ++i)
            order.push_back(i);
        std::shuffle(order.begin(), order.end(), rng);
        return order;
    }
    // Some nodes of the deferred tree made, as a user looking around would make them.
    void reachSome()
    {
        for (int i : {lazy.count() / 7, lazy.count() / 3, lazy.count() - 100})
            lazy.item(i);
        // A node opened whose children are not made yet.
        int open = lazy.count() / 2;
        while (!lazyTree.GetNodepar(lazy.item(open))->hasChildNodes())
            ++open;
        for (TreeControl* t : {&lazy, &whole})
            t->item(open)->setExpanded(true);
    }
};

}  // namespace

TEST_F(DeferredBuild, EveryNodeAlikeInAnyOrderOfReaching)
{
    struct Case {
        const char* order;
        qint64 keycount;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"item(i) ascending", 40,
         [this] {
             for (int i = 1; i <= whole.count(); ++i)
                 expectNode(i);
         }},
        {"item(i) descending", 40,
         [this] {
             for (int i = whole.count(); i >= 1; --i)
                 expectNode(i);
         }},
        {"item(i) at random", 40,
         [this] {
             for (int i : shuffled(whole.count()))
                 expectNode(i);
         }},
        {"item(key) at random", 40,
         [this] {
             ASSERT_EQ(describe(lazy, lazy.item(whole.item(whole.count())->key())),
                       describe(whole, whole.item(whole.count())));
             for (int i : shuffled(whole.count())) {
                 const QString key = whole.item(i)->key();
                 ASSERT_EQ(describe(lazy, lazy.item(key)), describe(whole, whole.item(key))) << key.toStdString();
             }
             // Keys of the range laid out that no node has.
             for (const QString& key : QStringList{"40_", "41__", QString::number(41 + whole.count()) + "_", "0_", "x"})
                 EXPECT_EQ(lazy.item(key), nullptr) << key.toStdString();
         }},
        {"child and next from the root", 40,
         [this] {
             std::vector<std::pair<TreeNode*, TreeNode*>> todo{{lazy.item(1), whole.item(1)}};
             while (!todo.empty()) {
                 auto [a, b] = todo.back();
                 todo.pop_back();
                 ASSERT_EQ(describe(lazy, a), describe(whole, b));
                 if (!b)
                     continue;
                 todo.push_back({a->next(), b->next()});
                 todo.push_back({a->child(), b->child()});
             }
         }},
        {"keys past 32 bits", 0xffffff00LL,
         [this] {
             for (int i : shuffled(whole.count()))
                 expectNode(i);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        load(3, c.keycount);
        c.reach();
        expectSame();
    }
}

TEST_F(DeferredBuild, TheViewShowsTheSameRowsAsTheyOpen)
{
    load(5);
    for (TreeControl* t : {&lazy, &whole})
        t->show();
    QTreeView* lv = lazy.widget();
    QTreeView* wv = whole.widget();
    // Row after row as the view lays them out: the same nodes at the same places, each with
    // its expand mark.
    auto expectRows = [&] {
        QModelIndex a = lv->model()->index(0, 0), b = wv->model()->index(0, 0);
        for (; b.isValid(); a = lv->indexBelow(a), b = wv->indexBelow(b)) {
            ASSERT_TRUE(a.isValid());
            ASSERT_EQ(lv->visualRect(a), wv->visualRect(b));
            const QPoint p = wv->visualRect(b).center();
            ASSERT_EQ(idx(lazy.hitTest(p.x(), p.y())), idx(whole.hitTest(p.x(), p.y())));
            ASSERT_EQ(describe(lazy, lazy.nodeFor(a)), describe(whole, whole.nodeFor(b)));
        }
        EXPECT_FALSE(a.isValid());
    };
    expectRows();
    // Open rows through the view itself, deeper each time, and scroll to the end.
    for (int step = 0; step < 40; ++step) {
        std::vector<QModelIndex> closed;
        for (QModelIndex b = wv->model()->index(0, 0); b.isValid(); b = wv->indexBelow(b))
            if (wv->model()->hasChildren(b) && !wv->isExpanded(b))
                closed.push_back(b);
        if (closed.empty())
            break;
        const QModelIndex b = closed[rng() % closed.size()];
        const TreeNode* n = whole.nodeFor(b);
        wv->expand(b);
        lv->expand(lazy.item(n->index())->modelIndex());
        wv->scrollToBottom();
        lv->scrollToBottom();
        expectRows();
    }
    expectSame();
}

TEST_F(DeferredBuild, AlikeAfterEveryKindOfChange)
{
    // Each change runs on one tree, then on the other from the same DOM text; both must have
    // made the same DOM and the same tree.
    struct Change {
        const char* what;
        std::function<void(XmlTree&)> run;
    };
    auto at = [](XmlTree& x, int i) { return x.TreeView1->item(i); };
    const Change changes[] = {
        {"add in the middle",
         [&](XmlTree& x) {
             TreeControl* t = x.TreeView1;
             t->add(at(x, t->count() / 2), qv::tree::tvwNext, "new", "new", 1, 1);
             t->add(at(x, t->count() / 3), qv::tree::tvwChild, "", "leaf", 5, 5);
         }},
        {"remove", [&](XmlTree& x) { x.TreeView1->remove(x.TreeView1->count() / 3); }},
        {"setParent",
         [&](XmlTree& x) {
             TreeControl* t = x.TreeView1;
             // A branch with nodes below it not made yet.
             int from = t->count() / 3;
             while (!x.GetNodepar(at(x, from))->hasChildNodes())
                 ++from;
             TreeNode* moved = at(x, from);
             for (int i = t->count() * 2 / 3; i <= t->count(); ++i)
                 if (at(x, i)->image() == 1 && moved->setParent(at(x, i)))
                     break;
         }},
        {"setKey",
         [&](XmlTree& x) {
             // The key of a node deep down is taken, made or not (keys count up from 41_).
             const int n = x.TreeView1->count();
             at(x, n - 5)->setKey(QString::number(40 + n - 3) + "_");
             at(x, n - 6)->setKey("renamed");
         }},
        {"labels made for good", [&](XmlTree& x) { x.fixLabels(); }},
        {"expand all", [&](XmlTree& x) { x.mnuexpand_Click(); }},
        {"MoveNode",
         [&](XmlTree& x) {
             TreeNode* n = at(x, x.TreeView1->count() / 2);
             XmlTree::MoveNode(x.TreeView1, n, "LEFT");
         }},
        {"move up",
         [&](XmlTree& x) {
             at(x, x.TreeView1->count() - 3)->setSelected(true);
             x.mnumoveup_Click();
         }},
        {"copy and paste",
         [&](XmlTree& x) {
             at(x, x.TreeView1->count() - 40)->setSelected(true);
             x.mnucopytag_Click();
             at(x, x.TreeView1->count() / 4)->setSelected(true);
             x.mnupastetag_Click();
         }},
        {"delete",
         [&](XmlTree& x) {
             at(x, x.TreeView1->count() / 5)->setSelected(true);
             x.mnudeletetag_Click();
         }},
        {"insert",
         [&](XmlTree& x) {
             TreeControl* t = x.TreeView1;
             int i = t->count() / 2;
             while (at(x, i)->image() != 1)
                 ++i;
             at(x, i)->setSelected(true);
             x.mnuelement_Click();
             at(x, i + 1)->setSelected(true);
             x.mnucomment_Click();
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        load(11);
        reachSome();
        const QString before = mymod::xmldoc().xml();
        c.run(lazyTree);
        const QString after = mymod::xmldoc().xml();
        ASSERT_TRUE(mymod::xmldoc().loadXML(before));
        c.run(wholeTree);
        ASSERT_EQ(mymod::xmldoc().xml(), after);
        expectSame();
    }
}
