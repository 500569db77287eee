// Tree control: keys, collection indexes, relationships, re-parenting,
// selection, batch building, hit testing and the mouse/drag events.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include "platform/tree/treectl.h"

using namespace qv::tree;

namespace {

// Keys of the children of `parent` (root level when null), read twice: through
// the node links and through the view's model. Both must agree.
QStringList order(TreeControl& t, TreeNode* parent)
{
    QStringList viaNodes;
    // Node 1 is the way into the root level, so it must itself stand there; firstSibling then
    // steps back over roots placed before it. An empty tree has no node 1, hence the count check.
    for (TreeNode* n = parent ? parent->child() : (t.count() ? t.item(1)->firstSibling() : nullptr); n;
         n = n->next())
        viaNodes << n->key();
    QStringList viaView;
    const QAbstractItemModel* m = t.widget()->model();
    const QModelIndex p = parent ? parent->modelIndex() : QModelIndex();
    for (int i = 0; i < m->rowCount(p); ++i) {
        const QModelIndex c = m->index(i, 0, p);
        // Going down to a child and back up must end at the same index, and nodeFor and modelIndex
        // must undo each other. EXPECT is used because ASSERT cannot leave a function that returns
        // a value.
        EXPECT_EQ(m->parent(c), p) << "row " << i;
        EXPECT_EQ(t.nodeFor(c)->modelIndex(), c) << "row " << i;
        viaView << t.nodeFor(c)->key();
    }
    EXPECT_EQ(viaNodes, viaView) << "node links and view disagree";
    return viaNodes;
}

// Checks that the indexes run from 1 to count without gaps and that both neighbours of this range
// give null. A failing ASSERT leaves just this helper; the calling test goes on.
void expectIndexesDense(TreeControl& t)
{
    for (int i = 1; i <= t.count(); ++i)
        ASSERT_EQ(t.item(i)->index(), i);
    EXPECT_EQ(t.item(0), nullptr);
    EXPECT_EQ(t.item(t.count() + 1), nullptr);
}

// Plain colours let a test tell an image by one pixel. Image numbers start at 1, so image 3 is the
// third entry, blue.
std::vector<QIcon> kindIcons()
{
    std::vector<QIcon> icons;
    const Qt::GlobalColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::gray};
    for (auto c : colours) {
        QPixmap p(16, 16);
        p.fill(c);
        icons.emplace_back(p);
    }
    return icons;
}

// Starts a test with the nodes r, a, b and c, at indexes 1 to 4, the last three being children of
// r. Count and index checks in the tests build on these four.
class TreeCtl : public ::testing::Test {
protected:
    TreeControl t;
    TreeNode* root = nullptr;
    void SetUp() override
    {
        t.resize(300, 400);
        t.setImages(kindIcons());
        root = t.add(nullptr, tvwLast, "r", "root", 1, 1);
        for (const char* k : {"a", "b", "c"})
            t.add(root, tvwChild, k, k, 1, 1);
    }
};

}  // namespace

TEST_F(TreeCtl, RelationshipsPlaceNodesAndIndexIsCount)
{
    struct Case {
        const char* relative;
        Relationship rel;
        QStringList expected;  // children of root afterwards
    };
    // First, Last, Next and Previous place the new node among the siblings of the relative, while
    // Child puts it last below the relative. So b with tvwLast gives a, b, c, n and b with tvwNext
    // gives a, b, n, c.
    const Case cases[] = {
        {"r", tvwChild, {"a", "b", "c", "n"}},
        {"b", tvwNext, {"a", "b", "n", "c"}},
        {"c", tvwNext, {"a", "b", "c", "n"}},
        {"b", tvwPrevious, {"a", "n", "b", "c"}},
        {"a", tvwPrevious, {"n", "a", "b", "c"}},
        {"b", tvwFirst, {"n", "a", "b", "c"}},
        {"b", tvwLast, {"a", "b", "c", "n"}},
    };
    for (const Case& c : cases) {
        TreeControl tc;
        TreeNode* r = tc.add(nullptr, tvwLast, "r", "root", 1, 1);
        for (const char* k : {"a", "b", "c"})
            tc.add(r, tvwChild, k, k, 1, 1);
        TreeNode* n = tc.add(QString(c.relative), c.rel, "n", "new", 5, 5);
        ASSERT_NE(n, nullptr) << c.relative << " " << c.rel;
        EXPECT_EQ(n->index(), 5) << "a new node takes index Count wherever it stands";
        EXPECT_EQ(n->parent(), r);
        EXPECT_EQ(order(tc, r), c.expected) << c.relative << " " << c.rel;
    }
}

TEST_F(TreeCtl, AppendChildIsAddOfTheLastChild)
{
    TreeNode* b = t.item("b");
    // The number 7 becomes the key 7_, and the one image given serves for the selected state too.
    TreeNode* n = t.appendChild(root, 7, "seven", 3);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->key(), "7_");
    EXPECT_EQ(t.item("7_"), n);
    EXPECT_EQ(n->text(), "seven");
    EXPECT_EQ(n->image(), 3);
    EXPECT_EQ(n->selectedImage(), 3);
    EXPECT_EQ(n->index(), 5);
    EXPECT_EQ(order(t, root), (QStringList{"a", "b", "c", "7_"}));
    ASSERT_NE(t.appendChild(b, 8, "eight", 1), nullptr);
    EXPECT_EQ(order(t, b), (QStringList{"8_"}));
    ASSERT_NE(t.appendChild(nullptr, 9, "top", 1), nullptr);
    EXPECT_EQ(order(t, nullptr), (QStringList{"r", "9_"}));
    EXPECT_EQ(t.appendChild(root, 7, "dup", 1), nullptr) << "a taken key is refused";
    ASSERT_NE(t.add(root, tvwChild, "10_", "ten", 1, 1), nullptr);
    EXPECT_EQ(t.appendChild(root, 10, "dup", 1), nullptr) << "also one taken through add";
    TreeControl other;
    // root belongs to t, so another control must refuse it as a parent.
    EXPECT_EQ(other.appendChild(root, 11, "foreign", 1), nullptr);
    // Four nodes from the fixture plus 7_, 8_, 9_ and 10_; the refused calls added nothing.
    EXPECT_EQ(t.count(), 8);
    expectIndexesDense(t);
}

