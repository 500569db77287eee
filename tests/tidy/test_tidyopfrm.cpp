// Convert and Tidy Options: loading and writing the option file, the lists, Load
// Default, the editors and the search.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <sys/stat.h>

#include "tests/support/testutil.h"
#include "tidy/spincontrol.h"
#include "tidy/tidyopfrm.h"

// GoogleTest finds this function through the namespace of QString, so it has to stay global;
// inside the unnamed namespace below it would not be found. It makes failures show readable text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A test writes the option file if it needs one, calls open(), works on the controls and then
// looks at the file, the dialog's lines or the recorded messages. The members are destroyed in
// reverse order, so the dialog goes before the recorder and the scratch folder it works with.
class Options : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    // Empty until open() is called; item(), shown(), edit() and shownEditors() all use it and need
    // that call first.
    std::unique_ptr<tidyopfrm> dlg;
    // Each case starts without an option file unless it writes one.
    Options() { QFile::remove(file()); }

    QString file() const { return scratch.app() + "/tdyex/default.tidy"; }
    // Call this before open() when the dialog is to show the new contents.
    void setFile(const QByteArray& bytes) { qvtest::writeFile(file(), bytes); }
    QByteArray fileBytes() const { return qvtest::readFile(file()); }
    tidyopfrm& open()
    {
        // A second call builds a new dialog and then destroys the one before, so item pointers
        // taken earlier are no longer valid.
        dlg = std::make_unique<tidyopfrm>();
        dlg->show();
        return *dlg;
    }
    // Gives null for output-file, which has a row but no item, so shown() and edit() are not meant
    // for that name.
    QTreeWidgetItem* item(const char* name) const { return dlg->itemOf(TidyOptionTable::rowOf(name)); }
    QString shown(const char* name) const { return tidyopfrm::valueOf(item(name)); }
    // Selects the option in its tab and presses that tab's Edit button.
    void edit(const char* name)
    {
        // The tab comes from the option table, so a test names only the option. The tab number is
        // also the index of the list and of its Edit button.
        const int tab = TidyOptionTable::tabOf(TidyOptionTable::rowOf(name));
        dlg->SSTab1->setCurrentIndex(tab);
        // The item has to be selected before the click, because the button works on the selection
        // of its own list.
        dlg->ListView1[size_t(tab)]->setCurrentItem(item(name));
        dlg->Command1[size_t(tab)]->click();
    }
    // The editor controls that show, by name.
    QStringList shownEditors() const
    {
        // The doctype and number editors are represented by their frames, Frame2 and Frame3.
        // isVisible() is false while a parent is hidden, so the list is empty when Frame1 is
        // closed.
        QStringList out;
        for (QWidget* w : {static_cast<QWidget*>(dlg->Combo1), dlg->Frame2, static_cast<QWidget*>(dlg->Combo2),
                           static_cast<QWidget*>(dlg->Combo3), static_cast<QWidget*>(dlg->Combo4), dlg->Frame3,
                           static_cast<QWidget*>(dlg->Text3), static_cast<QWidget*>(dlg->Text4),
                           static_cast<QWidget*>(dlg->Combo6)})
            if (w->isVisible())
                out << w->objectName();
        return out;
    }
    static QStringList itemsOf(const QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

}  // namespace

