// New, Open, Save, Save As, Exit and the save-changes prompt.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <QLabel>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "mainwindow/toolbar.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "core/document.h"
#include "tests/support/testutil.h"

using qv::ui::vbCancel;
using qv::ui::vbNo;
using qv::ui::vbYes;

namespace {
// -1 means that the exit hook has not run; a real exit stores its code here.
int g_exit = -1;
}

// Gives each test a main window with scripted prompts and file dialogs and two small files on
// disk. The window is declared after the helpers, so it is built after them and destroyed before
// them.
class Docs : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    qvtest::FileDialogScript dialogs;
    mainfrm w;
    QString a, b;
    void SetUp() override
    {
        // A global outlives the fixture, so the value left by the previous test has to be cleared.
        g_exit = -1;
        // Records the exit code instead of ending the test process. The hook returns, so a test
        // can go on using the window after an exit.
        mymod::exitProgram = [](int code) { g_exit = code; };
        w.core().prelodr(QString());
        a = scratch.path("a.xml");
        b = scratch.path("b.xml");
        qvtest::writeFile(a, "<?xml version=\"1.0\"?>\n<a><x/></a>\n");
        qvtest::writeFile(b, "<b/>");
    }
    // Runs the real Open command with the path as the scripted dialog answer, so each call also
    // adds an entry to dialogs.shown.
    void open(const QString& path)
    {
        dialogs.answers.push_back(path);
        w.core().mnuOpen_Click();
    }
    // Goes to the text view first and replaces the whole text, which leaves tab 1 as the current
    // view.
    void editText(const QString& t)
    {
        w.setTabIndex(1);
        w.CodeMax1->setText(t);
    }
    // Menu item and toolbar button have to agree: if either is disabled, this is false.
    bool saveOn() const { return w.mnuSave->isEnabled() && w.Toolbar1->button("Save1")->isEnabled(); }
};

TEST_F(Docs, OpenLoadsAndEnablesSave)
{
    open(a);
    EXPECT_EQ(mymod::curpath, a);
    EXPECT_TRUE(saveOn());
    // The tests count the views as 0 for the tree, 1 for the text and 2 for the preview.
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_EQ(w.TreeView1->item(1)->text(), "a");
    // A freshly loaded document counts as saved, compared by its serialized text and not by the
    // bytes of the file.
    EXPECT_TRUE(w.core().isSaved(mymod::xmldoc().xml()));
    EXPECT_EQ(w.StatusPanel1->text(), "Quorvel XML Editor - " + a);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Open");
    EXPECT_FALSE(dialogs.shown[0].save);
    EXPECT_TRUE(dialogs.shown[0].filter.startsWith("XML Documents (*.xml)|*.xml|XML Schema Files"));
    EXPECT_TRUE(msgs.shown.empty()) << "unchanged: no prompt";
}

TEST_F(Docs, OpenAsksAgainForAMissingFileAndStopsOnCancel)
{
    // The first path does not exist, so a single Open command shows the dialog twice and takes the
    // second answer.
    dialogs.answers = {scratch.path("none.xml"), a};
    w.core().mnuOpen_Click();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(mymod::curpath, a);

    const QString before = mymod::curpath;
    // An empty answer stands for a cancelled dialog.
    dialogs.answers = {QString()};
    w.core().mnuOpen_Click();
    EXPECT_EQ(mymod::curpath, before);
}

TEST_F(Docs, OpenOfAFileThatDoesNotParse)
{
    qvtest::writeFile(b, "<b>");
    open(b);
    // The file becomes the current one although it does not parse; only the view differs from a
    // good load.
    EXPECT_EQ(mymod::curpath, b);
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(w.CodeMax1->text(), "<b>");
    // No parsed document exists to compare with, so the empty text is what counts as saved.
    EXPECT_TRUE(w.core().isSaved(QString()));
    EXPECT_TRUE(saveOn());
    // Save writes the unedited text back as the file's own bytes.
    msgs.shown.clear();
    w.core().mnuSave_Click();
    // No line break is added here, unlike the saves of edited or parsed text below.
    EXPECT_EQ(qvtest::readFile(b), QByteArray("<b>"));
}

