// Building the tree from the DOM and mapping tree nodes back to DOM nodes.
#include <gtest/gtest.h>

#include <QListWidget>

#include "core/mymod.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "tree/xmltree.h"
#include "tests/support/testutil.h"

using qv::tree::TreeNode;

// Runs an XmlTree over its controls without a host window. SetUp() and load() put text into the
// document reached through mymod::xmldoc() and then rebuild the tree from it, so a test starts on
// the template and usually replaces it with markup of its own. The document is no member and
// outlives the fixture, while the tree starts anew, with its key counter, in each test.
class TreeBuild : public ::testing::Test {
protected:
    qv::tree::TreeControl view, copyBuffer;
    QListWidget pathList;
    // Declared after the three controls whose addresses it is given, so it is built after them and
    // destroyed before them.
    XmlTree tree{&view, &copyBuffer, &pathList};
    // As at start-up: the template's tree.
    void SetUp() override { load(mymod::kTemplate); }
    void load(const QString& text)
    {
        // A fatal assertion leaves load() but not the test that called it: when the text does not
        // parse, the rebuild is skipped and the test goes on with the previous tree.
        ASSERT_TRUE(mymod::xmldoc().loadXML(text)) << text.toStdString();
        tree.rebuildTree();
    }
};

TEST_F(TreeBuild, TemplateGivesOneRoot)
{
    ASSERT_EQ(tree.TreeView1->count(), 1);
    TreeNode* root = tree.TreeView1->item(1);
    EXPECT_EQ(root->key(), "1_");
    EXPECT_EQ(root->text(), "Element");
    EXPECT_EQ(root->image(), 1);
    EXPECT_EQ(root->selectedImage(), 1);
    EXPECT_TRUE(root->selected());
    EXPECT_EQ(root->children(), 0);
}

TEST_F(TreeBuild, FiveKindsWithKeysAndImages)
{
    load("<a><b/>hi<!--c--><?p d?><![CDATA[e]]></a>");
    TreeNode* root = tree.TreeView1->item(1);
    EXPECT_EQ(root->text(), "a");
    EXPECT_TRUE(root->expanded());
    ASSERT_EQ(root->children(), 5);
    const QStringList labels{"b", "hi", "c", "p d", "e"};
    // Same order as the labels: element 1, text 5, comment 3, processing instruction 2, CDATA 4.
    const int images[] = {1, 5, 3, 2, 4};
    int i = 0;
    for (TreeNode* n = root->child(); n; n = n->next(), ++i) {
        EXPECT_EQ(n->text(), labels[i]);
        EXPECT_EQ(n->image(), images[i]);
        EXPECT_EQ(n->selectedImage(), images[i]);
        EXPECT_EQ(n->key(), QString::number(i + 2) + "_") << "keys 2_ to 6_ right after start-up";
        EXPECT_EQ(n->index(), i + 2) << "collection in document order";
    }
}

TEST_F(TreeBuild, KeysContinueAfterRebuild)
{
    // The template's root took 1_, so b gets 2_. The second build gives b 3_ while the root has 1_
    // again: the root's key is fixed and the counter runs on for the nodes below it.
    load("<a><b/></a>");
    EXPECT_EQ(tree.TreeView1->item(2)->key(), "2_");
    load("<a><b/></a>");
    EXPECT_EQ(tree.TreeView1->item(2)->key(), "3_");
    EXPECT_EQ(tree.TreeView1->item(1)->key(), "1_");

    // A program left open for long: the counter passes 32 bits without wrapping.
    tree.keycount = 0xfffffffeLL;
    // The counter stands at 4294967294 and is raised before use, so b gets 4294967295, the last
    // value that fits in 32 bits, and c and d lie beyond it.
    load("<a><b/><c/><d/></a>");
    const QStringList keys{"4294967295_", "4294967296_", "4294967297_"};
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(tree.TreeView1->item(i + 2)->key(), keys[i]);
        EXPECT_EQ(tree.TreeView1->item(keys[i]), tree.TreeView1->item(i + 2));
    }
    EXPECT_EQ(tree.trekey(), "4294967298_");
}

