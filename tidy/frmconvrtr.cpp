/*
 * Lets the user pick one of two conversions and passes the resulting text to TidyRun::clenupcod.
 * The well-formed route sends the host editor's text straight on, while the XML and XSL route
 * first runs a transformation, with the editor's text as one input and a file as the other. Both
 * routes write the same option file before calling clenupcod, so a failed write stops the run. The
 * radio buttons hold the state: their handlers decide which controls are usable, and
 * OKButton_Click and the conversions read them again when the user presses Convert.
 */
#include "tidy/frmconvrtr.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/mymod.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"
#include "tidy/tidyrun.h"

namespace {

// Returns the pointer it was given with its own type, so a control can be created, named and
// stored in a single expression.
template <typename W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// Why a document did not parse, for the message that the failed transformation gives.
QString parseProblem(const char* what, const qv::dom::Document& doc)
{
    const qv::dom::ParseError& e = doc.parseError();
    if (e.errorCode == 0)
        return {};
    QString where;
    if (e.line > 0)
        where = QStringLiteral(" (line %1, position %2)").arg(e.line).arg(e.linepos);
    return QString::fromLatin1(what) + " could not be read: " + e.reason.trimmed() + where;
}

}  // namespace

// Keeps a reference to run, so the TidyRun must outlive the dialog. The controls are created
// without a parent and get one when their layouts are attached to the dialog or to a group box.
frmconvrtr::frmconvrtr(TidyRun& run, QWidget* owner) : QDialog(owner), m_run(run)
{
    setObjectName("frmconvrtr");
    setWindowTitle("Convert and Tidy");
    // CustomizeWindowHint switches off the default title bar hints, so the ones wanted have to be
    // listed here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Option3 = named(new QRadioButton("Convert current code into Well-formed Code:"), "Option3");
    Label1 = named(new QLabel("Current Code:"), "Label1");
    Combo1 = named(new QComboBox, "Combo1");
    Combo1->addItems({"xml", "html", "xhtml"});
    Label2 = named(new QLabel("Output Code:"), "Label2");
    Combo2 = named(new QComboBox, "Combo2");
    Combo2->addItems({"Well-formed xml", "Well-formed html", "Well-formed xhtml"});
    Option4 = named(new QRadioButton("Convert XML + XSL into HTML:"), "Option4");

    for (int i = 0; i < 2; ++i) {
        Frame3[size_t(i)] = named(new QGroupBox(i == 0 ? "XML is:" : "XSL is:"), "Frame3_" + QString::number(i));
        Text2[size_t(i)] = named(new QLineEdit, "Text2_" + QString::number(i));
        Text2[size_t(i)]->setMinimumWidth(Text2[size_t(i)]->fontMetrics().averageCharWidth() * 36);
        Command1[size_t(i)] = named(new QPushButton("..."), "Command1_" + QString::number(i));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a path
        // box would then press one of them. The same is done for Convert and Cancel below.
        Command1[size_t(i)]->setAutoDefault(false);
        Command1[size_t(i)]->setFixedWidth(Command1[size_t(i)]->fontMetrics().horizontalAdvance("....") + 16);
    }
    Option1 = named(new QRadioButton("Current Code."), "Option1");
    Option2 = named(new QRadioButton("Select file:"), "Option2");
    Label3 = named(new QLabel("Select file:"), "Label3");
    OKButton = named(new QPushButton("Convert"), "OKButton");
    CancelButton = named(new QPushButton("Cancel"), "CancelButton");
    OKButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);

    // Well-formed group: the kinds side by side, under the option that selects them.
    auto* wellFormed = new QGridLayout;
    wellFormed->setContentsMargins(24, 0, 0, 0);
    wellFormed->addWidget(Label1, 0, 0);
    wellFormed->addWidget(Combo1, 0, 1);
    wellFormed->addWidget(Label2, 0, 2);
    wellFormed->addWidget(Combo2, 0, 3);
    wellFormed->setColumnStretch(1, 1);
    wellFormed->setColumnStretch(3, 2);
    wellFormed->setColumnMinimumWidth(2, 0);
    wellFormed->setHorizontalSpacing(8);

    // Option1 and Option2 become children of this group box, while Option3 and Option4 belong to
    // the dialog. Radio buttons exclude each other only among siblings, so the two pairs stay
    // independent.
    auto* xmlBox = new QGridLayout(Frame3[0]);
    xmlBox->addWidget(Option1, 0, 0, 1, 2);
    xmlBox->addWidget(Option2, 1, 0, 1, 2);
    xmlBox->addWidget(Text2[0], 2, 0);
    xmlBox->addWidget(Command1[0], 2, 1);
    auto* xslBox = new QGridLayout(Frame3[1]);
    xslBox->addWidget(Label3, 0, 0, 1, 2);
    xslBox->addWidget(Text2[1], 1, 0);
    xslBox->addWidget(Command1[1], 1, 1);
    // The spare row takes up the extra height, which keeps the label and path box at the top
    // beside the taller XML group.
    xslBox->setRowStretch(2, 1);
    // The stylesheet's path box goes away for "Current Code." but keeps its room.
    for (QWidget* w : {static_cast<QWidget*>(Text2[1]), static_cast<QWidget*>(Command1[1])}) {
        QSizePolicy p = w->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        w->setSizePolicy(p);
    }
    auto* xmlXsl = new QHBoxLayout;
    xmlXsl->setContentsMargins(24, 0, 0, 0);
    xmlXsl->addWidget(Frame3[0]);
    xmlXsl->addWidget(Frame3[1]);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto* all = new QVBoxLayout(this);
    // The dialog always takes the size its layout asks for, so hiding a control that kept no room
    // would make the window shrink.
    all->setSizeConstraint(QLayout::SetFixedSize);
    all->addWidget(Option3);
    all->addLayout(wellFormed);
    all->addSpacing(10);
    all->addWidget(Option4);
    all->addLayout(xmlXsl);
    all->addSpacing(6);
    all->addLayout(buttons);

    // Changing a choice toggles two buttons, one off and one on. Reacting only to the one switched
    // on runs the handler once, after the new state is in place.
    auto whenChecked = [this](QRadioButton* b, void (frmconvrtr::*handler)()) {
        connect(b, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                (this->*handler)();
        });
    };
    whenChecked(Option3, &frmconvrtr::Option3_Click);
    whenChecked(Option4, &frmconvrtr::Option3_Click);
    whenChecked(Option1, &frmconvrtr::Option1_Click);
    whenChecked(Option2, &frmconvrtr::Option1_Click);
    for (int i = 0; i < 2; ++i)
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    connect(OKButton, &QPushButton::clicked, this, &frmconvrtr::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmconvrtr::CancelButton_Click);
    Form_Load();
}