TEST_F(TreeCtl, RootLevelAndRelativeErrors)
{
    TreeNode* second = t.add(nullptr, tvwChild, "s", "second", 1, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(order(t, nullptr), (QStringList{"r", "s"})) << "no relative: end of the root level";
    EXPECT_EQ(second->parent(), nullptr);
    t.add("r", tvwPrevious, "p", "p", 1, 1);
    EXPECT_EQ(order(t, nullptr), (QStringList{"p", "r", "s"}));
    EXPECT_EQ(t.add("missing", tvwChild, "x", "x", 1, 1), nullptr);
    EXPECT_EQ(t.add(root, Relationship(9), "x", "x", 1, 1), nullptr);
    TreeControl other;
    TreeNode* foreign = other.add(nullptr, tvwLast, "f", "f", 1, 1);
    EXPECT_EQ(t.add(foreign, tvwChild, "x", "x", 1, 1), nullptr);
    // The fixture's four, s and p; none of the refused nodes x was counted.
    EXPECT_EQ(t.count(), 6);
}

TEST_F(TreeCtl, KeysAreUnique)
{
    EXPECT_EQ(t.add(root, tvwChild, "a", "dup", 1, 1), nullptr);
    EXPECT_EQ(t.count(), 4);
    EXPECT_EQ(t.item("a")->text(), "a");
    // Empty keys are allowed any number of times and are not looked up.
    TreeNode* e1 = t.add(root, tvwChild, QString(), "e1", 1, 1);
    TreeNode* e2 = t.add(root, tvwChild, QString(), "e2", 1, 1);
    ASSERT_TRUE(e1 && e2);
    EXPECT_EQ(t.item(QString()), nullptr);
    // Renaming: a taken key is refused, a free one moves the lookup.
    e1->setKey("b");
    EXPECT_EQ(e1->key(), "");
    EXPECT_EQ(t.item("b")->text(), "b");
    e1->setKey("z");
    EXPECT_EQ(t.item("z"), e1);
    t.item("a")->setKey("a2");
    EXPECT_EQ(t.item("a"), nullptr);
    EXPECT_EQ(t.item("a2")->text(), "a");
    ASSERT_NE(t.add(root, tvwChild, "a", "a again", 1, 1), nullptr) << "the old key is free again";
    // Many keys: the index grows and still finds every one, also after removals.
    for (int i = 0; i < 5000; ++i)
        ASSERT_NE(t.add(e2, tvwChild, QString::number(i) + "_", "k", 1, 1), nullptr);
    // Taking out every second key leaves gaps all through the index; a search that gave up at such
    // a gap would miss odd keys that are still there.
    for (int i = 0; i < 5000; i += 2)
        ASSERT_TRUE(t.remove(QString::number(i) + "_"));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(t.item(QString::number(i) + "_") != nullptr, i % 2 == 1) << i;
}

TEST_F(TreeCtl, KeysOfEveryFormKeepTheirText)
{
    // "<number>_" keys are held as numbers; near misses must stay distinct keys.
    const QStringList keys{"5_", "5__", "05_", "0_", "5", "_", "12a_", "7_x", "x7_", "4294967295_",
                           "4294967296_", "99999999999999999999_", QString("6") + QString(300, '_')};
    // Read as numbers, 05_ and 5_ would fall together, 4294967296_ is one past the largest 32-bit
    // value, and the 20-digit key exceeds 64 bits. The last key has 301 characters. Each must come
    // back with its own text.
    std::vector<TreeNode*> nodes;
    for (const QString& k : keys) {
        nodes.push_back(t.add(root, tvwChild, k, k, 1, 1));
        ASSERT_NE(nodes.back(), nullptr) << k.toStdString();
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->key(), keys[int(i)]);
        EXPECT_EQ(t.item(keys[int(i)]), nodes[i]) << keys[int(i)].toStdString();
        EXPECT_EQ(t.add(root, tvwChild, keys[int(i)], "dup", 1, 1), nullptr) << keys[int(i)].toStdString();
    }
    // Relatives of the keys above that were not added: 005_ would be found if leading zeros were
    // dropped, 0__ if extra underscores were.
    for (const char* absent : {"6_", "5___", "005_", "0__", "4294967294_"})
        EXPECT_EQ(t.item(absent), nullptr) << absent;

    // Key numbers go on counting after a clear: a run that starts elsewhere.
    t.clear();
    ASSERT_NE(t.add(nullptr, tvwLast, "1_", "root", 1, 1), nullptr);
    // A thousand consecutive numbers far away from 1_; then 2_ lies below this run and 500000_
    // well above it.
    for (int i = 400001; i <= 401000; ++i)
        ASSERT_NE(t.add(t.item(1), tvwChild, QString::number(i) + "_", "n", 1, 1), nullptr);
    ASSERT_NE(t.add(t.item(1), tvwChild, "2_", "back", 1, 1), nullptr);
    ASSERT_NE(t.add(t.item(1), tvwChild, "500000_", "far", 1, 1), nullptr);
    // A number is taken out of the middle of the run, its near miss with two underscores is added,
    // and then the number itself returns. Both must be found as separate nodes.
    EXPECT_TRUE(t.remove("400500_"));
    EXPECT_EQ(t.item("400500_"), nullptr);
    ASSERT_NE(t.add(t.item(1), tvwChild, "400500__", "two", 1, 1), nullptr);
    ASSERT_NE(t.add(t.item(1), tvwChild, "400500_", "again", 1, 1), nullptr);
    EXPECT_EQ(t.item("400500_")->text(), "again");
    EXPECT_EQ(t.item("400500__")->text(), "two");
    for (const char* k : {"1_", "2_", "400001_", "401000_", "500000_"})
        ASSERT_NE(t.item(k), nullptr) << k;
    for (int i = 1; i <= t.count(); ++i)
        EXPECT_EQ(t.item(t.item(i)->key()), t.item(i)) << i;
}

