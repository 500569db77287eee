// What the main window keeps for the next start: the editor settings changed in the
// options dialog, and the macros saved from the Tools menu, each read back by the real
// start-up in a process of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <Qsci/qsciscintilla.h>

#include "core/document.h"
#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/editor/codemax.h"
#include "platform/registry/registry.h"
#include "tests/mainwindow/startdescribe.h"
#include "tests/support/testutil.h"

using qv::editor::CodeMax;
using qv::editor::EditorSettings;
using qv::editor::HotKey;
using qv::editor::HotKeyTable;
using qv::editor::MacroStore;

namespace {

// The next start over the same folders: what its editor holds, line by line.
QStringList nextStart(const qvtest::Scratch& scratch)
{
    // The probe is another process and sees only what has reached the file, so pending values are
    // written first.
    EXPECT_TRUE(qv::registry::flush());
    QProcess p;
    p.start(QStringLiteral(QV_START_PROBE), {scratch.root()});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Dropping empty parts removes the piece after the last line end. Joining the lines and adding
    // one "\n" gives the printed text back.
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The "=" is part of the search, so "color1" does not find "color14=...". Only the first name on a
// line can be found: "bold" can, "italic" after it cannot.
QString valueOf(const QStringList& lines, const QString& name)
{
    for (const QString& l : lines)
        if (l.startsWith(name + "="))
            return l.mid(name.size() + 1);
    return "(missing)";
}

// Hot keys, macros and the dialog's answer are shared by the whole process, so they are set up and
// cleared around the tests. The probe has its own and learns of them only through the folders.
class NextStart : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    void SetUp() override
    {
        HotKeyTable::instance().restoreDefaults();  // as a new process has it
        MacroStore::instance().clear();
    }
    void TearDown() override
    {
        CodeMax::setOptionsAnswerForTests({});
        HotKeyTable::instance().clear();
        MacroStore::instance().clear();
    }
};

}  // namespace

TEST_F(NextStart, OptionsChangedInTheDialogAreThereAtTheNextStart)
{
    // A first start without a settings file: the table's defaults, nothing written.
    const QStringList first = nextStart(scratch);
    EXPECT_EQ(valueOf(first, "font"), "Courier New");
    EXPECT_EQ(valueOf(first, "size"), "11.25");
    EXPECT_EQ(valueOf(first, "color14"), "8421504");
    EXPECT_EQ(valueOf(first, "style5"), "2");
    EXPECT_EQ(valueOf(first, "hotkey137"), "1 A 0 ") << "the editor's own";
    EXPECT_FALSE(QFile::exists(scratch.root() + "/config/registry.txt"));

    mainfrm w;
    w.core().prelodr(QString());
    w.setTabIndex(1);
    // Takes the place of the dialog and edits the settings it is handed.
    CodeMax::setOptionsAnswerForTests([](EditorSettings& s) {
        s.colors[14] = 255;
        s.colors[0] = 0xeeeeee;
        s.fontName = "DejaVu Sans Mono";
        s.fontSize = 13.5;
        s.bold = true;
        s.lineNumbering = false;
        s.lineToolTips = false;
        s.lineNumberStart = 5;
        s.styles[3] = 4;
        s.hotKeys.push_back({160, HotKey{3, "J", 0, ""}});
        return true;
    });
    w.tBar->click("prop");
    const EditorSettings changed = w.CodeMax1->settings();
    // A dialog that never ran would leave 11.25, and the comparison below would then prove nothing
    // about the changes.
    ASSERT_EQ(changed.fontSize, 13.5);
    EXPECT_EQ(nextStart(scratch).join('\n') + '\n', qvtest::describe(changed));

    // A dialog closed without a change writes nothing.
    QFile::remove(scratch.root() + "/config/registry.txt");
    // Reads the store again from the file just removed, so the values saved above are gone from
    // memory too and a later file could only come from the dialog.
    qv::registry::setStoreFile(scratch.root() + "/config/registry.txt");
    CodeMax::setOptionsAnswerForTests([](EditorSettings&) { return true; });
    w.tBar->click("prop");
    ASSERT_TRUE(qv::registry::flush());
    EXPECT_FALSE(QFile::exists(scratch.root() + "/config/registry.txt"));
}

TEST_F(NextStart, MacrosRecordedAndSavedPlayTheSameKeystrokesAtTheNextStart)
{
    mainfrm w;
    w.core().prelodr(QString());
    w.setTabIndex(1);
    w.CodeMax1->setText(QString());
    // The same command starts the recording here and ends it after the keystrokes.
    w.createmac->trigger();
    QTest::keyClicks(w.CodeMax1->scintilla(), "<b>");
    // Selects the ">" just typed, so the "/>" that follows replaces it and the text becomes
    // "<b/>".
    QTest::keyClick(w.CodeMax1->scintilla(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(w.CodeMax1->scintilla(), "/>");
    w.createmac->trigger();
    ASSERT_FALSE(MacroStore::instance().get(0).isEmpty());
    w.savmac->trigger();
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(qvtest::readFile(scratch.app() + "/macros/0.dem"), MacroStore::instance().get(0));

    w.CodeMax1->setText("start");
    // Text and caret are set just as the probe sets them, so both playbacks start at the end of
    // "start".
    w.CodeMax1->setCaretPos(0, 5);
    // Menu entries count from 1 and slots from 0: this one plays slot 0, the file 0.dem.
    w.mac[1]->trigger();
    const QString here = w.CodeMax1->text();
    EXPECT_EQ(here, "start<b/>");
    const QStringList next = nextStart(scratch);
    EXPECT_EQ(valueOf(next, "macro1"), here);
    // The probe prints no line for an empty slot.
    EXPECT_EQ(valueOf(next, "macro2"), "(missing)");
}
