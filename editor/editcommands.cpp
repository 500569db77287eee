// The text view's commands over one table, the command state, the line history and Count All.
#include "editor/xmleditor.h"

#include <QLatin1String>

#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"

namespace {

// Steps that are not one editor command number.
enum Step : int { kUndo = -1, kRedo = -2, kCut = -3, kCopy = -4, kPaste = -5, kNextLine = -6,
                  kPrevLine = -7, kCountAll = -8 };

// One command: its Edit menu index, Search menu index, toolbar key (-1 / nullptr where it
// has none), and the editor command number (with its data) or the step it runs.
struct CommandRow {
    int editItem;
    int searchItem;
    const char* key;
    int cmd;
    int data = 0;
};

const CommandRow kCommands[] = {
    {0, -1, "undo", kUndo},
    {1, -1, "redo", kRedo},
    {3, -1, "cut", kCut},
    {4, -1, "copy", kCopy},
    {5, -1, "paste", kPaste},
    {6, -1, "delete", 195},
    {7, -1, nullptr, 137},
    {9, -1, "tabl", 163},
    {10, -1, "tabr", 127},
    {14, -1, "prop", 224},
    {-1, 0, "find", 178},
    {-1, 1, "findnext", 176},
    {-1, 2, "findprev", 174},
    {-1, 3, nullptr, 169},
    {-1, 5, nullptr, 168, -1},
    {-1, 7, "tbmark", 204},
    {-1, 8, "nbmark", 206},
    {-1, 9, "pbmark", 205},
    {-1, 10, "cbmark", 207},
    {-1, 12, "nline", kNextLine},
    {-1, 13, "pline", kPrevLine},
    {-1, 15, nullptr, kCountAll},
};

// Format Selection items 0..4 (item 2 is a separator).
const int kFormatCommands[] = {125, 147, 0, 126, 130};

constexpr int kShowWhitespaceItem = 11;
constexpr int kRecordMacro = 213;  // playing slot k is kRecordMacro + k
constexpr int kRepeatCount = 187;

// Undo or redo, with a second step when the first left the text empty.
template <typename Can, typename Do>
void stepTwiceOnEmpty(qv::editor::CodeMax* ed, Can can, Do act)
{
    if (!(ed->*can)())
        return;
    (ed->*act)();
    if (ed->text().isEmpty() && (ed->*can)())
        (ed->*act)();
}

template <typename Match>
const CommandRow* findRow(Match match)
{
    for (const CommandRow& r : kCommands)
        if (match(r))
            return &r;
    return nullptr;
}

// Runs one row of the table.
void runRow(XmlEditor& ed, const CommandRow& r)
{
    using qv::editor::CodeMax;
    switch (r.cmd) {
    case kUndo:
        stepTwiceOnEmpty(ed.CodeMax1, &CodeMax::canUndo, &CodeMax::undo);
        ed.UndoRedoState();
        break;
    case kRedo:
        stepTwiceOnEmpty(ed.CodeMax1, &CodeMax::canRedo, &CodeMax::redo);
        ed.UndoRedoState();
        break;
    case kCut: ed.CodeMax1->cut(); break;
    case kCopy: ed.CodeMax1->copy(); break;
    case kPaste: ed.CodeMax1->paste(); break;
    case kNextLine: ed.NextLine(); break;
    case kPrevLine: ed.PrevLine(); break;
    case kCountAll: ed.CountAll(); break;
    default: ed.CodeMax1->executeCmd(r.cmd, r.data); break;
    }
}

}  // namespace

XmlEditor::XmlEditor(qv::editor::CodeMax* editor, EditorHost& host) : CodeMax1(editor), m_host(host) {}

void XmlEditor::editcmxsub_Click(int index)
{
    if (index == kShowWhitespaceItem) {
        // The check mark holds the state; the editor's own is never read.
        const bool checked = m_host.commandChecked(EditorCommand::ShowWhitespace);
        CodeMax1->setDisplayWhitespace(!checked);
        m_host.setCommandChecked(EditorCommand::ShowWhitespace, !checked);
        return;
    }
    if (const CommandRow* r = findRow([index](const CommandRow& r) { return r.editItem == index; }))
        runRow(*this, *r);
}

void XmlEditor::mnuselced_Click(int index)
{
    if (index >= 0 && index < int(std::size(kFormatCommands)) && kFormatCommands[index])
        CodeMax1->executeCmd(kFormatCommands[index]);
}

void XmlEditor::searchcmxsub_Click(int index)
{
    if (const CommandRow* r = findRow([index](const CommandRow& r) { return r.searchItem == index; }))
        runRow(*this, *r);
}

void XmlEditor::tBar_ButtonClick(const QString& key)
{
    if (const CommandRow* r = findRow([&key](const CommandRow& r) { return r.key && key == QLatin1String(r.key); }))
        runRow(*this, *r);
}

void XmlEditor::createmac_Click()
{
    CodeMax1->executeCmd(kRecordMacro);
}

void XmlEditor::mac_Click(int index)
{
    if (index >= 1 && index <= 10)
        CodeMax1->executeCmd(kRecordMacro + index);
}

void XmlEditor::mnuRepeatCount_Click()
{
    CodeMax1->executeCmd(kRepeatCount);
}

void XmlEditor::UndoRedoState()
{
    m_host.setCommandEnabled(EditorCommand::Undo, CodeMax1->canUndo());
    m_host.setCommandEnabled(EditorCommand::Redo, CodeMax1->canRedo());
}

void XmlEditor::EditCmdState()
{
    UndoRedoState();
    m_host.setCommandEnabled(EditorCommand::Cut, CodeMax1->canCut());
    m_host.setCommandEnabled(EditorCommand::Copy, CodeMax1->canCopy());
    m_host.setCommandEnabled(EditorCommand::Paste, CodeMax1->canPaste());
    // Delete works on the selection.
    m_host.setCommandEnabled(EditorCommand::Delete, CodeMax1->canDelete());
}

void XmlEditor::updateLineCommands()
{
    m_host.setCommandEnabled(EditorCommand::NextLine, lines.canNext());
    m_host.setCommandEnabled(EditorCommand::PrevLine, lines.canPrev());
}

void XmlEditor::CodeMax1_SelChange()
{
    lines.visit(CodeMax1->getSel(true));
    updateLineCommands();
    EditCmdState();
}

void XmlEditor::NextLine()
{
    if (const auto line = lines.next()) {
        CodeMax1->setCaretPos(*line, 1);
        updateLineCommands();
    }
}

void XmlEditor::PrevLine()
{
    if (const auto line = lines.prev()) {
        CodeMax1->setCaretPos(*line, 1);
        updateLineCommands();
    }
}

void XmlEditor::ClearLineHist()
{
    lines.clear();
}

void XmlEditor::enterTextView()
{
    EditCmdState();
    lines.restart();
}

void XmlEditor::CountAll()
{
    const QString t = CodeMax1->text();
    const qint64 words = t.isEmpty() ? 0 : t.count(QChar(' ')) + 1;
    // Characters, not UTF-16 units: a character outside the first plane is one.
    qint64 chars = t.size();
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i].isHighSurrogate() && t[i + 1].isLowSurrogate()) {
            --chars;
            ++i;
        }
    const int lineCount = CodeMax1->lineCount();
    qv::ui::msgBox(m_host.hostWindow(),
                   "Words: " + QString::number(words) + "\n" + "Characters:" + QString::number(chars) + "\n" +
                       "Lines: " + QString::number(lineCount),
                   qv::ui::Buttons::OK, qv::ui::Icon::Information, "Count All");
}
