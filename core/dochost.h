// What the document core asks of the window that shows the document. The main window
// implements it; a test may stand in with a small host of its own.
#pragma once

#include <QString>

class QWidget;

namespace qv::editor { class CodeMax; }

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // Owner of the core's message boxes and file dialogs.
    virtual QWidget* hostWindow() = 0;
    // The text view's editor control.
    virtual qv::editor::CodeMax* hostEditor() = 0;

    // The view tab (0 tree, 1 text, 2 preview); setting it runs the view switch at once.
    virtual int tabIndex() const = 0;
    virtual void setTabIndex(int tab) = 0;
    // The remembered edit view, "0" or "1".
    virtual QString tag() const = 0;
    virtual void setTag(const QString& t) = 0;

    // The tree rebuilt from the DOM's document element, root expanded.
    virtual void rebuildTree() = 0;

    // Start-up steps of the window, in the order the start-up runs them.
    virtual void setBrowserSilent() = 0;
    virtual void setSaveEnabled(bool on) = 0;
    virtual void setTreePasteEnabled(bool on) = 0;
    virtual void loadEditorSettings() = 0;  // the stored settings, onto the text view's editor
    virtual void LoadMacros() = 0;          // the saved macro files, into the macro slots
    virtual void resetTreeKeys() = 0;
    virtual void shwmens() = 0;

    // Closes the Assigned file Preview window when it is open (its copy goes with it).
    virtual void closeAssignedPreview() = 0;

    // The status bar's first panel.
    virtual void setStatusText(const QString& text) = 0;
    // Closes the window (its close handling runs the save prompt).
    virtual void closeWindow() = 0;
};
