// The line-visit history of the main editor: a list of visited lines that only grows at
// its end, and a cursor that Next Line and Previous Line move.
#pragma once

#include <optional>
#include <vector>

#include "platform/editor/codemax.h"

class LineHistory {
public:
    std::vector<int> linehist;  // positions 1..Count are linehist[0..Count-1]
    int lineidx = 0;
    qv::editor::Range cursel;  // the selection fetched at the last change

    int count() const { return int(linehist.size()); }
    int at(int pos) const { return linehist[size_t(pos - 1)]; }

    // A selection change: records the selection's line when it is not the entry at the
    // cursor. True when it recorded.
    bool visit(const qv::editor::Range& selection);
    // Empties the history, last entry first.
    void clear();
    // Empty, then line 0 with the cursor on it: the state on entering the text view.
    void restart();

    bool canNext() const { return lineidx < count(); }
    bool canPrev() const { return lineidx >= 2; }
    // Moves the cursor one entry on (back) and gives the line stored there; nothing at the end.
    std::optional<int> next();
    std::optional<int> prev();
};