TEST_F(Options, MissingFileShowsDefaultsAndOkWritesOneLineEnd)
{
    QFile::remove(file());
    tidyopfrm& d = open();
    EXPECT_EQ(d.windowTitle(), "Convert and Tidy Options");
    ASSERT_EQ(d.SSTab1->count(), 5);
    EXPECT_EQ(d.SSTab1->currentIndex(), 0);
    EXPECT_EQ(d.SSTab1->tabText(0), "Markup (HTML, XHTML, XML)");
    EXPECT_EQ(d.SSTab1->tabText(4), "Miscellaneous");
    // These are the sizes of rowsOfTab(); together they make 77, since output-file is missing.
    const int sizes[5] = {47, 13, 7, 3, 7};
    for (int t = 0; t < 5; ++t) {
        QTreeWidget* list = d.ListView1[size_t(t)];
        ASSERT_EQ(list->topLevelItemCount(), sizes[t]) << t;
        EXPECT_EQ(list->headerItem()->text(0), "Option");
        EXPECT_EQ(list->headerItem()->text(1), "Value");
        // Rows in order, named, keyed, at their defaults.
        const QList<int> rows = TidyOptionTable::rowsOfTab(t);
        for (int i = 0; i < sizes[t]; ++i) {
            QTreeWidgetItem* it = list->topLevelItem(i);
            EXPECT_EQ(it->text(0), TidyOptionTable::name(rows[i]));
            EXPECT_EQ(it->text(1), TidyOptionTable::defaultValue(rows[i]));
            // The key, "62_" for wrap, ties an item to its table row independently of its position
            // in the list.
            EXPECT_EQ(it->data(0, Qt::UserRole).toString(), OptionKey(rows[i]));
        }
        // The two columns share the list's width.
        d.SSTab1->setCurrentIndex(t);
        // A difference of 1 is allowed because an odd width cannot be halved: 301 pixels make 150
        // and 151.
        EXPECT_LE(std::abs(list->columnWidth(0) - list->columnWidth(1)), 1);
        EXPECT_GE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width() - 1);
    }
    d.SSTab1->setCurrentIndex(0);
    EXPECT_EQ(d.itemOf(77), nullptr) << "output-file is in no list";
    EXPECT_EQ(d.Command1[0]->toolTip(), "Edit Options");
    EXPECT_EQ(d.Command1[2]->toolTip(), "Edit Browser Type");
    // The first option selected, its description shown; the panels out of sight.
    EXPECT_EQ(d.ListView1[0]->currentItem(), item("add-xml-decl"));
    EXPECT_TRUE(item("add-xml-decl")->isSelected());
    EXPECT_EQ(d.Text1->toPlainText(), TidyOptionTable::description(0));
    EXPECT_FALSE(d.Frame1->isVisible());
    // The search panel lies to the right of the window's edge until the window is widened, so its
    // position is checked here and not whether it is hidden.
    EXPECT_GE(d.Frame4->x(), d.width());
    EXPECT_FALSE(d.cmdfind->isEnabled());

    d.OKButton->click();
    // The file consists of the option lines and one closing CR LF. Without any option line only
    // that CR LF is left.
    EXPECT_EQ(fileBytes(), "\r\n");
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_F(Options, LinesOfTheFileSetValuesAndAreWrittenBackUnchanged)
{
    // Next to ordinary options these lines include one without an item, one without a colon, one
    // with an unknown name and two for wrap. The dialog shows what it can and keeps the others as
    // they are.
    const QByteArray lines = "Indent: yes\r\n"
                             "new-blocklevel-tags: a, b, c\r\n"
                             "output-file: out.html\r\n"
                             "no colon here\r\n"
                             "unknown-option: 1\r\n"
                             "indent-spaces:4\r\n"
                             "wrap: 72\r\n"
                             "wrap: 80\r\n"
                             "doctype: \"-//ACME//DTD HTML 3.14159//EN\"\r\n";
    // The additional empty lines are dropped on loading, so the written file ends in one empty
    // line however many there were.
    setFile(lines + "\r\n\r\n");
    open();
    EXPECT_EQ(shown("indent"), "yes") << "names match in any case";
    EXPECT_EQ(shown("new-blocklevel-tags"), "a, b, c");
    EXPECT_EQ(shown("indent-spaces"), "") << "the character after the colon is skipped";
    EXPECT_EQ(shown("wrap"), "80") << "a later line wins";
    EXPECT_EQ(shown("doctype"), "\"-//ACME//DTD HTML 3.14159//EN\"");
    // All nine lines are kept, with both wrap lines among them although only the later one is
    // shown.
    EXPECT_EQ(dlg->OptionLines.count(), 9);
    dlg->OKButton->click();
    EXPECT_EQ(fileBytes(), lines + "\r\n");
    // And again: the same lines survive every opening.
    open();
    dlg->OKButton->click();
    // Loading drops the closing empty line and writing adds one again, so repeated use does not
    // make the file grow.
    EXPECT_EQ(fileBytes(), lines + "\r\n");
}

