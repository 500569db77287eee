// Command numbers, find and replace, repeat count, macros, hot keys and the options dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/codemax.h"

using qv::editor::CodeMax;
using qv::editor::EditorSettings;
using qv::editor::FindAnswer;
using qv::editor::HotKey;
using qv::editor::HotKeyTable;
using qv::editor::MacroStore;
using qv::editor::Range;

namespace {
class Cmds : public ::testing::Test {
protected:
    CodeMax ed;
    void SetUp() override
    {
        HotKeyTable::instance().clear();
        MacroStore::instance().clear();
    }
    void TearDown() override
    {
        CodeMax::setPromptAnswerForTests(-1);
        CodeMax::setFindAnswerForTests(std::nullopt);
        CodeMax::setOptionsAnswerForTests({});
        HotKeyTable::instance().clear();
        MacroStore::instance().clear();
    }
    bool bookmarked(int line)
    {
        return ed.scintilla()->markersAtLine(line) & (1 << CodeMax::kBookmarkMarker);
    }
    Range sel() { return ed.getSel(true); }
};

void expectSel(const Range& r, int sl, int sc, int el, int ec)
{
    EXPECT_EQ(r.startLine, sl);
    EXPECT_EQ(r.startCol, sc);
    EXPECT_EQ(r.endLine, el);
    EXPECT_EQ(r.endCol, ec);
}
}  // namespace

TEST_F(Cmds, TextCommandsTable)
{
    const Range none{-1, 0, 0, 0};
    const struct {
        int cmd;
        const char* before;
        Range select;
        const char* after;
    } rows[] = {
        {125, "abc def\nxy", {0, 4, 1, 1}, "abc DEF\nXy"},
        {147, "ABC DEF", {0, 0, 0, 3}, "abc DEF"},
        {126, "\tx\n  \ty", none, "    x\n    y"},        // whole text, tab stops of 4
        {126, "\ta\n\tb", {1, 0, 1, 2}, "\ta\n    b"},     // the selection only
        {130, "        x\na b\n   c", none, "\t\tx\na b\n   c"},
        {163, "a\nb\nc", {0, 0, 1, 1}, "\ta\n\tb\nc"},
        {163, "a\nb", {0, 0, 1, 0}, "\ta\nb"},  // a selection ending at column 0 leaves that line
        {127, "\ta\n    b\nc", {0, 0, 2, 1}, "a\nb\nc"},
        {195, "abcdef", {0, 1, 0, 3}, "adef"},
        {195, "abcdef", none, "abcdef"},  // nothing selected: nothing deleted
    };
    for (const auto& r : rows) {
        ed.setText(r.before);
        if (r.select.startLine >= 0)
            ed.setSel(r.select);
        ed.executeCmd(r.cmd);
        EXPECT_EQ(ed.text(), r.after) << r.cmd << " on " << r.before;
    }

    ed.setText("one\ntwo");
    EXPECT_TRUE(ed.executeCmd(137));
    EXPECT_EQ(ed.selText(), "one\ntwo");
    EXPECT_FALSE(ed.executeCmd(99)) << "a number the editor lacks";
}

TEST_F(Cmds, CaretCommands)
{
    // 203 collapses the text just set as selected text to its start; 201 steps right.
    ed.setText("ab");
    ed.setCaretPos(0, 1);
    ed.setSelText("<!---->");
    ed.executeCmd(203);
    EXPECT_EQ(ed.caretPos().col, 1);
    EXPECT_TRUE(ed.selText().isEmpty());
    for (int i = 0; i < 4; ++i)
        ed.executeCmd(201);
    EXPECT_EQ(ed.caretPos().col, 5);
    EXPECT_EQ(ed.text(), "a<!---->b");

    ed.setText("0\n1\n2\n3\n4");
    ed.executeCmd(168, 3);
    EXPECT_EQ(ed.caretPos().line, 3);
    ed.executeCmd(168, 99);
    EXPECT_EQ(ed.caretPos().line, 4);
    CodeMax::setPromptAnswerForTests(2);  // the user's line 2 is line 1
    ed.executeCmd(168, -1);
    EXPECT_EQ(ed.caretPos().line, 1);
}

TEST_F(Cmds, GotoLinePromptNeverBlocks)
{
    ed.setText("0\n1\n2\n3");
    EXPECT_TRUE(ed.executeCmd(168, -1));  // returns at once with the prompt open
    auto* prompt = ed.findChild<QInputDialog*>("NumberPrompt");
    ASSERT_NE(prompt, nullptr);
    prompt->setIntValue(4);
    prompt->accept();
    EXPECT_EQ(ed.caretPos().line, 3);
}