// Labels of every length read back exactly as set (NULs and lone surrogates too), across
// many nodes, after changes, removals and a clear.
TEST_F(TreeCtl, LabelsOfEveryLengthReadBackAsSet)
{
    // A store that kept UTF-8 could not give back a surrogate without its partner, and one that
    // stopped at NUL would lose the end of the string.
    QString odd = QStringLiteral("a");
    odd += QChar(0);
    odd += QChar(0xD800);  // a lone surrogate
    const QString texts[] = {QString(),          odd,
                             QString(1024, 'x'), QString(1025, 'y'),
                             QString(3 << 20, 'z'), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80")};
    // More characters than one block of the store holds.
    std::vector<std::pair<TreeNode*, QString>> nodes;
    for (int i = 0; i < 3000; ++i) {
        // Every seventh node takes a special text in turn: node 0 the empty one, node 7 the odd
        // one, node 28 the one of 3145728 characters. The rest get 900 equal letters.
        const QString text = i % 7 == 0 ? texts[size_t(i / 7) % std::size(texts)] : QString(900, QChar('a' + i % 26));
        nodes.emplace_back(t.add(root, tvwChild, QString(), text, 1, 1), text);
    }
    for (size_t i = 0; i < nodes.size(); i += 3) {
        // With i a multiple of 3, i % 6 is 0 or 3, so the new labels are a bare number or 1025
        // letters y and a number. The expected text changes along with the node.
        nodes[i].second = texts[i % std::size(texts)] + QString::number(i);
        nodes[i].first->setText(nodes[i].second);
    }
    for (size_t i = 1; i < nodes.size(); i += 5) {
        t.remove(nodes[i].first);
        // The removed node no longer exists; the null keeps the check below from reading it.
        nodes[i].first = nullptr;
    }
    for (const auto& [n, text] : nodes)
        if (n)
            ASSERT_EQ(n->text(), text);
    t.clear();
    TreeNode* again = t.add(nullptr, tvwLast, "r", texts[3], 1, 1);
    EXPECT_EQ(again->text(), texts[3]);
    EXPECT_EQ(t.add(again, tvwChild, "s", texts[1], 1, 1)->text(), texts[1]);
}

TEST_F(TreeCtl, RemoveTakesSubtreeAndRenumbers)
{
    // r(1) a(2) b(3) c(4); below a: a1(5) a2(6); below a1: a11(7); then d(8) at root level of r.
    TreeNode* a = t.item("a");
    TreeNode* a1 = t.add(a, tvwChild, "a1", "a1", 1, 1);
    t.add(a, tvwChild, "a2", "a2", 1, 1);
    t.add(a1, tvwChild, "a11", "a11", 1, 1);
    t.add(root, tvwChild, "d", "d", 1, 1);
    ASSERT_EQ(t.count(), 8);

    EXPECT_TRUE(t.remove("a"));
    EXPECT_EQ(t.count(), 4);
    for (const char* k : {"a", "a1", "a2", "a11"})
        EXPECT_EQ(t.item(k), nullptr) << k;
    EXPECT_EQ(order(t, root), (QStringList{"b", "c", "d"}));
    expectIndexesDense(t);
    // d had index 8; the four removed nodes stood at 2, 5, 6 and 7, all before it, so 8 - 4 = 4.
    EXPECT_EQ(t.item("d")->index(), 4);

    EXPECT_TRUE(t.remove(2));  // b
    EXPECT_EQ(order(t, root), (QStringList{"c", "d"}));
    EXPECT_TRUE(t.remove(t.item("d")));
    // Two nodes are left, r and c, so index 7 is out of range; an unknown key and a null node are
    // refused in the same way.
    EXPECT_FALSE(t.remove(7));
    EXPECT_FALSE(t.remove("nothing"));
    EXPECT_FALSE(t.remove(static_cast<TreeNode*>(nullptr)));
    expectIndexesDense(t);
    EXPECT_EQ(t.count(), 2);
    t.clear();
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.widget()->model()->rowCount(), 0);
    EXPECT_EQ(t.item("r"), nullptr);
    ASSERT_NE(t.add(nullptr, tvwLast, "r", "again", 1, 1), nullptr);
    EXPECT_EQ(t.item(1)->index(), 1);
}

TEST_F(TreeCtl, Navigation)
{
    TreeNode* a = t.item("a");
    TreeNode* b = t.item("b");
    TreeNode* c = t.item("c");
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->child(), a);
    EXPECT_EQ(root->children(), 3);
    EXPECT_EQ(a->previous(), nullptr);
    EXPECT_EQ(a->next(), b);
    EXPECT_EQ(b->previous(), a);
    EXPECT_EQ(c->next(), nullptr);
    EXPECT_EQ(b->firstSibling(), a);
    EXPECT_EQ(b->lastSibling(), c);
    EXPECT_EQ(a->child(), nullptr);
    EXPECT_EQ(a->children(), 0);
    EXPECT_EQ(b->parent(), root);
    EXPECT_EQ(root->firstSibling(), root);
    EXPECT_EQ(root->lastSibling(), root);
}

TEST_F(TreeCtl, SetParentMovesBranchToFirstChild)
{
    // Shown, so that the view lays out rows; the checks below ask it for positions on screen.
    t.show();
    TreeNode* a = t.item("a");
    TreeNode* c = t.item("c");
    TreeNode* c1 = t.add(c, tvwChild, "c1", "c1", 1, 1);
    t.add(c1, tvwChild, "c11", "c11", 1, 1);
    t.add(a, tvwChild, "a1", "a1", 1, 1);
    c->setExpanded(true);
    // Selecting c1 opens the nodes above it but not c1 itself.
    c1->setSelected(true);
    a->setExpanded(true);

    EXPECT_TRUE(c->setParent(a));
    EXPECT_TRUE(c1->selected()) << "selection survives the move";
    // Goes from a node to its row on screen and back through hitTest, which fails if the view
    // still holds the old layout. c11 is left out because its parent c1 is closed.
    for (TreeNode* n : {a, c, c1, t.item("a1"), t.item("b")}) {
        const QPoint at = t.widget()->visualRect(n->modelIndex()).center();
        EXPECT_EQ(t.hitTest(at.x(), at.y()), n) << "the view shows " << n->key().toStdString();
    }
    EXPECT_EQ(order(t, root), (QStringList{"a", "b"}));
    EXPECT_EQ(order(t, a), (QStringList{"c", "a1"}));
    EXPECT_EQ(order(t, c), (QStringList{"c1"}));
    EXPECT_EQ(order(t, c1), (QStringList{"c11"}));
    EXPECT_EQ(c->index(), 4) << "a move keeps indexes";
    EXPECT_EQ(t.item("c11")->parent(), c1);
    EXPECT_TRUE(c->expanded()) << "expansion survives the move";

    // Refused: onto itself or below itself; nothing changes.
    EXPECT_FALSE(a->setParent(a));
    // c11 lies below c1 and c, which are now in a, so this move would close a ring.
    EXPECT_FALSE(a->setParent(t.item("c11")));
    EXPECT_FALSE(a->setParent(nullptr));
    EXPECT_EQ(order(t, root), (QStringList{"a", "b"}));
    EXPECT_EQ(order(t, a), (QStringList{"c", "a1"}));

    // To its own parent: becomes the first child there.
    EXPECT_TRUE(t.item("a1")->setParent(a));
    EXPECT_EQ(order(t, a), (QStringList{"a1", "c"}));
    // Onto the root.
    EXPECT_TRUE(t.item("c11")->setParent(root));
    EXPECT_EQ(order(t, root), (QStringList{"c11", "a", "b"}));
    expectIndexesDense(t);
}

