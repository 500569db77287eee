/*
 * Runs a window in which the user tries another file against the current document and sees the
 * result in a browser. The constructor builds three pages, then Form_Load shows the address of the
 * document's copy and takes a number for a second copy, which holds the text of CodeMax1. When the
 * Preview page shows, refrs writes both copies and navigates to the second; window activation, a
 * tab change and the Refresh button lead there. Form_Resize sizes the controls of the page that
 * shows. Closing goes through Form_Unload, which removes the second copy and emits unloaded.
 */
#include "mainwindow/frmprview.h"

#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QWebEngineView>

#include "core/document.h"
#include "core/icons.h"
#include "core/mymod.h"
#include "editor/settingsstore.h"
#include "mainwindow/toolbar.h"
#include "core/twips.h"
#include "platform/browser/webbrowser.h"
#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"

namespace {


// Places that the layout does not change, in twips.
constexpr int kPictureLeft = 60;
constexpr int kTabLeft = 30, kTabTop = 60;
constexpr int kCloseW = 1215, kCloseH = 375;
constexpr int kMargin = 120;
constexpr int kFrame1Top = 60;
constexpr int kLabel2Top = 300, kLabel2H = 420;
constexpr int kText1Top = 750, kBoxH = 420;
constexpr int kFrame2Top = 1300, kFrame2H = 2220;
// Row i of the tag boxes starts at 380 + i * 600 twips: 380, 980 and 1580. With a box height of
// 420 the last row ends at 2000, inside the frame's 2220; a fourth row would not fit.
constexpr int kTagTop = 380, kTagStep = 600, kTagLabelW = 1700, kTagLeft = 1880;
constexpr int kLabel1H = 420;
constexpr int kText2Top = 600, kText2H = 330, kCommand1W = 375;
constexpr int kEditorTop = 1080;
constexpr int kStartW = 9600, kStartH = 7200;

// Makes a one-line display box whose text can be selected and copied but not edited. With no
// wrapping and no scroll bars, the end of a long address is reached by moving the selection.
QTextEdit* richBox(QWidget* parent, const char* name)
{
    auto* box = new QTextEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAcceptRichText(false);
    box->setReadOnly(true);
    // Comes after setReadOnly, which in Qt resets these flags to mouse selection alone; in the
    // other order the keyboard could not select.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setLineWrapMode(QTextEdit::NoWrap);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

frmprview::frmprview(DocumentCore& core) : QWidget(nullptr, Qt::Window), m_core(core)
{
    setObjectName("frmprview");
    setWindowTitle("Assigned file Preview");
    // close() therefore also leads to deletion, later, from the event loop; a pointer kept
    // elsewhere has to be dropped when unloaded is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(qv::icons::logo(64)));

    Picture1 = new QWidget(this);
    Picture1->setObjectName("Picture1");
    SSTab1 = new QTabWidget(Picture1);
    SSTab1->setObjectName("SSTab1");
    buildTabs();
    cmdcancel = new QPushButton("Close", this);
    cmdcancel->setObjectName("cmdcancel");
    connect(cmdcancel, &QPushButton::clicked, this, &frmprview::cmdcancel_Click);

    const auto px = [this](int tw) { return qv::toPixels(this, tw); };
    Picture1->move(px(kPictureLeft), 0);
    SSTab1->move(px(kTabLeft), px(kTabTop));
    cmdcancel->resize(px(kCloseW), px(kCloseH));
    resize(px(kStartW), px(kStartH));
    Form_Load();
}

frmprview::~frmprview() = default;

void frmprview::buildTabs()
{
    const auto px = [this](int tw) { return qv::toPixels(this, tw); };

    // Tab 0: the document's address and the tags.
    auto* page0 = new QWidget;
    page0->setObjectName("SSTab1_page0");
    Frame1 = new QGroupBox("You can assign your Document to another file, and see the changes.", page0);
    Frame1->setObjectName("Frame1");
    Frame1->move(px(kMargin), px(kFrame1Top));
    Label2 = label(Frame1, "Label2",
                   "Your Document location is (this is the temporary location of the Document you are "
                   "working on):");
    Label2->setGeometry(px(kMargin), px(kLabel2Top), px(6000), px(kLabel2H));
    Text1 = richBox(Frame1, "Text1");
    Text1->setGeometry(px(kMargin), px(kText1Top), px(6000), px(kBoxH));
    Frame2 = new QGroupBox("Here are some Tags you can use in your code:", Frame1);
    Frame2->setObjectName("Frame2");
    Frame2->setGeometry(px(kMargin), px(kFrame2Top), px(6000), px(kFrame2H));
    const char* captions[3] = {"Assign as DTD:", "Assign as XSLT:", "Assign as CSS:"};
    for (int i = 0; i < 3; ++i) {
        Label3[i] = label(Frame2, "", captions[i]);
        Label3[i]->setObjectName("Label3_" + QString::number(i));
        Label3[i]->setGeometry(px(kMargin), px(kTagTop + 60 + i * kTagStep), px(kTagLabelW), px(kBoxH));
        RichTextBox1[i] = richBox(Frame2, "");
        RichTextBox1[i]->setObjectName("RichTextBox1_" + QString::number(i));
        RichTextBox1[i]->setGeometry(px(kTagLeft), px(kTagTop + i * kTagStep), px(4000), px(kBoxH));
    }

    // Tab 1: the assigned file.
    auto* page1 = new QWidget;
    page1->setObjectName("SSTab1_page1");
    Label1 = label(page1, "Label1",
                   "You can select the file you would like to assign your Document to, (no changes will "
                   "be made to this file):");
    Label1->setGeometry(px(kMargin), px(kMargin), px(6000), px(kLabel1H));
    Text2 = new QLineEdit(page1);
    Text2->setObjectName("Text2");
    Text2->setGeometry(px(kMargin), px(kText2Top), px(5500), px(kText2H));
    Command1 = new QPushButton("...", page1);
    Command1->setObjectName("Command1");
    Command1->setGeometry(px(5700), px(kText2Top), px(kCommand1W), px(kText2H));
    connect(Command1, &QPushButton::clicked, this, &frmprview::Command1_Click);
    CodeMax1 = new qv::editor::CodeMax(page1);
    CodeMax1->setObjectName("CodeMax1");
    CodeMax1->setLanguage("XML");
    CodeMax1->move(px(kMargin), px(kEditorTop));

    // Tab 2: the preview.
    auto* page2 = new QWidget;
    page2->setObjectName("SSTab1_page2");
    Toolbar3 = new qv::KeyedToolBar("Toolbar3", page2);
    Toolbar3->addGap();
    Toolbar3->addButton("back", "Go Back", qv::icons::forKey("back"));
    Toolbar3->addButton("forward", "Go Forward", qv::icons::forKey("forward"));
    Toolbar3->addGap();
    Toolbar3->addButton("refreash", "Refresh", qv::icons::forKey("refreash"));
    Toolbar3->adjustSize();
    connect(Toolbar3, &qv::KeyedToolBar::buttonClick, this, &frmprview::Toolbar3_ButtonClick);
    WebBrowser1 = new qv::browser::WebBrowser(page2);
    WebBrowser1->setObjectName("WebBrowser1");
    WebBrowser1->move(0, Toolbar3->sizeHint().height());

    SSTab1->blockSignals(true);
    SSTab1->addTab(page0, "Properties        ");
    SSTab1->addTab(page1, "Assigned file        ");
    SSTab1->addTab(page2, "Preview        ");
    SSTab1->setCurrentIndex(0);
    SSTab1->blockSignals(false);
    // Connected after the pages are in and page 0 is current, so filling the tabs does not reach
    // this handler and m_lastTab rightly starts at 0. Qt reports the new index alone, hence the
    // remembered one.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int now) {
        const int previous = m_lastTab;
        m_lastTab = now;
        SSTab1_Click(previous);
    });
}

