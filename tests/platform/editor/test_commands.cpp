// Command numbers, find and replace, repeat count, macros, hot keys and the options dialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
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
// Each test gets its own editor, but the hot key table and the macro store are process-wide
// singletons and the scripted dialog answers are static members of CodeMax. They would carry over
// into the next test, so they are reset around it.
class Cmds : public ::testing::Test {
protected:
    // Built before SetUp runs, so SetUp also empties whatever the construction put into the shared
    // table. A test that needs the default keys has to call restoreDefaults itself.
    CodeMax ed;
    void SetUp() override
    {
        HotKeyTable::instance().clear();
        MacroStore::instance().clear();
    }
    void TearDown() override
    {
        // -1 stands for no scripted number: with it, command 168 opens a real prompt. A positive
        // number is taken as if the user had typed it.
        CodeMax::setPromptAnswerForTests(-1);
        CodeMax::setFindAnswerForTests(std::nullopt);
        CodeMax::setOptionsAnswerForTests({});
        HotKeyTable::instance().clear();
        MacroStore::instance().clear();
    }
    bool bookmarked(int line)
    {
        // markersAtLine returns a bit mask with one bit per marker number, so the bookmark's bit
        // is picked out and other markers on the line do not count.
        return ed.scintilla()->markersAtLine(line) & (1 << CodeMax::kBookmarkMarker);
    }
    Range sel() { return ed.getSel(true); }
};

// The button of a dialog with this caption.
QPushButton* button(QWidget* dlg, const QString& caption)
{
    // The text is compared as it is stored, with the mnemonic ampersand, so callers pass "Find
    // &Next" and not "Find Next". ADD_FAILURE marks the test as failed without stopping it, and
    // the null pointer goes back to the caller.
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
}

// The row of a list table whose first column reads text, or -1.
int rowOf(QTableWidget* t, const QString& text)
{
    // An exact match of the whole cell, so "Find" does not stop at "Find next" or "Find previous".
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->text() == text)
            return r;
    return -1;
}

// Reads the middle pixel, so a border drawn round the swatch does not matter. The middle comes
// from the size of the image received, which can differ from the 12 asked for on a scaled screen.
QColor swatchColor(const QTableWidgetItem* it)
{
    const QImage img = it->icon().pixmap(QSize(12, 12)).toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// Lines and columns count from 0 and the end column lies just past the last selected character:
// "two" in "one two" is 0, 4, 0, 7.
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
    // A start line of -1 cannot be a real selection; the loop takes it as a sign to skip setSel.
    const Range none{-1, 0, 0, 0};
    // In the first row the selection runs from "def" over the line break to the x, so y keeps its
    // case. For 126, two spaces and a tab reach column 4 and become four spaces. For 130, eight
    // leading spaces make two tabs, while three spaces fall short of a tab stop and stay.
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
        // Setting the text anew keeps a row from building on the result of the one before it.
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
    // The caret stands between a and b, so the inserted text occupies columns 1 to 8 and command
    // 203 must come back to column 1.
    ed.setCaretPos(0, 1);
    ed.setSelText("<!---->");
    ed.executeCmd(203);
    EXPECT_EQ(ed.caretPos().col, 1);
    EXPECT_TRUE(ed.selText().isEmpty());
    // Four steps from column 1 pass over "<!--" and end at column 5, between the two halves of the
    // empty comment.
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
    // No answer is scripted here, so 168 takes the path through the real prompt, which is then
    // found among the editor's children by its object name.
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
    // 187 takes its count from the prompt answer. The answer is withdrawn before the next command,
    // so the three steps of 201 can come only from the count that 187 left pending.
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
    // 176 and 174 repeat the search that 178 set up. They go on from the current selection, so the
    // match already selected is not found again until the search has gone round.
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
    // The selection serves twice: its text fills the search box, and its position makes Find Next
    // go on to the second "abc" at column 4 rather than report the first again.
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
    // Replace works in two steps. It changes the text only when the selection is already a match;
    // otherwise it just selects the next one, so the first call leaves the text as it was.
    ed.executeCmd(169);  // nothing selected yet: finds the first
    EXPECT_EQ(ed.text(), "a-b-c");
    ed.executeCmd(169);  // replaces it and finds the next
    EXPECT_EQ(ed.text(), "a+b-c");
    // The new text is as long as the old, so the second "-" is still at column 3 and is now
    // selected for the next call.
    expectSel(sel(), 0, 3, 0, 4);

    // The selection sits at columns 3 to 4, yet the a and b before it are replaced as well:
    // Replace All covers the whole text, not just the part after the caret. The three changes come
    // back with a single undo.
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
    // Cancelling reports false, as a search without a match does, and leaves the text alone.
    EXPECT_FALSE(ed.executeCmd(169));
    EXPECT_EQ(ed.text(), "a+b-c");
}

