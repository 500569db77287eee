// The main window frame: menus per view, view commands, toolbar dispatch, layout, Help, About.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "core/mymod.h"
#include "mainwindow/frmabout.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "core/twips.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "core/document.h"
#include <QApplication>
#include <QWebEngineView>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>
#include "tests/support/mainwindowtest.h"
#include "tests/support/testutil.h"

// Reads the state of the window as lists in a fixed order, so one comparison covers a whole view
// and also catches an item that should not have changed.
class Frame : public qvtest::MainWindowTest {
protected:
    // First the three menu items for normal, XML and preview, then the three toolbar buttons in
    // the same order. The two halves have to agree, and the current view is the disabled one: in
    // the normal view the list is false, true, true, twice.
    std::vector<bool> viewStates()
    {
        return {w.mnunormalmod->isEnabled(), w.mnuxmlmode->isEnabled(), w.mnupreview->isEnabled(),
                w.Toolbar1->button("normal")->isEnabled(), w.Toolbar1->button("xnlm")->isEnabled(),
                w.Toolbar1->button("preview")->isEnabled()};
    }
    // Asks the action of each menu, which says whether its entry is shown in the bar; the menu
    // itself is visible only while it is open.
    std::vector<bool> menus()
    {
        return {w.mnuedittag->menuAction()->isVisible(), w.editcmx->menuAction()->isVisible(),
                w.searchcmx->menuAction()->isVisible(), w.mnumacro->menuAction()->isVisible(),
                w.mnuinsert->menuAction()->isVisible(), w.mnuFile->menuAction()->isVisible(),
                w.mnuview->menuAction()->isVisible(), w.mnuhelp->menuAction()->isVisible(),
                w.mnueditnod1->menuAction()->isVisible()};
    }
};

TEST_F(Frame, CaptionsAndTabs)
{
    EXPECT_EQ(w.windowTitle(), "Quorvel XML Editor");
    QTabWidget* t = w.SSTab1->tabs();
    ASSERT_EQ(t->count(), 3);
    EXPECT_EQ(t->tabText(0), "Normal        ");
    EXPECT_EQ(t->tabText(1), "XML        ");
    EXPECT_EQ(t->tabText(2), "Preview        ");
    // The menu bar in order, the pop-up holder hidden.
    QStringList bar;
    // The list of actions includes hidden ones, so both "&Edit" menus appear although a view shows
    // at most one of them.
    for (QAction* a : w.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Edit Node", "&Edit", "&Edit", "&Search", "&Tools", "&View",
                                "&Insert", "&Help"}));
    EXPECT_EQ(w.editcmxsub[12]->text(), "Format Selection");
    EXPECT_EQ(w.mnuselced[3]->text(), " Replaces tabs with spaces");
    EXPECT_EQ(w.mac[10]->text(), "Macro 10");
    EXPECT_EQ(w.searchcmxsub[15]->text(), "Count &All");
    EXPECT_EQ(w.Toolbar1->button("Save1")->toolTip(), "Save As...");
    EXPECT_TRUE(w.Toolbar1->button("asign")->isCheckable());
}

TEST_F(Frame, MenusAndViewCommandsPerView)
{
    using V = std::vector<bool>;
    EXPECT_EQ(menus(), (V{true, false, false, false, true, true, true, true, false}));
    EXPECT_EQ(viewStates(), (V{false, true, true, false, true, true}));

    // The views are changed in three ways, by the menu's handler, by the toolbar's handler with a
    // key and by a click on the toolbar, and each has to leave menus and buttons in step.
    w.mnuxmlmode_Click();
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(menus(), (V{false, true, true, true, true, true, true, true, false}));
    EXPECT_EQ(viewStates(), (V{true, false, true, true, false, true}));

    w.Toolbar1_ButtonClick("preview");
    EXPECT_EQ(w.tabIndex(), 2);
    EXPECT_EQ(menus(), (V{false, false, false, false, false, true, true, true, false}));
    EXPECT_EQ(viewStates(), (V{true, true, false, true, true, false}));

    w.Toolbar1->click("normal");
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_EQ(viewStates(), (V{false, true, true, false, true, true}));
}

TEST_F(Frame, NormalModeWithBadTextStaysInText)
{
    w.mnuxmlmode_Click();
    // The element has no end tag, so the text is not well-formed and the tree view refuses it. The
    // buttons must stay those of the text view too.
    w.CodeMax1->setText("<a>");
    w.mnunormalmod_Click();
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(viewStates(), (std::vector<bool>{true, false, true, true, false, true}));
}

