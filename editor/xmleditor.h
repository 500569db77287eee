// The text view's commands: the Edit, Format Selection and Search menus, the editor
// toolbar and the Tools macro items over one command table, the command state, the
// line-visit history and Count All.
#pragma once

#include <QString>

#include "editor/linehist.h"

class QWidget;

namespace qv::editor { class CodeMax; }

// Commands whose menu item and toolbar button the window enables (or checks) for us.
enum class EditorCommand { Undo, Redo, Cut, Copy, Paste, Delete, NextLine, PrevLine, ShowWhitespace };

class EditorHost {
public:
    virtual ~EditorHost() = default;
    // Owner of the message boxes of Count All and Save Macro's.
    virtual QWidget* hostWindow() = 0;
    virtual void setCommandEnabled(EditorCommand cmd, bool on) = 0;
    virtual bool commandChecked(EditorCommand cmd) const = 0;
    virtual void setCommandChecked(EditorCommand cmd, bool on) = 0;
};

class XmlEditor {
public:
    XmlEditor(qv::editor::CodeMax* editor, EditorHost& host);

    qv::editor::CodeMax* const CodeMax1;
    LineHistory lines;  // linehist / lineidx / cursel

    // Menu items by index, toolbar buttons by key.
    void editcmxsub_Click(int index);
    void mnuselced_Click(int index);
    void searchcmxsub_Click(int index);
    void tBar_ButtonClick(const QString& key);
    void createmac_Click();
    void mac_Click(int index);
    void mnuRepeatCount_Click();

    // The macro files: one per slot, macros/<slot>.dem beside the program, holding the
    // slot's bytes alone. Save Macro's writes every slot that holds a macro and reports
    // what it could not write; the start-up loads every file back.
    void savmac_Click();
    static QString macroFolder();  // with a trailing separator
    static bool SaveMacroFile(const QString& path, int slot, QString* error = nullptr);
    static void LoadMacros();
    // False when the file was not installed: unreadable, too large, or not a macro the
    // editor can play safely.
    static bool LoadMacroFile(const QString& path, int slot);

    void UndoRedoState();
    void EditCmdState();
    void CodeMax1_SelChange();
    void NextLine();
    void PrevLine();
    void ClearLineHist();
    void CountAll();

    // Entering the text view: the command state, then the history restarted at line 0.
    void enterTextView();

private:
    void updateLineCommands();
    EditorHost& m_host;
};
