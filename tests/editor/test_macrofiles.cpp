// Save Macro's and the start-up load of the macro files: the name rules, what an empty
// slot keeps, what could not be written, and files that are not macros we can play.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <sys/stat.h>

#include "core/mymod.h"
#include "editor/xmleditor.h"
#include "platform/editor/codemax.h"
#include "tests/support/testutil.h"
#include <Qsci/qsciscintilla.h>

using qv::editor::CodeMax;
using qv::editor::MacroStore;

namespace {

struct QuietHost : EditorHost {
    QWidget* hostWindow() override { return nullptr; }
    void setCommandEnabled(EditorCommand, bool) override {}
    bool commandChecked(EditorCommand) const override { return false; }
    void setCommandChecked(EditorCommand, bool) override {}
};

class MacroFiles : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    CodeMax ed;
    QuietHost host;
    XmlEditor x{&ed, host};
    void SetUp() override { MacroStore::instance().clear(); }
    void TearDown() override { MacroStore::instance().clear(); }

    QString file(const QString& name) const { return scratch.app() + "/macros/" + name; }

    // Records keystrokes through the editor; the recording goes to the first empty slot.
    QByteArray record(const char* keys)
    {
        ed.setText(QString());
        x.createmac_Click();
        QTest::keyClicks(ed.scintilla(), keys);
        QTest::keyClick(ed.scintilla(), Qt::Key_Left);
        QTest::keyClicks(ed.scintilla(), "|");
        x.createmac_Click();
        for (int i = 9; i >= 0; --i)
            if (!MacroStore::instance().get(i).isEmpty())
                return MacroStore::instance().get(i);
        return {};
    }

    QString play(int slot, const QString& start = "start")
    {
        ed.setText(start);
        ed.setCaretPos(0, start.size());
        x.mac_Click(slot + 1);
        return ed.text();
    }
};

}  // namespace

TEST_F(MacroFiles, SaveWritesEachSlotThatHoldsAMacroAndKeepsTheFilesOfEmptyOnes)
{
    const QByteArray longer = record("a long recording \"quoted\" with blanks");
    MacroStore::instance().clear();
    const QByteArray first = record("x");
    const QByteArray second = record("yz");
    ASSERT_FALSE(first.isEmpty());
    ASSERT_LT(second.size(), longer.size());

    QDir(scratch.app() + "/macros").removeRecursively();  // made again by the save
    qvtest::writeFile(file("3.dem"), longer);  // slot 3 is empty
    qvtest::writeFile(file("1.dem"), longer);  // slot 1 holds a shorter macro
    x.savmac_Click();

    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(qvtest::readFile(file("0.dem")), first);
    EXPECT_EQ(qvtest::readFile(file("1.dem")), second) << "exactly as long as the new macro";
    EXPECT_EQ(qvtest::readFile(file("3.dem")), longer) << "an empty slot leaves its former file";
    EXPECT_FALSE(QFile::exists(file("2.dem")));

    // Loaded back, every slot holds its bytes again, slot 3 the former file's.
    MacroStore::instance().clear();
    XmlEditor::LoadMacros();
    EXPECT_EQ(MacroStore::instance().get(0), first);
    EXPECT_EQ(MacroStore::instance().get(1), second);
    EXPECT_EQ(MacroStore::instance().get(3), longer);
    EXPECT_EQ(play(0), "start|x") << "the recording plays the same keystrokes";
    EXPECT_EQ(play(1), "starty|z");
}

TEST_F(MacroFiles, SaveNamesWhatItCouldNotWrite)
{
    const QByteArray bytes = record("q");
    MacroStore::instance().set(4, bytes);

    // A file in place of the folder: nothing can be written, and the folder is named.
    QDir(scratch.app() + "/macros").removeRecursively();
    qvtest::writeFile(scratch.app() + "/macros", "not a folder");
    x.savmac_Click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("'" + scratch.app() + "/macros'")) << msgs.shown[0].text.toStdString();
    EXPECT_EQ(msgs.shown[0].title, "Quorvel XML Editor");

    // One slot's file cannot be replaced: one message names it, the others are saved.
    QFile::remove(scratch.app() + "/macros");
    ASSERT_TRUE(QDir().mkpath(file("4.dem")));
    msgs.shown.clear();
    x.savmac_Click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("'" + file("4.dem") + "'")) << msgs.shown[0].text.toStdString();
    EXPECT_FALSE(msgs.shown[0].text.contains("0.dem"));
    EXPECT_EQ(qvtest::readFile(file("0.dem")), bytes);
}

