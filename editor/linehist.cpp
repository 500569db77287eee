// Line-visit history of the main editor, and Count All.
#include <QAction>

#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"

namespace {
void updateLineCommands(mainfrm* w)
{
    const LineHistory& h = w->lines;
    const bool next = h.lineidx < h.count();
    const bool prev = h.lineidx >= 2;
    if (QAction* b = w->tBar->place(25))
        b->setEnabled(next);
    w->searchcmxsub[12]->setEnabled(next);
    if (QAction* b = w->tBar->place(24))
        b->setEnabled(prev);
    w->searchcmxsub[13]->setEnabled(prev);
}
}  // namespace

void mainfrm::CodeMax1_SelChange()
{
    lines.cursel = CodeMax1->getSel(true);
    const int line = lines.cursel.startLine;
    if (lines.linehist.empty() || lines.at(lines.lineidx) != line) {
        lines.linehist.push_back(line);
        lines.lineidx = lines.count();
    }
    updateLineCommands(this);
    EditCmdState();
}

void mainfrm::NextLine()
{
    if (lines.lineidx + 1 <= lines.count()) {
        ++lines.lineidx;
        CodeMax1->setCaretPos(lines.at(lines.lineidx), 1);
        updateLineCommands(this);
    }
}

void mainfrm::PrevLine()
{
    if (lines.lineidx - 1 >= 1) {
        --lines.lineidx;
        CodeMax1->setCaretPos(lines.at(lines.lineidx), 1);
        updateLineCommands(this);
    }
}

void mainfrm::ClearLineHist()
{
    while (!lines.linehist.empty())
        lines.linehist.pop_back();
}

void mainfrm::CountAll()
{
    const QString t = CodeMax1->text();
    const qint64 words = t.isEmpty() ? 0 : t.count(QChar(' ')) + 1;
    const qint64 chars = t.size();
    const int lineCount = CodeMax1->lineCount();
    qv::ui::msgBox(this,
                   "Words: " + QString::number(words) + "\n" + "Characters:" + QString::number(chars) + "\n" +
                       "Lines: " + QString::number(lineCount),
                   qv::ui::Buttons::OK, qv::ui::Icon::Information, "Count All");
}
