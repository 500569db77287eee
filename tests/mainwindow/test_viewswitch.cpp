// The view switch between tree, text and preview, and the preview toolbar.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <Qsci/qsciscintilla.h>
#include <QFileInfo>
#include <QMenu>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"
#include "core/document.h"
#include "tests/support/testutil.h"

// Every test starts from a new main window in the tree view with a small document loaded. The
// scratch folder and the message recorder are declared before the window, so they exist when it is
// built and outlive it when it is destroyed.
class Switch : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    mainfrm w;
    QString doc;
    void SetUp() override
    {
        w.core().prelodr(QString());
        doc = scratch.path("doc.xml");
        qvtest::writeFile(doc, "<?xml version=\"1.0\"?>\n<a><b>one</b><c/></a>\n");
        // These two are globals of mymod rather than members of the fixture, so a value left by
        // one test stays until it is set again here.
        mymod::curpath = doc;
        mymod::prvnum = mymod::FreeFileIndex(doc);
        ASSERT_TRUE(w.core().Loadpathxml(doc));
    }
    // Serialises the shared DOM anew at each call. A test that compares with an earlier state has
    // to keep its own copy first, as domBefore does.
    QString dom() const { return mymod::xmldoc().xml(); }
};

TEST_F(Switch, TreeToTextPutsTheDomIntoTheEditor)
{
    // Known text is put on the clipboard so that the check after the switch can tell whether it
    // came back.
    qv::ui::setClipboardText("user's own text");
    w.setTabIndex(1);
    EXPECT_EQ(w.CodeMax1->text(), dom());
    EXPECT_EQ(qv::ui::clipboardText(), "user's own text") << "the clipboard's text is put back";
    EXPECT_EQ(w.tag(), "1");
    EXPECT_FALSE(w.mnuelement->isEnabled());
    EXPECT_FALSE(w.mnutext->isEnabled());
    EXPECT_EQ(w.editor().lines.linehist, std::vector<int>{0});
    EXPECT_EQ(w.editor().lines.lineidx, 1);
}

// Whatever the editor held, the text view shows the DOM's serialisation; only a text that
// differed counts as replaced (undo record emptied, caret at the start).
TEST_F(Switch, TreeToTextOverEveryKindOfOldText)
{
    const QString d = dom();
    // In order: empty, equal, a mere beginning, the same with an addition, and two of equal length
    // that differ in the middle and in the first character. A comparison by length or by a common
    // start alone would take some of these for equal.
    const QString olds[] = {QString(), d, d.left(10), d + "<!---->", QString(d).replace("one", "onf"),
                            "x" + d.mid(1)};
    for (const QString& old : olds) {
        SCOPED_TRACE(old.toStdString());
        w.setTabIndex(0);
        w.CodeMax1->setText(old);
        w.CodeMax1->setCaretPos(0, 0);
        w.CodeMax1->setSelText("");  // nothing typed: the text stays as set
        // Column 3 is the marker: the caret is still there after the switch if the text was left
        // alone, and at column 0 if it was replaced.
        w.CodeMax1->setCaretPos(0, 3);
        w.setTabIndex(1);
        EXPECT_EQ(w.CodeMax1->text(), d);
        EXPECT_FALSE(w.CodeMax1->canUndo());
        EXPECT_EQ(w.CodeMax1->caretPos().col, old == d ? 3 : 0) << "an equal text is not replaced";
        w.setTabIndex(0);
        EXPECT_EQ(dom(), d) << "and the way back finds nothing new";
    }
}

TEST_F(Switch, ClipboardThatRefusesTheTextStillGivesTheDomText)
{
    qv::ui::setClipboardText("other text");
    // The refusal begins once "other text" is on the clipboard, so a switch that pasted without
    // checking would bring exactly that into the editor.
    qv::ui::setClipboardFailsForTests(true);
    w.setTabIndex(1);
    qv::ui::setClipboardFailsForTests(false);
    EXPECT_EQ(w.CodeMax1->text(), dom()) << "never other clipboard text in the editor";
}

TEST_F(Switch, TextBackToTreeWithoutEditsKeepsTheTree)
{
    w.TreeView1->item(2)->setSelected(true);
    w.TreeView1->item(2)->setExpanded(true);
    qv::tree::TreeNode* before = w.TreeView1->item(2);
    // The key identifies the node by value. After the round trip the item is fetched again by its
    // index and the keys are compared, not the pointers.
    const QString key = before->key();
    w.setTabIndex(1);
    w.setTabIndex(0);
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(w.TreeView1->item(2)->key(), key) << "not rebuilt";
    EXPECT_EQ(w.TreeView1->selectedItem(), w.TreeView1->item(2));
    EXPECT_TRUE(w.TreeView1->item(2)->expanded());
    EXPECT_EQ(w.tag(), "0");
}

