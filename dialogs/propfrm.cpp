/*
 * Edits one node of the document in a resizable window that shows one of five group boxes, chosen
 * by the node's kind. openFor must set kind and node before the window is shown; the first
 * activation copies the node into the controls, and the OK handlers write it back. Each handler
 * checks the edit first, so a refused one leaves both the tree and the open dialog as they were.
 * Elements and processing instructions are replaced by new nodes, while comments, CDATA sections
 * and text change in place. The attribute list holds its changes as plain row text until OK, and
 * the layout is recomputed in twips at every resize.
 */
#include "dialogs/propfrm.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

#include "core/mymod.h"
#include "dialogs/attpropfrm.h"
#include "dialogs/editbox.h"
#include "dialogs/frmcharmap.h"
#include "dialogs/keystate.h"
#include "dialogs/modal.h"
#include "dialogs/nodecheck.h"
#include "dialogs/synhighlight.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"

using qv::dom::Node;
using qv::dom::NodeType;

namespace {

// What a kind number stands for: the window title and the node type that the edited node must
// have.
struct KindInfo {
    const char* caption;
    NodeType type;
};
// By kind image 1..5.
const KindInfo kKinds[] = {
    {"Element Properties:", NodeType::Element},
    {"Processing Instruction Properties:", NodeType::ProcessingInstruction},
    {"Comment Properties:", NodeType::Comment},
    {"CDATA Properties:", NodeType::CData},
    {"Text Properties:", NodeType::Text},
};

// Guards every use of a kind as an index: kinds count from 1, the table from 0, so kind 4 reads
// kKinds[3].
bool isKind(int kind) { return kind >= 1 && kind <= 5; }

// A sizable window's two borders, and its borders with the title bar, in twips.
constexpr double kBordersWidth = 120;
constexpr double kBordersHeight = 460;

}  // namespace

// The controls must exist before Form_Load, which sets the language box and thereby runs
// Combo1_Click on cdatbox. No node is known yet; openFor supplies it.
Propfrm::Propfrm(QWidget* owner, NodeHost& host)
    : TwipsDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                             | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_host(host)
{
    setObjectName("Propfrm");
    setWindowTitle("Node Properties");
    setSizeGripEnabled(false);
    buildControls();
    Form_Load();
}

Propfrm::~Propfrm()
{
    // The controls go after this object; what they signal on the way reaches nothing.
    for (QObject* c : std::initializer_list<QObject*>{ListView1, Combo1, txtdata, comentbox, cdatbox, textbx})
        c->disconnect(this);
}