TEST_F(Frame, ToolbarKeysAreExact)
{
    // Keys are compared with their case, so "XNLM" is not "xnlm". Unknown and empty keys do
    // nothing and the normal view stays.
    w.Toolbar1_ButtonClick("XNLM");
    w.Toolbar1_ButtonClick("Preview");
    w.Toolbar1_ButtonClick("");
    EXPECT_EQ(w.tabIndex(), 0);
    // Save1 runs Save, not Save As: no dialog, the current path is written.
    qvtest::FileDialogScript dialogs;
    w.Toolbar1_ButtonClick("Save1");
    EXPECT_TRUE(dialogs.shown.empty());
    // The saved file is the document's text in UTF-8 with one more line end, CR LF, after it.
    EXPECT_EQ(qvtest::readFile(mymod::curpath), (mymod::xmldoc().xml() + "\r\n").toUtf8());
}

TEST_F(Frame, LayoutSizesOnlyTheShownPage)
{
    w.resize(800, 600);
    w.Form_Resize();
    // Kept from the first layout, to compare with after the window has grown.
    const int tabW = w.SSTab1->width(), tabH = w.SSTab1->height();
    // The width the margins give, cut to the page where the tab strip's frame takes more.
    auto within = [](QWidget* c, int formula) { return std::min(formula, c->parentWidget()->width() - c->x()); };
    // The margins are in twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so 35 take a
    // little over two pixels of width and 700 about 47 of height.
    EXPECT_EQ(w.TreeView1->width(), within(w.TreeView1, qv::toPixels(&w, qv::toTwips(&w, tabW) - 35)));
    EXPECT_EQ(w.TreeView1->height(), qv::toPixels(&w, qv::toTwips(&w, tabH) - 700));
    // The editor is on the XML page, which is hidden while the normal view is shown.
    const QSize editorBefore = w.CodeMax1->size();

    w.resize(1000, 700);
    w.Form_Resize();
    EXPECT_EQ(w.CodeMax1->size(), editorBefore) << "a hidden page keeps its size";
    EXPECT_GT(w.TreeView1->width(), qv::toPixels(&w, qv::toTwips(&w, tabW) - 35));

    w.mnuxmlmode_Click();
    // Nothing calls Form_Resize between the click and this check, so the switch itself has to lay
    // out the page that comes into view.
    EXPECT_EQ(w.CodeMax1->width(), within(w.CodeMax1, qv::toPixels(&w, qv::toTwips(&w, w.SSTab1->width()) - 35)));
    EXPECT_EQ(w.CodeMax1->viewProperty1(), 0);
    EXPECT_EQ(w.CodeMax1->viewProperty2(), 0);
    // The progress bar is half the editor's width, centred from its former width.
    EXPECT_EQ(w.ProgressBar1->width(), w.CodeMax1->width() / 2);
    // The bar's place is worked out from the width it had before the layout. Only a second pass,
    // with the width already halved, centres it: in an editor 800 wide the bar is 400 and starts
    // at 200.
    w.Form_Resize();
    EXPECT_EQ(w.ProgressBar1->x(), w.CodeMax1->width() / 2 - w.ProgressBar1->width() / 2);
}

TEST_F(Frame, NothingWhileMinimized)
{
    w.resize(800, 600);
    w.Form_Resize();
    const QSize tree = w.TreeView1->size();
    w.showMinimized();
    // Without the minimized state the unchanged size below would say nothing about it, so the test
    // stops here if the platform did not take it.
    ASSERT_TRUE(w.isMinimized());
    // The window has a new size to lay out, yet the tree must keep its old one until the window is
    // restored.
    w.resize(1000, 800);
    w.Form_Resize();
    EXPECT_EQ(w.TreeView1->size(), tree);
    w.showNormal();
    w.Form_Resize();
    EXPECT_NE(w.TreeView1->size(), tree) << "restored: laid out again";
}

