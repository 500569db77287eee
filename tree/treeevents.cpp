// Edit Node, the tree's double click and Enter, and making an element by name.
#include "core/mymod.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"
#include "tree/treehost.h"
#include "tree/xmltree.h"

using qv::tree::TreeNode;

void XmlTree::mnueditnod_Click()
{
    fixLabels();
    TreeNode* selected = TreeView1->selectedItem();
    if (!selected || !m_host)
        return;
    const int kind = selected->image();
    if (kind < 1 || kind > 5)
        return;
    // The tree and the DOM change only through the dialog's OK.
    QString label;
    if (m_host->editNode(kind, GetNodepar(selected), &label))
        selected->setText(label);
}

void XmlTree::TreeView1_DblClick()
{
    TreeNode* selected = TreeView1->selectedItem();
    if (!selected)
        return;
    // An element with children opens and closes on a double click, as the tree does.
    if (selected->image() == 1 && selected->children() > 0)
        return;
    mnueditnod_Click();
}

void XmlTree::TreeView1_KeyPress(int ch)
{
    if (ch == 13)
        mnueditnod_Click();
}

std::unique_ptr<qv::dom::Node> XmlTree::elemeditor(const QString& name)
{
    std::unique_ptr<qv::dom::Node> e = mymod::xmldoc().createElement(name);
    if (!e)
        qv::ui::msgBox(m_host ? m_host->hostWindow() : nullptr, qv::dom::nameError(name), qv::ui::Buttons::OK,
                       qv::ui::Icon::Exclamation, mymod::kAppTitle);
    return e;
}