// Turns the copy's path into text that can stand both in a quoted attribute and as an address.
// With curpath "C:\Temp\my file.xml" and prvnum 3 the result is C:/Temp/my%20file.xml3.
QString frmprview::documentAddress(const QString& curpath, int prvnum)
{
    QString path = curpath + QString::number(prvnum);
    // A relative path would be taken from the assigned-file copy's folder.
    if (QFileInfo(path).isRelative())
        path = QDir::current().absoluteFilePath(path);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Blanks, and what would end the address or the tag's quoted text, as %HH.
    QString out;
    // The % sign is encoded too, or a name containing %41 would be decoded to another name. Two
    // digits are enough because the encoded characters are all below 0x80: & is 0x26 and gives
    // %26, a tab gives %09, and toUpper turns %3c into %3C. Other characters, non-ASCII ones
    // included, pass unchanged.
    for (const QChar c : path) {
        if (c == ' ' || c == '%' || c == '#' || c == '?' || c == '"' || c == '&' || c == '<' || c == '>' ||
            c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString frmprview::assignedCopyPath() const
{
    return mymod::prevpath + QString::number(asgnum);
}

void frmprview::Form_Load()
{
    const QString address = documentAddress(mymod::curpath, mymod::prvnum);
    Text1->setPlainText(address);
    // A valid XML document has the DOCTYPE name as its root element, so Element_1 fits only a file
    // whose root is called that. The address can go between the quotes as it is, since
    // documentAddress has encoded any quote mark.
    RichTextBox1[0]->setPlainText("<!DOCTYPE Element_1 SYSTEM \"" + address + "\">");
    // The stylesheet instruction in its standard name, which every current parser accepts.
    RichTextBox1[1]->setPlainText("<?xml-stylesheet type=\"text/xsl\" href=\"" + address + "\"?>");
    RichTextBox1[2]->setPlainText("<?xml-stylesheet type=\"text/css\" href=\"" + address + "\"?>");
    // Has to be set before assignedCopyPath() is used: refrs and Form_Unload rely on the same
    // number, so that the file written is the file removed.
    asgnum = mymod::FreeFileIndex(mymod::prevpath);
    mymod::LoadEditorSettings(CodeMax1);
}

void frmprview::refrs()
{
    if (SSTab1->currentIndex() != 2)
        return;
    const QString preview = m_core.previewCopyPath();
    const QString assigned = assignedCopyPath();
    QString why;
    WebBrowser1->setSilent(true);
    // Never show another file's content under a copy's name: a copy that cannot be
    // written is reported in the page.
    if (!mymod::WriteDocumentFile(preview, m_core.currentCopyUtf8(), &why)) {
        showFailure(preview, why);
        return;
    }
    // Both copies have to be on disk before navigating, since the assigned text may refer to the
    // document's copy. What is written is the editor's text, not the file it was opened from, so
    // unsaved edits show in the preview.
    if (!mymod::WriteDocumentFile(assigned, CodeMax1->text(), &why)) {
        showFailure(assigned, why);
        return;
    }
    WebBrowser1->navigate(assigned);
}

// Puts the message into the page in place of a file. Path and reason are escaped together, so a <
// or & in a file name shows as text instead of being read as markup.
void frmprview::showFailure(const QString& path, const QString& why)
{
    WebBrowser1->view()->setHtml("<html><body><p>" + ("The copy could not be written to '" + path + "': " + why).toHtmlEscaped() +
                                 "</p></body></html>");
}

void frmprview::Form_Activate()
{
    refrs();
}

// Form_Resize lays out just the page that shows, so a newly chosen page gets its sizes here before
// the browser is loaded.
void frmprview::SSTab1_Click(int)
{
    Form_Resize();
    refrs();
}

void frmprview::Form_Resize()
{
    if (isMinimized())
        return;
    const double tpp = qv::twipsPerPixel(this);
    // Rounds to the nearest pixel. At 15 twips per pixel a frame 640 pixels wide is 9600 twips;
    // less 130 that is 9470, and 631.3 becomes 631 for Picture1.
    const auto px = [tpp](double tw) { return int(tw / tpp + 0.5); };
    const auto tw = [tpp](int p) { return p * tpp; };
    // A size that comes out negative is refused; the control keeps its size.
    const auto setW = [](QWidget* w, int v) { if (v >= 0) w->resize(v, w->height()); };
    const auto setH = [](QWidget* w, int v) { if (v >= 0) w->resize(w->width(), v); };

    // Works from the outside in, as the later sizes are derived from those just set: Picture1 at
    // 631 pixels gives SSTab1 (9465 - 60) / 15 = 627.
    setW(Picture1, px(tw(frameGeometry().width()) - 130));
    setH(Picture1, px(tw(height()) - 500));
    setW(SSTab1, px(tw(Picture1->width()) - 60));
    setH(SSTab1, px(tw(Picture1->height()) - 120));
    cmdcancel->move(px(tw(Picture1->width()) - tw(cmdcancel->width()) - 100), px(tw(Picture1->height()) + 50));

    const double tabW = tw(SSTab1->width()), tabH = tw(SSTab1->height());
    switch (SSTab1->currentIndex()) {
    case 0:
        setH(Frame1, px(tabH - 550));
        setW(Frame1, px(tabW - 250));
        setW(Text1, px(tw(Frame1->width()) - 550));
        setW(Label2, Text1->width());
        setW(Frame2, Text1->width());
        setW(RichTextBox1[0], px(tw(Frame2->width()) - 2000));
        setW(RichTextBox1[1], RichTextBox1[0]->width());
        setW(RichTextBox1[2], RichTextBox1[0]->width());
        break;
    case 1:
        setW(CodeMax1, px(tabW - 260));
        setW(Label1, CodeMax1->width());
        setW(Text2, px(tw(CodeMax1->width()) - tw(Command1->width()) - 100));
        Command1->move(px(tw(Text2->width()) + 200), Command1->y());
        setH(CodeMax1, px(tabH - 1650));
        break;
    case 2:
        setH(WebBrowser1, px(tabH - 700));
        setW(WebBrowser1, px(tabW - 35));
        break;
    default:
        break;
    }
}

// A name that does not exist brings the dialog up again, and an empty name ends the loop with
// nothing changed. Text2 is set after the editor has taken the file, so a failed open leaves the
// former name standing.
void frmprview::Command1_Click()
{
    for (;;) {
        qv::ui::FileDialogRequest req;
        req.save = false;
        req.title = "Open";
        req.filter = mymod::kDocumentFilter;
        req.fileName = QString();
        const QString name = qv::ui::fileDialog(this, req);
        if (name.isEmpty())
            return;
        if (!mymod::FileExists(name))
            continue;
        // Only a regular file: a pipe or a device would never end (or never start).
        if (!QFileInfo(name).isFile() || !CodeMax1->openFile(name)) {
            qv::ui::msgBox(this, "'" + name + "' could not be opened.", qv::ui::Buttons::OK,
                           qv::ui::Icon::Exclamation, mymod::kAppTitle);
            return;
        }
        Text2->setText(name);
        return;
    }
}

void frmprview::cmdcancel_Click()
{
    close();
}

// The keys must match those given to addButton in buildTabs, "refreash" in that spelling included.
// Refresh goes through refrs and not a browser reload, so the current texts are written out first.
void frmprview::Toolbar3_ButtonClick(const QString& key)
{
    if (key == QLatin1String("back"))
        WebBrowser1->goBack();
    else if (key == QLatin1String("refreash"))
        refrs();
    else if (key == QLatin1String("forward"))
        WebBrowser1->goForward();
}

// The flag lets this run once however many close events arrive, so unloaded is emitted a single
// time. The document's own preview copy is left alone here.
void frmprview::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    const QString copy = assignedCopyPath();
    if (mymod::FileExists(copy))
        QFile::remove(copy);
    emit unloaded();
}

bool frmprview::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

void frmprview::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Form_Resize();
}

void frmprview::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Form_Resize();
}

void frmprview::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    e->accept();
}