// Creates the controls for all five kinds at once, with positions in twips relative to their
// parent. The frames start hidden and openFor shows one. The client height of 4755 is the status
// bar's top, 4500, plus its height, 255.
void Propfrm::buildControls()
{
    setClientTwips(7500, 4755);
    auto button = [this](QWidget* parent, const char* name, const QString& caption, double l, double t, double w,
                         double h) {
        auto* b = control<QPushButton>(parent, name, l, t, w, h, caption);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // click one of them.
        b->setAutoDefault(false);
        return b;
    };
    auto label = [this](QWidget* parent, const char* name, const QString& caption, double l, double t, double w,
                        double h) {
        auto* lab = control<QLabel>(parent, name, l, t, w, h, caption);
        qv::dialogs::fitLabel(lab);
        return lab;
    };
    auto frame = [this](const char* name, const QString& caption, double height) {
        auto* f = control<QGroupBox>(this, name, 120, 120, 7215, height, caption);
        f->hide();
        return f;
    };
    auto editor = [this](QWidget* parent, const char* name, double l, double t, double w, double h) {
        auto* e = control<qv::editor::CodeMax>(parent, name, l, t, w, h);
        e->setFontName("Courier New");
        // An editor box reports its focus by this signal; the two line edits are watched through
        // eventFilter instead.
        connect(e, &qv::editor::CodeMax::gotFocus, this, [this, e] { setSymbolsByFocus(e); });
        return e;
    };

    cmdsynbols = button(this, "cmdsynbols", "Symbols...", 120, 3960, 1335, 375);
    cmdsynbols->setEnabled(false);
    OKButton = button(this, "OKButton", "OK", 4800, 3960, 1215, 375);
    CancelButton = button(this, "CancelButton", "Cancel", 6120, 3960, 1215, 375);
    StatusBar1 = control<qv::dialogs::KeyStateBar>(this, "StatusBar1", 0, 4500, 7500, 255);

    // Element.
    frameelname = frame("frameelname", "Element Properties:", 3495);
    Label1 = label(frameelname, "Label1", "Element Name:", 240, 480, 1320, 195);
    elname = control<QLineEdit>(frameelname, "elname", 1680, 360, 5415, 375);
    Frame1 = control<QGroupBox>(frameelname, "Frame1", 120, 960, 6975, 2415, "Attribute Properties");
    ListView1 = control<QTreeWidget>(Frame1, "ListView1", 1920, 360, 4455, 1935);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({"Attribute Name", "Attribute Value"});
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    // selectedRow takes the first selected item as the selection, which relies on there being at
    // most one.
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Form_Resize sets both column widths itself; a stretching last column would override the
    // second.
    ListView1->header()->setStretchLastSection(false);
    cmdadd = button(Frame1, "cmdadd", "Add...", 120, 360, 1575, 375);
    cmdmodify = button(Frame1, "cmdmodify", "Modify...", 120, 960, 1575, 375);
    cmdremove = button(Frame1, "cmdremove", "Remove...", 120, 1440, 1575, 375);
    cmdconvert = button(Frame1, "cmdconvert", "Remove All", 120, 1920, 1575, 375);
    cmdatup = button(Frame1, "cmdatup", QString(), 6480, 360, 330, 330);
    cmdatup->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cmdatdown = button(Frame1, "cmdatdown", QString(), 6480, 720, 330, 330);
    cmdatdown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton* b : {cmdatup, cmdatdown})
        b->setIconSize(QSize(16, 16));
    cmdadd->setToolTip("Insert new attribute");
    cmdmodify->setToolTip("Change attribute");
    cmdremove->setToolTip("Remove attribute");
    cmdconvert->setToolTip("Remove attribute");
    cmdatup->setToolTip("Move UP");
    cmdatdown->setToolTip("Move DOWN");
    // These stay off until a row is clicked or selected, when ListView1_ItemClick works out their
    // state.
    for (QPushButton* b : {cmdmodify, cmdremove, cmdconvert, cmdatup, cmdatdown})
        b->setEnabled(false);

    // Processing instruction.
    frameprocall = frame("frameprocall", "Processing Instruction...", 3495);
    Label2 = label(frameprocall, "Label2", "Target:", 240, 360, 630, 195);
    txtprocall = control<QLineEdit>(frameprocall, "txtprocall", 960, 360, 6135, 375);
    Label3 = label(frameprocall, "Label3", "Data:", 360, 960, 480, 195);
    txtdata = editor(frameprocall, "txtdata", 960, 960, 6135, 2415);

    // Comment.
    framecomment = frame("framecomment", "Comment...", 3615);
    comentbox = editor(framecomment, "comentbox", 240, 360, 6735, 3015);

    // CDATA section.
    framecdta = frame("framecdta", "CDATA", 3615);
    Label4 = label(framecdta, "Label4", "Syntax Highlight:", 240, 360, 1470, 195);
    Combo1 = control<QComboBox>(framecdta, "Combo1", 2040, 360, 4935, 315);
    Combo1->setEditable(false);
    {
        // The first item added to an empty combo box becomes current, which is no choice of the
        // user's and is kept quiet.
        const QSignalBlocker quiet(Combo1);
        Combo1->addItems({"<none>", "C/C++", "Basic", "Java", "Pascal", "SQL", "HTML", "XML"});
    }
    cdatbox = editor(framecdta, "cdatbox", 240, 720, 6735, 2655);

    // Text.
    frametext = frame("frametext", "Text...", 3615);
    textbx = editor(frametext, "textbx", 240, 360, 6735, 3015);

    // An editor box takes the focus through its editor, which therefore stands in the order.
    QWidget* order[] = {CancelButton,           OKButton,   cmdsynbols, Combo1,    cdatbox->scintilla(),
                        textbx->scintilla(),    elname,     cmdadd,     cmdmodify, cmdremove,
                        cmdconvert,             ListView1,  cmdatup,    cmdatdown, txtprocall,
                        txtdata->scintilla(),   comentbox->scintilla()};
    // Each call links one pair, so the array read from left to right is the Tab order, starting
    // from Cancel.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    elname->installEventFilter(this);
    txtprocall->installEventFilter(this);
    // An item view gets its mouse events on its viewport, so a filter on ListView1 itself would
    // miss the double click.
    ListView1->viewport()->installEventFilter(this);

    // Connected after cdatbox exists, since the handler passes it on at once.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { Combo1_Click(); });
    connect(cmdsynbols, &QPushButton::clicked, this, [this] { cmdsynbols_Click(); });
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(cmdadd, &QPushButton::clicked, this, [this] { cmdadd_Click(); });
    connect(cmdmodify, &QPushButton::clicked, this, [this] { cmdmodify_Click(); });
    connect(cmdremove, &QPushButton::clicked, this, [this] { cmdremove_Click(); });
    connect(cmdconvert, &QPushButton::clicked, this, [this] { cmdconvert_Click(); });
    connect(cmdatup, &QPushButton::clicked, this, [this] { cmdatup_Click(); });
    connect(cmdatdown, &QPushButton::clicked, this, [this] { cmdatdown_Click(); });
    connect(ListView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* r) { ListView1_ItemClick(r); });
    // A row chosen from the keyboard counts as clicked.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        // With nothing selected, selectedRow is 0 and row gives null, so a cleared selection
        // leaves the buttons as they are.
        if (QTreeWidgetItem* r = row(selectedRow()))
            ListView1_ItemClick(r);
    });
    CancelButton->setFocus();
}

