// The text view's Edit and Search menus, the editor toolbar, line history and Count All.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/editor/codemax.h"
#include <Qsci/qsciscintilla.h>
#include "tests/support/testutil.h"

class EditCmds : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    mainfrm w;
    void SetUp() override
    {
        w.prelodr(QString());
        w.setTabIndex(1);
    }
    bool on(const char* key) { return w.tBar->button(key)->isEnabled(); }
};

TEST_F(EditCmds, ToolbarPlacesAndStartStates)
{
    mainfrm fresh;
    const struct {
        int place;
        const char* key;
        const char* tip;
        bool enabled;
    } rows[] = {{2, "undo", "Undo", false},        {3, "redo", "Redo", false},
                {5, "cut", "Cut Selected Text", false}, {8, "delete", "Delete Selected Text", false},
                {10, "prop", "Settings", true},    {12, "find", "Find", true},
                {16, "tabl", "Tab Right", true},   {17, "tabr", "Tab Left", true},
                {19, "tbmark", "Toggle Bookmark", true}, {22, "cbmark", "Clear Bookmarks", true},
                {24, "pline", "Previous Line", false},   {25, "nline", "Next Line", false}};
    EXPECT_EQ(fresh.tBar->places(), 25);
    for (const auto& r : rows) {
        QAction* a = fresh.tBar->place(r.place);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->data().toString(), r.key);
        EXPECT_EQ(a->toolTip(), r.tip);
        EXPECT_EQ(a->isEnabled(), r.enabled) << r.key;
    }
    for (int sep : {1, 4, 9, 11, 15, 18, 23})
        EXPECT_TRUE(fresh.tBar->place(sep)->isSeparator()) << sep;
}

TEST_F(EditCmds, UndoTakesASecondStepOnAnEmptiedText)
{
    w.CodeMax1->setText(QString());
    w.CodeMax1->setSelText("abc");   // one step
    w.CodeMax1->executeCmd(137);
    w.CodeMax1->executeCmd(195);     // deletes all: text empty
    w.CodeMax1->setSelText("x");
    ASSERT_EQ(w.CodeMax1->text(), "x");
    w.editcmxsub_Click(0);           // undoes "x" -> empty -> undoes the delete too
    EXPECT_EQ(w.CodeMax1->text(), "abc");
    EXPECT_EQ(on("redo"), w.CodeMax1->canRedo());
    EXPECT_TRUE(w.editcmxsub[1]->isEnabled());

    // Nothing to undo: only the states are refreshed.
    w.CodeMax1->setText("y");
    while (w.CodeMax1->canUndo())
        w.CodeMax1->undo();
    const QString t = w.CodeMax1->text();
    w.tBar_ButtonClick("undo");
    EXPECT_EQ(w.CodeMax1->text(), t);
    EXPECT_FALSE(on("undo"));
}

TEST_F(EditCmds, EditAndSearchIndexes)
{
    w.CodeMax1->setText("abc def\nline two\n");
    // Separators and the submenu item do nothing.
    const QString before = w.CodeMax1->text();
    for (int i : {2, 8, 12, 13, -1, 99})
        w.editcmxsub_Click(i);
    for (int i : {4, 6, 11, 14, 16})
        w.searchcmxsub_Click(i);
    w.mnuselced_Click(2);
    EXPECT_EQ(w.CodeMax1->text(), before);
    EXPECT_TRUE(msgs.shown.empty());

    w.editcmxsub_Click(7);  // select all
    w.mnuselced_Click(0);   // upper case
    EXPECT_EQ(w.CodeMax1->text(), "ABC DEF\nLINE TWO\n");
    w.editcmxsub_Click(7);
    w.mnuselced_Click(1);
    EXPECT_EQ(w.CodeMax1->text(), "abc def\nline two\n");
    w.editcmxsub_Click(7);
    w.editcmxsub_Click(6);  // delete
    EXPECT_EQ(w.CodeMax1->text(), QString());

    // Goto Line with the line asked of the user.
    w.CodeMax1->setText("0\n1\n2\n3\n");
    qv::editor::CodeMax::setPromptAnswerForTests(3);
    w.searchcmxsub_Click(5);
    qv::editor::CodeMax::setPromptAnswerForTests(-1);
    EXPECT_EQ(w.CodeMax1->caretPos().line, 2) << "the user's line 3 is index 2";
}

TEST_F(EditCmds, ShowWhiteSpacesFollowsTheCheckMark)
{
    QAction* item = w.editcmxsub[11];
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(w.CodeMax1->displayWhitespace());
    w.editcmxsub_Click(11);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(w.CodeMax1->displayWhitespace());
}

TEST_F(EditCmds, ClipboardCommandsIgnoreTheCanState)
{
    QApplication::clipboard()->setText("pasted");
    w.CodeMax1->setText("ab");
    w.CodeMax1->setCaretPos(0, 2);
    w.tBar_ButtonClick("paste");  // the button is disabled; the handler acts all the same
    EXPECT_EQ(w.CodeMax1->text(), "abpasted");
    w.tBar_ButtonClick("PASTE");
    EXPECT_EQ(w.CodeMax1->text(), "abpasted") << "keys are case-sensitive";
}

