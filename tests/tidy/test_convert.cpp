// Convert and Tidy: the dialog's choices, its messages, and real conversions by the
// real runner and HTML Tidy.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "platform/dom/xmldom.h"
#include "tests/tidy/tidytesthost.h"
#include "tidy/frmconvrtr.h"
#include "tidy/tidyopfrm.h"

// Makes GoogleTest show a QString as quoted text in failures. It is found by argument-dependent
// lookup, so it has to sit in QString's own namespace, the global one, and not in the unnamed
// namespace below.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The b, p, body and html elements are left open, so their closing tags in a result can come only
// from the conversion.
const QByteArray kMessyHtml = "<html><head><title>t</title><body><p>one<br>two<p><b>three\r\n";

// Makes one paragraph of each list/item, so kList yields a paragraph for alpha and one for beta.
const QByteArray kStylesheet =
    "<?xml version=\"1.0\"?>\r\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
    "<xsl:output method=\"html\"/>\r\n"
    "<xsl:template match=\"/\"><html><body><xsl:for-each select=\"list/item\"><p><xsl:value-of select=\".\"/>"
    "</p></xsl:for-each></body></html></xsl:template>\r\n"
    "</xsl:stylesheet>\r\n";
const QByteArray kList = "<?xml version=\"1.0\"?>\r\n<list><item>alpha</item><item>beta</item></list>\r\n";

// Member order matters. The scratch folders are in place before the host and the runner are built,
// run refers to host and so follows it, and dlg, which uses both, comes last and is destroyed
// first.
class Convert : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    qvtest::FileDialogScript files;
    tidytest::Host host;
    TidyRun run{host};
    std::unique_ptr<frmconvrtr> dlg;
    QString work(const char* name) const { return scratch.app() + "/tdyex/" + name; }
    // Each call builds a new dialog with its starting choices and then destroys the previous one,
    // so a reference from an earlier call is no longer valid.
    frmconvrtr& open()
    {
        dlg = std::make_unique<frmconvrtr>(run, &host.window);
        dlg->show();
        return *dlg;
    }
    QString file(const char* name, const QByteArray& bytes) const
    {
        qvtest::writeFile(scratch.path(name), bytes);
        return scratch.path(name);
    }
    // Runs the conversion and waits for the result in the editor.
    QString convert()
    {
        // The click starts the run and the result comes later, hence the wait for pending() to
        // clear. A message box at this point means the conversion was refused, so msgs.shown must
        // be empty before the call.
        dlg->OKButton->click();
        EXPECT_TRUE(msgs.shown.empty()) << (msgs.shown.empty() ? "" : msgs.shown[0].text.toStdString());
        EXPECT_TRUE(tidytest::waitFor([this] { return !run.pending(); }));
        return host.editor->text();
    }
    static bool wellFormed(const QString& text)
    {
        qv::dom::Document d;
        return d.loadXML(text);
    }
};

}  // namespace

TEST_F(Convert, OpensOnTheWellFormedConversion)
{
    frmconvrtr& d = open();
    EXPECT_EQ(d.windowTitle(), "Convert and Tidy");
    EXPECT_TRUE(d.Option3->isChecked());
    // Checked although disabled: it is the choice already in force when Option4 enables its group.
    EXPECT_TRUE(d.Option1->isChecked());
    EXPECT_EQ(d.Combo1->currentText(), "xml");
    EXPECT_EQ(d.Combo2->currentText(), "Well-formed xml");
    EXPECT_EQ(d.Combo1->count(), 3);
    EXPECT_EQ(d.Combo2->itemText(2), "Well-formed xhtml");
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(d.Frame3[0]), static_cast<QWidget*>(d.Frame3[1]),
                       static_cast<QWidget*>(d.Option1), static_cast<QWidget*>(d.Option2),
                       static_cast<QWidget*>(d.Label3), static_cast<QWidget*>(d.Command1[0]),
                       static_cast<QWidget*>(d.Command1[1])})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(d.Combo1->isEnabled());
    EXPECT_TRUE(d.Text2[0]->text().isEmpty());
    EXPECT_EQ(d.Label3->text(), "Select file:");
    EXPECT_EQ(d.OKButton->text(), "Convert");
    EXPECT_EQ(d.layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
}

