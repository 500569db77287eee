// The tree view of the document: building the tree from the shared DOM and mapping a
// tree node back to its DOM node. Holds the tree control, the hidden copy buffer and
// the hidden path list, and the counter the node keys are made from.
#pragma once

#include <QString>

class QListWidget;

namespace qv::dom { class Node; }
namespace qv::tree { class TreeControl; class TreeNode; }

class XmlTree {
public:
    // The controls belong to the window; the tree only works on them.
    XmlTree(qv::tree::TreeControl* view, qv::tree::TreeControl* copyBuffer, QListWidget* pathList);

    qv::tree::TreeControl* const TreeView1;  // the tree
    qv::tree::TreeControl* const TreeView2;  // hidden copy buffer
    QListWidget* const List1;                // hidden path list

    // The last node key's number; the next key is keycount + 1.
    qint64 keycount = 1;

    // The whole tree from the DOM's document element, root expanded.
    void rebuildTree();
    void AddTreeNodes(qv::dom::Node* node, const QString& parentKey);
    QString trekey();
    // An element's label: its start tag without "<", "/" and ">".
    static QString nametree(QString markup);
    static int GetNodeLevel(qv::tree::TreeNode* node);
    qv::dom::Node* GetNodepar(qv::tree::TreeNode* node);
};