TEST_F(Options, ClickingAnOptionShowsItsDescription)
{
    open();
    // merge-divs has no description. The box has to be emptied then, or it would still show the
    // text of the option before.
    dlg->ListView1_ItemClick(item("merge-divs"));
    EXPECT_EQ(dlg->Text1->toPlainText(), "");
    QTreeWidget* list = dlg->ListView1[1];
    dlg->SSTab1->setCurrentIndex(1);
    // The rectangle of an item is given in coordinates of the viewport, so the click goes there
    // and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item("wrap")).center());
    EXPECT_EQ(dlg->Text1->toPlainText(), TidyOptionTable::description(TidyOptionTable::rowOf("wrap")));
}

TEST_F(Options, LoadDefaultWritesTheFourLinesAtOnce)
{
    setFile("wrap: 72\r\noutput-file: x\r\n");
    // The first round ends with Cancel and the second with OK. Load Default has already written
    // the file by then, so Cancel does not bring the old lines back.
    for (bool ok : {false, true}) {
        open();
        dlg->Command2->click();
        EXPECT_EQ(fileBytes(), "indent: auto\r\nindent-spaces: 5\r\nforce-output: yes\r\ntidy-mark: no\r\n");
        EXPECT_EQ(shown("wrap"), "68");
        (ok ? dlg->OKButton : dlg->CancelButton)->click();
        // OK writes the same four lines once more and adds its closing CR LF, while Cancel leaves
        // the file as Load Default wrote it.
        EXPECT_EQ(fileBytes(), QByteArray("indent: auto\r\nindent-spaces: 5\r\nforce-output: yes\r\ntidy-mark: no\r\n") +
                                   (ok ? "\r\n" : ""));
        open();
        EXPECT_EQ(shown("indent"), "auto");
        EXPECT_EQ(shown("indent-spaces"), "5");
        EXPECT_EQ(shown("force-output"), "yes");
        EXPECT_EQ(shown("tidy-mark"), "no");
        // The loop stops before row 77 because itemOf(77) is null.
        for (int r = 0; r < 77; ++r)
            if (!QStringList{"indent", "indent-spaces", "force-output", "tidy-mark"}.contains(TidyOptionTable::name(r))) {
                EXPECT_EQ(tidyopfrm::valueOf(dlg->itemOf(r)), TidyOptionTable::defaultValue(r)) << r;
            }
        // Gives the second round a file that differs from the defaults, so that Load Default again
        // has something to replace.
        setFile("wrap: 72\r\n");
    }
}

TEST_F(Options, CancelAndTheCloseBoxWriteNothing)
{
    setFile("wrap: 72\r\n");
    open();
    edit("wrap");
    dlg->Text5->setText("90");
    // This accepts the value into the dialog, so there is a real change that Cancel has to throw
    // away.
    dlg->Command3->click();
    dlg->CancelButton->click();
    EXPECT_FALSE(dlg->isVisible());
    open();
    edit("wrap");
    dlg->Text5->setText("90");
    dlg->Command3->click();
    dlg->close();
    EXPECT_EQ(fileBytes(), "wrap: 72\r\n");
}