TEST_F(Switch, LineEndsInsideTheTextSurviveTheRoundTrip)
{
    // Both a bare line feed and a carriage return with line feed occur here, and a line end inside
    // a comment. If the editor altered one of them, its text would no longer equal the DOM's and
    // the way back would count as an edit.
    ASSERT_TRUE(w.core().LoadXml("<a><p>one\ntwo\r\nthree</p><!--x\ny--></a>"));
    const QString key = w.TreeView1->item(2)->key();
    w.setTabIndex(1);
    EXPECT_EQ(w.CodeMax1->text(), dom());
    w.setTabIndex(0);
    EXPECT_EQ(w.TreeView1->item(2)->key(), key) << "no difference, so no rebuild";
}

TEST_F(Switch, EditedTextIsLoadedIntoTheTree)
{
    w.setTabIndex(1);
    w.CodeMax1->setText("<x><y/><z/></x>");
    w.setTabIndex(0);
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_EQ(mymod::xmldoc().documentElement()->nodeName(), "x");
    EXPECT_EQ(w.TreeView1->item(1)->text(), "x");
    // The elements x, y and z, so nothing of the former document is left in the tree.
    EXPECT_EQ(w.TreeView1->count(), 3);
    EXPECT_TRUE(w.TreeView1->item(1)->expanded());
}

TEST_F(Switch, MalformedTextReturnsToTheText)
{
    const QString domBefore = dom();
    const int nodesBefore = w.TreeView1->count();
    w.setTabIndex(1);
    w.CodeMax1->setText("<a>\n<b>\n</a>");
    w.mnunormalmod_Click();
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_TRUE(w.core().xmlbad);
    EXPECT_EQ(w.tag(), "1");
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(w.CodeMax1->caretPos().line, 2);
    EXPECT_EQ(w.CodeMax1->highlightedLine(), 2);
    EXPECT_EQ(dom(), domBefore);
    EXPECT_EQ(w.TreeView1->count(), nodesBefore);
    // The menu has to match the view that was returned to: the way to the tree is open again and
    // the text mode item is disabled.
    EXPECT_TRUE(w.mnunormalmod->isEnabled());
    EXPECT_FALSE(w.mnuxmlmode->isEnabled());
    EXPECT_TRUE(w.editcmx->menuAction()->isVisible());
    EXPECT_EQ(w.CodeMax1->text(), "<a>\n<b>\n</a>") << "the user's text stays";
}

// The failed check brings the window from the tree back to the text by itself. That return must
// not act like an ordinary entry from the tree, which would overwrite the user's text with the
// DOM's.
TEST_F(Switch, TreeToTextWhileTheCheckFailedKeepsTheText)
{
    w.setTabIndex(1);
    w.CodeMax1->setText("mine");
    w.setTabIndex(0);  // fails, comes back
    ASSERT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(w.CodeMax1->text(), "mine");
    EXPECT_EQ(w.editor().lines.linehist, std::vector<int>{0});
}

TEST_F(Switch, PreviewWritesTheRememberedViewsCopy)
{
    const QString copy = w.core().previewCopyPath();
    w.setTabIndex(2);
    EXPECT_EQ(qvtest::readFile(copy), (dom() + "\r\n").toUtf8());
    // The tag remembers the last of tree and text and does not take the preview's own index: it is
    // "0" here and "1" below, where the preview is entered from the text.
    EXPECT_EQ(w.tag(), "0");
    EXPECT_TRUE(w.WebBrowser1->silent());

    w.setTabIndex(1);
    // Entering the preview does not check the text, so even malformed text is written to the copy
    // as it stands, with a line end added that currentCopy() does not have.
    w.CodeMax1->setText("<not well formed");
    w.setTabIndex(2);
    EXPECT_EQ(qvtest::readFile(copy), QByteArray("<not well formed\r\n"));
    EXPECT_EQ(w.tag(), "1");
    EXPECT_EQ(w.core().currentCopy(), "<not well formed");

    // Refresh shows the copy again without writing it.
    qvtest::writeFile(copy, "changed on disk");
    w.Toolbar3_ButtonClick("refreash");
    EXPECT_EQ(qvtest::readFile(copy), QByteArray("changed on disk"));
}

