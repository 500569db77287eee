// Moving the selected node up, down, left and right, and dragging a node onto an
// element. The DOM changes first; the tree follows only when the DOM step succeeded.
#include <vector>

#include "tree/domedit.h"
#include "tree/treehost.h"
#include "tree/xmltree.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::dom::Node;
using qv::tree::TreeControl;
using qv::tree::TreeNode;

namespace {

// Adds a node with a key, or without one should the key be taken, so that the
// tree keeps its shape whatever the keys.
TreeNode* addKeyed(TreeControl* tree, TreeNode* relative, qv::tree::Relationship rel, const QString& key,
                   const TreeNode* like)
{
    TreeNode* n = tree->add(relative, rel, key, like->text(), like->image(), like->selectedImage());
    // A null result is taken as a key clash. With an empty key the second call would be the same
    // as the first, so it is skipped.
    if (!n && !key.isEmpty())
        n = tree->add(relative, rel, QString(), like->text(), like->image(), like->selectedImage());
    return n;
}

// Climbs the parents from n and counts top itself as part of its branch, so a drop of a node onto
// itself is refused as well. A null n gives false.
bool inBranchOf(const TreeNode* n, const TreeNode* top)
{
    for (; n; n = n->parent())
        if (n == top)
            return true;
    return false;
}

}  // namespace

void XmlTree::mnumoveup_Click()
{
    fixLabels();
    qv::ui::setHourglass();
    TreeNode* s = TreeView1->selectedItem();
    if (s && s->previous()) {
        Node* d = GetNodepar(s);
        // MoveNode runs only after the DOM swap succeeded, and it leaves s null, so s must not be
        // used after it.
        if (d && domedit::swapByCopies(d, d->previousSibling()))
            MoveNode(TreeView1, s, "UP");
    }
    qv::ui::setDefaultPointer();
}

void XmlTree::mnumovedown_Click()
{
    fixLabels();
    qv::ui::setHourglass();
    TreeNode* s = TreeView1->selectedItem();
    if (s && s->next()) {
        Node* d = GetNodepar(s);
        if (d && domedit::swapByCopies(d, d->nextSibling()))
            MoveNode(TreeView1, s, "DOWN");
    }
    qv::ui::setDefaultPointer();
}

void XmlTree::mnumoveleft_Click()
{
    fixLabels();
    qv::ui::setHourglass();
    TreeNode* s = TreeView1->selectedItem();
    // Index 1 is the root. A child of the root stays where it is, because moving it left would
    // place it beside the document element.
    if (s && s->parent() && s->parent()->index() != 1) {
        Node* d = GetNodepar(s);
        Node* parent = d ? d->parentNode() : nullptr;
        Node* grand = parent ? parent->parentNode() : nullptr;
        // The old parent's next sibling is the reference, so the node lands directly after that
        // parent, the same place MoveNode picks for "LEFT". If the parent is the last child, the
        // reference is null.
        if (grand && domedit::moveNode(d, grand, parent->nextSibling()))
            MoveNode(TreeView1, s, "LEFT");
    }
    qv::ui::setDefaultPointer();
}

void XmlTree::mnumoveright_Click()
{
    fixLabels();
    qv::ui::setHourglass();
    TreeNode* s = TreeView1->selectedItem();
    // Only an element (image 1) can take the node as a child, so any other previous sibling ends
    // the command.
    if (s && s->parent() && s->previous() && s->previous()->image() == 1) {
        Node* d = GetNodepar(s);
        Node* prev = d ? d->previousSibling() : nullptr;
        if (prev && domedit::moveNode(d, prev, nullptr))
            MoveNode(TreeView1, s, "RIGHT");
    }
    qv::ui::setDefaultPointer();
}