// --- opening ------------------------------------------------------------------------

void Propfrm::Form_Load()
{
    // Cleared so that the first activation loads the node. Item 3 is "Java"; moving there from
    // item 0 emits the change that sets up the colouring.
    infoloaded = false;
    Combo1->setCurrentIndex(3);
}

// Ties the dialog to its kind and node. An unknown kind changes nothing, so no frame appears and
// OK does nothing.
void Propfrm::openFor(int kind, Node* node)
{
    if (!isKind(kind))
        return;
    m_kind = kind;
    curnode = node;
    // Made small, the dialog stops where its buttons would meet and the frame's
    // controls would be cut: the element frame's fixed buttons, at least two lines of
    // an editor box.
    static const double minFrameHeight[] = {3475, 1700, 1180, 1580, 1180};
    // Left margin, Symbols, gap, OK, gap, Cancel and right margin: 4365 twips. The last gaps, 100
    // and 260, are the ones Form_Resize keeps, so the two places must change together.
    const double minOuterWidth = 120 + 1335 + 120 + 1215 + 100 + 1215 + 260;
    // Form_Resize in reverse: it makes the frame H - S - 1260 high, so an element needs 3475 + 255
    // + 1260 = 4990 outside, or 4530 for the client area once the 460 for borders and title are
    // taken off.
    setMinimumSize(toPixelsX(minOuterWidth - kBordersWidth),
                   toPixelsY(minFrameHeight[kind - 1] + 255 + 1260 - kBordersHeight));
    visibleFrame()->show();
    setWindowTitle(QString::fromLatin1(kKinds[kind - 1].caption));
}

// Runs the whole edit. The label is written only on OK, and so is the result true. After OK on an
// element or processing instruction the document holds a new node in the old one's place, so the
// caller must not go on using the pointer it passed as the edited node.
bool Propfrm::editNode(QWidget* owner, NodeHost& host, int kind, Node* node, QString* label)
{
    if (!isKind(kind))
        return false;
    Propfrm dlg(owner, host);
    dlg.openFor(kind, node);
    if (qv::dialogs::runModal(&dlg) != QDialog::Accepted)
        return false;
    if (label)
        *label = dlg.newLabel();
    return true;
}

QGroupBox* Propfrm::visibleFrame() const
{
    switch (m_kind) {
    case 1: return frameelname;
    case 2: return frameprocall;
    case 3: return framecomment;
    case 4: return framecdta;
    case 5: return frametext;
    default: return nullptr;
    }
}

bool Propfrm::event(QEvent* e)
{
    const bool r = TwipsDialog::event(e);
    // The window is activated again whenever a dialog opened from it closes. Loading a second time
    // would overwrite what was typed and append every attribute row again, hence the flag.
    if (e->type() == QEvent::WindowActivate && !infoloaded) {
        lodinfo();
        infoloaded = true;
    }
    return r;
}