TEST_F(Options, AFailedWriteSaysSoAndTheDialogStaysOpen)
{
    // A folder where the file should be: nothing can replace it.
    QFile::remove(file());
    // This ASSERT matters: without the folder the write would succeed and there would be no
    // message to look for.
    ASSERT_TRUE(QDir().mkdir(file()));
    open();
    dlg->OKButton->click();
    // A count of exactly 1 also means that opening the dialog on such a folder gave no message of
    // its own.
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.startsWith("The options could not be saved to '" + file() + "'"));
    EXPECT_EQ(msgs.shown[0].title, "Quorvel XML Editor");
    // The dialog stays, so the user's changes are not lost with the failed write.
    EXPECT_TRUE(dlg->isVisible());
    dlg->Command2->click();
    EXPECT_EQ(msgs.shown.size(), 2u) << "Load Default says so too";
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST_F(Options, HugeBinaryOrUnreadableFilesLoadWithoutHarm)
{
    // Long lines, binary bytes, a lone CR and a lone LF; lines naming options among them.
    const QByteArray binary("\0\x01\xff\xfe\x80 bin: \xc3", 13);
    // The alt-text line ends in a lone CR and the binary line in a lone LF, so both kinds are met
    // in one file.
    QByteArray big = "indent: yes\r\n" + QByteArray(3000000, 'x') + "\r\nalt-text: " + QByteArray(2000000, 'y') +
                     "\r" + binary + "\n";
    // The indent line is missing here because the test sets it to no, its default, and all line
    // ends have become CR LF.
    QByteArray expected = QByteArray(3000000, 'x') + "\r\nalt-text: " + QByteArray(2000000, 'y') + "\r\n" + binary +
                          "\r\n";
    // Besides the two very long lines there are 20000 short ones, so work that grows with the
    // square of the line count would show in the time.
    for (int i = 0; i < 20000; ++i) {
        const QByteArray line = "line " + QByteArray::number(i) + ": " + QByteArray::number(i * 7) + "\r\n";
        big += line;
        expected += line;
    }
    setFile(big);
    QElapsedTimer t;
    t.start();
    open();
    // Lets waiting events such as painting run, so that their time is counted too.
    QTest::qWait(20);
    edit("indent");
    dlg->Combo1->setCurrentText("no");
    dlg->Command3->click();
    dlg->OKButton->click();
    EXPECT_LT(t.elapsed(), 20000);
    // The value reaches the list in full length; nothing is cut off.
    EXPECT_EQ(shown("alt-text").size(), 2000000);
    // Every other line as it was, CR LF after each; the edited one is gone (set to its default).
    EXPECT_TRUE(fileBytes() == expected + "\r\n") << fileBytes().size() << " " << expected.size();

    // A file that is not a regular file is refused without blocking, and said so.
    QFile::remove(file());
    // Opening a pipe for reading normally waits until somebody writes to it, and nobody does here.
    // A plain open would hang the dialog.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    msgs.shown.clear();
    open();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("could not be read")) << msgs.shown[0].text.toStdString();
    // A file that was refused counts as having no lines, so the default is shown.
    EXPECT_EQ(shown("indent"), "no");
}

TEST_F(Options, EditingChangesTheLinesByTheEditRule)
{
    setFile("indent: yes\r\n");
    open();
    edit("wrap");
    dlg->Text5->setText("72");
    dlg->Command3->click();
    EXPECT_EQ(shown("wrap"), "72");
    // wrap had no line because it was at its default of 68; the new value adds one at the end.
    EXPECT_EQ(dlg->OptionLines.texts(), (QStringList{"indent: yes", "wrap: 72"}));
    edit("indent");
    dlg->Combo1->setCurrentText("auto");
    dlg->Command3->click();
    // The old indent line is taken out and the new one appended, so the two lines have changed
    // places.
    EXPECT_EQ(dlg->OptionLines.texts(), (QStringList{"wrap: 72", "indent: auto"}));
    edit("wrap");
    dlg->Text5->setText("68");
    dlg->Command3->click();
    // 68 is the default, so the line of wrap goes away and none replaces it.
    EXPECT_EQ(dlg->OptionLines.texts(), (QStringList{"indent: auto"}));
    // The editor's Cancel changes nothing.
    edit("wrap");
    dlg->Text5->setText("99");
    dlg->Command4->click();
    EXPECT_EQ(shown("wrap"), "68");
    EXPECT_FALSE(dlg->Frame1->isVisible());
    // An editor left open when OK is pressed is dropped.
    edit("tab-size");
    dlg->Text5->setText("4");
    // Only Command3 takes over an edited value. The 4 typed for tab-size was never accepted, so it
    // is not in the file.
    dlg->OKButton->click();
    EXPECT_EQ(fileBytes(), "indent: auto\r\n\r\n");
}

