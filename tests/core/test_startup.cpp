// The start-up window's check and the main window's initialisation.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include "platform/browser/webbrowser.h"
#include <QTimer>

#include "core/app.h"
#include "core/frmsplash.h"
#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "core/document.h"
#include "tests/support/testutil.h"

namespace {
// Holds -1 as long as no exit has been asked for. recordExit puts the code here and returns, so
// the test process lives on and the code after an exit call still runs.
int g_exitCode = -1;
void recordExit(int code) { g_exitCode = code; }

// Must exist before the step that may exit. Building it also sets the recorded code back to -1, so
// a code left by an earlier test cannot be taken for this one's.
struct ExitHook {
    ExitHook() { g_exitCode = -1; mymod::exitProgram = &recordExit; }
};
}  // namespace

TEST(CommandLine, ArgumentsJoined)
{
    // The quotes stay for the start-up to take out.
    EXPECT_EQ(qv::commandLinePath({"quorvel"}), QString());
    // The program's own name is dropped and the remaining arguments are joined with one space,
    // which puts together a path that was split at its blank.
    EXPECT_EQ(qv::commandLinePath({"quorvel", "/d/a b.xml"}), "/d/a b.xml");
    EXPECT_EQ(qv::commandLinePath({"quorvel", "\"/d/a", "b.xml\""}), "\"/d/a b.xml\"");
    // Two quoted paths become one string with quotes in its middle. TwoQuotedPathsNameNoFile below
    // feeds such a string to the start-up.
    EXPECT_EQ(qv::commandLinePath({"quorvel", "\"/d/a.xml\"", "\"/d/b.xml\""}), "\"/d/a.xml\" \"/d/b.xml\"");
}

TEST(Splash, CaptionCycle)
{
    qvtest::Scratch s;
    frmSplash splash{QString(), &qv::startMainWindow};
    // Stopped so that the timed check cannot come in between while the test drives Timer1_Timer by
    // hand.
    splash.Timer2->stop();
    EXPECT_EQ(splash.Timer1->interval(), 500);
    EXPECT_EQ(splash.Timer2->interval(), 2500);
    QStringList seen;
    // The caption is read before each tick, so six readings cover the five captions and the return
    // to the first.
    for (int i = 0; i < 6; ++i) {
        seen << splash.Label3->text();
        splash.Timer1_Timer();
    }
    EXPECT_EQ(seen, (QStringList{"XML", "XSL", "XSD", "XSLT", "FO", "XML"}));
    // A caption outside the cycle has no successor, so the tick must leave it as it is.
    splash.Label3->setText("other");
    splash.Timer1_Timer();
    EXPECT_EQ(splash.Label3->text(), "other");
}

TEST(Splash, RequiredItemsInOrder)
{
    qvtest::Scratch s;
    frmSplash splash{QString(), &qv::startMainWindow};
    splash.Timer2->stop();
    // An empty result means that nothing is missing. It also shows that the scratch folder starts
    // out complete, so the results below come from the deletions alone.
    EXPECT_EQ(splash.firstMissing(), QString());

    // tidy.exe is deleted first, yet default2.tidy is the one reported: the order is that of the
    // check's own list, not that of the deletions.
    QFile::remove(s.app() + "/tdyex/tidy.exe");
    QFile::remove(s.app() + "/tdyex/default2.tidy");
    EXPECT_EQ(splash.firstMissing(), s.app() + "/tdyex/default2.tidy") << "only the first is reported";

    // Without the folder, the folder itself is named.
    QDir(s.app() + "/tdyex").removeRecursively();
    EXPECT_EQ(splash.firstMissing(), s.app() + "/tdyex");
}

TEST(Splash, MissingItemEndsWithMessage)
{
    qvtest::Scratch s;
    ExitHook hook;
    qvtest::MessageRecorder msgs;
    QFile::remove(s.app() + "/tdyex/proclltidy.exe");
    frmSplash splash{QString(), &qv::startMainWindow};
    // Called directly, so the test does not wait out the 2500 ms interval.
    splash.Timer2_Timer();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].title, "Quorvel XML Editor");
    EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Critical);
    EXPECT_EQ(msgs.shown[0].text, "This application has failed to start, because '" + s.app() +
                                      "/tdyex/proclltidy.exe' was not found.\r\n"
                                      "Re-installing the application may fix the problem.\r\n");
    EXPECT_EQ(g_exitCode, 1);
    // The recorded exit returns to its caller, so this shows that the handler itself goes no
    // further and builds no main window after the message.
    EXPECT_EQ(splash.mainWindow(), nullptr);
    EXPECT_FALSE(splash.Timer2->isActive()) << "the check runs once";
}

TEST(Splash, AllPresentShowsMainWindow)
{
    qvtest::Scratch s;
    ExitHook hook;
    frmSplash splash{QString(), &qv::startMainWindow};
    splash.Timer2_Timer();
    ASSERT_NE(splash.mainWindow(), nullptr);
    EXPECT_TRUE(splash.mainWindow()->isVisible());
    EXPECT_EQ(g_exitCode, -1);
    // Deleted here, while the splash window, the exit hook and the scratch folder still exist;
    // those go only at the end of the test.
    delete splash.mainWindow();
}