void Propfrm::lodinfo()
{
    Node* n = curnode;
    // A node that is missing or of another type leaves the controls empty; the OK handlers make
    // the same test and then refuse to write.
    if (!n || !isKind(m_kind) || n->nodeType() != kKinds[m_kind - 1].type)
        return;
    switch (m_kind) {
    case 1:
        elname->setText(n->nodeName());
        for (const qv::dom::Attribute& a : n->attributes())
            appendRow(a.name, a.value);
        break;
    case 2:
        txtprocall->setText(n->nodeName());
        txtdata->setText(n->nodeValue());
        break;
    case 3: comentbox->setText(n->nodeValue()); break;
    case 4: cdatbox->setText(n->nodeValue()); break;
    case 5: textbx->setText(n->nodeValue()); break;
    }
}

// --- layout -------------------------------------------------------------------------

void Propfrm::showEvent(QShowEvent* e)
{
    TwipsDialog::showEvent(e);
    Form_Resize();
}

void Propfrm::resizeEvent(QResizeEvent* e)
{
    TwipsDialog::resizeEvent(e);
    Form_Resize();
}

void Propfrm::changeEvent(QEvent* e)
{
    TwipsDialog::changeEvent(e);
    // Form_Resize lays out nothing but the status bar while minimized, so the layout is done again
    // once the window leaves that state.
    if (e->type() == QEvent::WindowStateChange && !isMinimized())
        Form_Resize();
}

// Lays out from the outside in: the frame first, then what is in it, as each step reads the
// geometry the one before has set. At the built client size W is 7620, H 5215 and S 255, so the
// frame becomes 7260 by 3700 and the buttons stand at 3960, before rounding to pixels.
void Propfrm::Form_Resize()
{
    // The status bar lies along the bottom edge at every size.
    const int barH = toPixelsY(255);
    StatusBar1->setGeometry(0, height() - barH, width(), barH);
    QGroupBox* F = visibleFrame();
    if (isMinimized() || !F)
        return;
    // The outer size as the rules count it: the client area with a sizable frame's
    // borders and title bar, the same under every window manager.
    const double W = toTwipsX(width()) + kBordersWidth, H = toTwipsY(height()) + kBordersHeight;
    const double S = toTwipsY(StatusBar1->height());
    // Twips of a control's current geometry.
    auto L = [this](QWidget* w) { return toTwipsX(w->x()); };
    auto T = [this](QWidget* w) { return toTwipsY(w->y()); };
    auto Wd = [this](QWidget* w) { return toTwipsX(w->width()); };
    auto Ht = [this](QWidget* w) { return toTwipsY(w->height()); };
    // A size below zero is not applied; the control keeps its previous one.
    auto setWidth = [this](QWidget* w, double tw) {
        if (tw >= 0)
            w->resize(toPixelsX(tw), w->height());
    };
    auto setHeight = [this](QWidget* w, double tw) {
        if (tw >= 0)
            w->resize(w->width(), toPixelsY(tw));
    };

    setWidth(F, W - 360);
    // The frame starts at 120, so its bottom lies at H - S - 1140, which is 140 above the button
    // row at H - S - 1000. Changing one of these numbers without the other makes them overlap or
    // drift apart.
    setHeight(F, H - S - 1260);
    switch (m_kind) {
    case 1:
        setWidth(elname, Wd(F) - L(elname) - 140);
        // Frame1 must have its new size before the list is fitted into it, and the list before the
        // arrow buttons are moved.
        setWidth(Frame1, Wd(F) - 260);
        setHeight(Frame1, Ht(F) - T(Frame1) - 100);
        setWidth(ListView1, Wd(Frame1) - L(ListView1) - 600);
        setHeight(ListView1, Ht(Frame1) - T(ListView1) - 200);
        // Half each of what the list shows, so that no scroll bar appears for them.
        ListView1->setColumnWidth(0, ListView1->maximumViewportSize().width() / 2);
        // The second column takes the remainder, so an odd width is used up: 301 pixels give 150
        // and 151.
        ListView1->setColumnWidth(1, ListView1->maximumViewportSize().width() - ListView1->maximumViewportSize().width() / 2);
        for (QPushButton* b : {cmdatup, cmdatdown})
            b->move(toPixelsX(L(ListView1) + Wd(ListView1) + 110), b->y());
        break;
    case 2:
        setWidth(txtprocall, Wd(F) - L(txtprocall) - 140);
        setWidth(txtdata, Wd(F) - L(txtdata) - 140);
        setHeight(txtdata, Ht(F) - T(txtdata) - 140);
        break;
    case 3:
        // 500 is the box's left offset of 240 plus 260 on the right; 580 is its top offset of 360
        // plus 220 below.
        setWidth(comentbox, Wd(F) - 500);
        setHeight(comentbox, Ht(F) - 580);
        break;
    case 4:
        setWidth(Combo1, Wd(F) - L(Combo1) - 260);
        setWidth(cdatbox, Wd(F) - 500);
        // More is taken off than for the other editors because this box starts at 720, under the
        // language row.
        setHeight(cdatbox, Ht(F) - 980);
        break;
    case 5:
        setWidth(textbx, Wd(F) - 500);
        setHeight(textbx, Ht(F) - 580);
        break;
    }
    CancelButton->move(toPixelsX(W - Wd(CancelButton) - 260), CancelButton->y());
    // Cancel is placed first, since OK is measured from its left edge.
    OKButton->move(toPixelsX(L(CancelButton) - Wd(OKButton) - 100), OKButton->y());
    cmdsynbols->move(cmdsynbols->x(), toPixelsY(H - S - 1000));
    OKButton->move(OKButton->x(), cmdsynbols->y());
    CancelButton->move(CancelButton->x(), cmdsynbols->y());
}