TEST_F(TreeCtl, SelectionAndExpansion)
{
    TreeNode* b = t.item("b");
    TreeNode* b1 = t.add(b, tvwChild, "b1", "b1", 1, 1);
    TreeNode* b11 = t.add(b1, tvwChild, "b11", "b11", 3, 3);
    EXPECT_FALSE(root->expanded());
    // Nothing is open yet; selecting b11 has to open root, b and b1, while b11 stays closed.
    b11->setSelected(true);
    EXPECT_TRUE(b11->selected());
    EXPECT_EQ(t.selectedItem(), b11);
    EXPECT_TRUE(root->expanded());
    EXPECT_TRUE(b->expanded());
    EXPECT_TRUE(b1->expanded());
    EXPECT_FALSE(b11->expanded());

    t.setSelectedItem(t.item("a"));
    EXPECT_EQ(t.selectedItem(), t.item("a"));
    EXPECT_FALSE(b11->selected());
    b->setExpanded(false);
    EXPECT_FALSE(b->expanded());
    EXPECT_TRUE(b1->expanded()) << "collapsing shows nothing below but keeps the child's state";
    t.setSelectedItem(nullptr);
    EXPECT_EQ(t.selectedItem(), nullptr);
}

TEST_F(TreeCtl, SelectingADeepNodeOpensItsPath)
{
    t.show();
    // The chain starts at b, so it ends up with 301 nodes, 300 of which have a child and must be
    // opened.
    std::vector<TreeNode*> chain{t.item("b")};
    for (int i = 0; i < 300; ++i)
        chain.push_back(t.add(chain.back(), tvwChild, QString(), "d", 1, 1));
    t.item("a")->setExpanded(true);
    chain.back()->setSelected(true);
    EXPECT_EQ(t.selectedItem(), chain.back());
    EXPECT_TRUE(root->expanded());
    EXPECT_TRUE(t.item("a")->expanded()) << "other branches keep their state";
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        ASSERT_TRUE(chain[i]->expanded()) << "level " << i;
    EXPECT_FALSE(chain.back()->expanded());
    // Scrolled to its row (the indentation may still lie beyond the right edge).
    const QRect r = t.widget()->visualRect(chain.back()->modelIndex());
    // The view gives an empty rectangle for a row it does not show, so a height above zero proves
    // that the whole path is open there.
    ASSERT_GT(r.height(), 0);
    EXPECT_GE(r.top(), 0);
    EXPECT_LE(r.bottom(), t.widget()->viewport()->height());
}

TEST_F(TreeCtl, LabelsImagesAndLook)
{
    t.show();
    QAbstractItemModel* m = t.widget()->model();
    TreeNode* a = t.item("a");
    a->setText("relabelled");
    a->setImage(3);
    // The index is used again until a is removed; the node added later goes behind a, whose row
    // stays 0.
    const QModelIndex ia = a->modelIndex();
    EXPECT_EQ(m->data(ia, Qt::DisplayRole).toString(), "relabelled");
    const QIcon icon = m->data(ia, Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::blue));
    a->setImage(0);
    EXPECT_FALSE(m->data(ia, Qt::DecorationRole).isValid()) << "image 0 shows none";

    EXPECT_FALSE(m->flags(ia) & Qt::ItemIsEditable);
    EXPECT_EQ(t.widget()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(t.widget()->isSortingEnabled());
    // This label would come first in a sorted tree, so its last place shows that the order of
    // adding counts.
    t.add(root, tvwChild, "0", "0 sorts first", 1, 1);
    EXPECT_EQ(order(t, root).last(), "0") << "never sorted";
    EXPECT_EQ(t.widget()->font().family(), "Verdana");
    EXPECT_DOUBLE_EQ(t.widget()->font().pointSizeF(), 8.25);

    // Drop highlight marks the node and can be cleared.
    EXPECT_EQ(t.dropHighlight(), nullptr);
    t.setDropHighlight(a);
    EXPECT_EQ(t.dropHighlight(), a);
    EXPECT_TRUE(m->data(ia, Qt::BackgroundRole).isValid());
    t.setDropHighlight(nullptr);
    EXPECT_EQ(t.dropHighlight(), nullptr);
    EXPECT_FALSE(m->data(ia, Qt::BackgroundRole).isValid());
    t.setDropHighlight(a);
    t.remove(a);
    EXPECT_EQ(t.dropHighlight(), nullptr) << "a removed node is no longer highlighted";

    const QPixmap drag = t.createDragImage(t.item("b"));
    // Wider than a 16 pixel icon, so the image holds more than the icon alone.
    EXPECT_GT(drag.width(), 16);
    EXPECT_TRUE(t.createDragImage(nullptr).isNull());
}