TEST_F(MacroFiles, LoadTakesTheSlotFromTheNameAndSkipsNamesWithoutOne)
{
    const QByteArray a = record("a");
    const QByteArray b = record("b");
    const QByteArray c = record("c");
    MacroStore::instance().clear();
    MacroStore::instance().set(1, c);
    MacroStore::instance().set(5, c);
    qvtest::writeFile(file("7.old.dem"), a);  // slot 7
    qvtest::writeFile(file("2.dem"), b);
    qvtest::writeFile(file("1.DEM"), a);      // not "dem": slot 1 keeps its macro
    qvtest::writeFile(file("x.dem"), a);      // no number: no slot
    qvtest::writeFile(file("5dem"), a);       // no ".": no slot
    qvtest::writeFile(file("12.dem"), a);     // refused by the store
    qvtest::writeFile(file("3.txt"), a);
    ASSERT_TRUE(QDir().mkpath(file("4.dem")));  // a folder is no macro file
    XmlEditor::LoadMacros();
    EXPECT_EQ(MacroStore::instance().get(7), a);
    EXPECT_EQ(MacroStore::instance().get(2), b);
    EXPECT_EQ(MacroStore::instance().get(1), c);
    EXPECT_EQ(MacroStore::instance().get(5), c);
    for (int slot : {0, 3, 4, 6, 8, 9})
        EXPECT_TRUE(MacroStore::instance().get(slot).isEmpty()) << slot;

    // No macro folder: nothing is loaded.
    QDir(scratch.app() + "/macros").removeRecursively();
    MacroStore::instance().clear();
    XmlEditor::LoadMacros();
    EXPECT_TRUE(MacroStore::instance().get(7).isEmpty());
}

TEST_F(MacroFiles, FilesThatAreNotPlayableMacrosAreSkippedAndTouchNoOtherSlot)
{
    const QByteArray good = record("ok");
    QByteArray random(4096, '\0');
    QRandomGenerator gen(42);
    for (char& ch : random)
        ch = char(gen.bounded(256));
    QByteArray huge(17 * 1024 * 1024, '1');
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"random bytes", random},
        {"larger than any recording", huge},
        {"a message that writes into a buffer (get text)", "2182 100000 0"},
        {"a text shorter than the length it claims", "2001 100000 2 ab\\00"},
        {"an insert at a position of another document", "2003 99999999 2 ab\\00"},
        {"a pattern search", "2367 2097152 4 (a*)*\\00"},
        {"a message cut short", "2170 0"},
        {"a bad escape", "2170 0 2 a\\zz"},
        {"a blank inside a text", "2170 0 3 a b\\00"},
        {"a number too large", "2170 99999999999999999999999 0"},
    };
    for (int slot = 0; slot < 10; ++slot)
        MacroStore::instance().set(slot, good);
    int slot = 0;
    for (const Case& c : cases) {
        const int s = slot++ % 10;
        qvtest::writeFile(file(QString::number(s) + ".case.dem"), c.bytes);
        EXPECT_FALSE(XmlEditor::LoadMacroFile(file(QString::number(s) + ".case.dem"), s)) << c.what;
        EXPECT_EQ(MacroStore::instance().get(s), good) << c.what;
    }
    XmlEditor::LoadMacros();
    for (int s = 0; s < 10; ++s) {
        EXPECT_EQ(MacroStore::instance().get(s), good) << s;
        EXPECT_EQ(play(s), "starto|k") << s;
    }

    // An empty file is an empty macro: its slot is emptied, and playing it does nothing.
    qvtest::writeFile(file("8.dem"), QByteArray());
    EXPECT_TRUE(XmlEditor::LoadMacroFile(file("8.dem"), 8));
    EXPECT_TRUE(MacroStore::instance().get(8).isEmpty());
    EXPECT_EQ(play(8), "start");

    // A named pipe is refused without waiting for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("9.dem")).constData(), 0600), 0);
    EXPECT_FALSE(XmlEditor::LoadMacroFile(file("9.dem"), 9));
    XmlEditor::LoadMacros();
    EXPECT_EQ(MacroStore::instance().get(9), good);
}