TEST_F(Cmds, RepeatCountRunsTheNextCommandNTimes)
{
    ed.setText("abcdefgh");
    ed.setCaretPos(0, 0);
    CodeMax::setPromptAnswerForTests(3);
    ed.executeCmd(187);
    CodeMax::setPromptAnswerForTests(-1);
    ed.executeCmd(201);
    EXPECT_EQ(ed.caretPos().col, 3);
    ed.executeCmd(201);
    EXPECT_EQ(ed.caretPos().col, 4) << "the count is used once";
}

TEST_F(Cmds, Bookmarks)
{
    ed.setText("0\n1\n2\n3\n4\n5");
    for (int line : {1, 4}) {
        ed.setCaretPos(line, 0);
        ed.executeCmd(204);
    }
    EXPECT_TRUE(bookmarked(1));
    EXPECT_TRUE(bookmarked(4));
    EXPECT_FALSE(bookmarked(2));

    ed.setCaretPos(2, 0);
    ed.executeCmd(206);
    EXPECT_EQ(ed.caretPos().line, 4);
    ed.executeCmd(206);
    EXPECT_EQ(ed.caretPos().line, 1) << "next wraps to the first";
    ed.executeCmd(205);
    EXPECT_EQ(ed.caretPos().line, 4) << "previous wraps to the last";
    ed.executeCmd(205);
    EXPECT_EQ(ed.caretPos().line, 1);

    ed.executeCmd(204);  // toggles line 1 off
    EXPECT_FALSE(bookmarked(1));
    ed.executeCmd(207);
    EXPECT_FALSE(bookmarked(4));
    EXPECT_FALSE(ed.executeCmd(206)) << "no bookmark to go to";
}

TEST_F(Cmds, FindNextAndPreviousWithAScriptedDialog)
{
    ed.setText("one Two\none two");
    ed.setCaretPos(0, 0);
    FindAnswer a;
    a.what = "two";
    CodeMax::setFindAnswerForTests(a);
    EXPECT_TRUE(ed.executeCmd(178));
    expectSel(sel(), 0, 4, 0, 7);
    EXPECT_TRUE(ed.executeCmd(176));
    expectSel(sel(), 1, 4, 1, 7);
    EXPECT_TRUE(ed.executeCmd(176));
    expectSel(sel(), 0, 4, 0, 7);  // wraps to the start
    EXPECT_TRUE(ed.executeCmd(174));
    expectSel(sel(), 1, 4, 1, 7);  // previous wraps to the end

    a.matchCase = true;
    CodeMax::setFindAnswerForTests(a);
    ed.setCaretPos(0, 0);
    ed.executeCmd(178);
    expectSel(sel(), 1, 4, 1, 7);
    a.what = "absent";
    CodeMax::setFindAnswerForTests(a);
    EXPECT_FALSE(ed.executeCmd(178));
    expectSel(sel(), 1, 4, 1, 7);  // not found: the selection stays
}

TEST_F(Cmds, RealFindDialogIsModelessAndSearches)
{
    ed.setText("abc abc");
    ed.setSel(Range{0, 0, 0, 3});
    EXPECT_TRUE(ed.executeCmd(178));
    auto* dlg = ed.findChild<QDialog*>("FindDialog");
    ASSERT_NE(dlg, nullptr);
    auto* what = dlg->findChild<QLineEdit*>("findWhat");
    ASSERT_NE(what, nullptr);
    EXPECT_EQ(what->text(), "abc") << "starts from the selected word";
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == "Find &Next")
            b->click();
    expectSel(sel(), 0, 4, 0, 7);
    ed.executeCmd(176);  // the dialog's text serves Find Next
    expectSel(sel(), 0, 0, 0, 3);
}

TEST_F(Cmds, ReplaceAndReplaceAll)
{
    ed.setText("a-b-c");
    ed.setCaretPos(0, 0);
    FindAnswer a;
    a.what = "-";
    a.with = "+";
    a.action = FindAnswer::Replace;
    CodeMax::setFindAnswerForTests(a);
    ed.executeCmd(169);  // nothing selected yet: finds the first
    EXPECT_EQ(ed.text(), "a-b-c");
    ed.executeCmd(169);  // replaces it and finds the next
    EXPECT_EQ(ed.text(), "a+b-c");
    expectSel(sel(), 0, 3, 0, 4);

    a.action = FindAnswer::ReplaceAll;
    a.what = "[a-c]";
    a.with = "x";
    a.regExp = true;
    CodeMax::setFindAnswerForTests(a);
    EXPECT_TRUE(ed.executeCmd(169));
    EXPECT_EQ(ed.text(), "x+x-x");
    ed.undo();
    EXPECT_EQ(ed.text(), "a+b-c") << "one undo step";

    a.action = FindAnswer::Cancel;
    CodeMax::setFindAnswerForTests(a);
    EXPECT_FALSE(ed.executeCmd(169));
    EXPECT_EQ(ed.text(), "a+b-c");
}