TEST_F(TreeBuild, NamespaceDeclarationCutBelowTheRoot)
{
    load("<r xmlns:q=\"urn:q\"><p:b xmlns:p=\"urn:x\" k=\"v\"/><q:c/></r>");
    TreeNode* root = tree.TreeView1->item(1);
    EXPECT_EQ(root->text(), "r xmlns:q=\"urn:q\"") << "the root keeps its declaration";
    // p:b declares its namespace in its own start tag, so the declaration is cut from the label
    // and k="v" remains.
    EXPECT_EQ(root->child()->text(), "p:b k=\"v\"");
    EXPECT_EQ(root->child()->next()->text(), "q:c") << "no declaration of its own to cut";

    // A namespace declared further up still finds its first occurrence in the start tag.
    load("<r xmlns:p=\"urn:x\"><m><p:b k=\"urn:x\" j=\"1\"/></m></r>");
    // Items count in document order: r is 1, m is 2, p:b is 3. The value of k equals the namespace
    // name, so k="urn:x" is what gets cut and j="1" is left.
    EXPECT_EQ(tree.TreeView1->item(3)->text(), "p:b j=\"1\"");
}

TEST_F(TreeBuild, NametreeTakesTheStartTag)
{
    EXPECT_EQ(XmlTree::nametree("<Element/>"), "Element");
    EXPECT_EQ(XmlTree::nametree("<a k=\"v\">text</a>"), "a k=\"v\"");
    EXPECT_EQ(XmlTree::nametree("<a k=\"v\"/>"), "a k=\"v\"");
}

TEST_F(TreeBuild, TopLevelNodesOutsideTheRootAreIgnored)
{
    load("<?xml version=\"1.0\"?>\r\n<!--before--><a><b/><c><d/><e/><f/></c></a><!--after--><?pi x?>");
    EXPECT_EQ(tree.TreeView1->count(), 6);
    // From a to its first child b, on to c, down to d, then past e to f.
    TreeNode* f = tree.TreeView1->item(1)->child()->next()->child()->next()->next();
    ASSERT_NE(f, nullptr);
    qv::dom::Node* n = tree.GetNodepar(f);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->nodeName(), "f");
    EXPECT_EQ(tree.GetNodepar(tree.TreeView1->item(1)), mymod::xmldoc().documentElement());
    // The path is kept in the hidden list, root first.
    ASSERT_EQ(tree.List1->count(), 1);
}

TEST_F(TreeBuild, MappingFollowsSiblingPositions)
{
    load("<a><x><p/><q/><r/></x><y/></a>");
    TreeNode* third = tree.TreeView1->item(1)->child()->child()->next()->next();
    qv::dom::Node* n = tree.GetNodepar(third);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n, mymod::xmldoc().documentElement()->child(0)->child(2));
    // One entry for each level, holding the zero-based position among the siblings: a is 0, x is
    // 0, r is 2.
    ASSERT_EQ(tree.List1->count(), 3);
    EXPECT_EQ(tree.List1->item(0)->text(), "0");
    EXPECT_EQ(tree.List1->item(1)->text(), "0");
    EXPECT_EQ(tree.List1->item(2)->text(), "2");
    EXPECT_EQ(tree.GetNodepar(nullptr), nullptr);
}

TEST_F(TreeBuild, OtherKindsTakeThePreviousSiblingsLook)
{
    load("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;<b/>&e;</a>");
    TreeNode* root = tree.TreeView1->item(1);
    ASSERT_EQ(root->children(), 3);
    EXPECT_EQ(root->child()->text(), "&e;") << "with nothing before it, a reference shows itself";
    EXPECT_EQ(root->child()->image(), 0);
    // The second reference follows b, so it repeats b's label and image instead of showing itself.
    EXPECT_EQ(root->child()->next()->next()->text(), "b");
    EXPECT_EQ(root->child()->next()->next()->image(), 1);
}