// Runs the three answers one after another on the same window, so each part starts from the file
// and text the previous one left.
TEST_F(Docs, PromptAnswers)
{
    open(a);
    editText("<a><changed/></a>");
    // Cancel: everything stays.
    msgs.answers = {vbCancel};
    dialogs.answers = {b};
    w.core().mnuOpen_Click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Save changes to a.xml?");
    EXPECT_EQ(msgs.shown[0].buttons, qv::ui::Buttons::YesNoCancel);
    EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Question);
    EXPECT_EQ(mymod::curpath, a);
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(w.CodeMax1->text(), "<a><changed/></a>");

    // No: goes on without writing.
    msgs.answers = {vbNo};
    dialogs.answers = {b};
    w.core().mnuOpen_Click();
    EXPECT_EQ(mymod::curpath, b);
    // These are the bytes from SetUp, which shows that the discarded edit never reached the file.
    EXPECT_EQ(qvtest::readFile(a), QByteArray("<?xml version=\"1.0\"?>\n<a><x/></a>\n"));

    // Yes on a titled document: written, then goes on.
    editText("<b><new/></b>");
    msgs.answers = {vbYes};
    dialogs.answers = {a};
    w.core().mnuOpen_Click();
    // Saving adds one CR LF after the text of the editor.
    EXPECT_EQ(qvtest::readFile(b), QByteArray("<b><new/></b>\r\n"));
    EXPECT_EQ(mymod::curpath, a);
}

// No file is opened first, so the document has no name of its own and answering Yes leads to the
// Save As dialog.
TEST_F(Docs, UntitledYesGoesThroughSaveAs)
{
    editText("<n/>");
    msgs.answers = {vbYes};
    dialogs.answers = {QString()};  // Save As cancelled: nothing written, New stops
    w.core().mnuNew_Click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Save changes to New Document?");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title, "Save as");
    EXPECT_TRUE(dialogs.shown[0].save);
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_EQ(w.CodeMax1->text(), "<n/>") << "the user who answered Yes keeps the text";

    // The same for Open and for closing the window.
    msgs.answers = {vbYes};
    // Two dialogs are scripted: the file to open, then a cancelled Save As.
    dialogs.answers = {a, QString()};
    w.core().mnuOpen_Click();
    EXPECT_EQ(w.CodeMax1->text(), "<n/>");
    EXPECT_NE(mymod::curpath, a);
    msgs.answers = {vbYes};
    dialogs.answers = {QString()};
    w.close();
    // The exit hook was not called, so closing the window was stopped too.
    EXPECT_EQ(g_exit, -1) << "the program goes on";
    EXPECT_EQ(w.CodeMax1->text(), "<n/>");

    msgs.answers = {vbYes};
    // This time Save As gets a path that does not exist yet, so the text is written and no
    // overwrite question comes up.
    const QString c = scratch.path("c.xml");
    dialogs.answers = {c};
    w.core().mnuNew_Click();
    EXPECT_EQ(qvtest::readFile(c), QByteArray("<n/>\r\n"));
}

TEST_F(Docs, NewFromMalformedTextReturnsToTheTreeSilently)
{
    editText("<bad");
    msgs.answers = {vbNo};
    w.core().mnuNew_Click();
    // Dropping malformed text must not bring up a parse error as a second box.
    EXPECT_EQ(msgs.shown.size(), 1u) << "only the prompt";
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_FALSE(saveOn());
    // A new document has a path as well: a fixed name in the temporary folder.
    EXPECT_EQ(mymod::curpath, scratch.temp() + "/quorveledit.xml");
    EXPECT_TRUE(w.core().isSaved(mymod::xmldoc().xml()));
}

TEST_F(Docs, SaveWritesTheCurrentCopyWithOneMoreCrLf)
{
    open(a);
    w.core().mnuSave_Click();
    // The expected bytes come from the document's own serialization, so the test does not depend
    // on how the parser lays out the text.
    EXPECT_EQ(qvtest::readFile(a), (mymod::xmldoc().xml() + "\r\n").toUtf8());
    // The CR LF added to the file is not part of the saved copy; otherwise the document would look
    // changed right after saving.
    EXPECT_TRUE(w.core().isSaved(mymod::xmldoc().xml()));

    // In the preview the remembered edit view's copy is written.
    editText("<a><t/></a>");
    w.setTabIndex(2);
    w.core().mnuSave_Click();
    EXPECT_EQ(qvtest::readFile(a), QByteArray("<a><t/></a>\r\n"));
    // Passing through the tree makes it the remembered view, so the same Save in the preview now
    // writes the document's XML and not the editor text.
    w.setTabIndex(0);
    w.setTabIndex(2);
    w.core().mnuSave_Click();
    EXPECT_EQ(qvtest::readFile(a), (mymod::xmldoc().xml() + "\r\n").toUtf8());
    EXPECT_EQ(w.tag(), "0");
}