TEST_F(Switch, PreviewToTreeChecksOnlyWhenTheTextWasTheEditView)
{
    w.setTabIndex(2);
    w.CodeMax1->setText("<broken");  // not the current copy: the tree is
    w.setTabIndex(0);
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_TRUE(msgs.shown.empty());

    // Passing through the text view makes the text the current copy, so the same broken text is
    // now checked on the way to the tree and the switch ends in the text view. The single message
    // counts for both halves of the test, as the recorder is not cleared between them.
    w.setTabIndex(1);
    w.CodeMax1->setText("<broken");
    w.setTabIndex(2);
    w.setTabIndex(0);
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(msgs.shown.size(), 1u);
}

TEST_F(Switch, PreviewToTextFromTheTreeBringsTheDom)
{
    w.setTabIndex(2);
    w.setTabIndex(1);
    EXPECT_EQ(w.CodeMax1->text(), dom());
    w.CodeMax1->setText("<edited/>");
    w.setTabIndex(2);
    w.setTabIndex(1);
    EXPECT_EQ(w.CodeMax1->text(), "<edited/>") << "tag 1: nothing moves";
}

// Does the fixture's set-up by hand, because it needs a document of its own. The stylesheet lies
// beside that document and is named by a relative href, so it is found only if the page is
// resolved against the document's folder.
TEST(PreviewBrowser, RendersXmlWithXslt)
{
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    mainfrm w;
    w.core().prelodr(QString());
    w.show();
    qvtest::writeFile(scratch.path("style.xsl"),
                      "<?xml version=\"1.0\"?>\n"
                      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                      "<xsl:template match=\"/\"><html><body><h1>Made by XSLT: <xsl:value-of "
                      "select=\"/list/item\"/></h1></body></html></xsl:template></xsl:stylesheet>\n");
    const QString doc = scratch.path("list.xml");
    qvtest::writeFile(doc, "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"style.xsl\"?>\n"
                           "<list><item>apples</item></list>\n");
    mymod::curpath = doc;
    mymod::prvnum = mymod::FreeFileIndex(doc);
    ASSERT_TRUE(w.core().Loadpathxml(doc));
    w.setTabIndex(2);
    QString text;
    const bool rendered = QTest::qWaitFor(
        [&] {
            // The page hands over its text through a callback, not as a return value. The wait
            // after it runs the event loop so that the callback can arrive, and the whole is
            // repeated until the transformed heading appears or 30 seconds pass.
            w.WebBrowser1->view()->page()->toPlainText([&](const QString& t) { text = t; });
            QTest::qWait(100);
            return text.contains("Made by XSLT: apples");
        },
        30000);
    EXPECT_TRUE(rendered) << text.toStdString();
}

TEST_F(Switch, UndoStopsAtTheReplacedText)
{
    w.show();
    w.setTabIndex(1);
    const QString replaced = w.CodeMax1->text();
    EXPECT_FALSE(w.tBar->button("undo")->isEnabled()) << "nothing of the user's to undo";
    EXPECT_FALSE(w.CodeMax1->canUndo());
    w.CodeMax1->setFocus();
    QTest::keyClicks(w.CodeMax1->scintilla(), "x");
    ASSERT_NE(w.CodeMax1->text(), replaced);
    EXPECT_TRUE(w.tBar->button("undo")->isEnabled());
    // One undo takes back the typed "x". The second must find nothing more, or it would bring back
    // what the editor held before the switch.
    w.editor().editcmxsub_Click(0);
    w.editor().editcmxsub_Click(0);
    EXPECT_EQ(w.CodeMax1->text(), replaced) << "not the template or the empty text from before";
    // The key goes to the editor widget itself and not through the menu command, so the limit has
    // to hold in the editor's own undo record too.
    QTest::keyClick(w.CodeMax1->scintilla(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.CodeMax1->text(), replaced);
    EXPECT_FALSE(w.tBar->button("undo")->isEnabled());
    // What the next switch loads is that text.
    w.setTabIndex(0);
    EXPECT_EQ(mymod::xmldoc().documentElement()->nodeName(), "a");
}

TEST_F(Switch, TheReplacedTextOpensAtItsStartWithNothingSelected)
{
    // A comment holding a line end and a tab, in a document long enough to scroll.
    QString text = "<a><!-- one\r\n\ttwo -->";
    for (int i = 0; i < 400; ++i)
        text += QString("<b n=\"%1\"/>").arg(i);
    text += "</a>";
    ASSERT_TRUE(mymod::xmldoc().loadXML(text));
    w.resize(800, 600);
    w.show();
    for (bool clipboardWorks : {true, false}) {
        w.setTabIndex(0);
        // The second round adds an empty comment to the document. Without it the editor would
        // already hold an equal text, nothing would be replaced, and the path without a clipboard
        // would go untested.
        mymod::xmldoc().loadXML(text + (clipboardWorks ? "" : "<!---->"));
        qv::ui::setClipboardFailsForTests(!clipboardWorks);
        w.setTabIndex(1);
        qv::ui::setClipboardFailsForTests(false);
        EXPECT_EQ(w.CodeMax1->text(), dom());
        EXPECT_TRUE(w.CodeMax1->selText().isEmpty()) << clipboardWorks;
        EXPECT_EQ(w.CodeMax1->caretPos().line, 0);
        EXPECT_EQ(w.CodeMax1->caretPos().col, 0);
        // The caret can be at the start while the view is scrolled elsewhere, so the first visible
        // line is asked of Scintilla separately.
        EXPECT_EQ(w.CodeMax1->scintilla()->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE), 0);
    }
}