TEST(TreeCtlBuild, BuildReachesTheViewInOneReset)
{
    TreeControl t;
    TreeNode* old = t.add(nullptr, tvwLast, "old", "kept", 1, 1);
    TreeNode* oldKid = t.add(old, tvwChild, "oldKid", "kept", 1, 1);
    old->setExpanded(true);
    oldKid->setSelected(true);
    QAbstractItemModel* m = t.widget()->model();
    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(m, &QAbstractItemModel::dataChanged);
    QSignalSpy resetting(m, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(m, &QAbstractItemModel::modelReset);
    t.beginBuild();
    EXPECT_TRUE(old->expanded()) << "state kept while the view is reset";
    EXPECT_EQ(t.selectedItem(), oldKid);
    t.beginBuild();  // nested: only the outer pair counts
    TreeNode* r = t.add(nullptr, tvwLast, "1_", "root", 1, 1);
    r->setSelected(true);
    TreeNode* cur = r;
    for (int i = 0; i < 200; ++i) {
        TreeNode* n = t.add(r, tvwChild, QString::number(i + 2) + "_", "n", 1, 1);
        // Runs for i = 0, 50, 100 and 150. The first of these nodes goes below r and each later
        // one below the one before, making a side chain four deep.
        if (i % 50 == 0)
            cur = t.add(cur, tvwChild, QString(), "deep", 1, 1);
        // The keys run two ahead of i: this is node 12_, and the relabelled one below is 22_.
        if (i == 10)
            n->setExpanded(true);
        if (i == 20)
            n->setText("relabelled");
    }
    t.endBuild();
    EXPECT_EQ(reset.count(), 0) << "the view sees nothing before the outer end";
    EXPECT_EQ(t.item("1_")->parent(), nullptr);
    EXPECT_EQ(t.item("5_")->parent(), r);
    EXPECT_EQ(t.selectedItem(), r);
    EXPECT_FALSE(oldKid->selected());
    EXPECT_TRUE(t.item("12_")->expanded());
    EXPECT_TRUE(t.remove("7_")) << "removal works during the build";
    EXPECT_TRUE(t.item("30_")->setParent(t.item("2_")));
    t.endBuild();
    EXPECT_EQ(resetting.count(), 1);
    EXPECT_EQ(reset.count(), 1) << "one reset for the whole build";
    EXPECT_EQ(inserted.count() + removed.count() + changed.count(), 0) << "no signal per node";
    EXPECT_EQ(order(t, nullptr), (QStringList{"old", "1_"}));
    EXPECT_EQ(order(t, t.item("2_")), (QStringList{"30_"}));
    // 200 numbered children and the head of the side chain make 201; 7_ was removed and 30_ moved
    // away, leaving 199.
    EXPECT_EQ(r->children(), 199);
    EXPECT_TRUE(r->selected());
    EXPECT_EQ(t.selectedItem(), r);
    EXPECT_TRUE(t.item("12_")->expanded()) << "a leaf keeps its state";
    // A QTreeView forgets its open rows on a reset, so the control has to open them again; this
    // asks the view itself, not the node.
    EXPECT_TRUE(t.widget()->isExpanded(old->modelIndex()));
    EXPECT_TRUE(old->expanded()) << "expansion from before the build survives it";
    EXPECT_FALSE(t.item("13_")->expanded());
    EXPECT_EQ(t.item("22_")->text(), "relabelled");
    expectIndexesDense(t);
}

TEST(TreeCtlBuild, DeepTreeNeedsNoDeepStack)
{
    // Recursion over 100k levels would overflow the stack in build, remove,
    // clear or destruction.
    const int depth = 100000;
    auto t = std::make_unique<TreeControl>();
    for (int round = 0; round < 2; ++round) {
        t->beginBuild();
        TreeNode* cur = t->add(nullptr, tvwLast, "1_", "root", 1, 1);
        for (int i = 2; i <= depth; ++i)
            cur = t->add(cur, tvwChild, QString::number(i) + "_", "x", 1, 1);
        t->endBuild();
        ASSERT_EQ(t->count(), depth);
        EXPECT_EQ(t->item(depth)->parent(), t->item(depth - 1));
        if (round == 0) {
            // Node 2 is the parent of the whole remaining chain, so one call takes out 99999
            // nodes. The second round builds the chain again and leaves it for the destructor.
            EXPECT_TRUE(t->remove(2));
            EXPECT_EQ(t->count(), 1);
            t->clear();
        }
    }
    t.reset();  // destruction with the deep tree in place
}

TEST_F(TreeCtl, MouseKeyAndClickEvents)
{
    t.show();
    root->setExpanded(true);
    QWidget* vp = t.widget()->viewport();
    TreeNode* b = t.item("b");
    const QPoint pb = t.widget()->visualRect(b->modelIndex()).center();
    EXPECT_EQ(t.hitTest(pb.x(), pb.y()), b);
    // Four rows do not fill the height of 400, so a point just above the lower edge has no node.
    EXPECT_EQ(t.hitTest(pb.x(), vp->height() - 2), nullptr) << "empty space";

    QSignalSpy down(&t, &TreeControl::mouseDown);
    QSignalSpy move(&t, &TreeControl::mouseMove);
    QSignalSpy click(&t, &TreeControl::nodeClick);
    QSignalSpy dbl(&t, &TreeControl::dblClick);
    QSignalSpy key(&t, &TreeControl::keyPress);

    QTest::mousePress(vp, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, pb);
    QTest::mouseRelease(vp, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, pb);
    ASSERT_EQ(down.count(), 1);
    // The arguments are button, modifiers, x and y. Right is 2; Shift counts 1 and Control 2,
    // together 3. In the next press left is 1 and Alt counts 4.
    EXPECT_EQ(down[0], (QList<QVariant>{2, 3, pb.x(), pb.y()}));

    QTest::mouseClick(vp, Qt::LeftButton, Qt::AltModifier, pb);
    ASSERT_EQ(down.count(), 2);
    EXPECT_EQ(down[1], (QList<QVariant>{1, 4, pb.x(), pb.y()}));
    // One click in all: the earlier press of the right button gave a mouseDown but no nodeClick.
    ASSERT_EQ(click.count(), 1);
    EXPECT_EQ(click[0][0].value<TreeNode*>(), b);

    QTest::mouseMove(vp, pb + QPoint(3, 0));
    ASSERT_GE(move.count(), 1);
    EXPECT_EQ(move.last()[0].toInt(), 0) << "no button held";
    EXPECT_EQ(move.last()[2].toInt(), pb.x() + 3);

    QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, pb);
    EXPECT_EQ(dbl.count(), 1);

    t.widget()->setFocus();
    QTest::keyClick(t.widget(), Qt::Key_Return);
    QTest::keyClick(t.widget(), Qt::Key_A);
    ASSERT_EQ(key.count(), 2);
    // The signal carries the character, not Qt's key code: Return gives 13, and the A key without
    // Shift gives 97, a small a.
    EXPECT_EQ(key[0][0].toInt(), 13);
    EXPECT_EQ(key[1][0].toInt(), int('a'));
}

