// The Assigned file Preview window: opening and closing with the View item and the
// button, the address and the tags, the copies it writes and when, the file choice,
// the layout, closing on New / Open / Save As / exit, and a real preview of a file
// styled by the document.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/document.h"
#include "core/mymod.h"
#include "mainwindow/frmprview.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "core/twips.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/registry/registry.h"
#include "tests/support/testutil.h"

namespace {

// The document is itself a stylesheet, so an assigned file can name it as its XSLT. Applied to
// <r><i>item</i></r> it gives the text "Styled: item". The tests compare the file on disk with
// these exact bytes.
const QByteArray kStylesheet =
    "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"><xsl:template match=\"/\"><html><body>"
    "<p>Styled: <xsl:value-of select=\"/r/i\"/></p></body></html></xsl:template></xsl:stylesheet>\n";

// Each test gets its own main window with a document already loaded from a scratch folder whose
// name holds a space, which makes escaping in addresses visible. Members are destroyed in reverse
// order, so the window goes before the dialog script, the message recorder and the folder declared
// above it; keep w after them.
class Prview : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    qvtest::FileDialogScript dialogs;
    mainfrm w;
    QString doc;
    void SetUp() override
    {
        // The table is one shared instance, so it is emptied to keep a test independent of those
        // run before it.
        qv::editor::HotKeyTable::instance().clear();
        w.core().prelodr(QString());
        doc = scratch.path("My Docs/doc.xml");
        qvtest::writeFile(doc, kStylesheet);
        mymod::curpath = doc;
        // The path and the number live in mymod rather than in the window, so they must be set
        // anew for each test. Together they name the document's preview copy, see previewCopy().
        mymod::prvnum = mymod::FreeFileIndex(doc);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a document
        // that did not load.
        ASSERT_TRUE(w.core().Loadpathxml(doc));
        w.core().takeSnapshot();
    }
    // The options answer is a static hook that outlives the fixture. It is reset here rather than
    // at the end of the test that sets it, so that it is also removed when an ASSERT leaves that
    // test early.
    void TearDown() override { qv::editor::CodeMax::setOptionsAnswerForTests({}); }

    // The item is a toggle, so call this while no preview is open. After the preview closes
    // prview() is null, and a pointer returned earlier must not be used again.
    frmprview* open()
    {
        w.mnuAssignedfilePre->trigger();
        return w.prview();
    }
    bool marked() const
    {
        return w.mnuAssignedfilePre->isChecked() && w.Toolbar1->button("asign")->isChecked();
    }
    // Not the negation of marked(): both functions need the menu item and the button to agree, so
    // a state where one is checked and the other is not fails either check.
    bool unmarked() const
    {
        return !w.mnuAssignedfilePre->isChecked() && !w.Toolbar1->button("asign")->isChecked();
    }
    // The copy lies beside the document, with the number put straight after the extension: number
    // 3 gives doc.xml3. The number is read at each call, so the result follows mymod::prvnum.
    QString previewCopy() const { return doc + QString::number(mymod::prvnum); }
};

// The page's text once it holds `want` (a transformed page may settle after its load).
QString pageText(qv::browser::WebBrowser* b, const QString& want)
{
    // Kept outside the polling lambda so that the last text read is returned even when the wait
    // runs out. The caller's own check then fails and can show what the page really held.
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            bool done = false;
            // The page hands over its text through a callback, so the inner wait keeps the event
            // loop running until it arrives. The outer wait repeats the question for up to 30
            // seconds.
            b->view()->page()->toPlainText([&](const QString& t) {
                text = t;
                done = true;
            });
            (void)QTest::qWaitFor([&] { return done; }, 10000);
            return text.contains(want);
        },
        30000);
    return text;
}

}  // namespace