TEST_F(Switch, AFailedSwitchShowsTheErrorLine)
{
    w.resize(800, 600);
    w.show();
    w.setTabIndex(1);
    QString text = "<a>\n";
    for (int i = 0; i < 600; ++i)
        text += "<b/>\n";
    text += "<c>\n</a>\n";  // the error is on line 603
    w.CodeMax1->setText(text);
    w.setTabIndex(0);
    ASSERT_EQ(w.tabIndex(), 1);
    QsciScintilla* sci = w.CodeMax1->scintilla();
    const long first = sci->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
    const long shown = sci->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    const int errorLine = w.CodeMax1->caretPos().line;
    EXPECT_GT(errorLine, 590);
    EXPECT_LE(first, errorLine);
    EXPECT_LT(errorLine, first + shown) << "the error line is in view";
    // A resize keeps the place.
    w.resize(820, 620);
    // Called directly so that the resize handler has run before the scroll position is compared.
    w.Form_Resize();
    EXPECT_EQ(sci->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE), first);
}

TEST_F(Switch, LeavingTheTextClosesTheEditorsDialogs)
{
    w.show();
    w.setTabIndex(1);
    qv::editor::CodeMax::setFindAnswerForTests(std::nullopt);
    w.CodeMax1->executeCmd(169);  // Replace, modeless
    // Counts the visible top-level dialogs only, so a dialog that is hidden but not destroyed
    // counts as closed.
    auto openDialogs = [this] {
        int n = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && qobject_cast<QDialog*>(t))
                ++n;
        return n;
    };
    // Without a dialog open at this point, the count of 0 after the switch would prove nothing.
    ASSERT_GT(openDialogs(), 0);
    w.setTabIndex(0);
    EXPECT_EQ(openDialogs(), 0);
}

TEST_F(Switch, NothingIsParsedOrWrittenOutWhileNeitherCopyChanged)
{
    w.setTabIndex(1);
    // Taken after the first switch, which may itself do work. This local hides the fixture's
    // dom(), which is why the serialisation is read from mymod::xmldoc() further down.
    const quint64 dom = mymod::xmldoc().revision();
    // The text is checked in a document separate from the shared DOM, so an unchanged revision
    // here shows that no check took place.
    const quint64 checks = w.core().chkdoc().revision();
    for (int i = 0; i < 3; ++i) {
        w.setTabIndex(0);
        w.setTabIndex(1);
    }
    EXPECT_EQ(mymod::xmldoc().revision(), dom) << "the DOM was not reloaded";
    EXPECT_EQ(w.core().chkdoc().revision(), checks) << "the text was not checked";
    EXPECT_EQ(w.CodeMax1->text(), mymod::xmldoc().xml());

    // An edit is checked and loaded; a change in the tree reaches the text.
    w.CodeMax1->setText("<a><z/></a>");
    w.setTabIndex(0);
    EXPECT_EQ(mymod::xmldoc().documentElement()->child(0)->nodeName(), "z");
    // The change is made in the DOM directly, past the tree control, and must still be noticed
    // when the text view is entered.
    mymod::xmldoc().documentElement()->child(0)->setNodeName("y");
    w.setTabIndex(1);
    EXPECT_TRUE(w.CodeMax1->text().contains("<y/>")) << w.CodeMax1->text().toStdString();
}

TEST_F(Switch, TextNotInTheDomsOwnFormComesBackInIt)
{
    // Loaded from the text, the DOM holds its document, but the text view shows the DOM's
    // own writing of it when entered again.
    w.setTabIndex(1);
    // The blanks between the two elements are what the DOM does not write back in the same way.
    // The text is well formed, so the switch to the tree succeeds.
    w.CodeMax1->setText("<a><b>one</b>   <c/></a>");
    w.setTabIndex(0);
    ASSERT_EQ(w.tabIndex(), 0);
    w.setTabIndex(1);
    EXPECT_EQ(w.CodeMax1->text(), mymod::xmldoc().xml());
    EXPECT_NE(w.CodeMax1->text(), "<a><b>one</b>   <c/></a>");
}