TEST_F(Options, EachKindOpensItsOwnEditor)
{
    open();
    struct Case {
        const char* name;
        const char* editor;
        QStringList items;
    } cases[] = {
        {"indent", "Combo1", TidyOptionTable::items(EditAutoYesNo)},
        {"doctype", "Frame2", TidyOptionTable::items(EditDoctype)},
        {"char-encoding", "Combo2", TidyOptionTable::items(EditEncoding)},
        {"repeated-attributes", "Combo3", TidyOptionTable::items(EditRepeatedAttributes)},
        {"newline", "Combo4", TidyOptionTable::items(EditNewline)},
        {"show-errors", "Frame3", {}},
        {"alt-text", "Text3", {}},
        {"new-pre-tags", "Text4", {}},
        {"add-xml-decl", "Combo6", TidyOptionTable::items(EditYesNo)},
    };
    for (const Case& c : cases) {
        edit(c.name);
        EXPECT_TRUE(dlg->Frame1->isVisible()) << c.name;
        EXPECT_EQ(dlg->Frame1->title(), QString("Edit ") + c.name);
        // Exactly one control may show, so opening an editor also has to hide the one used in the
        // round before.
        EXPECT_EQ(shownEditors(), QStringList{c.editor}) << c.name;
        const int kind = int(TidyOptionTable::kind(TidyOptionTable::rowOf(c.name)));
        EXPECT_EQ(dlg->EditMode, kind);
        EXPECT_EQ(dlg->CurItem, item(c.name));
        EXPECT_EQ(dlg->Label1->text(), "Current: " + shown(c.name)) << c.name;
        // findChild() gives null where the editor is a frame or a text box, and the list check is
        // skipped. The drop-down inside the doctype frame is checked after the loop.
        if (auto* combo = dlg->findChild<QComboBox*>(c.editor)) {
            EXPECT_EQ(itemsOf(combo), c.items);
            EXPECT_FALSE(combo->isEditable());
        }
    }
    EXPECT_EQ(itemsOf(dlg->Combo5), TidyOptionTable::items(EditDoctype));
    // An option that cannot be edited leaves the editor open on the earlier one.
    edit("indent");
    // These options have kind -1. Pressing Edit on them selects them in the list but changes
    // neither the title nor CurItem.
    for (const char* fixed : {"input-xml", "output-html", "output-xhtml", "output-xml", "force-output", "tidy-mark"}) {
        edit(fixed);
        EXPECT_EQ(dlg->Frame1->title(), "Edit indent") << fixed;
        EXPECT_EQ(dlg->CurItem, item("indent"));
    }
    // The accepted value goes to CurItem, which is still indent, although other options have been
    // selected in the lists since.
    dlg->Combo1->setCurrentText("yes");
    dlg->Command3->click();
    EXPECT_EQ(shown("indent"), "yes");
    // A double click on an option edits it.
    QTreeWidget* list = dlg->ListView1[4];
    dlg->SSTab1->setCurrentIndex(4);
    const QPoint at = list->visualItemRect(item("quiet")).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dlg->Frame1->title(), "Edit quiet");
    // No selection: Edit does nothing.
    dlg->Command4->click();
    // clearSelection() leaves the current item as it was, and show-errors was made current in this
    // list above. Edit therefore has to look at the selection and not at the current item.
    dlg->ListView1[3]->clearSelection();
    dlg->Command1[3]->click();
    EXPECT_FALSE(dlg->Frame1->isVisible());
}

TEST_F(Options, ADropDownKeepsItsEarlierChoiceForAValueNotInIt)
{
    setFile("indent: sometimes\r\nnewline: LF\r\n");
    open();
    edit("indent");
    // "sometimes" is not among auto, yes and no, and the drop-down has made no earlier choice, so
    // nothing is selected.
    EXPECT_EQ(dlg->Combo1->currentIndex(), -1) << "none the first time";
    // The label is empty after its caption even though the file says "sometimes".
    EXPECT_EQ(dlg->Label1->text(), "Current: ");
    dlg->Command3->click();
    // Accepting replaces the value from the file with an empty one, so opening and confirming the
    // editor is a change here.
    EXPECT_EQ(shown("indent"), "") << "nothing chosen gives the empty value";
    edit("newline");
    dlg->Combo4->setCurrentText("CR");
    dlg->Command4->click();
    edit("output-bom");
    // output-bom has the same kind as indent and shares Combo1. Its value auto is in the list, so
    // it is selected although nothing was chosen there before.
    EXPECT_EQ(dlg->Combo1->currentText(), "auto");
}

