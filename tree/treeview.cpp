// Expand, Collapse and Smart Select, and the tree's event connections.
#include <QObject>

#include "core/mymod.h"
#include "tree/treehost.h"
#include "tree/xmltree.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::tree::TreeControl;
using qv::tree::TreeNode;

void XmlTree::mnuexpand_Click()
{
    qv::ui::setHourglass();
    TreeView1->expandAll();
    qv::ui::setDefaultPointer();
}

void XmlTree::mnucontract_Click()
{
    qv::ui::setHourglass();
    TreeView1->collapseAll();
    // collapseAll closes the root as well; opening it again keeps the first level in view. An
    // empty tree has no item 1.
    if (TreeNode* root = TreeView1->item(1))
        root->setExpanded(true);
    qv::ui::setDefaultPointer();
}

void XmlTree::mnutagselectedonly_Click()
{
    // Only the flag changes here; the tree itself is collapsed at the next node click.
    smartSelect = !smartSelect;
    if (m_host)
        m_host->showSmartSelect(smartSelect);
}

void XmlTree::ApplySmartSelect()
{
    Freeze lock;
    lock.Form(m_host ? m_host->hostWindow() : nullptr);
    TreeNode* s = TreeView1->selectedItem();
    // The position is noted before the collapse and the node looked up and selected again after
    // it, so the result does not depend on what collapsing does to the selection. Indexes start at
    // 1, so 0 stands for no selection.
    const int index = s ? s->index() : 0;
    TreeView1->collapseAll();
    if (TreeNode* n = TreeView1->item(index)) {
        n->setSelected(true);
        n->setExpanded(true);
    }
}

// The clicked node is not used; ApplySmartSelect works from the tree's selection.
void XmlTree::TreeView1_NodeClick(TreeNode*)
{
    if (smartSelect)
        ApplySmartSelect();
}

void XmlTree::connectEvents()
{
    // Qt drops a connection when its context object is destroyed, so no handler can run on a dead
    // XmlTree once m_events is gone. A second call replaces the object and with it the old
    // connections, so events are not handled twice.
    m_events = std::make_unique<QObject>();
    QObject* ctx = m_events.get();
    QObject::connect(TreeView1, &TreeControl::mouseDown, ctx,
                     [this](int b, int s, int x, int y) { TreeView1_MouseDown(b, s, x, y); });
    QObject::connect(TreeView1, &TreeControl::mouseMove, ctx,
                     [this](int b, int s, int x, int y) { TreeView1_MouseMove(b, s, x, y); });
    QObject::connect(TreeView1, &TreeControl::dragOver, ctx,
                     [this](QObject* src, int x, int y, int st) { TreeView1_DragOver(src, x, y, st); });
    QObject::connect(TreeView1, &TreeControl::dragDrop, ctx,
                     [this](QObject* src, int x, int y) { TreeView1_DragDrop(src, x, y); });
    QObject::connect(TreeView1, &TreeControl::nodeClick, ctx, [this](TreeNode* n) { TreeView1_NodeClick(n); });
    QObject::connect(TreeView1, &TreeControl::dblClick, ctx, [this] { TreeView1_DblClick(); });
    QObject::connect(TreeView1, &TreeControl::keyPress, ctx, [this](int ch) { TreeView1_KeyPress(ch); });
}