TEST_F(Convert, TheGroupsAndTheStylesheetLabelFollowTheChoices)
{
    frmconvrtr& d = open();
    // Option4 switches from tidying the code to applying a stylesheet. Under it, Option1 takes the
    // XML from the editor and the stylesheet from a file, while Option2 takes the XML from a file
    // and the stylesheet from the editor.
    d.Option4->click();
    EXPECT_FALSE(d.Combo1->isEnabled());
    EXPECT_FALSE(d.Label2->isEnabled());
    EXPECT_TRUE(d.Frame3[1]->isEnabled());
    EXPECT_TRUE(d.Command1[1]->isEnabled());
    EXPECT_FALSE(d.Command1[0]->isEnabled()) << "only for an XML file";
    d.Option2->click();
    EXPECT_TRUE(d.Command1[0]->isEnabled());
    EXPECT_EQ(d.Label3->text(), "Current Code.");
    EXPECT_TRUE(d.Label3->alignment() & Qt::AlignHCenter);
    // The stylesheet field and its button are hidden here, while the XML button is merely disabled
    // in the opposite case.
    EXPECT_FALSE(d.Text2[1]->isVisible());
    EXPECT_FALSE(d.Command1[1]->isVisible());
    d.Option1->click();
    EXPECT_EQ(d.Label3->text(), "Select file:");
    EXPECT_TRUE(d.Label3->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(d.Text2[1]->isVisible());
    EXPECT_TRUE(d.Command1[1]->isVisible());
    EXPECT_FALSE(d.Command1[0]->isEnabled());
    d.Option3->click();
    EXPECT_TRUE(d.Combo1->isEnabled());
    EXPECT_FALSE(d.Frame3[0]->isEnabled());
}

TEST_F(Convert, BrowsingAsksAgainForAFileThatDoesNotExist)
{
    frmconvrtr& d = open();
    const QString xsl = file("s.xsl", kStylesheet);
    // The first path does not exist, so the file dialog has to come up a second time, which makes
    // two requests for one click.
    files.answers = {scratch.path("missing.xsl"), xsl};
    d.Command1_Click(1);
    ASSERT_EQ(files.shown.size(), 2u);
    EXPECT_EQ(files.shown[0].title, "Open");
    EXPECT_FALSE(files.shown[0].save);
    EXPECT_EQ(files.shown[0].filter, "XSLT Stylesheets (*.xsl;*.xslt)|*.xsl;*.xslt|All files (*.*)|*.*");
    EXPECT_EQ(d.Text2[1]->text(), xsl);
    // An empty path is a cancel and must leave the field as it was. The two earlier requests are
    // still recorded, hence back() below.
    files.answers = {""};
    d.Command1_Click(0);
    EXPECT_EQ(files.shown.back().filter, "XML Documents (*.xml)|*.xml|All files (*.*)|*.*");
    EXPECT_EQ(d.Text2[0]->text(), "") << "cancelled";
}

TEST_F(Convert, AMissingFileIsAskedForAndNothingRuns)
{
    // The option file is written when a conversion starts, so unchanged bytes show that a refused
    // one got no further. The comparison also holds if the file is absent, as both reads are then
    // empty.
    const QByteArray before = qvtest::readFile(work("default2.tidy"));
    for (bool xmlFromFile : {false, true}) {
        msgs.shown.clear();
        files.shown.clear();
        frmconvrtr& d = open();
        d.Option4->click();
        (xmlFromFile ? d.Option2 : d.Option1)->click();
        d.OKButton->click();
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text,
                  xmlFromFile ? "You need to select a valid XML file!" : "You need to select a valid XSL file!");
        EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Information);
        // The message is followed by the dialog for the file that is lacking. With no scripted
        // answer it is cancelled, and the conversion is dropped.
        ASSERT_EQ(files.shown.size(), 1u);
        EXPECT_TRUE(files.shown[0].filter.startsWith(xmlFromFile ? "XML Documents" : "XSLT Stylesheets"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(run.pending());
        EXPECT_EQ(qvtest::readFile(work("default2.tidy")), before);
    }
}

TEST_F(Convert, AFailingTransformationSaysWhyAndTheDialogStaysOpen)
{
    const QByteArray before = qvtest::readFile(work("default2.tidy"));
    // Each case fails at a different stage: a stylesheet that does not parse, one that parses but
    // is not XSLT, and a good stylesheet with a broken document.
    struct Case {
        QByteArray stylesheet;
        QByteArray document;
        const char* said;
    } cases[] = {
        {"<xsl:stylesheet", kList, "The XSL stylesheet could not be read"},
        {"<?xml version=\"1.0\"?><notxslt/>", kList, "not a valid XSLT stylesheet"},
        {kStylesheet, "<list><item>", "The XML document could not be read"},
    };
    for (const Case& c : cases) {
        msgs.shown.clear();
        // The document goes into the editor because a new dialog has Option1 checked, which reads
        // the XML from there.
        host.editor->setText(QString::fromUtf8(c.document));
        frmconvrtr& d = open();
        d.Option4->click();
        d.Text2[1]->setText(file("bad.xsl", c.stylesheet));
        d.OKButton->click();
        ASSERT_EQ(msgs.shown.size(), 1u) << c.said;
        EXPECT_TRUE(msgs.shown[0].text.contains(c.said)) << msgs.shown[0].text.toStdString();
        EXPECT_EQ(msgs.shown[0].title, "Quorvel XML Editor");
        EXPECT_TRUE(d.isVisible());
        EXPECT_FALSE(run.pending());
        EXPECT_EQ(qvtest::readFile(work("default2.tidy")), before);
    }
}

TEST_F(Convert, CancelWritesNothingAndAFailedWriteStartsNothing)
{
    const QByteArray before = qvtest::readFile(work("default2.tidy"));
    // A choice is changed first, so that Cancel has something to discard.
    open().Combo1->setCurrentIndex(1);
    dlg->CancelButton->click();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(qvtest::readFile(work("default2.tidy")), before);
    EXPECT_FALSE(run.pending());

    QFile::remove(work("default2.tidy"));
    // A folder in place of the option file makes the write fail whatever rights the user has; a
    // read-only file would not stop root.
    ASSERT_TRUE(QDir().mkpath(work("default2.tidy") + "/x"));
    open().OKButton->click();
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("could not be written")) << msgs.shown[0].text.toStdString();
    EXPECT_FALSE(run.pending());
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(Convert, MessyHtmlBecomesEachKindOfWellFormedCode)
{
    // output is the index in Combo2 and lines is the entire option file expected for it. The html
    // source accounts for the input-xml line, and the index decides the second one.
    struct Case {
        int output;
        const char* lines;
    } cases[] = {
        {0, "input-xml: no\r\noutput-xml: yes\r\n"},
        {1, "input-xml: no\r\noutput-html: yes\r\n"},
        {2, "input-xml: no\r\noutput-xhtml: yes\r\n"},
    };
    for (const Case& c : cases) {
        host.editor->setText(QString::fromUtf8(kMessyHtml));
        frmconvrtr& d = open();
        d.Combo1->setCurrentText("html");
        d.Combo2->setCurrentIndex(c.output);
        const QString out = convert();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(qvtest::readFile(work("default2.tidy")), c.lines);
        // The runner's input is the editor text plus one more line end, so text that already ends
        // in one is stored with two.
        EXPECT_EQ(qvtest::readFile(work("i.txt")), kMessyHtml + "\r\n");
        EXPECT_TRUE(out.contains("<b>three</b>")) << out.toStdString();
        switch (c.output) {
        case 0:
            EXPECT_TRUE(wellFormed(out)) << out.toStdString();
            // The namespace is what sets xhtml apart from plain xml, so it must be absent here and
            // present in the last case.
            EXPECT_FALSE(out.contains("xmlns"));
            break;
        case 1:
            EXPECT_TRUE(out.contains("<br>"));
            EXPECT_FALSE(out.contains("<br />"));
            // A br without a closing slash is correct html but not well-formed XML.
            EXPECT_FALSE(wellFormed(out));
            break;
        default:
            EXPECT_TRUE(out.contains("xmlns=\"http://www.w3.org/1999/xhtml\""));
            EXPECT_TRUE(out.contains("<br />"));
            EXPECT_TRUE(wellFormed(out)) << out.toStdString();
        }
        // One undo must bring back the whole source, so the result has to enter the editor as a
        // single step.
        host.editor->undo();
        EXPECT_EQ(host.editor->text(), QString::fromUtf8(kMessyHtml));
    }
}

TEST_F(Convert, XmlWithAStylesheetBecomesHtml)
{
    for (bool xmlFromFile : {false, true}) {
        host.editor->setText(QString::fromUtf8(xmlFromFile ? kStylesheet : kList));
        frmconvrtr& d = open();
        d.Combo2->setCurrentIndex(2);  // has no say here
        d.Option4->click();
        if (xmlFromFile) {
            d.Option2->click();
            d.Text2[0]->setText(file("list.xml", kList));
        } else {
            d.Text2[1]->setText(file("list.xsl", kStylesheet));
        }
        const QString out = convert();
        // With a stylesheet the option file has just this line: no input-xml setting, and html
        // although Combo2 stands on xhtml.
        EXPECT_EQ(qvtest::readFile(work("default2.tidy")), "output-html: yes\r\n");
        EXPECT_TRUE(out.contains("<p>alpha</p>")) << out.toStdString();
        EXPECT_TRUE(out.contains("<p>beta</p>"));
        EXPECT_TRUE(out.contains("</html>"));
        EXPECT_FALSE(out.contains("<?xml"));
    }
}

TEST_F(Convert, CharactersSurviveWhateverTheOptionFileSaysOfEncodings)
{
    // U+00E9, U+20AC and U+4E2D. Latin-1 holds the first but not the second, Windows-1252 holds
    // both, and neither holds the third, so using the configured encoding would damage at least
    // one.
    const QString chars = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");
    for (const char* setting : {"char-encoding: latin1", "output-encoding: win1252", "input-encoding: mac", ""}) {
        qvtest::writeFile(work("default.tidy"), QByteArray(setting) + "\r\nnumeric-entities: yes\r\n");
        host.editor->setText("<title>t</title><p>" + chars + "</p>");
        frmconvrtr& d = open();
        d.Combo1->setCurrentText("html");
        d.Combo2->setCurrentText("Well-formed xhtml");
        QString out = convert();
        // With numeric-entities on, the characters may come back as decimal references: 0xE9 is
        // 233, 0x20AC is 8364 and 0x4E2D is 20013. Turning these back lets either form pass.
        out.replace("&#233;", QChar(0xE9)).replace("&#8364;", QChar(0x20AC)).replace("&#20013;", QChar(0x4E2D));
        EXPECT_TRUE(out.contains("<p>" + chars + "</p>")) << setting << out.toStdString();
    }
}

TEST_F(Convert, OptionsTheDialogWroteTakeEffect)
{
    // Starting without the file leaves just the three options set below to be expected in it.
    QFile::remove(work("default.tidy"));
    {
        tidyopfrm options;
        options.show();
        // Goes through the dialog as a user would: bring up the option's tab, select its row,
        // press that tab's Command1, fill the field that suits the option's kind, then press
        // Command3.
        auto set = [&](const char* name, const QString& value) {
            const int row = TidyOptionTable::rowOf(name);
            const int tab = TidyOptionTable::tabOf(row);
            options.SSTab1->setCurrentIndex(tab);
            options.ListView1[size_t(tab)]->setCurrentItem(options.itemOf(row));
            options.Command1_Click(tab);
            if (TidyOptionTable::kind(row) == EditNumber)
                options.Text5->setText(value);
            else
                options.Combo1->setCurrentText(value);
            options.Command3_Click();
        };
        set("indent", "yes");
        set("indent-spaces", "5");
        set("wrap", "40");
        options.OKButton->click();
    }
    EXPECT_EQ(qvtest::readFile(work("default.tidy")), "indent: yes\r\nindent-spaces: 5\r\nwrap: 40\r\n\r\n");

    // Forty words of five characters make 200, so lines of at most 40 need at least five, the
    // minimum checked below.
    host.editor->setText("<title>t</title><div><p>" + QString("word ").repeated(40) + "</p></div>");
    frmconvrtr& d = open();
    d.Combo1->setCurrentText("html");
    d.Combo2->setCurrentText("Well-formed html");
    const QStringList lines = convert().split('\n');
    int wrapped = 0;
    bool fiveSpaces = false;
    for (QString l : lines) {
        // Splitting at the line feed can leave a carriage return, which would count towards the
        // length.
        l.remove('\r');
        if (l.contains("word")) {
            ++wrapped;
            EXPECT_LE(l.size(), 40) << l.toStdString();
        }
        // Looks for a tag after exactly five spaces, one level of the indent set above; a single
        // such line is enough.
        fiveSpaces |= l.startsWith("     <") && !l.startsWith("      ");
    }
    EXPECT_GE(wrapped, 5);
    EXPECT_TRUE(fiveSpaces) << lines.join('\n').toStdString();
}
