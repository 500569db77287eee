// The text view's Edit and Search menus, the editor toolbar and the command state.
#include <QAction>

#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/editor/codemax.h"

namespace {
void enable(qv::KeyedToolBar* bar, const char* key, QAction* item, bool on)
{
    if (QAction* b = bar->button(QString::fromLatin1(key)))
        b->setEnabled(on);
    if (item)
        item->setEnabled(on);
}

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
}  // namespace

void mainfrm::UndoRedoState()
{
    enable(tBar, "undo", editcmxsub[0], CodeMax1->canUndo());
    enable(tBar, "redo", editcmxsub[1], CodeMax1->canRedo());
}

void mainfrm::EditCmdState()
{
    enable(tBar, "undo", editcmxsub[0], CodeMax1->canUndo());
    enable(tBar, "redo", editcmxsub[1], CodeMax1->canRedo());
    enable(tBar, "cut", editcmxsub[3], CodeMax1->canCut());
    enable(tBar, "copy", editcmxsub[4], CodeMax1->canCopy());
    enable(tBar, "paste", editcmxsub[5], CodeMax1->canPaste());
}

void mainfrm::editcmxsub_Click(int index)
{
    using qv::editor::CodeMax;
    switch (index) {
    case 0:
        stepTwiceOnEmpty(CodeMax1, &CodeMax::canUndo, &CodeMax::undo);
        UndoRedoState();
        break;
    case 1:
        stepTwiceOnEmpty(CodeMax1, &CodeMax::canRedo, &CodeMax::redo);
        UndoRedoState();
        break;
    case 3: CodeMax1->cut(); break;
    case 4: CodeMax1->copy(); break;
    case 5: CodeMax1->paste(); break;
    case 6: CodeMax1->executeCmd(195); break;
    case 7: CodeMax1->executeCmd(137); break;
    case 9: CodeMax1->executeCmd(163); break;
    case 10: CodeMax1->executeCmd(127); break;
    case 11: {
        QAction* item = editcmxsub[11];
        // The check mark holds the state; the editor's own is never read.
        const bool checked = item->isChecked();
        CodeMax1->setDisplayWhitespace(!checked);
        item->setChecked(!checked);
        break;
    }
    case 14: CodeMax1->executeCmd(224); break;
    default: break;
    }
}

void mainfrm::mnuselced_Click(int index)
{
    static const int cmds[] = {125, 147, 0, 126, 130};
    if (index >= 0 && index < 5 && cmds[index])
        CodeMax1->executeCmd(cmds[index]);
}

void mainfrm::searchcmxsub_Click(int index)
{
    switch (index) {
    case 0: CodeMax1->executeCmd(178); break;
    case 1: CodeMax1->executeCmd(176); break;
    case 2: CodeMax1->executeCmd(174); break;
    case 3: CodeMax1->executeCmd(169); break;
    case 5: CodeMax1->executeCmd(168, -1); break;
    case 7: CodeMax1->executeCmd(204); break;
    case 8: CodeMax1->executeCmd(206); break;
    case 9: CodeMax1->executeCmd(205); break;
    case 10: CodeMax1->executeCmd(207); break;
    case 12: NextLine(); break;
    case 13: PrevLine(); break;
    case 15: CountAll(); break;
    default: break;
    }
}

void mainfrm::tBar_ButtonClick(const QString& key)
{
    if (key == QLatin1String("undo")) editcmxsub_Click(0);
    else if (key == QLatin1String("redo")) editcmxsub_Click(1);
    else if (key == QLatin1String("cut")) CodeMax1->cut();
    else if (key == QLatin1String("copy")) CodeMax1->copy();
    else if (key == QLatin1String("paste")) CodeMax1->paste();
    else if (key == QLatin1String("delete")) CodeMax1->executeCmd(195);
    else if (key == QLatin1String("prop")) CodeMax1->executeCmd(224);
    else if (key == QLatin1String("find")) CodeMax1->executeCmd(178);
    else if (key == QLatin1String("findnext")) CodeMax1->executeCmd(176);
    else if (key == QLatin1String("findprev")) CodeMax1->executeCmd(174);
    else if (key == QLatin1String("tabl")) CodeMax1->executeCmd(163);
    else if (key == QLatin1String("tabr")) CodeMax1->executeCmd(127);
    else if (key == QLatin1String("tbmark")) CodeMax1->executeCmd(204);
    else if (key == QLatin1String("nbmark")) CodeMax1->executeCmd(206);
    else if (key == QLatin1String("pbmark")) CodeMax1->executeCmd(205);
    else if (key == QLatin1String("cbmark")) CodeMax1->executeCmd(207);
    else if (key == QLatin1String("pline")) PrevLine();
    else if (key == QLatin1String("nline")) NextLine();
}

void mainfrm::createmac_Click()
{
    CodeMax1->executeCmd(213);
}

void mainfrm::mac_Click(int index)
{
    if (index >= 1 && index <= 10)
        CodeMax1->executeCmd(213 + index);
}

void mainfrm::mnuRepeatCount_Click()
{
    CodeMax1->executeCmd(187);
}