// Each test builds its own mainfrm and hands prelodr a command line. The window is local to the
// test body, so it is destroyed before the scratch folder, the recorder and the hook declared
// here.
class Startup : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    ExitHook hook;
    // The path that becomes the current one when no document could be taken from the command line.
    QString work() const { return scratch.temp() + "/quorveledit.xml"; }
    // True if either the menu entry or the toolbar button is enabled, so a false result proves
    // that both are off.
    bool saveEnabled(const mainfrm& w) const
    {
        return w.mnuSave->isEnabled() || w.Toolbar1->button("Save1")->isEnabled();
    }
};

TEST_F(Startup, NoCommandLineGivesTemplate)
{
    mainfrm w;
    w.core().prelodr(QString());
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_EQ(w.tag(), "0");
    EXPECT_EQ(mymod::curpath, work());
    EXPECT_EQ(mymod::prvnum, 0);
    EXPECT_EQ(mymod::prevpath, scratch.temp() + "/prev.xml");
    EXPECT_EQ(mymod::xmldoc().xml(), "<?xml version=\"1.0\"?>\r\n<Element/>\r\n");
    EXPECT_TRUE(w.core().isSaved(mymod::xmldoc().xml()));
    EXPECT_EQ(w.CodeMax1->text(), QString());
    EXPECT_FALSE(w.core().xmlbad);
    EXPECT_FALSE(saveEnabled(w));
    EXPECT_FALSE(w.mnupastetag->isEnabled());
    EXPECT_TRUE(w.WebBrowser1->silent());
    EXPECT_EQ(w.StatusPanel1->text(), "Quorvel XML Editor - " + work());
    // The template on disk: 21 characters of declaration, 10 of element and two line ends of 2
    // bytes each make 35.
    EXPECT_EQ(qvtest::readFile(work()).size(), 35);
    EXPECT_EQ(qvtest::readFile(mymod::prevpath), QByteArray("\r\n"));
    EXPECT_TRUE(msgs.shown.empty());
    // The tree view's menus show.
    EXPECT_TRUE(w.mnuedittag->menuAction()->isVisible());
    EXPECT_FALSE(w.editcmx->menuAction()->isVisible());
    ASSERT_EQ(w.TreeView1->count(), 1);
    EXPECT_EQ(w.TreeView1->item(1)->text(), "Element");
}

TEST_F(Startup, CommandLineFileLoads)
{
    const QString f = scratch.path("doc one.xml");
    qvtest::writeFile(f, "<?xml version=\"1.0\"?>\n<a><b/>hi</a>\n");
    // Occupies the document's path with 0 added, so the preview number comes out as 1 and not 0,
    // and this file is not taken over.
    qvtest::writeFile(f + "0", "old preview copy");
    mainfrm w;
    // The path contains a blank and comes in quotes; curpath below must equal it without them.
    w.core().prelodr("\"" + f + "\"");
    EXPECT_EQ(mymod::curpath, f);
    EXPECT_EQ(mymod::prvnum, 1);
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_EQ(w.tag(), "0");
    ASSERT_NE(mymod::xmldoc().documentElement(), nullptr);
    EXPECT_EQ(mymod::xmldoc().documentElement()->nodeName(), "a");
    EXPECT_TRUE(w.core().isSaved(mymod::xmldoc().xml()));
    EXPECT_FALSE(saveEnabled(w)) << "only Open and a save enable Save";
    EXPECT_FALSE(w.core().xmlbad);
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(w.StatusPanel1->text(), "Quorvel XML Editor - " + f);
}

TEST_F(Startup, CommandLineFileThatDoesNotParse)
{
    const QString f = scratch.path("bad.xml");
    // The element b is still open when the end tag of a arrives, so the parse fails.
    qvtest::writeFile(f, "<a>\n<b>\n</a>\n");
    mainfrm w;
    w.core().prelodr(f);
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(w.tag(), "1");
    // After a failed parse the DOM and the current path are those of the template, while the
    // file's text goes to the text view, which is tab 1.
    EXPECT_EQ(mymod::curpath, work());
    EXPECT_EQ(mymod::xmldoc().documentElement()->nodeName(), "Element");
    EXPECT_EQ(w.CodeMax1->text(), "<a>\n<b>\n</a>\n");
    EXPECT_TRUE(w.core().xmlbad);
    EXPECT_EQ(w.CodeMax1->highlightedLine(), 2);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.startsWith("Error!\r\n\r\nPossible Reason:  "));
    EXPECT_FALSE(saveEnabled(w));
    EXPECT_TRUE(w.core().isSaved(mymod::xmldoc().xml()));
    // The text, not the DOM, is the current copy: it counts as changed.
    EXPECT_FALSE(w.core().isSaved(w.core().currentCopy()));
}

TEST_F(Startup, TwoQuotedPathsNameNoFile)
{
    const QString a = scratch.path("a.xml"), b = scratch.path("b.xml");
    qvtest::writeFile(a, "<a/>");
    qvtest::writeFile(b, "<b/>");
    mainfrm w;
    // Both files exist, so the failure can only come from the joined string, which is looked up as
    // one name.
    w.core().prelodr(qv::commandLinePath({"quorvel", "\"" + a + "\"", "\"" + b + "\""}));
    EXPECT_EQ(mymod::curpath, work());
    EXPECT_EQ(w.tabIndex(), 1);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("could not be opened:\r\nNo such file or directory"))
        << msgs.shown[0].text.toStdString();
}
