// Building the tree from the DOM, and mapping a tree node back to its DOM node.
#include <QListWidget>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::dom::Node;
using qv::dom::NodeType;
using qv::tree::TreeNode;

namespace {

// Drops the first attribute that holds the namespace URI from an element's start tag.
QString cutNamespace(const QString& markup, const QString& uri)
{
    const qsizetype at = markup.indexOf(uri, 0, Qt::CaseInsensitive);
    if (at < 0)
        return markup;
    const qsizetype blank = markup.lastIndexOf(' ', at);
    if (blank < 0)
        return markup;
    const qsizetype quote = markup.indexOf('"', at);
    if (quote < 0)
        return markup;
    return markup.left(blank) + markup.mid(quote + 1);
}

// The text between a fixed opening and the first closing mark.
QString between(const QString& markup, qsizetype openLen, const QString& close)
{
    const qsizetype end = markup.indexOf(close, openLen, Qt::CaseInsensitive);
    return end < 0 ? markup.mid(openLen) : markup.mid(openLen, end - openLen);
}

}  // namespace

QString mainfrm::trekey()
{
    ++keycount;
    return QString::number(keycount) + "_";
}

QString mainfrm::nametree(const QString& markup)
{
    const qsizetype gt = markup.indexOf('>');
    qsizetype end = gt < 0 ? markup.size() : gt;
    if (end > 0 && markup[end - 1] == '/')
        --end;
    return end <= 1 ? QString() : markup.mid(1, end - 1);
}

void mainfrm::AddTreeNodes(Node* node, const QString& parentKeyIn)
{
    if (!node)
        return;
    QString parentKey = parentKeyIn;
    const bool full = parentKey.isEmpty();
    if (full) {
        parentKey = "1_";
        TreeView1->clear();
        TreeView1->beginBuild();
        TreeNode* root = TreeView1->add(nullptr, qv::tree::tvwLast, "1_", nametree(node->startTag()), 1, 1);
        if (root)
            root->setSelected(true);
    }
    TreeNode* top = TreeView1->item(parentKey);
    if (!top) {
        if (full)
            TreeView1->endBuild();
        return;
    }

    // Depth first, without recursion: a node's subtree comes before its next sibling.
    struct Frame {
        Node* dom;
        TreeNode* tree;
        int next;
        int count;
        QString prevLabel;
        int prevImage;
    };
    std::vector<Frame> stack;
    stack.push_back({node, top, 0, node->childCount(), QString(), 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.count) {
            stack.pop_back();
            continue;
        }
        Node* child = f.dom->child(f.next++);
        if (!child)
            continue;
        const QString key = trekey();
        QString label;
        int image = 0;
        switch (child->nodeType()) {
        case NodeType::Element: {
            QString markup = child->startTag();
            const QString uri = child->namespaceURI();
            if (!uri.isEmpty())
                markup = cutNamespace(markup, uri);
            label = nametree(markup);
            image = 1;
            break;
        }
        case NodeType::Text:
            label = child->nodeValue();
            image = 5;
            break;
        case NodeType::CData:
            label = child->nodeValue();
            image = 4;
            break;
        case NodeType::ProcessingInstruction:
            label = between(child->xml(), 2, "?>");
            image = 2;
            break;
        case NodeType::Comment:
            label = child->nodeValue();
            image = 3;
            break;
        default:
            // Another kind keeps the label and image of the node before it.
            label = f.prevLabel;
            image = f.prevImage;
            break;
        }
        f.prevLabel = label;
        f.prevImage = image;
        TreeNode* tn = TreeView1->add(f.tree, qv::tree::tvwChild, key, label, image, image);
        if (tn && child->hasChildNodes())
            stack.push_back({child, tn, 0, child->childCount(), QString(), 0});
    }
    if (full)
        TreeView1->endBuild();
}

int mainfrm::GetNodeLevel(TreeNode* node)
{
    int n = 0;
    if (!node)
        return 0;
    for (TreeNode* p = node->previous(); p; p = p->previous())
        ++n;
    return n;
}

Node* mainfrm::GetNodepar(TreeNode* node)
{
    qv::ui::setHourglass();
    List1->clear();
    Node* result = nullptr;
    if (node && node->tree() == TreeView1) {
        std::vector<int> path{GetNodeLevel(node)};
        TreeNode* cur = node;
        while (cur && cur->index() != 1) {
            cur = cur->parent();
            if (!cur)
                break;
            path.insert(path.begin(), GetNodeLevel(cur));
        }
        for (int p : path)
            List1->addItem(QString::number(p));
        if (cur) {
            result = mymod::xmldoc().documentElement();
            for (size_t i = 1; i < path.size() && result; ++i)
                result = result->child(path[i]);
        }
    }
    qv::ui::setDefaultPointer();
    return result;
}
