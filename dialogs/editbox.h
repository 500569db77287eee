// Replacing the selection of an editor box the way typing would: the caret ends after
// the new text, nothing stays selected, and the change is one undo step.
#pragma once

#include "platform/editor/codemax.h"

namespace qv::dialogs {

inline void replaceSelection(qv::editor::CodeMax* box, const QString& text)
{
    box->setSelText(text);
    const qv::editor::Range r = box->getSel(true);
    box->setSel({r.endLine, r.endCol, r.endLine, r.endCol});
}

}  // namespace qv::dialogs