TEST_F(TreeCtl, DragWithinTheTree)
{
    t.show();
    root->setExpanded(true);
    QWidget* vp = t.widget()->viewport();
    TreeNode* a = t.item("a");
    TreeNode* c = t.item("c");
    const QPoint pa = t.widget()->visualRect(a->modelIndex()).center();
    const QPoint pc = t.widget()->visualRect(c->modelIndex()).center();

    // The owner starts the drag from its mouse-move handler, as the window does.
    QObject::connect(&t, &TreeControl::mouseMove, &t, [&](int button, int, int, int) {
        // The dragging check lets just the first move with the left button start a drag; later
        // moves find it running.
        if (button == 1 && !t.dragging()) {
            t.setDragIcon(t.createDragImage(t.selectedItem()));
            t.beginDrag();
        }
    });
    QList<TreeNode*> over;
    QList<int> states;
    QObject::connect(&t, &TreeControl::dragOver, &t, [&](QObject* src, int x, int y, int state) {
        EXPECT_EQ(src, &t);
        over << t.hitTest(x, y);
        states << state;
    });
    QSignalSpy drop(&t, &TreeControl::dragDrop);
    QSignalSpy click(&t, &TreeControl::nodeClick);

    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, pa);
    EXPECT_EQ(t.selectedItem(), a);
    // A move has no button of its own, so button() is NoButton, while buttons() reports the left
    // one as held. This first move starts the drag through the handler above.
    QMouseEvent m1(QEvent::MouseMove, pa + QPoint(0, 4), vp->mapToGlobal(pa + QPoint(0, 4)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &m1);
    ASSERT_TRUE(t.dragging());
    QMouseEvent m2(QEvent::MouseMove, pc, vp->mapToGlobal(pc), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &m2);
    ASSERT_GE(over.size(), 2);
    EXPECT_EQ(states.first(), 0) << "enter first";
    EXPECT_EQ(states.last(), 2) << "then over";
    EXPECT_EQ(over.last(), c);
    EXPECT_EQ(t.selectedItem(), a) << "the pointer does not drag the selection along";

    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, pc);
    EXPECT_FALSE(t.dragging());
    ASSERT_EQ(drop.count(), 1);
    EXPECT_EQ(drop[0][1].toInt(), pc.x());
    EXPECT_EQ(drop[0][2].toInt(), pc.y());
    EXPECT_EQ(click.count(), 0);
    EXPECT_EQ(order(t, root), (QStringList{"a", "b", "c"})) << "the control moves nothing itself";

    // Esc cancels a drag: no drop follows.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, pa);
    // sendEvent does not take the event over, so m1 can be sent again.
    QApplication::sendEvent(vp, &m1);
    ASSERT_TRUE(t.dragging());
    t.setDropHighlight(c);
    t.widget()->setFocus();
    QTest::keyClick(t.widget(), Qt::Key_Escape);
    EXPECT_FALSE(t.dragging());
    EXPECT_EQ(t.dropHighlight(), nullptr) << "a cancelled drag leaves no target marked";
    // The release still comes after Esc; the drop count must remain at the one from the first
    // drag.
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, pc);
    EXPECT_EQ(drop.count(), 1);
}

TEST_F(TreeCtl, BranchReachesTheViewInOneInsertion)
{
    t.show();
    root->setExpanded(true);
    QAbstractItemModel* m = t.widget()->model();
    QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
    // A branch of three levels below b, then a second branch elsewhere in the same run.
    t.beginBranch();
    // top starts a branch that is held back; k1, g1 and k2 below join it without a signal.
    TreeNode* top = t.add(t.item("b"), tvwChild, "t", "top", 1, 1);
    EXPECT_EQ(inserted.count(), 0) << "announced only once its branch is complete";
    TreeNode* k1 = t.add(top, tvwChild, "k1", "k1", 1, 1);
    t.add(k1, tvwChild, "g1", "g1", 5, 5);
    t.add(top, tvwChild, "k2", "k2", 1, 1);
    t.add(t.item("c"), tvwChild, "other", "other", 1, 1);  // outside: closes the first branch
    EXPECT_EQ(inserted.count(), 1);
    t.endBranch();
    ASSERT_EQ(inserted.count(), 2);
    // rowsInserted carries parent, first and last row: one announcement, of row 0 below b, stands
    // for top and the three nodes under it.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(t.nodeFor(inserted[0][0].value<QModelIndex>()), t.item("b"));
    EXPECT_EQ(order(t, top), (QStringList{"k1", "k2"}));
    EXPECT_EQ(order(t, k1), (QStringList{"g1"}));
    EXPECT_EQ(order(t, t.item("c")), (QStringList{"other"}));
    expectIndexesDense(t);

    // Any other change in the middle of a branch first completes it.
    t.beginBranch();
    TreeNode* x = t.add(root, tvwChild, "x", "x", 1, 1);
    t.add(x, tvwChild, "x1", "x1", 1, 1);
    // Selecting needs x in the view, so x and x1 are announced now, the third signal. x2 then
    // arrives after its branch was already completed, and x1 can be removed.
    x->setSelected(true);
    EXPECT_EQ(inserted.count(), 3);
    t.add(x, tvwChild, "x2", "x2", 1, 1);
    EXPECT_TRUE(t.remove("x1"));
    t.endBranch();
    EXPECT_EQ(order(t, x), (QStringList{"x2"}));
    t.item("x2")->setSelected(true);
    EXPECT_TRUE(x->expanded());
    expectIndexesDense(t);
}

TEST_F(TreeCtl, ExpandAllAndCollapseAll)
{
    TreeNode* g = t.add(t.item("a"), tvwChild, "g", "g", 1, 1);
    t.add(g, tvwChild, "gg", "gg", 1, 1);
    t.show();
    t.expandAll();
    for (const char* k : {"r", "a", "g"})
        EXPECT_TRUE(t.item(k)->expanded()) << k;
    EXPECT_TRUE(t.widget()->visualRect(t.item("gg")->modelIndex()).isValid()) << "the deepest node shows";
    t.item("gg")->setSelected(true);
    t.collapseAll();
    for (const char* k : {"r", "a", "g"})
        EXPECT_FALSE(t.item(k)->expanded()) << k;
    EXPECT_FALSE(t.widget()->visualRect(t.item("a")->modelIndex()).isValid());
    EXPECT_EQ(t.selectedItem(), t.item("gg")) << "the selection stays, hidden";
    // Asks the view as well: its current index must not have moved up to a visible node.
    EXPECT_EQ(t.nodeFor(t.widget()->currentIndex()), t.item("gg"));
}

TEST_F(TreeCtl, TrackedPointerClearedWhenItsNodeLeaves)
{
    TreeNode* kept = t.item("a");
    TreeNode* gone = t.item("b");
    // The control is given the address of the variable, not the node, and sets the variable to
    // null when the node it points to is removed.
    t.track(&kept);
    t.track(&gone);
    t.remove("b");
    EXPECT_EQ(gone, nullptr);
    EXPECT_EQ(kept, t.item("a"));
    t.untrack(&gone);
    TreeNode* outside = t.item("c");
    gone = outside;
    t.remove(root);
    EXPECT_EQ(kept, nullptr) << "a node in a removed branch";
    // The node is destroyed by now; the two addresses are compared, not followed.
    EXPECT_EQ(gone, outside) << "no longer tracked";
    // Tracking belongs to the variable, so it also covers this new node without another call.
    kept = t.add(nullptr, tvwLast, "n", "n", 1, 1);
    t.clear();
    EXPECT_EQ(kept, nullptr);
    // kept is a local and t belongs to the fixture, which lives longer, so its address has to be
    // taken back before the test ends.
    t.untrack(&kept);
}