// Finds the neighbour to attach to, adds a copy there and removes the original. For siblings A, B,
// C, moving B up adds the copy before A, giving B, A, B, C, and the removal leaves B, A, C. An
// unknown direction or a missing neighbour changes nothing.
void XmlTree::MoveNode(TreeControl* tree, TreeNode*& node, const QString& direction)
{
    if (!tree || !node)
        return;
    TreeNode* at = nullptr;
    qv::tree::Relationship rel = qv::tree::tvwNext;
    if (direction == QLatin1String("UP")) {
        at = node->previous();
        rel = qv::tree::tvwPrevious;
    } else if (direction == QLatin1String("DOWN")) {
        at = node->next();
        rel = qv::tree::tvwNext;
    } else if (direction == QLatin1String("LEFT")) {
        at = node->parent();
        rel = qv::tree::tvwNext;
    } else if (direction == QLatin1String("RIGHT")) {
        at = node->previous();
        rel = qv::tree::tvwChild;
    }
    if (!at)
        return;
    // The copy goes in as one branch; only then is it selected and the original removed.
    tree->beginBranch();
    // The copy starts without a key because the original still holds it; the key passes over once
    // the original is gone. Whatever the direction, the copy lies outside the original's branch,
    // so MoveChildren never walks into what it is adding.
    TreeNode* moved = addKeyed(tree, at, rel, QString(), node);
    if (moved && node->children())
        MoveChildren(tree, node, moved);
    tree->endBranch();
    if (!moved)
        return;
    moved->setSelected(true);
    // Read before the removal, after which node may no longer be used.
    const QString key = node->key();
    tree->remove(node);
    node = nullptr;
    moved->setKey(key);
}

void XmlTree::MoveChildren(TreeControl* tree, TreeNode* oldParent, TreeNode* newParent)
{
    // Depth first without recursion: each child's branch before its next sibling.
    struct Frame {
        TreeNode* next;  // the old parent's child to copy next
        TreeNode* into;
    };
    std::vector<Frame> stack{{oldParent->child(), newParent}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        TreeNode* c = f.next;
        if (!c) {
            stack.pop_back();
            continue;
        }
        // Step to the next sibling before going deeper: the push_back below may reallocate the
        // stack, after which f no longer refers to a valid frame.
        f.next = c->next();
        // The originals are still in the tree with their keys, so each copied descendant gets its
        // key plus an underscore. Unlike the top node it keeps that longer key, and another move
        // adds one more.
        TreeNode* added = addKeyed(tree, f.into, qv::tree::tvwChild, c->key() + QLatin1Char('_'), c);
        if (added && c->children())
            stack.push_back({c->child(), added});
    }
}

void XmlTree::TreeView1_MouseDown(int button, int, int x, int y)
{
    if (TreeNode* n = TreeView1->hitTest(x, y)) {
        // Selecting comes before the menu, so the menu's commands work on the node under the
        // pointer.
        n->setSelected(true);
        dragnode = n;
    }
    TreeView1->setDropHighlight(nullptr);
    if (button == 2 && m_host)
        m_host->popupNodeMenu();
}

void XmlTree::TreeView1_MouseMove(int button, int, int, int)
{
    if (button != 1)
        return;
    // Must be set before the drag begins, since TreeView1_DragOver highlights nothing while it is
    // false.
    indrag = true;
    TreeView1->setDragIcon(TreeView1->createDragImage(TreeView1->selectedItem()));
    TreeView1->beginDrag();
}

void XmlTree::TreeView1_DragOver(QObject*, int x, int y, int)
{
    if (indrag)
        TreeView1->setDropHighlight(TreeView1->hitTest(x, y));
}

void XmlTree::TreeView1_DragDrop(QObject*, int, int)
{
    fixLabels();
    // The target is the node last highlighted by TreeView1_DragOver; the drop coordinates are not
    // used.
    TreeNode* target = TreeView1->dropHighlight();
    TreeNode* source = dragnode;
    // A node goes onto an element only, never into its own branch.
    if (target && target->image() == 1 && source && !inBranchOf(target, source)) {
        Node* a = GetNodepar(source);
        Node* b = GetNodepar(target);
        if (a && b && domedit::moveNode(a, b, b->firstChild())) {
            source->setParent(target);
            dragnode = nullptr;
        }
    }
    // Reached after refused drops too, so no highlight or drag state is left for the next press.
    TreeView1->setDropHighlight(nullptr);
    indrag = false;
}
