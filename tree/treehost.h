// What the tree commands ask of the window that holds the tree. The main window
// implements it; a test may stand in with a small host of its own.
#pragma once

#include <QString>

class QWidget;

namespace qv::editor { class CodeMax; }

namespace qv::dom { class Node; }

class TreeHost {
public:
    virtual ~TreeHost() = default;

    // Owner of the commands' message boxes; the window Smart Select freezes.
    virtual QWidget* hostWindow() = 0;
    // The view tab (0 tree, 1 text, 2 preview).
    virtual int tabIndex() const = 0;
    // The text view's editor control.
    virtual qv::editor::CodeMax* hostEditor() = 0;
    // The Paste menu item and the Paste button, enabled together.
    virtual void setTreePasteEnabled(bool on) = 0;
    // The Smart Select check mark and the pressed state of its button, set together.
    virtual void showSmartSelect(bool on) = 0;
    // Pops up the tree's node menu at the pointer.
    virtual void popupNodeMenu() = 0;
    // Loads a text into the shared DOM and rebuilds the tree from it.
    virtual bool LoadXml(const QString& text) = 0;
    // Shows the Node Properties dialog for a node of that kind image (1 to 5) and its DOM
    // node; true when its OK changed the node, with the tree node's new label.
    virtual bool editNode(int kind, qv::dom::Node* node, QString* label)
    {
        (void)kind, (void)node, (void)label;
        return false;
    }
};
