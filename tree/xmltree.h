// The tree view of the document: building the tree from the shared DOM, mapping a
// tree node back to its DOM node, and the tree's editing commands. Holds the tree
// control, the hidden copy buffer and the hidden path list, and the counter the node
// keys are made from. Every command changes the DOM and the tree together, so that the
// tree's shape and child order stay the DOM's.
#pragma once

#include <QString>
#include <memory>

class QListWidget;
class QObject;
class TreeHost;

namespace qv::dom { class Node; }
namespace qv::tree { class TreeControl; class TreeNode; }

class XmlTree {
public:
    // The controls belong to the window; the tree only works on them. Without a host
    // the commands do what needs no window.
    XmlTree(qv::tree::TreeControl* view, qv::tree::TreeControl* copyBuffer, QListWidget* pathList,
            TreeHost* host = nullptr);
    ~XmlTree();
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;

    qv::tree::TreeControl* const TreeView1;  // the tree
    qv::tree::TreeControl* const TreeView2;  // hidden copy buffer
    QListWidget* const List1;                // hidden path list

    // The last node key's number; the next key is keycount + 1.
    qint64 keycount = 1;

    // --- building and mapping ---------------------------------------------------
    // The whole tree from the DOM's document element, root expanded.
    void rebuildTree();
    void AddTreeNodes(qv::dom::Node* node, const QString& parentKey);
    QString trekey();
    // An element's label: its start tag without "<", "/" and ">".
    static QString nametree(QString markup);
    static int GetNodeLevel(qv::tree::TreeNode* node);
    // The label the build gives a DOM node (the tree makes it when it is shown).
    static QString builtLabel(qv::dom::Node* node);
    // The DOM node a tree node stands for, without the side effects of GetNodepar.
    qv::dom::Node* domNodeOf(const qv::tree::TreeNode* node) const;
    // Makes every label that is still made on demand for good; the commands that change
    // the DOM or copy labels run it first, so a label never comes from a DOM half changed.
    void fixLabels();
    qv::dom::Node* GetNodepar(qv::tree::TreeNode* node);

    // --- moving nodes, drag and drop (treemove.cpp) ---------------------------------
    bool indrag = false;                          // a drag of a node is under way
    qv::tree::TreeNode* dragnode = nullptr;       // last pressed node; none once it leaves the tree
    void mnumoveup_Click();
    void mnumovedown_Click();
    void mnumoveleft_Click();
    void mnumoveright_Click();
    // The tree side of a move ("UP", "DOWN", "LEFT", "RIGHT"): node is replaced by a copy
    // at its new place, which is selected; the caller's reference is cleared.
    static void MoveNode(qv::tree::TreeControl* tree, qv::tree::TreeNode*& node, const QString& direction);
    void TreeView1_MouseDown(int button, int shift, int x, int y);
    void TreeView1_MouseMove(int button, int shift, int x, int y);
    void TreeView1_DragOver(QObject* source, int x, int y, int state);
    void TreeView1_DragDrop(QObject* source, int x, int y);

    // --- copy, paste, delete (treecopy.cpp) ------------------------------------------
    // The copy buffer: a detached clone of the copied DOM node, and its tree in TreeView2.
    std::unique_ptr<qv::dom::Node> copynode;
    void mnucopytag_Click();
    void mnupastetag_Click();
    void mnudeletetag_Click();
    void CopyBranch(qv::tree::TreeNode* node, qv::tree::TreeControl* target);
    qv::tree::TreeNode* CopyTreeNode(qv::tree::TreeNode* node, qv::tree::TreeControl* target);

    // --- insert commands, Convert to Attribute (treeinsert.cpp) -------------------------
    void mnuelement_Click();
    void mnutext_Click();
    void mnucdata_Click();
    void mnucomment_Click();
    void mnupi_Click();
    void mnuconverttoattribute_Click();

    // --- Expand, Collapse, Smart Select (treeview.cpp) -----------------------------------
    bool smartSelect = false;  // shown as the menu's check mark and the pressed button
    void mnuexpand_Click();
    void mnucontract_Click();
    void mnutagselectedonly_Click();
    void ApplySmartSelect();
    void TreeView1_NodeClick(qv::tree::TreeNode* node);

    // --- Edit Node and the tree events (treeevents.cpp) ------------------------------------
    void mnueditnod_Click();
    void mnueditnod4_Click() { mnueditnod_Click(); }
    void TreeView1_DblClick();
    void TreeView1_KeyPress(int ch);
    // A new element of that name from the shared document, not inserted anywhere; none
    // (after the DOM's own description was shown) when the DOM refuses the name.
    std::unique_ptr<qv::dom::Node> elemeditor(const QString& name);

private:
    static void MoveChildren(qv::tree::TreeControl* tree, qv::tree::TreeNode* oldParent,
                             qv::tree::TreeNode* newParent);
    // Inserts a new DOM node and its tree node beside or below the selected node.
    void insertNode(std::unique_ptr<qv::dom::Node> node, const QString& text, int image);
    // A text-view snippet with the caret moved right by `right` inside it.
    void insertSnippet(const QString& snippet, int right);
    void connectEvents();
    TreeHost* m_host;
    std::unique_ptr<QObject> m_events;  // the tree's event connections live as long as it
    // While fixLabels runs (nothing changes then): the path to the node asked last, so that a
    // node asked after its parent costs one step.
    struct LabelWalk;
    std::unique_ptr<LabelWalk> m_walk;
};