TEST_F(Options, DoctypeOfTheUsersOwn)
{
    setFile("doctype: -//ME//DTD Mine//EN\r\n");
    open();
    edit("doctype");
    // The value is none of the fixed entries, so "(user)" is chosen and the value itself goes into
    // Text2.
    EXPECT_EQ(dlg->Combo5->currentText(), "(user)");
    EXPECT_TRUE(dlg->Text2->isEnabled());
    EXPECT_EQ(dlg->Text2->text(), "-//ME//DTD Mine//EN");
    EXPECT_EQ(dlg->Label1->text(), "Current: -//ME//DTD Mine//EN");
    dlg->Command3->click();
    // The old and new line are equal when the value is accepted as it was, so the edit rule leaves
    // the entry alone.
    EXPECT_EQ(dlg->OptionLines.texts(), QStringList{"doctype: -//ME//DTD Mine//EN"}) << "no change";
    edit("doctype");
    dlg->Combo5->setCurrentText("strict");
    // Text2 counts only together with "(user)"; for a fixed entry it is disabled.
    EXPECT_FALSE(dlg->Text2->isEnabled());
    EXPECT_EQ(dlg->Text2->text(), "-//ME//DTD Mine//EN") << "the user box keeps its text";
    dlg->Command3->click();
    EXPECT_EQ(dlg->OptionLines.texts(), QStringList{"doctype: strict"});
    edit("doctype");
    EXPECT_EQ(dlg->Label1->text(), "Current: strict");
    dlg->Combo5->setCurrentText("(user)");
    dlg->Text2->setText("-//X//Y");
    dlg->Command3->click();
    // The value is the content of Text2, and the word "(user)" itself is not stored.
    EXPECT_EQ(shown("doctype"), "-//X//Y");
    edit("doctype");
    dlg->Combo5->setCurrentText("auto");
    dlg->Command3->click();
    EXPECT_EQ(dlg->OptionLines.count(), 0) << "back to the default";
}

TEST_F(Options, NumberBoxAndItsSpinControl)
{
    open();
    edit("indent-spaces");
    EXPECT_EQ(dlg->Text5->text(), "2");
    // The text box and the spin control start from the same value, and each follows the other as
    // long as the text is a number in range.
    EXPECT_EQ(dlg->VScroll1->value(), 2);
    QTest::mouseClick(dlg->VScroll1->upArrow(), Qt::LeftButton);
    EXPECT_EQ(dlg->Text5->text(), "3");
    // The arrows give the focus back to the box, so the user can go on typing.
    EXPECT_EQ(dlg->focusWidget(), dlg->Text5);
    QTest::mouseClick(dlg->VScroll1->downArrow(), Qt::LeftButton);
    QTest::mouseClick(dlg->VScroll1->downArrow(), Qt::LeftButton);
    EXPECT_EQ(dlg->Text5->text(), "1");
    // A letter puts the spin control's value back.
    dlg->Text5->selectAll();
    // All text is selected, so the letter replaces the 1 and leaves no number. The value of the
    // spin control, still 1, is then put back.
    QTest::keyClicks(dlg->Text5, "x");
    EXPECT_EQ(dlg->Text5->text(), "1");
    QTest::keyClicks(dlg->Text5, "a");
    EXPECT_EQ(dlg->Text5->text(), "1");
    // Halves to the even neighbour; out of range leaves the spin control and the text.
    dlg->Text5->setText("2.5");
    // 2.5 lies between 2 and 3 and goes to 2; by the same rule 3.5 would give 4.
    EXPECT_EQ(dlg->VScroll1->value(), 2);
    dlg->Text5->setText("40");
    dlg->Text5->clear();
    EXPECT_EQ(dlg->Text5->text(), "40") << "the box is never left empty";
    dlg->Text5->selectAll();
    QTest::keyClicks(dlg->Text5, "40000");
    EXPECT_EQ(dlg->Text5->text(), "40000");
    // The digits arrive one at a time: 4, 40, 400 and 4000 are followed, but 40000 is above 32767
    // and the spin control stays at 4000.
    EXPECT_EQ(dlg->VScroll1->value(), 4000);
    dlg->Command3->click();
    // The saved value comes from the text box, so it can be larger than the spin control is able
    // to hold.
    EXPECT_EQ(shown("indent-spaces"), "40000");
    EXPECT_EQ(dlg->OptionLines.texts(), QStringList{"indent-spaces: 40000"});
    // The range ends at 0 and 32767.
    dlg->VScroll1->setValue(-5);
    EXPECT_EQ(dlg->VScroll1->value(), 0);
    dlg->VScroll1->setValue(40000);
    EXPECT_EQ(dlg->VScroll1->value(), 32767);
}

