// The text view's Edit, Format Selection, Search and Tools commands, their state and Count All,
// on an editor control of their own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <map>

#include "editor/xmleditor.h"
#include "platform/editor/codemax.h"
#include <Qsci/qsciscintilla.h>
#include "tests/support/testutil.h"

// Stands in for the window: records what the commands enable and holds the check mark.
struct RecordingHost : EditorHost {
    std::map<EditorCommand, bool> enabled;
    bool whitespace = false;
    QWidget* hostWindow() override { return nullptr; }
    void setCommandEnabled(EditorCommand c, bool on) override { enabled[c] = on; }
    bool commandChecked(EditorCommand c) const override
    {
        return c == EditorCommand::ShowWhitespace && whitespace;
    }
    void setCommandChecked(EditorCommand c, bool on) override
    {
        if (c == EditorCommand::ShowWhitespace)
            whitespace = on;
    }
    bool on(EditorCommand c) const
    {
        const auto it = enabled.find(c);
        return it != enabled.end() && it->second;
    }
};

class EditCmds : public ::testing::Test {
protected:
    qvtest::MessageRecorder msgs;
    qv::editor::CodeMax ed;
    RecordingHost host;
    XmlEditor x{&ed, host};
};

TEST_F(EditCmds, UndoTakesASecondStepOnAnEmptiedText)
{
    ed.setText(QString());
    ed.setSelText("abc");   // one step
    ed.executeCmd(137);
    ed.executeCmd(195);     // deletes all: text empty
    ed.setSelText("x");
    ASSERT_EQ(ed.text(), "x");
    x.editcmxsub_Click(0);           // undoes "x" -> empty -> undoes the delete too
    EXPECT_EQ(ed.text(), "abc");
    EXPECT_TRUE(ed.canRedo());
    EXPECT_TRUE(host.on(EditorCommand::Redo));

    // Nothing to undo: only the states are refreshed.
    ed.setText("y");
    while (ed.canUndo())
        ed.undo();
    const QString t = ed.text();
    x.tBar_ButtonClick("undo");
    EXPECT_EQ(ed.text(), t);
    EXPECT_FALSE(host.on(EditorCommand::Undo));
    EXPECT_EQ(host.enabled.count(EditorCommand::Undo), 1u);
}

TEST_F(EditCmds, EditAndSearchIndexes)
{
    ed.setText("abc def\nline two\n");
    // Separators and the submenu item do nothing.
    const QString before = ed.text();
    for (int i : {2, 8, 12, 13, -1, 99})
        x.editcmxsub_Click(i);
    for (int i : {4, 6, 11, 14, 16})
        x.searchcmxsub_Click(i);
    x.mnuselced_Click(2);
    EXPECT_EQ(ed.text(), before);
    EXPECT_TRUE(msgs.shown.empty());

    x.editcmxsub_Click(7);  // select all
    x.mnuselced_Click(0);   // upper case
    EXPECT_EQ(ed.text(), "ABC DEF\nLINE TWO\n");
    x.editcmxsub_Click(7);
    x.mnuselced_Click(1);
    EXPECT_EQ(ed.text(), "abc def\nline two\n");
    x.editcmxsub_Click(7);
    x.editcmxsub_Click(6);  // delete
    EXPECT_EQ(ed.text(), QString());

    // Goto Line with the line asked of the user.
    ed.setText("0\n1\n2\n3\n");
    qv::editor::CodeMax::setPromptAnswerForTests(3);
    x.searchcmxsub_Click(5);
    qv::editor::CodeMax::setPromptAnswerForTests(-1);
    EXPECT_EQ(ed.caretPos().line, 2) << "the user's line 3 is index 2";
}

TEST_F(EditCmds, ShowWhiteSpacesFollowsTheCheckMark)
{
    EXPECT_FALSE(host.whitespace);
    x.editcmxsub_Click(11);
    EXPECT_TRUE(host.whitespace);
    EXPECT_TRUE(ed.displayWhitespace());
    x.editcmxsub_Click(11);
    EXPECT_FALSE(host.whitespace);
    EXPECT_FALSE(ed.displayWhitespace());
    // The check mark rules, whatever the editor shows.
    ed.setDisplayWhitespace(true);
    x.editcmxsub_Click(11);
    EXPECT_TRUE(host.whitespace);
    EXPECT_TRUE(ed.displayWhitespace());
}

TEST_F(EditCmds, ClipboardCommandsIgnoreTheCanState)
{
    QApplication::clipboard()->setText("pasted");
    ed.setText("ab");
    ed.setCaretPos(0, 2);
    x.tBar_ButtonClick("paste");  // the button is disabled; the handler acts all the same
    EXPECT_EQ(ed.text(), "abpasted");
    x.tBar_ButtonClick("PASTE");
    EXPECT_EQ(ed.text(), "abpasted") << "keys are case-sensitive";
}

TEST_F(EditCmds, EditCmdStateFollowsTheEditor)
{
    ed.setText("some text");
    ed.executeCmd(137);
    x.EditCmdState();
    EXPECT_TRUE(host.on(EditorCommand::Cut));
    EXPECT_TRUE(host.on(EditorCommand::Copy));
    ed.setCaretPos(0, 0);
    x.EditCmdState();
    EXPECT_FALSE(host.on(EditorCommand::Cut));
    EXPECT_FALSE(host.on(EditorCommand::Copy));
    EXPECT_EQ(host.on(EditorCommand::Paste), ed.canPaste());
}

TEST_F(EditCmds, CountAll)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"ab  cd", "Words: 3\nCharacters:6\nLines: 1"},
        {"abc\r\ndef", "Words: 1\nCharacters:8\nLines: 2"},
        {"", "Words: 0\nCharacters:0\nLines: 1"},
        {QString::fromUtf8("a \xF0\x9F\x98\x80"), "Words: 2\nCharacters:3\nLines: 1"},
    };
    for (const auto& c : cases) {
        ed.setText(c.text);
        msgs.shown.clear();
        x.searchcmxsub_Click(15);
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, c.expected);
        EXPECT_EQ(msgs.shown[0].title, "Count All");
        EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Information);
    }
    QString big;
    for (int i = 0; i < 40000; ++i)
        big += "w \n";
    ed.setText(big);
    msgs.shown.clear();
    x.CountAll();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Words: 40001\nCharacters:120000\nLines: 40001");
}

TEST_F(EditCmds, MacroItemsPlayTheirSlots)
{
    // Record "ab" through the Tools menu, then play it with Macro 1.
    qv::editor::MacroStore::instance().clear();
    ed.setText(QString());
    ed.show();
    ed.setFocus();
    x.createmac_Click();
    QTest::keyClicks(ed.scintilla(), "ab");
    x.createmac_Click();
    const QByteArray recorded = qv::editor::MacroStore::instance().get(0);
    ASSERT_FALSE(recorded.isEmpty());
    x.mac_Click(1);
    EXPECT_EQ(ed.text(), "abab");
    // Macro 10 plays slot 9; an empty slot and a wrong index change nothing.
    x.mac_Click(10);
    x.mac_Click(0);
    x.mac_Click(11);
    EXPECT_EQ(ed.text(), "abab");
    qv::editor::MacroStore::instance().set(9, recorded);
    x.mac_Click(10);
    EXPECT_EQ(ed.text(), "ababab");
    qv::editor::MacroStore::instance().clear();
}