TEST_F(Cmds, MacroRecordedByKeystrokesPlaysInAnotherEditor)
{
    MacroStore::instance().set(0, "taken");
    ed.setText("");
    ed.executeCmd(213);
    QTest::keyClicks(ed.scintilla(), "ab");
    QTest::keyClick(ed.scintilla(), Qt::Key_Left);
    QTest::keyClicks(ed.scintilla(), "X");
    ed.executeCmd(213);
    EXPECT_EQ(ed.text(), "aXb");
    EXPECT_EQ(MacroStore::instance().get(0), "taken");
    const QByteArray bytes = MacroStore::instance().get(1);
    EXPECT_FALSE(bytes.isEmpty()) << "recorded into the first empty slot";

    CodeMax other;
    other.setText("12");
    other.setCaretPos(0, 2);
    EXPECT_TRUE(other.executeCmd(215));  // slot 1
    EXPECT_EQ(other.text(), "12aXb");
    other.undo();
    EXPECT_EQ(other.text(), "12") << "a played macro is one undo step";
    EXPECT_FALSE(other.executeCmd(216)) << "an empty slot plays nothing";
    EXPECT_EQ(other.text(), "12");

    // An empty recording leaves the slots alone; all ten full: slot 0 receives it.
    ed.executeCmd(213);
    ed.executeCmd(213);
    EXPECT_TRUE(MacroStore::instance().get(2).isEmpty());
    for (int i = 0; i < 10; ++i)
        MacroStore::instance().set(i, bytes);
    ed.executeCmd(213);
    QTest::keyClicks(ed.scintilla(), "q");
    ed.executeCmd(213);
    EXPECT_NE(MacroStore::instance().get(0), bytes);
    other.setText("");
    other.executeCmd(214);
    EXPECT_EQ(other.text(), "q");
}

TEST(MacroStoreTest, SlotsZeroToNineOnly)
{
    MacroStore& m = MacroStore::instance();
    m.clear();
    EXPECT_TRUE(m.get(0).isEmpty());
    EXPECT_TRUE(m.set(9, QByteArray("\0x", 2)));
    EXPECT_EQ(m.get(9), QByteArray("\0x", 2));
    EXPECT_FALSE(m.set(10, "a"));
    EXPECT_FALSE(m.set(-1, "a"));
    EXPECT_TRUE(m.get(10).isEmpty());
    EXPECT_TRUE(m.set(9, QByteArray()));
    EXPECT_TRUE(m.get(9).isEmpty());
    m.clear();
}

TEST_F(Cmds, HotKeyTableRegisterUnregister)
{
    HotKeyTable& t = HotKeyTable::instance();
    const HotKey ctrlL{1, "L", 0, ""};
    const HotKey ctrlShiftU{1 | 4, "U", 0, ""};
    HotKey desc = ctrlL;
    t.registerHotKey(137, desc);
    desc.VirtKey1 = "K";  // the table keeps its own copy
    t.registerHotKey(137, desc);
    EXPECT_EQ(t.count(137), 2);
    EXPECT_EQ(t.item(137, 0), ctrlL);
    EXPECT_EQ(t.item(137, 1).VirtKey1, "K");
    EXPECT_EQ(t.item(137, 2), HotKey{});
    EXPECT_EQ(t.count(125), 0);

    t.registerHotKey(125, ctrlShiftU);
    t.unregisterHotKey(ctrlL);
    EXPECT_EQ(t.count(137), 1);
    EXPECT_EQ(t.item(137, 0).VirtKey1, "K");
    t.registerHotKey(125, desc);  // the key moves to the new command
    EXPECT_EQ(t.count(137), 0);
    EXPECT_EQ(t.count(125), 2);
}

