/*
 * Keeps visited lines in a list that grows only at its end, while a one-based cursor walks back
 * and forth over it.
 */
#include "editor/linehist.h"

bool LineHistory::visit(const qv::editor::Range& selection)
{
    cursel = selection;
    const int line = cursel.startLine;
    if (!linehist.empty() && at(lineidx) == line)
        return false;
    // With 0, 5, 9 stored and the cursor on 5, visiting 7 gives 0, 5, 9, 7 and cursor 4.
    linehist.push_back(line);
    lineidx = count();
    return true;
}

void LineHistory::clear()
{
    while (!linehist.empty())
        linehist.pop_back();
}

void LineHistory::restart()
{
    clear();
    linehist.push_back(0);
    lineidx = 1;
}

std::optional<int> LineHistory::next()
{
    if (lineidx + 1 > count())
        return std::nullopt;
    ++lineidx;
    return at(lineidx);
}

std::optional<int> LineHistory::prev()
{
    if (lineidx - 1 < 1)
        return std::nullopt;
    --lineidx;
    return at(lineidx);
}