TEST_F(Frame, NegativeSizesAreSkipped)
{
    w.resize(800, 600);
    w.Form_Resize();
    const int treeHeight = w.TreeView1->height();
    // Shrink the tab strip below the fixed margin: the tree's height would come out negative.
    w.SSTab1->resize(w.SSTab1->width(), 20);
    // The window's minimum size would otherwise stop it from shrinking to 60 pixels.
    w.setMinimumSize(0, 0);
    w.resize(w.width(), 60);
    w.Form_Resize();
    // Checks that the height really comes out negative, as an unchanged tree would otherwise prove
    // nothing.
    ASSERT_LT(qv::toTwips(&w, w.SSTab1->height()) - 700, 0) << "the window did not get small enough";
    EXPECT_EQ(w.TreeView1->height(), treeHeight) << "a negative height is refused";
}

TEST_F(Frame, HelpPagesOpenInTheBrowser)
{
    qvtest::ShellRecorder shell;
    w.mnucontenets_Click();
    w.mnuindex_Click();
    w.mnuSearch_Click();
    ASSERT_EQ(shell.calls.size(), 3u);
    const QString help = mymod::appFolder() + "/Help/Quorvel/";
    EXPECT_EQ(shell.calls[0].target, help + "Quorvel.htm");
    EXPECT_EQ(shell.calls[1].target, help + "opens_index_first.htm");
    EXPECT_EQ(shell.calls[2].target, help + "opens_search_first.htm");
    for (const auto& c : shell.calls) {
        EXPECT_EQ(c.workDir, mymod::appFolder());
        // The target has to be a file that is there, so a renamed or missing help page fails here.
        EXPECT_TRUE(QFile::exists(c.target)) << c.target.toStdString();
    }
}

TEST_F(Frame, AboutBox)
{
    frmAbout box(&w);
    EXPECT_EQ(box.windowTitle(), "About - Quorvel XML Editor");
    EXPECT_EQ(box.Timer1->interval(), 1000);
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_TRUE(box.cmdOK->isDefault());
    EXPECT_EQ(box.Label2->text(), "https://www.quorvel.example/");
    QStringList seen;
    // The handler is called directly, so the test does not wait a second for each step. Five names
    // take turns, and the sixth reading is the first name again.
    for (int i = 0; i < 6; ++i) {
        seen << box.Label3->text();
        box.Timer1_Timer();
    }
    EXPECT_EQ(seen, (QStringList{"XML", "XSL", "XSD", "XSLT", "FO", "XML"}));
    // The next name is found from the text now shown, so a text outside the round stays as it is.
    box.Label3->setText("x");
    box.Timer1_Timer();
    EXPECT_EQ(box.Label3->text(), "x");
    qvtest::ShellRecorder shell;
    box.Label2_Click();
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].target, "https://www.quorvel.example/");
    // Esc closes it as OK does.
    box.show();
    // exec() blocks until the box closes. The timer with no delay fires inside its event loop and
    // clicks OK there; without it the test would never return.
    QTimer::singleShot(0, &box, [&box] { box.cmdOK->click(); });
    box.exec();
    EXPECT_FALSE(box.isVisible());
}

// The text view's commands as the window shows them: toolbar places, item and button
// states, the history across the view switch, the pop-up menu.
class FrameEditor : public Frame {
protected:
    // The window is prepared by the base class first; then the XML page is shown, where these
    // commands belong.
    void SetUp() override
    {
        Frame::SetUp();
        w.setTabIndex(1);
    }
    bool on(const char* key) { return w.tBar->button(key)->isEnabled(); }
};

TEST_F(FrameEditor, ToolbarPlacesAndStartStates)
{
    // The fixture's window has already been switched to the XML page, so the start states are read
    // from a new one.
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
    // Places count from 1 and include the separators, so a button added or removed in the middle
    // moves all those after it.
    for (const auto& r : rows) {
        QAction* a = fresh.tBar->place(r.place);
        // Has to stop the test, because the next lines use the pointer.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->data().toString(), r.key);
        EXPECT_EQ(a->toolTip(), r.tip);
        EXPECT_EQ(a->isEnabled(), r.enabled) << r.key;
    }
    for (int sep : {1, 4, 9, 11, 15, 18, 23})
        EXPECT_TRUE(fresh.tBar->place(sep)->isSeparator()) << sep;
}

TEST_F(FrameEditor, EnteringTheTextRestartsTheHistory)
{
    w.CodeMax1->setText("a\nb\nc\n");
    w.CodeMax1->setCaretPos(2, 0);
    // Remembered before leaving the page, since the check below is that entering it again does not
    // touch the button.
    const bool before = on("pline");
    w.setTabIndex(0);
    w.setTabIndex(1);
    EXPECT_EQ(w.editor().lines.linehist, std::vector<int>{0});
    EXPECT_EQ(w.editor().lines.lineidx, 1);
    EXPECT_EQ(on("pline"), before) << "the buttons wait for the next selection change";
}