TEST_F(Docs, SaveAsAsksBeforeOverwriting)
{
    open(a);
    // Both files exist, so both paths raise the question. No for a.xml brings the dialog back, and
    // Yes for b.xml ends the loop.
    msgs.answers = {vbNo, vbYes};
    dialogs.answers = {a, b};
    w.core().mnuSaveas_Click();
    ASSERT_EQ(msgs.shown.size(), 2u);
    EXPECT_EQ(msgs.shown[0].text, "a.xml already exits, would you like to overwrite it?");
    EXPECT_EQ(msgs.shown[0].buttons, qv::ui::Buttons::YesNo);
    EXPECT_EQ(mymod::curpath, b);
    EXPECT_EQ(qvtest::readFile(b), (mymod::xmldoc().xml() + "\r\n").toUtf8());
    EXPECT_EQ(w.StatusPanel1->text(), "Quorvel XML Editor - " + b);
}

TEST_F(Docs, SaveAsRemovesTheOldPreviewCopy)
{
    open(a);
    w.setTabIndex(2);
    // Taken before Save As, so that the check below looks at the old copy whatever path is in use
    // afterwards.
    const QString copy = w.core().previewCopyPath();
    ASSERT_TRUE(QFile::exists(copy));
    const QString c = scratch.path("c.xml");
    dialogs.answers = {c};
    w.core().mnuSaveas_Click();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(mymod::curpath, c);
}

// Covers two ways a write can fail: a missing parent folder in Save As, and a folder standing in
// the file's place when the prompt saves.
TEST_F(Docs, FailedSaveLosesNothing)
{
    open(a);
    editText("<a><precious/></a>");
    const QByteArray onDisk = qvtest::readFile(a);
    const QString nowhere = scratch.path("no/such/folder/x.xml");
    dialogs.answers = {nowhere};
    w.core().mnuSaveas_Click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains(nowhere)) << msgs.shown[0].text.toStdString();
    // The current path changes only after a successful write, so a later Save still goes to a.xml.
    EXPECT_EQ(mymod::curpath, a);
    // If the failed text counted as saved, the next command would drop it without asking.
    EXPECT_FALSE(w.core().isSaved(w.core().currentCopy())) << "still counts as changed";
    EXPECT_EQ(qvtest::readFile(a), onDisk);

    // From the prompt, a failed save stops the command: Exit keeps the window.
    QFile::remove(a);
    // The file was removed first because a folder cannot be made over it. A folder cannot be
    // opened for writing, whatever its permissions.
    QDir().mkpath(a);  // a folder in the way of the save
    msgs.shown.clear();
    msgs.answers = {vbYes};
    w.close();
    EXPECT_EQ(g_exit, -1);
    EXPECT_EQ(w.CodeMax1->text(), "<a><precious/></a>");
}