TEST_F(Cmds, MacroRecordedByKeystrokesPlaysInAnotherEditor)
{
    // With slot 0 occupied, the recording has to go to slot 1 and must not overwrite what is
    // there.
    MacroStore::instance().set(0, "taken");
    ed.setText("");
    // 213 is a toggle: the first call starts recording and the second ends it and stores the keys.
    ed.executeCmd(213);
    QTest::keyClicks(ed.scintilla(), "ab");
    // Moving left puts the X between a and b. Caret movement must be recorded along with the
    // typing, or playback would give "abX" instead of "aXb".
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
    // 214 plays slot 0 and the following numbers the following slots, so 215 plays slot 1 and 216
    // the still empty slot 2.
    EXPECT_TRUE(other.executeCmd(215));  // slot 1
    EXPECT_EQ(other.text(), "12aXb");
    other.undo();
    EXPECT_EQ(other.text(), "12") << "a played macro is one undo step";
    EXPECT_FALSE(other.executeCmd(216)) << "an empty slot plays nothing";
    EXPECT_EQ(other.text(), "12");

    // An empty recording leaves the slots alone; all ten full: slot 0 receives it.
    ed.executeCmd(213);
    // Ending at once records no keys. Slot 2 is the next free one and would show it if the empty
    // recording were stored.
    ed.executeCmd(213);
    EXPECT_TRUE(MacroStore::instance().get(2).isEmpty());
    for (int i = 0; i < 10; ++i)
        MacroStore::instance().set(i, bytes);
    ed.executeCmd(213);
    QTest::keyClicks(ed.scintilla(), "q");
    ed.executeCmd(213);
    EXPECT_NE(MacroStore::instance().get(0), bytes);
    // Playing slot 0 into an empty editor shows that the new recording replaced the old bytes
    // instead of being added to them.
    other.setText("");
    other.executeCmd(214);
    EXPECT_EQ(other.text(), "q");
}

TEST(MacroStoreTest, SlotsZeroToNineOnly)
{
    MacroStore& m = MacroStore::instance();
    // This test does not use the fixture, so it empties the shared store itself, before and after.
    m.clear();
    EXPECT_TRUE(m.get(0).isEmpty());
    // The length is given because the data starts with a zero byte. Built from the plain literal,
    // the array would end there and be empty, and the test would not show that macros may hold
    // zeros.
    EXPECT_TRUE(m.set(9, QByteArray("\0x", 2)));
    EXPECT_EQ(m.get(9), QByteArray("\0x", 2));
    EXPECT_FALSE(m.set(10, "a"));
    EXPECT_FALSE(m.set(-1, "a"));
    // Reading outside 0 to 9 gives an empty array, the same as an empty slot; only set tells the
    // two apart, by returning false.
    EXPECT_TRUE(m.get(10).isEmpty());
    EXPECT_TRUE(m.set(9, QByteArray()));
    EXPECT_TRUE(m.get(9).isEmpty());
    m.clear();
}

