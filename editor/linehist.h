// The line-visit history of the main editor.
#pragma once

#include <vector>

#include "platform/editor/codemax.h"

struct LineHistory {
    std::vector<int> linehist;  // positions 1..Count are linehist[0..Count-1]
    int lineidx = 0;
    qv::editor::Range cursel;
    int count() const { return int(linehist.size()); }
    int at(int pos) const { return linehist[size_t(pos - 1)]; }
};