TEST_F(FrameEditor, RightClickOpensTheEditMenuOnly)
{
    bool shown = false;
    QObject::connect(w.editcmx, &QMenu::aboutToShow, [&] {
        shown = true;
        // The hide is queued because the menu is not open yet when this signal comes. It runs once
        // the menu is up and closes it, so the test does not wait for a user.
        QMetaObject::invokeMethod(w.editcmx, "hide", Qt::QueuedConnection);
    });
    // Button 2 is the right one; 1 and 4 must not open the menu.
    emit w.CodeMax1->mouseDown(1, 0, 5, 5);
    emit w.CodeMax1->mouseDown(4, 0, 5, 5);
    EXPECT_FALSE(shown);
    emit w.CodeMax1->mouseDown(2, 0, 5, 5);
    EXPECT_TRUE(shown);
    // At the click, not wherever the pointer happens to be.
    EXPECT_EQ(w.editcmx->pos(), w.CodeMax1->mapToGlobal(QPoint(5, 5)));
    w.editcmx->hide();
}

TEST_F(FrameEditor, LineHistoryExample)
{
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QString("line %1\n").arg(i);
    w.CodeMax1->setText(text);
    w.editor().ClearLineHist();
    w.editor().lines.linehist = {0};
    w.editor().lines.lineidx = 1;
    w.CodeMax1->setCaretPos(4, 0);
    w.CodeMax1->setCaretPos(4, 3);  // same line: nothing recorded
    w.CodeMax1->setCaretPos(9, 0);
    ASSERT_EQ(w.editor().lines.linehist, (std::vector<int>{0, 4, 9}));
    EXPECT_EQ(w.editor().lines.lineidx, 3);
    EXPECT_TRUE(on("pline"));
    EXPECT_FALSE(on("nline"));

    w.editor().PrevLine();
    w.editor().searchcmxsub_Click(13);
    EXPECT_EQ(w.editor().lines.lineidx, 1);
    EXPECT_EQ(w.CodeMax1->caretPos().line, 0);
    EXPECT_EQ(w.editor().lines.linehist.size(), 3u) << "walking records nothing";
    w.editor().PrevLine();  // at the first entry: nothing
    EXPECT_EQ(w.editor().lines.lineidx, 1);

    w.CodeMax1->setCaretPos(7, 0);  // a click on line 7
    EXPECT_EQ(w.editor().lines.linehist, (std::vector<int>{0, 4, 9, 7}));
    EXPECT_EQ(w.editor().lines.lineidx, 4);
    EXPECT_FALSE(on("nline"));
    // Menu item 12 goes with the next-line button and 13 with the previous-line button, so both
    // pairs have to change together.
    EXPECT_FALSE(w.searchcmxsub[12]->isEnabled());
    EXPECT_TRUE(on("pline"));
    EXPECT_TRUE(w.searchcmxsub[13]->isEnabled());
    w.editor().NextLine();  // at the last entry: nothing
    EXPECT_EQ(w.editor().lines.lineidx, 4);
}

TEST_F(FrameEditor, ShowWhiteSpacesFollowsTheCheckMark)
{
    QAction* item = w.editcmxsub[11];
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(w.CodeMax1->displayWhitespace());
    // Calling the handler directly has to turn the check mark as well, so that the mark and the
    // editor agree whichever way the command came.
    w.editor().editcmxsub_Click(11);
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(w.CodeMax1->displayWhitespace());
}

TEST_F(FrameEditor, CommandStateReachesItemAndButton)
{
    w.CodeMax1->setText("some text");
    // Command 137 is select-all, which gives the selection that cut, copy and delete depend on.
    w.CodeMax1->executeCmd(137);
    w.editor().EditCmdState();
    EXPECT_TRUE(on("cut"));
    EXPECT_TRUE(on("copy"));
    EXPECT_TRUE(w.editcmxsub[3]->isEnabled());
    EXPECT_TRUE(on("delete")) << "a selection can be deleted";
    // Placing the caret drops the selection, so the same commands have to go off again.
    w.CodeMax1->setCaretPos(0, 0);
    w.editor().EditCmdState();
    EXPECT_FALSE(on("cut"));
    EXPECT_FALSE(on("delete"));
    EXPECT_FALSE(w.editcmxsub[4]->isEnabled());
    EXPECT_TRUE(w.editcmxsub[6]->isEnabled()) << "the Edit menu's Delete keeps its state";
}