TEST_F(Cmds, HotKeyTableRegisterUnregister)
{
    HotKeyTable& t = HotKeyTable::instance();
    // The fields are the modifiers and key of the first stroke, then those of the second. In the
    // modifiers 1 is Ctrl and 4 is Shift, so 1 | 4 with "U" is Ctrl+Shift+U. An empty second key
    // means a single stroke.
    const HotKey ctrlL{1, "L", 0, ""};
    const HotKey ctrlShiftU{1 | 4, "U", 0, ""};
    HotKey desc = ctrlL;
    t.registerHotKey(137, desc);
    desc.VirtKey1 = "K";  // the table keeps its own copy
    t.registerHotKey(137, desc);
    EXPECT_EQ(t.count(137), 2);
    EXPECT_EQ(t.item(137, 0), ctrlL);
    EXPECT_EQ(t.item(137, 1).VirtKey1, "K");
    // An index past the last key gives an empty HotKey instead of failing.
    EXPECT_EQ(t.item(137, 2), HotKey{});
    EXPECT_EQ(t.count(125), 0);

    t.registerHotKey(125, ctrlShiftU);
    // Unregistering goes by the key alone, without naming the command. Ctrl+K moves up to index 0
    // of command 137.
    t.unregisterHotKey(ctrlL);
    EXPECT_EQ(t.count(137), 1);
    EXPECT_EQ(t.item(137, 0).VirtKey1, "K");
    // A key belongs to one command at a time. Registering Ctrl+K for 125 takes it from 137, which
    // is left with none.
    t.registerHotKey(125, desc);  // the key moves to the new command
    EXPECT_EQ(t.count(137), 0);
    EXPECT_EQ(t.count(125), 2);

    // The table stays in command order, whatever the order of registration.
    t.registerHotKey(150, HotKey{0, "F9", 0, ""});
    t.registerHotKey(140, HotKey{0, "F8", 0, ""});
    std::vector<int> commands;
    for (const auto& e : t.entries())
        commands.push_back(e.first);
    EXPECT_EQ(commands, (std::vector<int>{125, 125, 140, 150}));
    // Within one command the keys keep the order of registration: Ctrl+Shift+U came to 125 before
    // Ctrl+K.
    EXPECT_EQ(t.item(125, 0), ctrlShiftU);
}