TEST_F(Docs, EncodingOfTheDeclarationIsKept)
{
    const QString l = scratch.path("l.xml");
    // The byte E9 is é in ISO-8859-1; on its own it would not be valid UTF-8.
    qvtest::writeFile(l, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xe9</a>\n");
    open(l);
    editText(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>café €</a>"));
    w.core().mnuSave_Click();
    // é fits ISO-8859-1 and stays one byte. € is U+20AC, 8364 in decimal, which the encoding
    // lacks, so it becomes a character reference.
    EXPECT_EQ(qvtest::readFile(l), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                              "<a>caf\xe9 &#8364;</a>\r\n"));
    // A character that cannot be written where no reference is allowed is refused.
    editText(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a€/>"));
    msgs.shown.clear();
    w.core().mnuSave_Click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    // An element name cannot hold a character reference, so nothing is written and the file still
    // has the content of the earlier save.
    EXPECT_EQ(qvtest::readFile(l), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                              "<a>caf\xe9 &#8364;</a>\r\n"));
}

TEST_F(Docs, TemporaryFolderMeansUntitled)
{
    // The folder alone decides: a file that was opened by name from here still counts as untitled.
    const QString t = scratch.temp() + "/opened.xml";
    qvtest::writeFile(t, "<t/>");
    open(t);
    EXPECT_TRUE(w.core().istmppath());
    // A folder that differs only in letter case does not count.
    const QString other = scratch.root() + "/TMP";
    QDir().mkpath(other);
    qvtest::writeFile(other + "/x.xml", "<x/>");
    open(other + "/x.xml");
    EXPECT_FALSE(w.core().istmppath());
}

TEST_F(Docs, ExitCleansUpOrStays)
{
    open(a);
    w.setTabIndex(2);
    const QString copy = w.core().previewCopyPath();
    ASSERT_TRUE(QFile::exists(copy));
    // Puts files in place so that their removal can be seen; the cancelled exit must leave them
    // and the accepted one must delete them.
    for (const char* f : {"d.txt", "o.txt", "i.txt", "f.txt"})
        qvtest::writeFile(scratch.app() + "/tdyex/" + f, "x");

    editText("<a><changed/></a>");
    msgs.answers = {vbCancel};
    w.core().mnuexit_Click();
    EXPECT_EQ(g_exit, -1);
    EXPECT_TRUE(QFile::exists(scratch.app() + "/tdyex/d.txt"));
    EXPECT_TRUE(QFile::exists(copy));

    msgs.answers = {vbNo};
    w.core().mnuexit_Click();
    // The same window can exit after a cancelled attempt, this time with code 0.
    EXPECT_EQ(g_exit, 0);
    for (const char* f : {"d.txt", "o.txt", "i.txt", "f.txt"})
        EXPECT_FALSE(QFile::exists(scratch.app() + "/tdyex/" + f)) << f;
    EXPECT_FALSE(QFile::exists(copy));
    // Cleaning up removes the preview copy but not the file behind the untitled document.
    EXPECT_TRUE(QFile::exists(scratch.temp() + "/quorveledit.xml"));
}

// Loads each sample, switches to the text view and back, saves under a new name and compares the
// result with the original.
TEST_F(Docs, RoundTripThroughTheViews)
{
    // The samples cover namespaces, a DTD with an entity, CDATA, comments and processing
    // instructions, mixed content, and both UTF-8 and ISO-8859-1 bytes.
    const QByteArray fixtures[] = {
        "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:a p:k=\"1\">t</p:a></r>\n",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e \"ent\">\n<!ELEMENT r ANY>\n]>\n<r>&e; and "
        "<![CDATA[<raw>]]><!--c--><?pi data?></r>\n",
        "<?xml version=\"1.0\"?>\n<p>Mixed <b>bold</b> and <i>it</i>.</p>\n",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<t>caf\xc3\xa9 \xe2\x82\xac</t>\n",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<t a=\"\xe9\">\xfc</t>\n",
    };
    int i = 0;
    for (const QByteArray& bytes : fixtures) {
        const QString in = scratch.path(QString("in%1.xml").arg(i));
        // The counter moves on here, after the input name has used it, so in0 goes with out0.
        const QString out = scratch.path(QString("out%1.xml").arg(i++));
        qvtest::writeFile(in, bytes);
        // Answers No to a prompt about the previous sample, should one appear.
        msgs.answers = {vbNo};
        open(in);
        ASSERT_EQ(w.tabIndex(), 0) << bytes.toStdString();
        w.setTabIndex(1);
        w.setTabIndex(0);
        dialogs.answers = {out};
        w.core().mnuSaveas_Click();
        qv::dom::Document original, saved;
        ASSERT_TRUE(original.loadBytes(bytes));
        ASSERT_TRUE(saved.load(out)) << qvtest::readFile(out).toStdString();
        // Compares parsed documents, not bytes, because saving adds a CR LF.
        EXPECT_EQ(saved.xml(), original.xml()) << bytes.toStdString();
    }
}

TEST_F(Docs, AFileShownAfterAFailedLoadIsSavedBackByteForByte)
{
    // Samples with zero bytes need an explicit length, or QByteArray would stop at the first one.
    // The second has nine characters of two bytes each, hence 18.
    const std::pair<const char*, QByteArray> files[] = {
        {"nul", QByteArray("<?xml version=\"1.0\"?>\n<r>before\0after, and the rest</r>\n", 56)},
        {"utf16 without mark", QByteArray("<\0r\0>\0x\0<\0/\0r\0>\0 \0", 18)},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\x00\x01", 20)},
        {"bad utf-8", QByteArray("<r>caf\xe9 \xff\xfe \xc3\x28</r>")},
    };
    for (const auto& [what, bytes] : files) {
        const QString f = scratch.path(QString("shown-%1.xml").arg(what).replace(' ', '-'));
        qvtest::writeFile(f, bytes);
        open(f);
        ASSERT_EQ(w.tabIndex(), 1) << what;
        // Yes is the risky answer: even if a prompt appears and the file is saved, its bytes have
        // to stay the same.
        msgs.answers = {vbYes};
        w.close();
        EXPECT_EQ(g_exit, 0) << what;
        EXPECT_EQ(qvtest::readFile(f), bytes) << what << ": the file changed";
        // Reset so that the next round cannot pass on the exit code of this one.
        g_exit = -1;
    }
    // An edit is saved as the edited text.
    const QString f = scratch.path("shown-edited.xml");
    // Takes the last sample, the one with bad UTF-8, to show that an edit ends the byte-for-byte
    // treatment.
    qvtest::writeFile(f, files[3].second);
    open(f);
    w.CodeMax1->setText("<r>edited</r>");
    w.core().mnuSave_Click();
    EXPECT_EQ(qvtest::readFile(f), QByteArray("<r>edited</r>\r\n"));
}

TEST_F(Docs, OnlyRegularFilesOpen)
{
    const QString fifo = scratch.path("pipe.xml");
    // Opening a pipe for reading blocks until a writer appears, and /dev/zero never ends, so a
    // plain read would hang on either.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        // Cleared in each round so that shown[0] belongs to the path being tried.
        msgs.shown.clear();
        open(path);  // returns: neither blocks nor reads without end
        ASSERT_FALSE(msgs.shown.empty()) << path.toStdString();
        EXPECT_TRUE(msgs.shown[0].text.contains("not a file")) << msgs.shown[0].text.toStdString();
        EXPECT_TRUE(msgs.shown[0].text.contains(path));
        EXPECT_EQ(w.tabIndex(), 1);
        // A refused path leaves the window in the state of a failed load: text view, document
        // marked bad.
        EXPECT_TRUE(w.core().xmlbad);
    }
}