TEST(TreeCtlBuild, ExpandAllStopsWhereTheViewCouldNotLayOut)
{
    // Deeper than the view can lay out open: Expand leaves the lowest levels closed.
    TreeControl t;
    t.resize(300, 300);
    t.beginBuild();
    // One chain with numbers handed out in order, so node n stands at level n: 30001 levels in
    // all.
    TreeNode* p = t.appendChild(nullptr, 1, "top", 1);
    for (int i = 0; i < 30000; ++i)
        p = t.appendChild(p, quint64(i) + 2, "n", 1);
    t.endBuild();
    t.show();
    t.expandAll();
    QApplication::processEvents();
    EXPECT_TRUE(t.item(1)->expanded());
    EXPECT_TRUE(t.item(10000)->expanded()) << "ten thousand levels open";
    // Node 10001 has a child too, so it is closed by the limit and not for being a leaf.
    EXPECT_FALSE(t.item(10001)->expanded());
    EXPECT_FALSE(t.item(30000)->expanded());
    t.collapseAll();
    EXPECT_FALSE(t.item(1)->expanded());
}

TEST_F(TreeCtl, ALeafKeepsItsExpansionUntilItHasChildren)
{
    t.show();
    root->setExpanded(true);
    TreeNode* a = t.item("a");
    QTreeView* v = t.widget();
    a->setExpanded(true);
    EXPECT_TRUE(a->expanded());
    EXPECT_FALSE(v->isExpanded(a->modelIndex())) << "the view keeps nothing for a leaf";
    TreeNode* k = t.add(a, tvwChild, "k", "k", 1, 1);
    EXPECT_TRUE(v->isExpanded(a->modelIndex())) << "its first child shows at once";
    EXPECT_TRUE(v->visualRect(k->modelIndex()).isValid());

    // Losing the last child keeps the state; a branch or a move into it opens it again.
    t.remove(k);
    // Without children the view has no open state for a; the node holds it until the next child
    // arrives.
    EXPECT_TRUE(a->expanded());
    t.beginBranch();
    TreeNode* top = t.add(a, tvwChild, "top", "top", 1, 1);
    t.add(top, tvwChild, "below", "below", 1, 1);
    t.endBranch();
    EXPECT_TRUE(v->isExpanded(a->modelIndex()));
    EXPECT_FALSE(top->expanded());
    // Moving top away empties a, and moving it back is the case of a first child that comes by
    // setParent instead of add.
    EXPECT_TRUE(top->setParent(t.item("b")));
    EXPECT_TRUE(a->expanded());
    EXPECT_FALSE(t.item("b")->expanded()) << "a closed leaf stays closed";
    EXPECT_TRUE(top->setParent(a));
    EXPECT_TRUE(v->isExpanded(a->modelIndex()));
    EXPECT_TRUE(v->visualRect(top->modelIndex()).isValid());

    // A leaf opened and closed again stays closed when a child comes.
    t.item("c")->setExpanded(true);
    t.item("c")->setExpanded(false);
    TreeNode* ck = t.add(t.item("c"), tvwChild, "ck", "ck", 1, 1);
    EXPECT_FALSE(v->isExpanded(t.item("c")->modelIndex()));
    EXPECT_FALSE(v->visualRect(ck->modelIndex()).isValid());
    t.collapseAll();
    a->setExpanded(false);
    EXPECT_FALSE(a->expanded());
    t.expandAll();
    EXPECT_TRUE(ck->expanded()) << "Expand gives leaves the state too";
    EXPECT_TRUE(v->visualRect(ck->modelIndex()).isValid());
}