TEST_F(Cmds, HotKeysRunTheirCommandsInEveryEditor)
{
    HotKeyTable::instance().registerHotKey(137, HotKey{1, "L", 0, ""});
    HotKeyTable::instance().registerHotKey(125, HotKey{1 | 4, "U", 0, ""});
    CodeMax other;
    // One editor was built before the keys were registered and one after; both must obey, as they
    // look at the same table.
    for (CodeMax* e : {&ed, &other}) {
        e->setText("ab\ncd");
        QTest::keyClick(e->scintilla(), Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(e->selText(), "ab\ncd");
        // The text must be unchanged after Ctrl+L, so the keystroke is not also typed or handled
        // as an editing key. The selection it makes is what Ctrl+Shift+U then works on.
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
    // The second stroke is a plain letter, which would otherwise be typed. While the first stroke
    // is pending it belongs to the hot key.
    EXPECT_EQ(ed.text(), "AB\nCD");

    // A named key; once unregistered it does nothing.
    HotKeyTable::instance().registerHotKey(147, HotKey{0, "F9", 0, ""});
    ed.executeCmd(137);
    QTest::keyClick(ed.scintilla(), Qt::Key_F9);
    EXPECT_EQ(ed.text(), "ab\ncd");
    HotKeyTable::instance().unregisterHotKey(HotKey{0, "F9", 0, ""});
    ed.setText("AB");
    // Everything is selected again so that a lowercase command still tied to F9 would change the
    // text and be noticed.
    ed.executeCmd(137);
    QTest::keyClick(ed.scintilla(), Qt::Key_F9);
    EXPECT_EQ(ed.text(), "AB");
}

TEST_F(Cmds, OptionsDialogChangesRaisePropsChange)
{
    QSignalSpy props(&ed, &CodeMax::propsChange);
    // The callback stands in for the user: it may edit the settings passed to it, and its result
    // says whether the dialog ended with OK or Cancel.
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
    // The edits were made to the settings before the callback returned false, so Cancel has to
    // drop them. Colour 14 is still -1, the value of a colour left at its default.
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
    // Five settings change, but the signal is raised once for the whole dialog.
    EXPECT_EQ(props.count(), 1);
    EXPECT_EQ(ed.color(14), 0x00FF00);
    EXPECT_DOUBLE_EQ(ed.fontSize(), 12.5);
    EXPECT_EQ(ed.fontStyle(5), 3);
    EXPECT_FALSE(ed.lineNumbering());
    // The hot keys travel with the settings but end up in the shared table, which SetUp emptied,
    // so the count is exactly 1.
    EXPECT_EQ(HotKeyTable::instance().count(206), 1);
}

TEST_F(Cmds, RealOptionsDialogOpensWithoutBlockingAndOkKeepsTheSettings)
{
    QSignalSpy props(&ed, &CodeMax::propsChange);
    // A size with three decimals shows whether OK writes back a value that a dialog field has
    // rounded. The spy is already connected, so the final count of 0 covers these two setters as
    // well.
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
    // Hidden dialogs are left out, since a closed one may live on as a child of the editor. The
    // number prompt is found too because QInputDialog derives from QDialog. Sorting makes the
    // comparison independent of the order of creation.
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

TEST_F(Cmds, TheEditorStartsWithTheHotKeysOfASourceEditor)
{
    HotKeyTable& t = HotKeyTable::instance();
    // SetUp has emptied the table, so without this call none of the keys below would run a command
    // through it.
    t.restoreDefaults();
    for (const auto& [cmd, key] : HotKeyTable::defaults())
        EXPECT_EQ(t.count(cmd), 1) << cmd << " has one key, which the settings store keeps";
    auto press = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(ed.scintilla(), k, m);
    };
    const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;

    ed.setText("ab\ncd\nef\ngh");
    press(Qt::Key_A, ctrl);
    EXPECT_EQ(ed.selText(), "ab\ncd\nef\ngh");
    press(Qt::Key_U, ctrl | shift);
    EXPECT_EQ(ed.text(), "AB\nCD\nEF\nGH");
    press(Qt::Key_U, ctrl);
    EXPECT_EQ(ed.text(), "ab\ncd\nef\ngh");
    // Changing the case leaves the whole text selected, so Ctrl+C copies all four lines.
    press(Qt::Key_C, ctrl);
    ed.setCaretPos(3, 2);
    press(Qt::Key_V, ctrl);
    EXPECT_EQ(ed.text(), "ab\ncd\nef\nghab\ncd\nef\ngh");
    press(Qt::Key_Z, ctrl);
    EXPECT_EQ(ed.text(), "ab\ncd\nef\ngh");
    press(Qt::Key_Y, ctrl);
    EXPECT_EQ(ed.text(), "ab\ncd\nef\nghab\ncd\nef\ngh");
    ed.setSel(Range{3, 2, 6, 2});
    press(Qt::Key_X, ctrl);
    EXPECT_EQ(ed.text(), "ab\ncd\nef\ngh");

    // Bookmarks: Ctrl+F2 toggles, F2 and Shift+F2 go on and back, Ctrl+Shift+F2 clears.
    ed.setCaretPos(1, 0);
    press(Qt::Key_F2, ctrl);
    ed.setCaretPos(3, 0);
    press(Qt::Key_F2, ctrl);
    ed.setCaretPos(0, 0);
    press(Qt::Key_F2);
    EXPECT_EQ(ed.caretPos().line, 1);
    press(Qt::Key_F2);
    EXPECT_EQ(ed.caretPos().line, 3);
    press(Qt::Key_F2, shift);
    EXPECT_EQ(ed.caretPos().line, 1);
    press(Qt::Key_F2, ctrl | shift);
    EXPECT_FALSE(bookmarked(1) || bookmarked(3));

    // Ctrl+G asks for the line rather than going to the first one.
    CodeMax::setPromptAnswerForTests(3);
    press(Qt::Key_G, ctrl);
    EXPECT_EQ(ed.caretPos().line, 2);
    CodeMax::setPromptAnswerForTests(-1);

    // Ctrl+F and Ctrl+H open the dialogs; F3 and Shift+F3 repeat the search.
    ed.setText("x two y two");
    ed.setCaretPos(0, 0);
    press(Qt::Key_H, ctrl);
    auto* dlg = ed.findChild<QDialog*>("FindDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "Replace");
    press(Qt::Key_F, ctrl);
    // The same dialog object serves both commands. Ctrl+F turns the open Replace dialog into Find,
    // so dlg stays valid for the steps below.
    EXPECT_EQ(dlg->windowTitle(), "Find");
    dlg->findChild<QLineEdit*>("findWhat")->setText("two");
    button(dlg, "Find &Next")->click();
    // In "x two y two" the matches are at columns 2 to 5 and 8 to 11; F3 and Shift+F3 move between
    // them.
    expectSel(sel(), 0, 2, 0, 5);
    press(Qt::Key_F3);
    expectSel(sel(), 0, 8, 0, 11);
    press(Qt::Key_F3, shift);
    expectSel(sel(), 0, 2, 0, 5);

    // The options dialog lists them.
    ed.executeCmd(224);
    auto* keys = ed.findChild<QTableWidget*>("keyTable");
    ASSERT_NE(keys, nullptr);
    for (const auto& [name, key] : {std::pair{"Find", "Ctrl+F"}, {"Find next", "F3"},
                                    {"Find previous", "Shift+F3"}, {"Replace", "Ctrl+H"},
                                    {"Go to line", "Ctrl+G"}, {"Select all", "Ctrl+A"},
                                    {"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Y"}, {"Cut", "Ctrl+X"},
                                    {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"},
                                    {"Toggle bookmark", "Ctrl+F2"}, {"Next bookmark", "F2"}}) {
        const int row = rowOf(keys, name);
        ASSERT_GE(row, 0) << name;
        EXPECT_EQ(keys->item(row, 1)->text(), key) << name;
    }
}

TEST_F(Cmds, AnAssignedKeyReplacesTheCommandsOwnAndLeavesTheCommandItServed)
{
    HotKeyTable::instance().restoreDefaults();
    QSignalSpy props(&ed, &CodeMax::propsChange);
    ed.executeCmd(224);
    auto* dlg = ed.findChild<QDialog*>("EditorOptionsDialog");
    ASSERT_NE(dlg, nullptr);
    auto* keys = dlg->findChild<QTableWidget*>("keyTable");
    auto* edit = dlg->findChild<QKeySequenceEdit*>("keyEdit");
    ASSERT_TRUE(keys && edit);
    // Assign acts on the selected row, so the row is chosen before the key is entered and the
    // button clicked.
    auto assign = [&](const QString& command, const QKeySequence& seq) {
        keys->selectRow(rowOf(keys, command));
        edit->setKeySequence(seq);
        button(dlg, "Assign")->click();
    };
    assign("Find next", QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(keys->item(rowOf(keys, "Find next"), 1)->text(), "Ctrl+F");
    // Ctrl+F belonged to Find. Giving it to Find next empties Find's cell at once, while the
    // dialog is still open.
    EXPECT_EQ(keys->item(rowOf(keys, "Find"), 1)->text(), "");
    assign("Find", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    keys->selectRow(rowOf(keys, "Go to line"));
    button(dlg, "Remove")->click();
    dlg->accept();

    HotKeyTable& t = HotKeyTable::instance();
    // Two assignments and one removal are applied together by accept, hence a single signal.
    EXPECT_EQ(props.count(), 1);
    EXPECT_EQ(t.count(176), 1);
    EXPECT_EQ(t.item(176, 0), (HotKey{1, "F", 0, ""})) << "F3 gave way";
    EXPECT_EQ(t.count(178), 1);
    EXPECT_EQ(t.item(178, 0), (HotKey{1 | 4, "F", 0, ""}));
    EXPECT_EQ(t.count(168), 0);
    // commandFor returns 0 for a key that has no command. Find next did not keep F3 beside its new
    // key.
    EXPECT_EQ(t.commandFor(0, "F3"), 0);
}

TEST_F(Cmds, TheFindDialogSaysWhatASearchCameTo)
{
    // Longer than the message will quote: the 60 letters are cut to the first 39 and an ellipsis,
    // 40 characters in all. A null search text in the table stands for this string, and its row
    // comes last because the check after the loop relies on it.
    const QString longText(60, 'q');
    const struct {
        const char* what;
        bool regExp;
        bool replaceAll;
        QString status;
        const char* textAfter;
    } cases[] = {
        {"absent", false, false, "Cannot find \"absent\".", "one two two"},
        {"two", false, false, "", "one two two"},
        {"two", false, true, "Replaced 2 occurrences.", "one 2 2"},
        {"one", false, true, "Replaced 1 occurrence.", "2 two two"},
        {"absent", false, true, "Cannot find \"absent\".", "one two two"},
        {"[unclosed", true, false, "The regular expression is not valid.", "one two two"},
        {"(two", true, true, "The regular expression is not valid.", "one two two"},
        {nullptr, false, false, "Cannot find \"" + longText.left(39) + QChar(0x2026) + "\".",
         "one two two"},
    };
    for (const auto& c : cases) {
        const QString what = c.what ? QString(c.what) : longText;
        ed.setText("one two two");
        ed.setCaretPos(0, 0);
        // The command runs again in each round, so the empty status also shows that the message
        // from the previous case has been cleared.
        ed.executeCmd(169);
        auto* dlg = ed.findChild<QDialog*>("FindDialog");
        ASSERT_NE(dlg, nullptr);
        auto* status = dlg->findChild<QLabel*>("findStatus");
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), "") << "a new search starts with no message";
        dlg->findChild<QLineEdit*>("findWhat")->setText(what);
        dlg->findChild<QLineEdit*>("replaceWith")->setText("2");
        // The box is set either way for each case, since an earlier one may have left it checked.
        for (QCheckBox* b : dlg->findChildren<QCheckBox*>())
            if (b->text() == "Regular expression")
                b->setChecked(c.regExp);
        button(dlg, c.replaceAll ? "Replace &All" : "Find &Next")->click();
        EXPECT_EQ(status->text().toStdString(), c.status.toStdString()) << what.toStdString();
        EXPECT_EQ(ed.text(), c.textAfter) << what.toStdString();
    }
    // Find Next from the menu tells the open dialog too.
    ed.setText("nothing here");
    ed.executeCmd(176);
    EXPECT_EQ(ed.findChild<QLabel*>("findStatus")->text(),
              "Cannot find \"" + longText.left(39) + QChar(0x2026) + "\".")
        << "the last search was the long text";
}

TEST_F(Cmds, TheOptionsDialogShowsColoursAsSwatchesAndItsTextsWhole)
{
    // These colours are set before the dialog opens so that it has set values to show next to ones
    // left at their default.
    ed.setColor(0, 0x00FF00);   // window: green
    ed.setColor(14, 0x808080);  // comment: grey
    ed.setColor(22, 0x0000FF);  // element name: red (0x00BBGGRR)
    ed.executeCmd(224);
    auto* dlg = ed.findChild<QDialog*>("EditorOptionsDialog");
    ASSERT_NE(dlg, nullptr);
    auto* colors = dlg->findChild<QTableWidget*>("colorTable");
    ASSERT_NE(colors, nullptr);
    // The row number is the colour's index. The red and blue bytes swap places between the stored
    // value and the text: 0x0000FF reads "#FF0000". Row 5 has no colour of its own, so its swatch
    // takes the window's green, while row 4, also at its default, shows black.
    const struct {
        int row;
        const char* text;
        QColor swatch;
    } shown[] = {
        {0, "#00FF00", QColor(0, 255, 0)},
        {5, "Default", QColor(0, 255, 0)},  // a background left to the window colour
        {4, "Default", QColor(0, 0, 0)},
        {14, "#808080", QColor(128, 128, 128)},
        {22, "#FF0000", QColor(255, 0, 0)},
    };
    for (const auto& s : shown) {
        EXPECT_EQ(colors->item(s.row, 1)->text(), s.text) << s.row;
        EXPECT_EQ(swatchColor(colors->item(s.row, 1)), s.swatch) << s.row;
    }
    // Back to the default window colour: the backgrounds that follow it follow.
    colors->selectRow(0);
    button(dlg, "Default")->click();
    EXPECT_EQ(colors->item(0, 1)->text(), "Default");
    // Row 5 was not touched; its swatch must be redrawn when row 0 changes, and it turns white
    // with the window.
    EXPECT_EQ(swatchColor(colors->item(5, 1)), QColor(Qt::white));

    // Every label, button and list text shows whole, on every page, and the dialog fits
    // a 1280x900 screen at twice the scale.
    dlg->show();
    auto* tabs = dlg->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        // A page gets its final layout once it is the current one and the pending events have run;
        // widths read earlier could be stale.
        QApplication::processEvents();
        const std::string name = tabs->tabText(page).toStdString();
        for (QWidget* w : tabs->currentWidget()->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                qobject_cast<QComboBox*>(w)) {
                // A width below the size hint means that the caption is cut off.
                EXPECT_GE(w->width(), w->sizeHint().width())
                    << name << ": " << w->metaObject()->className() << " "
                    << w->property("text").toString().toStdString();
            }
        }
        for (QTableWidget* t : tabs->currentWidget()->findChildren<QTableWidget*>()) {
            const QFontMetrics fm = t->fontMetrics();
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c) {
                    const QTableWidgetItem* it = t->item(r, c);
                    const int icon = it->icon().isNull() ? 0 : t->iconSize().width();
                    // The column must be strictly wider than text and icon together, which leaves
                    // something for the cell's margin.
                    EXPECT_GT(t->columnWidth(c), fm.horizontalAdvance(it->text()) + icon)
                        << name << ": " << it->text().toStdString();
                }
            // Columns wider in total than the viewport would need sideways scrolling, even if each
            // text fits its own column.
            EXPECT_LE(t->horizontalHeader()->length(), t->viewport()->width()) << name;
        }
    }
    // Half of 900 and of 1280. The frame geometry is used so that the title bar and borders count
    // as well.
    EXPECT_LE(dlg->frameGeometry().height(), 450);
    EXPECT_LE(dlg->frameGeometry().width(), 640);
}