TEST_F(Docs, ALoadThatFailsSaysWhyEvenWhenTheTextLooksWellFormed)
{
    // Latin-1 bytes without a declaration: not proper UTF-8 to the parser, while the
    // editor shows them as text that parses.
    const QString f = scratch.path("latin1.xml");
    // In UTF-8 the byte E9 opens a three-byte sequence, and the "<" after it cannot continue one,
    // so the parser rejects the file.
    qvtest::writeFile(f, QByteArray("<a>caf\xE9</a>"));
    open(f);
    EXPECT_EQ(w.tabIndex(), 1);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.startsWith("Error!\r\n\r\nPossible Reason:  "));
    // The part from the line number on is taken from the message itself, so only the heading and
    // the parser's reason are fixed here.
    EXPECT_EQ(msgs.shown[0].text, "Error!\r\n\r\nPossible Reason:  " + mymod::xmldoc().parseError().reason +
                                      msgs.shown[0].text.mid(msgs.shown[0].text.indexOf("\r\nLine")));
}

TEST_F(Docs, FileDialogsOpenInTheDocumentsFolder)
{
    dialogs.answers = {QString()};
    w.core().mnuOpen_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // With an empty folder in the request, startFolder() uses the one last chosen in.
    EXPECT_EQ(dialogs.shown[0].folder, QString()) << "an untitled document offers no folder of its own";
    open(a);
    dialogs.answers = {QString()};
    w.core().mnuSaveas_Click();
    // The cancelled Open, the Open of a.xml and the Save As make three, so index 2 is the Save As
    // dialog.
    ASSERT_EQ(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[2].folder, scratch.root());
}

TEST_F(Docs, ThePromptAsksExactlyWhenTheCopyDiffersFromWhatWasSaved)
{
    open(a);
    // The x element, first child of the root in a.xml.
    qv::dom::Node* x = mymod::xmldoc().documentElement()->child(0);
    // Changed in the tree and changed back: the same document, no question.
    x->setNodeName("y");
    x->setNodeName("x");
    msgs.shown.clear();
    // filchang() returns false when the command may go on and true when it has to stop, as after
    // Cancel below.
    EXPECT_FALSE(w.core().filchang());
    EXPECT_TRUE(msgs.shown.empty());
    x->setNodeName("y");
    msgs.answers = {vbCancel};
    EXPECT_TRUE(w.core().filchang());
    ASSERT_EQ(msgs.shown.size(), 1u) << "a real change is asked about";

    // Saved from the text view, edited and edited back: no question either.
    editText("<a><x/></a>");
    w.core().mnuSave_Click();
    w.CodeMax1->setText("<a><q/></a>");
    // Ends with the text that was saved, so the comparison is by content and not by a flag set on
    // each edit.
    w.CodeMax1->setText("<a><x/></a>");
    msgs.shown.clear();
    EXPECT_FALSE(w.core().filchang());
    EXPECT_TRUE(msgs.shown.empty());
    // A lasting difference brings the question back, and Cancel again stops the command.
    w.CodeMax1->setText("<a><x/><q/></a>");
    msgs.answers = {vbCancel};
    EXPECT_TRUE(w.core().filchang());
}