// --- Symbols and Syntax Highlight ------------------------------------------------------

bool Propfrm::eventFilter(QObject* watched, QEvent* e)
{
    // The filter only listens: the event goes on to the base class and the control still handles
    // it.
    if (e->type() == QEvent::FocusIn && (watched == elname || watched == txtprocall))
        setSymbolsByFocus(watched);
    if (e->type() == QEvent::MouseButtonDblClick && watched == ListView1->viewport())
        ListView1_DblClick();
    return TwipsDialog::eventFilter(watched, e);
}

// Symbols go only into the editor boxes, so a line edit turns the button off. Focus on buttons,
// the list or the language box is not reported here, so the button stays enabled while it is being
// clicked.
void Propfrm::setSymbolsByFocus(QObject* focused)
{
    if (focused == txtdata || focused == comentbox || focused == cdatbox || focused == textbx)
        cmdsynbols->setEnabled(true);
    else if (focused == elname || focused == txtprocall)
        cmdsynbols->setEnabled(false);
}

void Propfrm::cmdsynbols_Click()
{
    // Kinds 2 to 5 become the box codes 1 to 4 that insertSymbols takes: CDATA, kind 4, gives 3,
    // which is boxes[2], cdatbox. It is set before the picker runs, as Insert goes by it.
    if (m_kind >= 2 && m_kind <= 5)
        symtarget = qint16(m_kind - 1);
    frmCharacterMap picker(this, this);
    qv::dialogs::runModal(&picker);
}

// Called back by the picker through the target passed to it. A code outside 1 to 4 inserts nothing
// and answers false.
bool Propfrm::insertSymbols(int code, const QString& text)
{
    qv::editor::CodeMax* boxes[] = {txtdata, comentbox, cdatbox, textbx};
    if (code < 1 || code > 4)
        return false;
    qv::dialogs::replaceSelection(boxes[code - 1], text);
    return true;
}

void Propfrm::Combo1_Click()
{
    const int i = Combo1->currentIndex();
    if (i < 0)
        return;
    if (i == 0)
        qv::dialogs::setSyntaxColouring(cdatbox, cdatbox->language(), false);
    else
        qv::dialogs::setSyntaxColouring(cdatbox, Combo1->itemText(i), true);
}

// --- OK and Cancel ------------------------------------------------------------------------