TEST_F(Options, TagListsAreNormalised)
{
    // A run of blanks and commas becomes a single ", ", so "a  b,,c" gives "a, b, c". A run at the
    // end is dropped, one at the start stays as in ", x", and blanks alone give an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"a,b", "a, b"},  {"p ,div", "p, div"}, {" x", ", x"}, {"p ", "p"}, {"   ", ""},
        {"a  b,,c", "a, b, c"}, {"", ""},
    };
    for (const auto& [typed, value] : cases)
        EXPECT_EQ(tidyopfrm::normaliseTags(typed), value) << typed;
    open();
    edit("new-inline-tags");
    dlg->Text4->setText("foo,bar  baz");
    dlg->Command3->click();
    EXPECT_EQ(dlg->OptionLines.texts(), QStringList{"new-inline-tags: foo, bar, baz"});
}

TEST_F(Options, ValuesCannotBreakIntoLinesOfTheirOwn)
{
    open();
    edit("alt-text");
    // The box takes several lines. Written as they are, the second and third would be read as
    // options of their own the next time the file is loaded.
    dlg->Text3->setText("picture\r\nwrite-back: yes\nerror-file: /etc/x");
    dlg->Command3->click();
    edit("doctype");
    dlg->Combo5->setCurrentText("(user)");
    // U+2028 and the vertical tab can also count as line breaks. The literal is split before "c"
    // because that letter is a hexadecimal digit and would otherwise become part of the escape.
    dlg->Text2->setText(QString("a") + QChar(0x2028) + "b\x0b" + "c");
    dlg->Command3->click();
    edit("new-pre-tags");
    dlg->Text4->setText("x\ny");
    dlg->Command3->click();
    dlg->OKButton->click();
    const QList<QByteArray> lines = fileBytes().split('\n');
    // Splitting at LF gives five parts: three option lines, the closing empty line with its CR,
    // and the empty rest after the last LF.
    EXPECT_EQ(lines.size(), 5) << fileBytes().toStdString();
    // A lone CR ends a line on loading as well, so it may not be left in front of "write-back"
    // either.
    EXPECT_FALSE(fileBytes().contains('\r' + QByteArray("w")));
    for (const QByteArray& l : lines) {
        EXPECT_FALSE(l.startsWith("write-back") || l.startsWith("error-file")) << l.toStdString();
        EXPECT_EQ(l.count('\r'), l.isEmpty() ? 0 : 1);
    }
    // A line break in a tag list separates names just as a blank or a comma does.
    EXPECT_EQ(shown("new-pre-tags"), "x, y");
}

TEST_F(Options, ShowSearchWidensTheWindowByThePanel)
{
    open();
    const int base = dlg->width();
    // Twips per pixel: there are 1440 twips to an inch, so at 96 dots per inch a pixel is 15
    // twips.
    const double tpp = 1440.0 / dlg->logicalDpiX();
    EXPECT_NEAR(dlg->BaseWidth, base * tpp, 1);
    dlg->Check1->click();
    // The new width is the base width, the panel and 100 twips more. The tolerance of 15 is one
    // pixel at 96 dots per inch, since the window can only have whole pixels.
    EXPECT_NEAR(dlg->width() * tpp, dlg->BaseWidth + dlg->Frame4->width() * tpp + 100, 15);
    EXPECT_LE(dlg->Frame4->geometry().right(), dlg->width());
    EXPECT_TRUE(dlg->Frame4->isVisible());
    dlg->Check1->click();
    // The second click has to give back the exact width, or the window would creep with every use.
    EXPECT_EQ(dlg->width(), base);
}