TEST_F(EditCmds, EditCmdStateFollowsTheEditor)
{
    w.CodeMax1->setText("some text");
    w.CodeMax1->executeCmd(137);
    w.EditCmdState();
    EXPECT_TRUE(on("cut"));
    EXPECT_TRUE(on("copy"));
    EXPECT_TRUE(w.editcmxsub[3]->isEnabled());
    w.CodeMax1->setCaretPos(0, 0);
    w.EditCmdState();
    EXPECT_FALSE(on("cut"));
    EXPECT_FALSE(w.editcmxsub[4]->isEnabled());
}

TEST_F(EditCmds, LineHistoryExample)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QString("line %1\n").arg(i);
    w.CodeMax1->setText(text);
    w.ClearLineHist();
    w.lines.linehist = {0};
    w.lines.lineidx = 1;
    w.CodeMax1->setCaretPos(4, 0);
    w.CodeMax1->setCaretPos(4, 3);  // same line: nothing recorded
    w.CodeMax1->setCaretPos(9, 0);
    ASSERT_EQ(w.lines.linehist, (std::vector<int>{0, 4, 9}));
    EXPECT_EQ(w.lines.lineidx, 3);
    EXPECT_TRUE(on("pline"));
    EXPECT_FALSE(on("nline"));

    w.PrevLine();
    w.searchcmxsub_Click(13);
    EXPECT_EQ(w.lines.lineidx, 1);
    EXPECT_EQ(w.CodeMax1->caretPos().line, 0);
    EXPECT_EQ(w.lines.linehist.size(), 3u) << "walking records nothing";
    w.PrevLine();  // at the first entry: nothing
    EXPECT_EQ(w.lines.lineidx, 1);

    w.CodeMax1->setCaretPos(7, 0);  // a click on line 7
    EXPECT_EQ(w.lines.linehist, (std::vector<int>{0, 4, 9, 7}));
    EXPECT_EQ(w.lines.lineidx, 4);
    EXPECT_FALSE(on("nline"));
    EXPECT_FALSE(w.searchcmxsub[12]->isEnabled());
    EXPECT_TRUE(on("pline"));
    EXPECT_TRUE(w.searchcmxsub[13]->isEnabled());
    w.NextLine();  // at the last entry: nothing
    EXPECT_EQ(w.lines.lineidx, 4);
}

TEST_F(EditCmds, EnteringTheTextRestartsTheHistory)
{
    w.CodeMax1->setText("a\nb\nc\n");
    w.CodeMax1->setCaretPos(2, 0);
    const bool before = on("pline");
    w.setTabIndex(0);
    w.setTabIndex(1);
    EXPECT_EQ(w.lines.linehist, std::vector<int>{0});
    EXPECT_EQ(w.lines.lineidx, 1);
    EXPECT_EQ(on("pline"), before) << "the buttons wait for the next selection change";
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
    };
    for (const auto& c : cases) {
        w.CodeMax1->setText(c.text);
        msgs.shown.clear();
        w.searchcmxsub_Click(15);
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, c.expected);
        EXPECT_EQ(msgs.shown[0].title, "Count All");
        EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Information);
    }
    QString big;
    for (int i = 0; i < 40000; ++i)
        big += "w \n";
    w.CodeMax1->setText(big);
    msgs.shown.clear();
    w.CountAll();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Words: 40001\nCharacters:120000\nLines: 40001");
}

TEST_F(EditCmds, RightClickOpensTheEditMenuOnly)
{
    bool shown = false;
    QObject::connect(w.editcmx, &QMenu::aboutToShow, [&] {
        shown = true;
        QMetaObject::invokeMethod(w.editcmx, "hide", Qt::QueuedConnection);
    });
    emit w.CodeMax1->mouseDown(1, 0, 5, 5);
    emit w.CodeMax1->mouseDown(4, 0, 5, 5);
    EXPECT_FALSE(shown);
    emit w.CodeMax1->mouseDown(2, 0, 5, 5);
    EXPECT_TRUE(shown);
    w.editcmx->hide();
}

TEST_F(EditCmds, MacroItemsPlayTheirSlots)
{
    // Record "ab" through the Tools menu, then play it with Macro 1.
    qv::editor::MacroStore::instance().clear();
    w.CodeMax1->setText(QString());
    w.show();
    w.CodeMax1->setFocus();
    w.createmac_Click();
    QTest::keyClicks(w.CodeMax1->scintilla(), "ab");
    w.createmac_Click();
    const QByteArray recorded = qv::editor::MacroStore::instance().get(0);
    ASSERT_FALSE(recorded.isEmpty());
    w.mac_Click(1);
    EXPECT_EQ(w.CodeMax1->text(), "abab");
    // Macro 10 plays slot 9; an empty slot and a wrong index change nothing.
    w.mac_Click(10);
    w.mac_Click(0);
    w.mac_Click(11);
    EXPECT_EQ(w.CodeMax1->text(), "abab");
    qv::editor::MacroStore::instance().set(9, recorded);
    w.mac_Click(10);
    EXPECT_EQ(w.CodeMax1->text(), "ababab");
    qv::editor::MacroStore::instance().clear();
}
