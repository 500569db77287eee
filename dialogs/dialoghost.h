// What the node dialogs and Quick Tags ask of the window that shows the document.
// The main window implements these; a test may stand in with small hosts of its own.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace qv::dom { class Node; }
namespace qv::editor { class CodeMax; }
namespace qv::tree { class TreeControl; class TreeNode; }

// The node dialogs' view of the document and the tree.
class NodeHost {
public:
    virtual ~NodeHost() = default;
    // A new element of that name made by the shared document, not yet inserted anywhere;
    // none when the DOM refuses the name, after its description has been shown.
    virtual std::unique_ptr<qv::dom::Node> elemeditor(const QString& name) = 0;
    // An element's tree label from its serialised markup.
    virtual QString nametree(const QString& markup) = 0;
};

// Quick Tags works on whichever edit view the window shows.
class QuickTagHost : public NodeHost {
public:
    // The view tab shown: 0 tree, 1 text, 2 preview.
    virtual int tabIndex() const = 0;
    virtual qv::tree::TreeControl* treeView() = 0;
    // The DOM node a tree node stands for, or none.
    virtual qv::dom::Node* GetNodepar(qv::tree::TreeNode* node) = 0;
    // The next unique tree node key.
    virtual QString trekey() = 0;
    // The text view's editor control.
    virtual qv::editor::CodeMax* textEditor() = 0;
};

// A dialog's boxes that the Symbols picker writes into, by the code symtarget holds.
class SymbolTarget {
public:
    virtual ~SymbolTarget() = default;
    // Replaces the selection of the box with that code by text (inserts it at the caret
    // when nothing is selected); false when this dialog has no box of that code.
    virtual bool insertSymbols(int code, const QString& text) = 0;
};

// The box the Symbols picker inserts into: 0 the attribute value, 1 a processing
// instruction's data, 2 a comment, 3 a CDATA section, 4 a text node. 0 at start.
extern qint16 symtarget;