TEST_F(Frame, MainControlsFitTheirPages)
{
    w.resize(800, 600);
    for (int tab : {0, 1, 2}) {
        w.setTabIndex(tab);
        QWidget* main = tab == 0 ? static_cast<QWidget*>(w.TreeView1)
                        : tab == 1 ? static_cast<QWidget*>(w.CodeMax1)
                                   : static_cast<QWidget*>(w.WebBrowser1);
        // right() is the last pixel inside the control, x + width - 1, so it may be at most the
        // page's width less 1.
        EXPECT_LE(main->geometry().right(), main->parentWidget()->width() - 1) << tab;
        EXPECT_GE(main->width(), main->parentWidget()->width() - 6) << tab << ": not much narrower either";
    }
}

TEST_F(Frame, FocusFollowsTheView)
{
    // hasFocus() is true only in the active window, so the window is made active before the views
    // change.
    QApplication::setActiveWindow(&w);
    w.setTabIndex(1);
    EXPECT_TRUE(w.CodeMax1->scintilla()->hasFocus());
    w.mnupreview_Click();
    // A web view hands the focus on to its focus proxy, so either of the two holding it counts.
    EXPECT_TRUE(w.WebBrowser1->view()->hasFocus() || w.WebBrowser1->view()->focusProxy() == QApplication::focusWidget());
    w.Toolbar1_ButtonClick("normal");
    EXPECT_TRUE(w.TreeView1->widget()->hasFocus());
}

TEST_F(Frame, HelpWithoutAProgramSaysWhichPage)
{
    // A handler that returns false plays the part of a system where no program opens the page.
    qv::ui::setShellHandler([](const qv::ui::ShellRecord&) { return false; });
    w.mnuindex_Click();
    // The handler holds for the whole process and is reset before the ASSERT, which could leave
    // the test early and pass it on to the next one.
    qv::ui::setShellHandler({});
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains(mymod::appFolder() + "/Help/Quorvel/opens_index_first.htm"));
}

TEST_F(Frame, NoToolbarToggleOfQtsOwn)
{
    // By default QMainWindow answers a right click on its bars with a menu for hiding toolbars.
    EXPECT_EQ(w.contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(Frame, RefreshWritesAMissingPreviewCopy)
{
    const QString doc = scratch.path("r.xml");
    mymod::curpath = doc;
    mymod::prvnum = 0;
    w.setTabIndex(2);
    // The path depends on the current document and its number, so it is kept as text before both
    // change below.
    const QString copy = w.core().previewCopyPath();
    ASSERT_TRUE(QFile::exists(copy));
    // Save As to a new name: its copy does not exist until the next switch.
    mymod::curpath = scratch.path("s.xml");
    mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
    // Without this the refresh could seem to work on a copy that was there already.
    ASSERT_FALSE(QFile::exists(w.core().previewCopyPath()));
    w.Toolbar3_ButtonClick("refreash");
    EXPECT_EQ(qvtest::readFile(w.core().previewCopyPath()), qvtest::readFile(copy));
}

TEST_F(Frame, EveryButtonHasAPictureSharpAtTwiceTheSize)
{
    for (qv::KeyedToolBar* bar : {w.Toolbar1, w.Toolbar2, w.Toolbar3, w.Toolbar5, w.tBar})
        for (int i = 1; i <= bar->places(); ++i) {
            QAction* a = bar->place(i);
            if (a->isSeparator())
                continue;
            const QIcon icon = a->icon();
            ASSERT_FALSE(icon.isNull()) << a->objectName().toStdString();
            // QIcon does not enlarge its pictures, so a width of 32 means that one of at least
            // that size is present.
            EXPECT_GE(icon.pixmap(QSize(32, 32)).width(), 32) << a->objectName().toStdString() << ": not scaled up";
        }
}

TEST(FrameSize, TheFirstSizeFitsTheScreen)
{
    // Made before the window and therefore removed after it.
    qvtest::Scratch scratch;
    mainfrm w;
    // The available area leaves out what the desktop keeps for itself, such as a task bar.
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(w.width(), room.width());
    EXPECT_LE(w.height(), room.height());
}
