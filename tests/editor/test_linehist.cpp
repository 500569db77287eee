// The line-visit history on its own, and on an editor through the commands.
#include <gtest/gtest.h>

#include "editor/linehist.h"
#include "editor/xmleditor.h"
#include "platform/editor/codemax.h"
#include "tests/support/testutil.h"

namespace {
// An empty range, with start and end at the same place; col lets a test move within one line.
qv::editor::Range onLine(int line, int col = 0) { return {line, col, line, col}; }

// Keeps the last state sent for the two line-walk commands and drops that of the others.
struct StateHost : EditorHost {
    bool next = false, prev = false;
    QWidget* hostWindow() override { return nullptr; }
    void setCommandEnabled(EditorCommand c, bool on) override
    {
        if (c == EditorCommand::NextLine)
            next = on;
        if (c == EditorCommand::PrevLine)
            prev = on;
    }
    bool commandChecked(EditorCommand) const override { return false; }
    void setCommandChecked(EditorCommand, bool) override {}
};
}  // namespace

TEST(LineHistory, GrowsAtItsEndAndWalks)
{
    LineHistory h;
    EXPECT_TRUE(h.visit(onLine(0)));
    EXPECT_FALSE(h.visit(onLine(0, 5))) << "the same line records nothing";
    EXPECT_TRUE(h.visit(onLine(4)));
    EXPECT_TRUE(h.visit(onLine(9)));
    ASSERT_EQ(h.linehist, (std::vector<int>{0, 4, 9}));
    EXPECT_EQ(h.lineidx, 3);
    EXPECT_FALSE(h.canNext());
    EXPECT_TRUE(h.canPrev());
    EXPECT_EQ(h.next(), std::nullopt);

    EXPECT_EQ(h.prev(), 4);
    EXPECT_EQ(h.prev(), 0);
    EXPECT_EQ(h.prev(), std::nullopt) << "at the first entry";
    EXPECT_EQ(h.lineidx, 1);
    // The line is compared with the current entry, 0, not with the last one, 9; otherwise walking
    // back would append entries.
    EXPECT_FALSE(h.visit(onLine(0))) << "the caret move of the walk records nothing";

    // A new line goes to the end; the entries after the cursor stay.
    EXPECT_TRUE(h.visit(onLine(7)));
    EXPECT_EQ(h.linehist, (std::vector<int>{0, 4, 9, 7}));
    EXPECT_EQ(h.lineidx, 4);

    h.restart();
    EXPECT_EQ(h.linehist, std::vector<int>{0});
    EXPECT_EQ(h.lineidx, 1);
    h.clear();
    EXPECT_TRUE(h.linehist.empty());
}

TEST(LineHistory, EditorWalkMovesTheCaretAndTheStates)
{
    qv::editor::CodeMax ed;
    StateHost host;
    XmlEditor x(&ed, host);
    // Caret moves reach the history only through this connection, so it must be made before them.
    QObject::connect(&ed, &qv::editor::CodeMax::selChange, [&x] { x.CodeMax1_SelChange(); });
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QString("line %1\n").arg(i);
    ed.setText(text);
    x.enterTextView();
    ed.setCaretPos(4, 0);
    ed.setCaretPos(9, 0);
    ASSERT_EQ(x.lines.linehist, (std::vector<int>{0, 4, 9}));
    EXPECT_TRUE(host.prev);
    EXPECT_FALSE(host.next);
    x.PrevLine();
    EXPECT_EQ(ed.caretPos().line, 4);
    EXPECT_TRUE(host.next);
    // Search item 13 steps back like PrevLine, here from lineidx 2 to 1, where no previous entry
    // is left.
    x.searchcmxsub_Click(13);
    EXPECT_EQ(ed.caretPos().line, 0);
    EXPECT_FALSE(host.prev);
    x.tBar_ButtonClick("nline");
    EXPECT_EQ(ed.caretPos().line, 4);
    // The walk's own caret moves raise selChange too, but each lands on the current entry's line
    // and adds nothing.
    EXPECT_EQ(x.lines.linehist.size(), 3u);
}