TEST_F(Prview, TheToggleOpensAFreshWindowAndEveryWayOfClosingClearsTheMarks)
{
    EXPECT_TRUE(unmarked());
    frmprview* p = open();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->parentWidget(), nullptr) << "a window of its own";
    EXPECT_EQ(p->windowTitle(), "Assigned file Preview");
    EXPECT_TRUE(marked());
    ASSERT_EQ(p->SSTab1->count(), 3);
    // The trailing spaces belong to the expected captions; trimming them makes the comparison
    // fail.
    EXPECT_EQ(p->SSTab1->tabText(0), "Properties        ");
    EXPECT_EQ(p->SSTab1->tabText(1), "Assigned file        ");
    EXPECT_EQ(p->SSTab1->tabText(2), "Preview        ");
    EXPECT_EQ(p->SSTab1->currentIndex(), 0);
    EXPECT_EQ(p->cmdcancel->text(), "Close");
    EXPECT_EQ(p->Command1->text(), "...");
    EXPECT_EQ(p->Frame1->title(), "You can assign your Document to another file, and see the changes.");
    EXPECT_EQ(p->Frame2->title(), "Here are some Tags you can use in your code:");
    EXPECT_EQ(p->Label3[1]->text(), "Assign as XSLT:");
    EXPECT_EQ(p->Toolbar3->places(), 5);
    EXPECT_EQ(p->Toolbar3->button("refreash")->toolTip(), "Refresh");

    // The toolbar button closes it; the copy goes with it.
    p->SSTab1->setCurrentIndex(2);
    // The path is taken while the window is still open, because it is needed after the close, when
    // p can no longer be asked.
    const QString copy = p->assignedCopyPath();
    ASSERT_TRUE(QFile::exists(copy));
    w.Toolbar1->click("asign");
    EXPECT_EQ(w.prview(), nullptr);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(unmarked());

    // Close, and the window's own close box; each opening is a fresh window.
    for (int way = 0; way < 2; ++way) {
        w.Toolbar1->click("asign");
        p = w.prview();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(marked());
        EXPECT_EQ(p->Text2->text(), "");
        EXPECT_EQ(p->CodeMax1->text(), "");
        // Left behind on purpose: the second pass expects an empty box, which it would not find if
        // the first window were hidden and shown again.
        p->Text2->setText("typed");
        if (way == 0)
            p->cmdcancel->click();
        else
            p->close();
        EXPECT_EQ(w.prview(), nullptr);
        EXPECT_TRUE(unmarked());
    }
}