TEST_F(TreeCtl, LabelsShowOnOneLineAndWhole)
{
    TreeNode* n = t.add(root, tvwChild, "m", "\r\nfirst\tline\r\nsecond", 3, 3);
    const QModelIndex i = n->modelIndex();
    // Carriage return, line feed and tab each turn into one space, so the two line breaks give two
    // spaces each and the length stays 20.
    EXPECT_EQ(i.data(Qt::DisplayRole).toString(), "  first line  second");
    EXPECT_EQ(i.data(Qt::ToolTipRole).toString(), "\r\nfirst\tline\r\nsecond") << "the tip keeps the text";
    EXPECT_EQ(n->text(), "\r\nfirst\tline\r\nsecond") << "the node's text stays as set";

    // A huge label is shaped only as far as a row can show it.
    const QString huge(5'000'000, QChar('x'));
    TreeNode* h = t.add(root, tvwChild, "h", huge, 5, 5);
    // Display and tip are both cut down to at most 2001 characters, while the node gives back all
    // five million.
    EXPECT_LE(h->modelIndex().data(Qt::DisplayRole).toString().size(), 2001);
    EXPECT_LE(h->modelIndex().data(Qt::ToolTipRole).toString().size(), 2001);
    EXPECT_EQ(h->text().size(), huge.size());

    // Long labels scroll sideways instead of being cut with an ellipsis.
    EXPECT_EQ(t.widget()->textElideMode(), Qt::ElideNone);
    EXPECT_NE(t.widget()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

namespace {

// What a deferred build's source describes: a tree of images, found by the rows of the path
// from the node the build started at.
struct Shape {
    int image;
    std::vector<Shape> kids;
};

// Counts the nodes under s without s itself, the size a DeferredChild states. A node with two
// leaves gives 2.
qint64 sizeBelow(const Shape& s)
{
    qint64 n = 0;
    for (const Shape& k : s.kids)
        n += 1 + sizeBelow(k);
    return n;
}

// The shape is captured by reference, so it must outlive the source, and a change made to it later
// is seen by the next call. The tests rely on this to alter the source behind the tree.
ChildSource sourceOf(const Shape& top)
{
    auto shapeOf = [&top](const TreeNode* n) -> const Shape* {
        std::vector<int> rows;
        // Collects rows from n up to the root-level node, whose own row is not included, and then
        // follows them down from top. Rows 0, 2 in collected order mean top.kids[2].kids[0].
        for (; n->parent(); n = n->parent())
            rows.push_back(n->row());
        const Shape* s = &top;
        for (auto r = rows.rbegin(); r != rows.rend() && s; ++r)
            s = size_t(*r) < s->kids.size() ? &s->kids[size_t(*r)] : nullptr;
        // Null when the shape no longer has one of the rows; the callers then report no children.
        return s;
    };
    ChildSource source;
    source.children = [shapeOf](const TreeNode* n, std::vector<DeferredChild>& out) {
        if (const Shape* s = shapeOf(n))
            for (const Shape& k : s->kids)
                out.push_back({k.image, sizeBelow(k)});
    };
    // Visits parents before their children, with depth 1 for the direct children of n.
    source.subtree = [shapeOf](const TreeNode* n, const std::function<void(int, int)>& visit) {
        std::function<void(const Shape&, int)> walk = [&](const Shape& s, int depth) {
            for (const Shape& k : s.kids) {
                visit(depth, k.image);
                walk(k, depth + 1);
            }
        };
        if (const Shape* s = shapeOf(n))
            walk(*s, 1);
    };
    return source;
}

// The shape the tree has now, in the same terms.
Shape shapeOfTree(const TreeNode* n)
{
    Shape s{n->image(), {}};
    for (const TreeNode* c = n->child(); c; c = c->next())
        s.kids.push_back(shapeOfTree(c));
    return s;
}

bool operator==(const Shape& a, const Shape& b) { return a.image == b.image && a.kids == b.kids; }

}  // namespace

TEST(TreeCtlBuild, DeferredNodesFollowASourceThatNoLongerFitsTheirPlaces)
{
    // Three branches of three levels; the source then loses or gains nodes before they are made.
    const Shape leaf{5, {}};
    // Six nodes below it, seven with itself. Three such branches under top make 1 + 21 = 22 nodes.
    const Shape branch{1, {{1, {leaf, leaf}}, leaf, {1, {leaf}}}};
    struct Case {
        const char* what;
        std::function<void(Shape&)> change;
    };
    // The first change takes two leaves from the middle branch, the second replaces one leaf of
    // the last branch by eight nodes, and the third strips the first branch of all six.
    const Case cases[] = {
        {"fewer", [](Shape& s) { s.kids[1].kids[0].kids.clear(); }},
        {"more", [&](Shape& s) { s.kids[2].kids[2].kids = {branch, leaf}; }},
        {"none at all", [](Shape& s) { s.kids[0].kids.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shape shape{1, {branch, branch, branch}};
        TreeControl t;
        t.setChildSource(sourceOf(shape));
        t.beginBuild();
        TreeNode* top = t.add(nullptr, tvwLast, "1_", "top", 1, 1);
        std::vector<DeferredChild> kids;
        for (const Shape& k : shape.kids)
            kids.push_back({k.image, sizeBelow(k)});
        ASSERT_TRUE(t.appendDeferredChildren(top, 2, kids));
        t.endBuild();
        ASSERT_EQ(t.count(), 1 + sizeBelow(shape));
        c.change(shape);
        // Reached through a place laid out for the old shape.
        t.item(t.count() - 1);
        EXPECT_TRUE(shapeOfTree(top) == shape);
        expectIndexesDense(t);
        // Keys stay unique (a node the old places had no room for may go without one), and
        // the nodes made before keep theirs.
        QSet<QString> keys;
        for (int i = 1; i <= t.count(); ++i) {
            const QString key = t.item(i)->key();
            if (key.isEmpty())
                continue;
            EXPECT_TRUE(!keys.contains(key) && t.item(key) == t.item(i)) << key.toStdString();
            keys.insert(key);
        }
        // The key numbers start at 2: the first branch has 2_ and its six nodes 3_ to 8_, so the
        // second gets 9_ whatever the change.
        EXPECT_EQ(top->child()->next()->key(), "9_");
    }
}

TEST(TreeCtlBuild, DeferredChildrenOnlyForTheLastLeafOfABuild)
{
    const std::vector<DeferredChild> kids{{1, 2}, {5, 0}};
    TreeControl t;
    TreeNode* a = t.add(nullptr, tvwLast, "a", "a", 1, 1);
    EXPECT_FALSE(t.appendDeferredChildren(a, 2, kids)) << "outside a build";
    t.beginBuild();
    TreeNode* b = t.add(nullptr, tvwLast, "b", "b", 1, 1);
    EXPECT_FALSE(t.appendDeferredChildren(a, 2, kids)) << "not the last node";
    t.add(b, tvwChild, "c", "c", 1, 1);
    EXPECT_FALSE(t.appendDeferredChildren(b, 2, kids)) << "not a leaf";
    EXPECT_FALSE(t.appendDeferredChildren(t.item("c"), 2, {{1, -1}})) << "a negative size";
    t.endBuild();
    // Just a, b and c: a refused call must not have reserved any places.
    EXPECT_EQ(t.count(), 3);
    expectIndexesDense(t);
}

TEST(TreeCtlBuild, DeferredBranchWalkedPastItsPlaces)
{
    // Deep down a branch the rest of it is made in one walk; here the walk brings one node
    // more than the places kept (a leaf of image 2 at the end of the walked branch). That
    // node leaves the key of the place it runs into to the node made there before.
    Shape chain{5, {}};
    // Each round adds two nodes, a parent and a leaf beside the old chain. After six rounds 12
    // nodes are below chain, and with chain and top that makes 14.
    for (int i = 0; i < 6; ++i)
        chain = Shape{1, {chain, {5, {}}}};
    const Shape shape{1, {chain}};
    ChildSource source = sourceOf(shape);
    // The capture copies the old function before the new one replaces it, so walk does not call
    // itself. The extra visit at depth 1 adds a last child to the node being walked.
    source.subtree = [walk = source.subtree](const TreeNode* n, const std::function<void(int, int)>& visit) {
        walk(n, visit);
        visit(1, 2);
    };
    TreeControl t;
    t.setChildSource(source);
    t.beginBuild();
    TreeNode* top = t.add(nullptr, tvwLast, "1_", "top", 1, 1);
    ASSERT_TRUE(t.appendDeferredChildren(top, 2, {{1, sizeBelow(chain)}}));
    t.endBuild();
    ASSERT_EQ(t.count(), 14);
    // The deepest node: two levels made child by child, the third walked whole.
    ASSERT_NE(t.item(8), nullptr);
    // Nodes 2 to 8 go straight down and 9 to 14 are leaves on the way back up. The walk starts at
    // node 4 and covers 5 to 12, so its extra node becomes 13 and pushes the old 13 and 14 back by
    // one.
    ASSERT_EQ(t.count(), 15);
    expectIndexesDense(t);
    EXPECT_EQ(t.item(13)->image(), 2);
    // Key 13_ belongs to the place made earlier, so the extra node goes without; the old nodes
    // keep their keys although their indexes are now one higher.
    EXPECT_EQ(t.item(13)->key(), "");
    EXPECT_EQ(t.item(14)->key(), "13_");
    EXPECT_EQ(t.item(15)->key(), "14_");
    for (int i = 1; i <= t.count(); ++i) {
        const QString key = t.item(i)->key();
        EXPECT_TRUE(key.isEmpty() || t.item(key) == t.item(i)) << key.toStdString();
    }
}