TEST_F(Cmds, HotKeysRunTheirCommandsInEveryEditor)
{
    HotKeyTable::instance().registerHotKey(137, HotKey{1, "L", 0, ""});
    HotKeyTable::instance().registerHotKey(125, HotKey{1 | 4, "U", 0, ""});
    CodeMax other;
    for (CodeMax* e : {&ed, &other}) {
        e->setText("ab\ncd");
        QTest::keyClick(e->scintilla(), Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(e->selText(), "ab\ncd");
        EXPECT_EQ(e->text(), "ab\ncd");
        QTest::keyClick(e->scintilla(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(e->text(), "AB\nCD");
    }
    // A two-stroke key: Ctrl+K then B toggles a bookmark.
    HotKeyTable::instance().registerHotKey(204, HotKey{1, "K", 0, "B"});
    ed.setCaretPos(1, 0);
    QTest::keyClick(ed.scintilla(), Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(ed.scintilla(), Qt::Key_B);
    EXPECT_TRUE(bookmarked(1));
    EXPECT_EQ(ed.text(), "AB\nCD");

    // A named key; once unregistered it does nothing.
    HotKeyTable::instance().registerHotKey(147, HotKey{0, "F9", 0, ""});
    ed.executeCmd(137);
    QTest::keyClick(ed.scintilla(), Qt::Key_F9);
    EXPECT_EQ(ed.text(), "ab\ncd");
    HotKeyTable::instance().unregisterHotKey(HotKey{0, "F9", 0, ""});
    ed.setText("AB");
    ed.executeCmd(137);
    QTest::keyClick(ed.scintilla(), Qt::Key_F9);
    EXPECT_EQ(ed.text(), "AB");
}

TEST_F(Cmds, OptionsDialogChangesRaisePropsChange)
{
    QSignalSpy props(&ed, &CodeMax::propsChange);
    CodeMax::setOptionsAnswerForTests([](EditorSettings&) { return true; });
    ed.executeCmd(224);
    EXPECT_EQ(props.count(), 0) << "OK without a change";

    CodeMax::setOptionsAnswerForTests([](EditorSettings& s) {
        s.colors[14] = 0x00FF00;
        s.fontSize = 12.5;
        s.styles[5] = 3;
        s.lineNumbering = false;
        s.hotKeys.emplace_back(206, HotKey{0, "F2", 0, ""});
        return false;  // Cancel
    });
    ed.executeCmd(224);
    EXPECT_EQ(props.count(), 0);
    EXPECT_EQ(ed.color(14), -1);

    CodeMax::setOptionsAnswerForTests([](EditorSettings& s) {
        s.colors[14] = 0x00FF00;
        s.fontSize = 12.5;
        s.styles[5] = 3;
        s.lineNumbering = false;
        s.hotKeys.emplace_back(206, HotKey{0, "F2", 0, ""});
        return true;
    });
    ed.executeCmd(224);
    EXPECT_EQ(props.count(), 1);
    EXPECT_EQ(ed.color(14), 0x00FF00);
    EXPECT_DOUBLE_EQ(ed.fontSize(), 12.5);
    EXPECT_EQ(ed.fontStyle(5), 3);
    EXPECT_FALSE(ed.lineNumbering());
    EXPECT_EQ(HotKeyTable::instance().count(206), 1);
}

TEST_F(Cmds, RealOptionsDialogOpensWithoutBlockingAndOkKeepsTheSettings)
{
    QSignalSpy props(&ed, &CodeMax::propsChange);
    ed.setFontSize(10.125);
    ed.setFontName("Courier New");
    EXPECT_TRUE(ed.executeCmd(224));
    auto* dlg = ed.findChild<QDialog*>("EditorOptionsDialog");
    ASSERT_NE(dlg, nullptr);
    dlg->accept();
    EXPECT_EQ(props.count(), 0) << "nothing changed";
    EXPECT_DOUBLE_EQ(ed.fontSize(), 10.125);
    EXPECT_EQ(ed.fontName(), "Courier New");
}

TEST_F(Cmds, CloseDialogsClosesEveryOpenDialogOfTheEditor)
{
    ed.closeDialogs();  // none open: nothing happens
    ed.setText("abc abc");
    ed.executeCmd(169);       // replace
    ed.executeCmd(168, -1);   // go-to-line prompt
    ed.executeCmd(224);       // options
    auto open = [&] {
        QStringList names;
        for (QDialog* d : ed.findChildren<QDialog*>())
            if (d->isVisible())
                names << d->objectName();
        names.sort();
        return names;
    };
    EXPECT_EQ(open(), (QStringList{"EditorOptionsDialog", "FindDialog", "NumberPrompt"}));
    const EditorSettings before = ed.settings();
    ed.closeDialogs();
    EXPECT_EQ(open(), QStringList());
    EXPECT_EQ(ed.settings(), before) << "closing is cancelling";

    // The find dialog opens again afterwards and still works.
    ed.setSel(Range{0, 0, 0, 3});
    ed.executeCmd(178);
    auto* dlg = ed.findChild<QDialog*>("FindDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == "Find &Next")
            b->click();
    expectSel(sel(), 0, 4, 0, 7);
}