TEST_F(Prview, TheAddressHasNoSchemeAndTheTagsReferToIt)
{
    // The number is appended to the path, backslashes become slashes, and characters with a
    // meaning in a URL are escaped while the slashes stay. For "/d/a\b c.xml" and 12 that gives
    // /d/a/b%20c.xml12. In the third case the percent sign itself becomes %25, so a literal %
    // cannot be read as the start of an escape. A relative path is resolved against the current
    // folder.
    struct Case { QString path; int num; QString address; } cases[] = {
        {"/home/u/My Docs/a.xml", 0, "/home/u/My%20Docs/a.xml0"},
        {"/d/a\\b c.xml", 12, "/d/a/b%20c.xml12"},
        {"/d/100% #1 & <2>?\".xml", 1, "/d/100%25%20%231%20%26%20%3C2%3E%3F%22.xml1"},
        {"rel/a.xml", 0, QDir::currentPath() + "/rel/a.xml0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frmprview::documentAddress(c.path, c.num), c.address) << c.path.toStdString();

    frmprview* p = open();
    const QString address = scratch.root() + "/My%20Docs/doc.xml" + QString::number(mymod::prvnum);
    EXPECT_EQ(p->Text1->toPlainText(), address);
    // All three tags must carry the very address shown in Text1, since they are meant to be pasted
    // into the assigned file. The root name Element_1 is fixed text and does not come from the
    // loaded document.
    EXPECT_EQ(p->RichTextBox1[0]->toPlainText(), "<!DOCTYPE Element_1 SYSTEM \"" + address + "\">");
    EXPECT_EQ(p->RichTextBox1[1]->toPlainText(), "<?xml-stylesheet type=\"text/xsl\" href=\"" + address + "\"?>");
    EXPECT_EQ(p->RichTextBox1[2]->toPlainText(), "<?xml-stylesheet type=\"text/css\" href=\"" + address + "\"?>");
    // Unlike the document's copy, the assigned file's copy goes to the temporary folder and has a
    // number of its own, asgnum.
    EXPECT_EQ(p->assignedCopyPath(), scratch.temp() + "/prev.xml" + QString::number(p->asgnum));
}

TEST_F(Prview, OnlyThePreviewTabWritesTheCopiesFromTheMainWindowsCurrentCopy)
{
    frmprview* p = open();
    p->CodeMax1->setText("<r>assigned</r>");
    const QString assigned = p->assignedCopyPath();
    // Three triggers are tried on each of the other tabs: choosing it, activating the window and
    // pressing Refresh. The handlers are called directly, so the result does not depend on the
    // window system giving focus.
    for (int tab : {0, 1}) {
        p->SSTab1->setCurrentIndex(tab);
        p->Form_Activate();
        p->Toolbar3_ButtonClick("refreash");
        EXPECT_FALSE(QFile::exists(previewCopy())) << tab;
        EXPECT_FALSE(QFile::exists(assigned)) << tab;
    }

    // Main window on the tree: the DOM's serialisation.
    QSignalSpy shown(p->WebBrowser1, &qv::browser::WebBrowser::navigateComplete);
    p->SSTab1->setCurrentIndex(2);
    // Both copies are checked before waiting for the page, so they must be on disk by the time the
    // tab change returns. Each ends in an added line break: <r>assigned</r> is stored with \r\n
    // after it.
    EXPECT_EQ(qvtest::readFile(previewCopy()), (mymod::xmldoc().xml() + "\r\n").toUtf8());
    EXPECT_EQ(qvtest::readFile(assigned), "<r>assigned</r>\r\n");
    ASSERT_TRUE(shown.wait(60000));
    // Both sides are compared as QUrl because the browser reports a URL while the copy is known by
    // its path.
    EXPECT_EQ(QUrl(p->WebBrowser1->locationURL()), QUrl::fromLocalFile(assigned));

    // Main window on the text, then on its preview with the text as the edit view.
    w.setTabIndex(1);
    w.CodeMax1->setText("<edited/>");
    // The Preview tab is still showing, so activating the window is enough to write the copies
    // again, now from the text editor instead of the DOM.
    p->Form_Activate();
    EXPECT_EQ(qvtest::readFile(previewCopy()), "<edited/>\r\n");
    w.setTabIndex(2);
    w.CodeMax1->setText("<edited again/>");
    p->Toolbar3_ButtonClick("refreash");
    EXPECT_EQ(qvtest::readFile(previewCopy()), "<edited again/>\r\n");
    // While the main window shows its own preview, its tag tells which edit view supplies the
    // text. With "0" the DOM is used, although the editor still holds <edited again/>.
    w.setTag("0");
    p->Toolbar3_ButtonClick("refreash");
    EXPECT_EQ(qvtest::readFile(previewCopy()), (mymod::xmldoc().xml() + "\r\n").toUtf8());
    EXPECT_EQ(qvtest::readFile(doc), kStylesheet) << "the document itself is not written";
}

TEST_F(Prview, TheFileChoiceOpensAnExistingFileIntoItsEditorOnly)
{
    frmprview* p = open();
    p->SSTab1->setCurrentIndex(1);
    const QString chosen = scratch.path("chosen.xml");
    qvtest::writeFile(chosen, "<chosen/>");

    // An empty answer stands for a cancelled dialog: it is shown once and the file box stays
    // empty.
    dialogs.answers = {""};
    p->Command1->click();
    EXPECT_EQ(p->Text2->text(), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Open");
    EXPECT_FALSE(dialogs.shown[0].save);
    EXPECT_EQ(dialogs.shown[0].fileName, "");
    // The filter is a flat list of description and pattern pairs divided by bars; patterns within
    // one pair are divided by semicolons.
    EXPECT_EQ(dialogs.shown[0].filter,
              "XML Documents (*.xml)|*.xml|XML Schema Files (*.xsd)|*.xsd|XSLT Stylesheets "
              "(*.xsl;*.xslt;*.fo)|*.xsl;*.xslt;*.fo|HTML Files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*");

    // A name that does not exist shows the dialog again.
    dialogs.shown.clear();
    // The script gives its answers in order, one per dialog, so the missing name uses up the first
    // and the second showing receives the existing file.
    dialogs.answers = {scratch.path("missing.xml"), chosen};
    p->Command1->click();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(p->Text2->text(), chosen);
    EXPECT_EQ(p->CodeMax1->text(), "<chosen/>");

    // The editor now differs from the file, which lets the next checks tell the two apart: the
    // copy gets the edited text and the chosen file keeps its own.
    p->CodeMax1->setText("<chosen edited/>");
    p->SSTab1->setCurrentIndex(2);
    EXPECT_EQ(qvtest::readFile(chosen), "<chosen/>") << "the chosen file is never written";
    EXPECT_EQ(qvtest::readFile(p->assignedCopyPath()), "<chosen edited/>\r\n");

    // A file that cannot be read (a pipe, here) is reported at once and changes nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(scratch.path("pipe.xml")).constData(), 0600), 0);
    // The pipe exists, so it passes the check that sent missing.xml back to the dialog. Opening a
    // pipe for reading normally blocks until a writer appears, so an ordinary read would hang the
    // test here.
    dialogs.answers = {scratch.path("pipe.xml")};
    p->Command1->click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("pipe.xml"));
    EXPECT_EQ(p->Text2->text(), chosen);
    EXPECT_EQ(p->CodeMax1->text(), "<chosen edited/>");
}

TEST_F(Prview, ACopyThatCannotBeWrittenIsReportedInThePageInsteadOfShown)
{
    frmprview* p = open();
    // A file cannot be opened for writing where a folder of that name stands, so this makes the
    // write fail without relying on permissions, which do not hold back a privileged user.
    ASSERT_TRUE(QDir().mkpath(previewCopy()));  // a folder where the copy belongs
    QSignalSpy loaded(p->WebBrowser1, &qv::browser::WebBrowser::navigateComplete);
    p->SSTab1->setCurrentIndex(2);
    ASSERT_TRUE(loaded.wait(60000));
    const QString text = pageText(p->WebBrowser1, "could not be written");
    EXPECT_TRUE(text.contains("could not be written to '" + previewCopy() + "'")) << text.toStdString();
    // When the document's copy fails, the assigned file's copy is not written either.
    EXPECT_FALSE(QFile::exists(p->assignedCopyPath()));
}

TEST_F(Prview, ItsEditorTakesTheStoredSettingsAndItsChangesAreNotStored)
{
    const QString font = "Software\\Quorvel\\Quorvel XML Editor\\cEdit\\font\\";
    // Stored before the window opens, because the editor must already have the size when open()
    // returns.
    mymod::RegSaveString(qv::registry::HKEY_LOCAL_MACHINE, font, "size", "14.5");
    frmprview* p = open();
    EXPECT_DOUBLE_EQ(p->CodeMax1->fontSize(), 14.5);
    EXPECT_EQ(p->CodeMax1->fontName(), "Courier New");
    EXPECT_EQ(p->CodeMax1->language(), "XML");

    // Takes the place of the user in the options dialog: it changes the settings and returns true
    // to accept them.
    qv::editor::CodeMax::setOptionsAnswerForTests([](qv::editor::EditorSettings& s) {
        s.fontSize = 30;
        return true;
    });
    p->CodeMax1->executeCmd(224);
    ASSERT_DOUBLE_EQ(p->CodeMax1->fontSize(), 30);
    // The accepted size of 30 reaches this editor, while the stored value is still the one written
    // at the start.
    EXPECT_EQ(mymod::RegGetString(qv::registry::HKEY_LOCAL_MACHINE, font, "size", ""), "14.5");
}

TEST_F(Prview, NewOpenSaveAsAndExitCloseIt)
{
    const QString other = scratch.path("other.xml");
    qvtest::writeFile(other, "<other/>");
    // The lambdas run later, inside the loop, so each dialog answer is scripted just before the
    // command that uses it. Each pass opens a new preview on whatever document the previous
    // command left; closing the document comes last.
    struct Case { const char* what; std::function<void()> run; } cases[] = {
        {"New", [&] { w.mnuNew->trigger(); }},
        {"Open", [&] { dialogs.answers = {other}; w.mnuOpen->trigger(); }},
        {"Save As", [&] { dialogs.answers = {scratch.path("saved.xml")}; w.mnuSaveas->trigger(); }},
        {"exit", [&] { EXPECT_TRUE(w.core().closeDocument()); }},
    };
    for (const Case& c : cases) {
        frmprview* p = open();
        ASSERT_NE(p, nullptr) << c.what;
        p->SSTab1->setCurrentIndex(2);
        const QString copy = p->assignedCopyPath();
        ASSERT_TRUE(QFile::exists(copy)) << c.what;
        c.run();
        EXPECT_EQ(w.prview(), nullptr) << c.what;
        EXPECT_FALSE(QFile::exists(copy)) << c.what;
        EXPECT_TRUE(unmarked()) << c.what;
    }
    // None of the four commands may raise a message on the way, such as a question about unsaved
    // changes.
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(Prview, TheLayoutKeepsItsTwipMarginsOnEveryTab)
{
    frmprview* p = open();
    // The expected values below use 15 twips per pixel, which is 1440 twips per inch at 96 pixels
    // per inch. Another display scale would make them wrong, so the test stops here.
    ASSERT_DOUBLE_EQ(qv::twipsPerPixel(p), 15.0);
    p->resize(800, 600);
    // The width is taken with the window frame and the height without it, matching the two
    // measures the layout starts from.
    const int outer = p->frameGeometry().width(), inner = p->height();
    // Twips to pixels as the layout rounds them.
    const auto px = [](double tw) { return int(tw / 15.0 + 0.5); };
    EXPECT_EQ(p->Picture1->width(), px(outer * 15.0 - 130));
    EXPECT_EQ(p->Picture1->height(), px(inner * 15.0 - 500));
    // Each expected size starts from the container's actual size in whole pixels, not from the
    // window's, so rounding is carried inwards step by step as in the layout.
    EXPECT_EQ(p->SSTab1->width(), px(p->Picture1->width() * 15.0 - 60));
    EXPECT_EQ(p->SSTab1->height(), px(p->Picture1->height() * 15.0 - 120));
    EXPECT_EQ(p->cmdcancel->y(), px(p->Picture1->height() * 15.0 + 50));
    EXPECT_EQ(p->cmdcancel->x(), px((p->Picture1->width() - p->cmdcancel->width()) * 15.0 - 100));
    const double tabW = p->SSTab1->width() * 15.0, tabH = p->SSTab1->height() * 15.0;
    EXPECT_EQ(p->Frame1->height(), px(tabH - 550));
    EXPECT_EQ(p->Frame1->width(), px(tabW - 250));
    EXPECT_EQ(p->Text1->width(), px(p->Frame1->width() * 15.0 - 550));
    EXPECT_EQ(p->Frame2->width(), p->Text1->width());
    for (QTextEdit* box : p->RichTextBox1)
        EXPECT_EQ(box->width(), px(p->Frame2->width() * 15.0 - 2000));

    // Only the page that shows is laid out.
    const QSize editorBefore = p->CodeMax1->size();
    p->resize(900, 700);
    EXPECT_EQ(p->CodeMax1->size(), editorBefore);
    p->SSTab1->setCurrentIndex(1);
    // Read again because the resize changed the tab control; the values from before it no longer
    // apply. They also serve the third tab, as changing tabs leaves the control's size alone.
    const double tabW1 = p->SSTab1->width() * 15.0, tabH1 = p->SSTab1->height() * 15.0;
    EXPECT_EQ(p->CodeMax1->width(), px(tabW1 - 260));
    EXPECT_EQ(p->CodeMax1->height(), px(tabH1 - 1650));
    EXPECT_EQ(p->Text2->width(), px((p->CodeMax1->width() - p->Command1->width()) * 15.0 - 100));
    EXPECT_EQ(p->Command1->x(), px(p->Text2->width() * 15.0 + 200));
    p->SSTab1->setCurrentIndex(2);
    EXPECT_EQ(p->WebBrowser1->height(), px(tabH1 - 700));
    EXPECT_EQ(p->WebBrowser1->width(), px(tabW1 - 35));
}

TEST_F(Prview, AFileStyledByTheDocumentAsItsXsltFollowsTheDocumentsEdits)
{
    frmprview* p = open();
    p->SSTab1->setCurrentIndex(1);
    // The second tag box holds the XSLT instruction with the address of the document's copy. The
    // assigned file therefore loads the stylesheet from that copy, not from doc.xml.
    p->CodeMax1->setText("<?xml version=\"1.0\"?>\r\n" + p->RichTextBox1[1]->toPlainText() +
                         "\r\n<r><i>item</i></r>\r\n");
    QSignalSpy loaded(p->WebBrowser1, &qv::browser::WebBrowser::navigateComplete);
    p->SSTab1->setCurrentIndex(2);
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(pageText(p->WebBrowser1, "Styled: item").contains("Styled: item"));

    // An edit of the document in the main window shows on Refresh.
    w.setTabIndex(1);
    // The edit exists in the main window's text editor alone, so the new word can reach the page
    // only through a rewritten copy. The old page cannot satisfy the check for "Restyled: item".
    w.CodeMax1->setText(QString::fromUtf8(kStylesheet).replace("Styled:", "Restyled:"));
    loaded.clear();
    p->Toolbar3->click("refreash");
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_TRUE(pageText(p->WebBrowser1, "Restyled: item").contains("Restyled: item"));

    // Back and forward move through the window's own history.
    loaded.clear();
    // Adds a second address to the history, so that there is somewhere to come back from and,
    // afterwards, to go forward to.
    p->WebBrowser1->navigate(doc);
    ASSERT_TRUE(loaded.wait(60000));
    loaded.clear();
    p->Toolbar3->click("back");
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_EQ(QUrl(p->WebBrowser1->locationURL()), QUrl::fromLocalFile(p->assignedCopyPath()));
    loaded.clear();
    p->Toolbar3->click("forward");
    ASSERT_TRUE(loaded.wait(60000));
    EXPECT_EQ(QUrl(p->WebBrowser1->locationURL()), QUrl::fromLocalFile(doc));
}