TEST_F(Options, FindListsTheOptionsWhoseDescriptionsHoldTheText)
{
    open();
    dlg->Check1->click();
    auto results = [this] {
        QStringList out;
        for (int i = 0; i < dlg->List5->count(); ++i)
            out << dlg->List5->item(i)->text();
        return out;
    };
    QTest::keyClicks(dlg->Text6, "INDENT");
    EXPECT_TRUE(dlg->cmdfind->isEnabled());
    dlg->cmdfind->click();
    const QStringList upper = results();
    dlg->Text6->setText("indent");
    dlg->cmdfind->click();
    // Both spellings find the same options in the same order, so case does not count in the
    // search.
    EXPECT_EQ(results(), upper);
    EXPECT_TRUE(upper.contains("indent-spaces"));
    // FindText holds the text as it was typed for the last search.
    EXPECT_EQ(dlg->FindText, "indent");
    // In row order.
    int last = -1;
    for (const QString& n : upper) {
        // Each row has to be larger than the one before, which also rules out an option listed
        // twice.
        EXPECT_GT(TidyOptionTable::rowOf(n), last);
        last = TidyOptionTable::rowOf(n);
    }

    // Enter runs Find, even with the button disabled and the text empty.
    dlg->Text6->clear();
    EXPECT_FALSE(dlg->cmdfind->isEnabled());
    QTest::keyClick(dlg->Text6, Qt::Key_Return);
    // Return in the search box may not reach the dialog's own buttons and close it.
    EXPECT_TRUE(dlg->isVisible());
    // An empty text is found in every description that has one: 78 rows less the four without.
    // output-file is among them although it has no item.
    EXPECT_EQ(dlg->List5->count(), 74);
    for (const char* none : {"merge-divs", "punctuation-wrap", "vertical-space", "gnu-emacs-file"})
        EXPECT_FALSE(results().contains(none));
    EXPECT_TRUE(msgs.shown.empty());

    dlg->Text6->setText("no such words anywhere");
    dlg->cmdfind->click();
    // The 74 results of the search before are removed even when the new one finds nothing.
    EXPECT_EQ(dlg->List5->count(), 0);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "Search text is not found!");
    EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Exclamation);
}

TEST_F(Options, AResultBringsItsOptionIntoView)
{
    open();
    dlg->Check1->click();
    dlg->Text6->setText("RIGHT MARGIN");
    dlg->cmdfind->click();
    ASSERT_GE(dlg->List5->count(), 1);
    // The match is exact because other option names contain "wrap" too. value(0) gives null for an
    // empty result, which the next line catches.
    QListWidgetItem* wrap = dlg->List5->findItems("wrap", Qt::MatchExactly).value(0);
    ASSERT_TRUE(wrap);
    QTest::mouseClick(dlg->List5->viewport(), Qt::LeftButton, {}, dlg->List5->visualItemRect(wrap).center());
    EXPECT_EQ(dlg->SSTab1->currentIndex(), 1);
    EXPECT_EQ(dlg->ListView1[1]->currentItem(), item("wrap"));
    EXPECT_TRUE(item("wrap")->isSelected());
    EXPECT_EQ(dlg->focusWidget(), dlg->ListView1[1]);
    EXPECT_EQ(dlg->Text1->toPlainText(), TidyOptionTable::description(TidyOptionTable::rowOf("wrap")));
    // The found words are marked in the description in its own spelling, although the search text
    // was in capitals.
    EXPECT_EQ(dlg->Text1->textCursor().selectedText(), "right margin");

    // Only output-file's description speaks of the standard output; it has no item.
    dlg->Text6->setText("standard output");
    dlg->cmdfind->click();
    ASSERT_EQ(dlg->List5->count(), 1);
    EXPECT_EQ(dlg->List5->item(0)->text(), "output-file");
    QTreeWidget* misc = dlg->ListView1[4];
    // Selecting quiet beforehand gives the list a selection, so the last check can tell whether
    // the click on output-file changed it.
    misc->setCurrentItem(item("quiet"));
    dlg->List5_Click(dlg->List5->item(0));
    // The click before had left tab 1 in front, so the dialog really has to switch here.
    EXPECT_EQ(dlg->SSTab1->currentIndex(), 4);
    EXPECT_EQ(dlg->focusWidget(), misc);
    EXPECT_EQ(misc->selectedItems(), QList<QTreeWidgetItem*>{item("quiet")}) << "nothing else is selected";
}