void Propfrm::refuse(const QString& why)
{
    qv::ui::msgBox(this, why, qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
}

namespace {

// Puts fresh in old's place, in old's parent or among the document's top-level nodes.
// False when old is in neither.
bool replaceNode(std::unique_ptr<Node> fresh, Node* old)
{
    // A top-level node has no parent node and is looked up in the document instead. Comparing the
    // pointer found at its index keeps a stray node from replacing whatever stands there.
    if (Node* parent = old->parentNode())
        return parent->replaceChild(std::move(fresh), old) != nullptr;
    qv::dom::Document& doc = mymod::xmldoc();
    if (doc.child(old->indexInParent()) != old)
        return false;
    return doc.replaceChild(std::move(fresh), old) != nullptr;
}

// The same test as in replaceNode, but without changing anything, so that a handler can ask before
// it starts.
bool inPlace(const Node* n)
{
    if (!n)
        return false;
    if (n->parentNode())
        return true;
    return mymod::xmldoc().child(n->indexInParent()) == n;
}

}  // namespace

// Builds a new element from the name and the rows, checks it, moves the children over and puts it
// in the old one's place. All that can refuse the edit comes before the first child is moved.
bool Propfrm::okElement()
{
    std::unique_ptr<Node> fresh = m_host.elemeditor(elname->text());
    if (!fresh)
        return false;  // elemeditor has said why
    // Rows count from 1; column 0 is the name, column 1 the value. They are set from the top down,
    // in the order the arrow buttons gave them.
    for (int r = 1; r <= rowCount(); ++r)
        fresh->setAttribute(row(r)->text(0), row(r)->text(1));
    // Asked now because further on curnode is emptied of its children, and by then it must be
    // certain that the new element has a place to go.
    if (!curnode || curnode->nodeType() != NodeType::Element || !inPlace(curnode))
        return false;
    const QString why = qv::dialogs::elementError(*fresh, *curnode);
    if (!why.isEmpty()) {
        refuse(why);
        return false;
    }
    // Every child moves, in its order, to the end of the new element's children; taken
    // off from the last, so that no sibling is renumbered on the way.
    std::vector<std::unique_ptr<Node>> kids;
    kids.reserve(size_t(curnode->childCount()));
    while (Node* last = curnode->lastChild())
        kids.push_back(curnode->removeChild(last));
    // Children a, b, c were collected as c, b, a; reading backwards appends them as a, b, c.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        fresh->appendChild(std::move(*it));
    // Taken before the move, after which fresh no longer holds the element.
    Node* placed = fresh.get();
    replaceNode(std::move(fresh), curnode);
    curnode = placed;
    m_label = m_host.nametree(placed->startTag());
    return true;
}

bool Propfrm::okProcessingInstruction()
{
    if (!curnode || curnode->nodeType() != NodeType::ProcessingInstruction || !inPlace(curnode))
        return false;
    const QString target = txtprocall->text();
    // The editor ends its lines with CR LF; the node, the check and the label all get the LF form
    // a loaded document would have.
    const QString data = qv::dialogs::loadedLineEnds(txtdata->text());
    std::unique_ptr<Node> pi = mymod::xmldoc().createProcessingInstruction(target, data);
    // Where no node was created there is nothing to read back, so the reason comes from the check
    // of the name.
    const QString why = pi ? qv::dialogs::piError(target, data) : qv::dom::nameError(target);
    if (!why.isEmpty()) {
        refuse(why);
        return false;
    }
    Node* placed = pi.get();
    // On failure the dialog stays open and curnode still points to the old node.
    if (!replaceNode(std::move(pi), curnode))
        return false;
    curnode = placed;
    m_label = target + " " + data;
    return true;
}

// Serves kinds 3, 4 and 5, which differ only in the box read and the node type expected. The node
// keeps its identity and place because only its value is set, so no replacement is needed.
bool Propfrm::okCharacterData()
{
    qv::editor::CodeMax* box = m_kind == 3 ? comentbox : m_kind == 4 ? cdatbox : textbx;
    const NodeType type = kKinds[m_kind - 1].type;
    if (!curnode || curnode->nodeType() != type)
        return false;
    const QString text = qv::dialogs::loadedLineEnds(box->text());
    const QString why = qv::dialogs::dataError(type, text);
    if (!why.isEmpty()) {
        refuse(why);
        return false;
    }
    curnode->setNodeValue(text);
    m_label = text;
    return true;
}

// A handler that returns false keeps the dialog open with the user's input intact.
void Propfrm::OKButton_Click()
{
    bool done = false;
    switch (m_kind) {
    case 1: done = okElement(); break;
    case 2: done = okProcessingInstruction(); break;
    case 3:
    case 4:
    case 5: done = okCharacterData(); break;
    default: break;
    }
    if (done)
        accept();
}

void Propfrm::CancelButton_Click() { reject(); }

// --- the attribute list ---------------------------------------------------------------------

int Propfrm::rowCount() const { return ListView1->topLevelItemCount(); }

// Rows are numbered from 1 here, with 0 for none; a number outside the list gives null, which
// swapRows and cmdremove_Click depend on.
QTreeWidgetItem* Propfrm::row(int r) const { return r >= 1 ? ListView1->topLevelItem(r - 1) : nullptr; }

int Propfrm::selectedRow() const
{
    const QList<QTreeWidgetItem*> sel = ListView1->selectedItems();
    return sel.isEmpty() ? 0 : ListView1->indexOfTopLevelItem(sel.first()) + 1;
}

QTreeWidgetItem* Propfrm::appendRow(const QString& name, const QString& value)
{
    // The list passed as parent owns the item and appends it at the end.
    auto* it = new QTreeWidgetItem(ListView1, {name, value});
    return it;
}

// Sets the buttons for the list's present state, so each change of rows has to end here. With
// three rows, row 1 can only go down, row 2 both ways and row 3 only up.
void Propfrm::ListView1_ItemClick(QTreeWidgetItem* r)
{
    const int n = rowCount();
    const int i = r ? ListView1->indexOfTopLevelItem(r) + 1 : 0;
    for (QPushButton* b : {cmdmodify, cmdremove, cmdconvert})
        b->setEnabled(n >= 1);
    // Without a selected row there is nothing to move.
    cmdatup->setEnabled(n >= 1 && i > 1);
    cmdatdown->setEnabled(n >= 1 && i >= 1 && i != n);
}

void Propfrm::cmdadd_Click()
{
    attpropfrm dlg(this);
    // Mode 1 is for a new attribute, mode 0 for changing the selected one.
    dlg.setAddmode(1);
    qv::dialogs::runModal(&dlg);
}

void Propfrm::cmdmodify_Click()
{
    attpropfrm dlg(this);
    dlg.setAddmode(0);
    // The row's text is filled in before the dialog runs, so that the user starts from the present
    // name and value.
    if (QTreeWidgetItem* r = row(selectedRow())) {
        dlg.txtname->setText(r->text(0));
        dlg.txtvalue->setText(r->text(1));
    }
    qv::dialogs::runModal(&dlg);
}

void Propfrm::cmdremove_Click()
{
    const int i = selectedRow();
    if (i == 0)
        return;
    // Taking the item out of the list hands it to the caller, so it is deleted here.
    delete ListView1->takeTopLevelItem(i - 1);
    // The row that took its place, or the new last row, is the selected one.
    QTreeWidgetItem* next = row(qMin(i, rowCount()));
    ListView1->clearSelection();
    if (next) {
        // Selecting would signal and run ListView1_ItemClick at once; it is called once below
        // instead, which also covers the empty list.
        const QSignalBlocker quiet(ListView1);
        ListView1->setCurrentItem(next);
        next->setSelected(true);
    }
    ListView1_ItemClick(next);
}

void Propfrm::cmdconvert_Click()
{
    ListView1->clear();
    for (QPushButton* b : {cmdmodify, cmdremove, cmdconvert, cmdatup, cmdatdown})
        b->setEnabled(false);
}

// Exchanges the texts of both columns and leaves the items where they are; the selection then
// moves to row j, so it follows the attribute. Moving the first row up asks for row 0 and moving
// the last one down for a row past the end; both give null and change nothing.
void Propfrm::swapRows(int i, int j)
{
    QTreeWidgetItem* a = row(i);
    QTreeWidgetItem* b = row(j);
    if (!a || !b)
        return;
    for (int c = 0; c < 2; ++c) {
        const QString t = a->text(c);
        a->setText(c, b->text(c));
        b->setText(c, t);
    }
    {
        const QSignalBlocker quiet(ListView1);
        ListView1->setCurrentItem(b);
        // Making b current may select it as well; clearing first and then selecting leaves b as
        // the one selected row either way.
        ListView1->clearSelection();
        b->setSelected(true);
    }
    ListView1_ItemClick(b);
}

void Propfrm::cmdatup_Click()
{
    const int i = selectedRow();
    if (i > 0)
        swapRows(i, i - 1);
}

void Propfrm::cmdatdown_Click()
{
    const int i = selectedRow();
    if (i > 0)
        swapRows(i, i + 1);
}

// Reached from the viewport's event filter, also for a double click beside the rows; an empty list
// has nothing to modify.
void Propfrm::ListView1_DblClick()
{
    if (rowCount() >= 1)
        cmdmodify_Click();
}