QString frmconvrtr::optionFile() { return TidyRun::workFile("default2.tidy"); }

void frmconvrtr::Form_Load()
{
    // Needs the connections made already, since these calls can fire the handlers. A button that
    // is already checked emits nothing, so both handlers are also called directly below. The path
    // boxes are not reset.
    Option3->setChecked(true);
    Option1->setChecked(true);
    Combo1->setCurrentIndex(0);
    Combo2->setCurrentIndex(0);
    Option3_Click();
    Option1_Click();
}

void frmconvrtr::Option3_Click()
{
    // Serves both outer options by reading the state rather than the sender. The path boxes are
    // not listed because they follow their group boxes.
    const bool wellFormed = Option3->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Combo1, Label2, Combo2})
        w->setEnabled(wellFormed);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame3[0], Frame3[1], Option1, Option2, Label3, Command1[1]})
        w->setEnabled(!wellFormed);
    // Runs in either mode: inside a disabled group box the button stays disabled whatever is set
    // here, and the setting takes effect once the group is enabled.
    Command1[0]->setEnabled(Option2->isChecked());
}

void frmconvrtr::Option1_Click()
{
    // The stylesheet takes whichever source the XML does not. With the XML as current code, its
    // file controls show; otherwise the label itself reads "Current Code." and they are hidden.
    const bool xmlIsText = Option1->isChecked();
    Label3->setText(xmlIsText ? "Select file:" : "Current Code.");
    Label3->setAlignment((xmlIsText ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    Text2[1]->setVisible(xmlIsText);
    Command1[1]->setVisible(xmlIsText);
    Command1[0]->setEnabled(Option2->isChecked());
}

void frmconvrtr::Command1_Click(int index)
{
    const qv::ui::FileDialogRequest req{false, "Open",
                                        index == 0 ? "XML Documents (*.xml)|*.xml|All files (*.*)|*.*"
                                                   : "XSLT Stylesheets (*.xsl;*.xslt)|*.xsl;*.xslt|All files (*.*)|*.*",
                                        QString(), QString()};
    // A name of a file that does not exist brings the dialog back.
    for (;;) {
        const QString path = qv::ui::fileDialog(this, req);
        // An empty path ends the loop and leaves the earlier text in the box.
        if (path.isEmpty())
            return;
        if (mymod::FileExists(path)) {
            Text2[size_t(index)]->setText(path);
            return;
        }
    }
}

void frmconvrtr::CancelButton_Click() { reject(); }

void frmconvrtr::OKButton_Click()
{
    if (Option3->isChecked())
        rnfrst();
    else
        convertXmlXsl();
}

void frmconvrtr::tell(const QString& text)
{
    qv::ui::msgBox(this, text, qv::ui::Buttons::OK, qv::ui::Icon::Information, mymod::kAppTitle);
}

// Takes the option lines without a final line break and adds it here. On failure the user has
// already been told, so callers just return.
bool frmconvrtr::writeOptionFile(const QString& lines)
{
    QString why;
    if (mymod::WriteBytesFile(optionFile(), (lines + QStringLiteral("\r\n")).toUtf8(), &why))
        return true;
    qv::ui::msgBox(this, "The option file '" + optionFile() + "' could not be written:\r\n" + why,
                   qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
    return false;
}

void frmconvrtr::rnfrst()
{
    static const char* const outputs[] = {"output-xml: yes", "output-html: yes", "output-xhtml: yes"};
    const QString first = Combo1->currentIndex() == 0 ? "input-xml: yes" : "input-xml: no";
    // The order of outputs must match the items of Combo2. The clamp turns the index -1 of an
    // empty selection into 0. With html and "Well-formed xhtml" chosen, the file holds "input-xml:
    // no" and "output-xhtml: yes".
    const QString second = QString::fromLatin1(outputs[std::clamp(Combo2->currentIndex(), 0, 2)]);
    if (!writeOptionFile(first + "\r\n" + second))
        return;
    // The dialog stays open when clenupcod returns false, so the choices can be changed. For a
    // visible QDialog, close() ends in reject(), so the result code is the same as after Cancel.
    if (m_run.clenupcod(m_run.host().hostEditor()->text()))
        close();
}

void frmconvrtr::convertXmlXsl()
{
    qv::dom::Document xml, xsl;
    const QString text = m_run.host().hostEditor()->text();
    // One side is the current text, the other a file that must exist.
    const int side = Option1->isChecked() ? 1 : 0;
    // side is the index of the file input: 1 for the stylesheet, 0 for the XML. After the message
    // the browse dialog opens for that side, and the user has to press Convert again.
    if (!mymod::FileExists(Text2[size_t(side)]->text())) {
        tell(side == 1 ? "You need to select a valid XSL file!" : "You need to select a valid XML file!");
        Command1_Click(side);
        return;
    }
    (side == 1 ? xml : xsl).loadXML(text);
    (side == 1 ? xsl : xml).load(Text2[size_t(side)]->text());
    // The whole result document, as the stylesheet's output method writes it.
    QString result, error;
    // Load results are not checked above; each document keeps its parse error, and a failed
    // transformation collects both along with its own message.
    if (!qv::dom::transform(xml, xsl, result, error)) {
        QStringList why{parseProblem("The XML document", xml), parseProblem("The XSL stylesheet", xsl), error};
        // Removes the entries with nothing to report, so the message has no blank lines.
        why.removeAll(QString());
        tell(why.join("\r\n"));
        return;
    }
    // Written only after the transformation has succeeded, so a failed one leaves the option file
    // as it was.
    if (!writeOptionFile("output-html: yes"))
        return;
    if (m_run.clenupcod(result))
        close();
}
