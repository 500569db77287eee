// Copy, Paste and Delete of a node with its branch, in the DOM and the tree together.
#include <vector>

#include "core/mymod.h"
#include "tree/treehost.h"
#include "tree/xmltree.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::dom::Node;
using qv::tree::TreeControl;
using qv::tree::TreeNode;

void XmlTree::mnucopytag_Click()
{
    fixLabels();
    qv::ui::setHourglass();
    TreeNode* s = TreeView1->selectedItem();
    // Both halves of the buffer describe one branch: without its DOM node nothing is copied.
    if (Node* d = s ? GetNodepar(s) : nullptr) {
        qv::ui::setHourglass();  // the lookup restored the pointer; the copy is still to come
        TreeView2->clear();
        CopyBranch(s, TreeView2);
        copynode = d->cloneNode(true);
        if (m_host)
            m_host->setTreePasteEnabled(true);
    }
    qv::ui::setDefaultPointer();
}

void XmlTree::CopyBranch(TreeNode* node, TreeControl* target)
{
    if (!node || !target)
        return;
    // Pre-order without recursion: a node before its children, every subtree in one run.
    target->beginBranch();
    CopyTreeNode(node, target);
    std::vector<TreeNode*> next{node->child()};
    while (!next.empty()) {
        TreeNode* c = next.back();
        if (!c) {
            next.pop_back();
            continue;
        }
        next.back() = c->next();
        CopyTreeNode(c, target);
        if (c->children())
            next.push_back(c->child());
    }
    target->endBranch();
}

TreeNode* XmlTree::CopyTreeNode(TreeNode* node, TreeControl* target)
{
    if (!node || !target)
        return nullptr;
    TreeNode* under = nullptr;
    if (node->parent() && node != node->tree()->selectedItem()) {
        under = target->item(node->parent()->key());
        if (!under)
            return nullptr;
    }
    return target->add(under, under ? qv::tree::tvwChild : qv::tree::tvwLast, node->key(), node->text(),
                       node->image(), node->selectedImage());
}

void XmlTree::mnupastetag_Click()
{
    fixLabels();
    TreeNode* s = TreeView1->selectedItem();
    if (!s)
        return;
    if (s->image() != 1) {
        qv::ui::msgBox(m_host ? m_host->hostWindow() : nullptr, "You can only paste into a Topic",
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        return;
    }
    qv::ui::setHourglass();
    TreeNode* first = TreeView2->item(1);
    // The tree half goes in only where the DOM half can follow.
    Node* d = copynode && first ? GetNodepar(s) : nullptr;
    if (d && d->nodeType() == qv::dom::NodeType::Element) {
        qv::ui::setHourglass();  // the lookup restored the pointer; the paste is still to come
        TreeView1->beginBranch();
        TreeView1->add(s, qv::tree::tvwChild, trekey(), first->text(), first->image(), first->selectedImage());
        const int offset = TreeView1->count() - 1;
        if (first->children()) {
            // Buffer node i lands at index offset + i, below the copy of its parent.
            const int n = TreeView2->count();
            for (int i = 2; i <= n; ++i) {
                TreeNode* b = TreeView2->item(i);
                TreeNode* under = b->parent() ? TreeView1->item(offset + b->parent()->index()) : nullptr;
                if (under)
                    TreeView1->add(under, qv::tree::tvwChild, trekey(), b->text(), b->image(),
                                   b->selectedImage());
            }
        }
        TreeView1->endBranch();
        Node* added = d->appendChild(std::move(copynode));
        copynode = added ? added->cloneNode(true) : nullptr;
    }
    qv::ui::setDefaultPointer();
}

void XmlTree::mnudeletetag_Click()
{
    fixLabels();
    TreeNode* s = TreeView1->selectedItem();
    if (!s)
        return;
    if (s->index() != 1) {
        Node* d = GetNodepar(s);
        Node* parent = d ? d->parentNode() : nullptr;
        if (!parent)
            return;  // the tree node goes only with its DOM node
        parent->removeChild(d);
        if (TreeNode* next = s->previous() ? s->previous() : s->parent())
            next->setSelected(true);
        TreeView1->remove(s->index());
        return;
    }
    TreeView1->clear();
    keycount = 1;
    if (m_host) {
        m_host->LoadXml(mymod::kTemplate);
    } else if (mymod::xmldoc().loadXML(mymod::kTemplate)) {
        rebuildTree();
    }
}