TEST_F(TreeBuild, BeyondSixteenBits)
{
    // 40 000 siblings are more than a signed 16-bit number can count (32 767), so a narrow index
    // in the build, the collection or the mapping would show here.
    QString text = "<a>";
    for (int i = 0; i < 40000; ++i)
        text += "<i n=\"" + QString::number(i) + "\"/>";
    text += "</a>";
    load(text);
    EXPECT_EQ(tree.TreeView1->count(), 40001);
    TreeNode* last = tree.TreeView1->item(40001);
    EXPECT_EQ(last->text(), "i n=\"39999\"");
    // GetNodeLevel() gives the zero-based position among the siblings, not the depth: the last of
    // 40 000 is 39 999.
    EXPECT_EQ(XmlTree::GetNodeLevel(last), 39999);
    qv::dom::Node* n = tree.GetNodepar(last);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getAttribute("n"), "39999");
}

TEST_F(TreeBuild, LabelsMadeWhenShownAreTheBuildsLabels)
{
    load("<!DOCTYPE r [<!ENTITY e \"x\">]><r xmlns:q=\"urn:q\"><q:a xmlns:p=\"urn:p\" k=\"1\"/>&e;<?pi data?>"
         "<!--c-->text<![CDATA[cd]]>&e;<b><p:c xmlns:p=\"urn:p\" j=\"2\"/><q:d ref=\"urn:q\" m=\"3\"/></b></r>");
    // The labels are read one by one before fixLabels() runs, so they are the ones made on demand.
    // The two references appear as copies of the label before them, q:a's and cd.
    std::vector<QString> shown;
    for (int i = 1; i <= tree.TreeView1->count(); ++i)
        shown.push_back(tree.TreeView1->item(i)->text());
    // q:a's namespace is declared on the root: nothing of its own start tag is cut; q:d's,
    // declared there too, is cut where its own attribute holds it.
    const std::vector<QString> expected{"r xmlns:q=\"urn:q\"", "q:a xmlns:p=\"urn:p\" k=\"1\"",
                                        "q:a xmlns:p=\"urn:p\" k=\"1\"", "pi data", "c",
                                        "text", "cd", "cd", "b", "p:c j=\"2\"", "q:d m=\"3\""};
    EXPECT_EQ(shown, expected);
    // Made for good, they stay the same, also in the view.
    tree.fixLabels();
    for (int i = 1; i <= tree.TreeView1->count(); ++i) {
        EXPECT_EQ(tree.TreeView1->item(i)->text(), expected[size_t(i - 1)]);
        EXPECT_EQ(tree.TreeView1->item(i)->modelIndex().data().toString(), expected[size_t(i - 1)]);
    }
}

TEST_F(TreeBuild, DeepDocumentReachedAtTheBottom)
{
    // 100 000 levels: reaching the bottom, mapping it and making the whole tree use no deep
    // stack, and the bottom node is the one a whole build would have had there.
    const int depth = 100000;
    QString text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    // With the counter at 1 and the root fixed at 1_, key numbers and positions agree all the way
    // down: the text under 100 000 elements is item 100001 with key 100001_.
    tree.keycount = 1;
    load(text);
    ASSERT_EQ(tree.TreeView1->count(), depth + 1);
    TreeNode* bottom = tree.TreeView1->item(depth + 1);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->text(), "x");
    EXPECT_EQ(bottom->key(), QString::number(depth + 1) + "_");
    EXPECT_EQ(bottom->image(), 5);
    EXPECT_EQ(tree.TreeView1->item(QString::number(depth) + "_"), bottom->parent());
    EXPECT_EQ(bottom->parent()->index(), depth);
    EXPECT_EQ(tree.GetNodepar(bottom)->nodeValue(), "x");
    // Opening all nodes must not change the count, which was already right before the tree was
    // whole.
    tree.TreeView1->expandAll();
    EXPECT_EQ(tree.TreeView1->count(), depth + 1);
    EXPECT_EQ(tree.TreeView1->item(depth / 2)->child(), tree.TreeView1->item(depth / 2 + 1));
}
