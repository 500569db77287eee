/*
 * Offers a list of markup templates in a single modeless window and inserts the chosen one where
 * the user is working. Opening goes through mnuQuicktag_Click, which fills the list from a
 * resource; g_open holds the window until it closes. Add or a double click asks the host for its
 * tab: 0 builds a DOM element with a matching tree node, 1 wraps the editor's selection in the
 * template. Both paths take their text from selectedTemplate, which is empty when no row is
 * selected.
 */
#include "dialogs/qiktagfrm.h"

#include <QCloseEvent>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "dialogs/editbox.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::dom::Node;

namespace {

qiktagfrm* g_open = nullptr;

// Namespaces of the prefixes the templates use.
QString namespaceOfPrefix(const QString& prefix)
{
    if (prefix == QLatin1String("xsl"))
        return QStringLiteral("http://www.w3.org/1999/XSL/Transform");
    return QString();
}

}  // namespace

const QStringList& qiktagfrm::QuickTagTemplates()
{
    // Read once, on the first call, and shared afterwards. If the resource cannot be opened, the
    // list stays empty for the rest of the run.
    static const QStringList rows = [] {
        QFile f(QStringLiteral(":/dialogs/quicktags.txt"));
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            out = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return out;
    }();
    return rows;
}

qiktagfrm* qiktagfrm::mnuQuicktag_Click(QWidget* owner, std::unique_ptr<QuickTagHost> host)
{
    if (g_open) {
        g_open->show();
        g_open->raise();
        g_open->activateWindow();
        return g_open;
    }
    // Form_Load asks the host for its tab, so no window is made without one.
    if (!host)
        return nullptr;
    auto* w = new qiktagfrm(owner, std::move(host));
    w->Form_Load();
    w->show();
    return w;
}

qiktagfrm* qiktagfrm::current() { return g_open; }

void qiktagfrm::closeWindow()
{
    if (g_open)
        g_open->CancelButton_Click();
}

qiktagfrm::qiktagfrm(QWidget* owner, std::unique_ptr<QuickTagHost> host)
    : TwipsDialog(owner, qv::dialogs::kFixedDialog),
      m_host(std::move(host))
{
    g_open = this;
    setObjectName("qiktagfrm");
    setWindowTitle("Quick Tags");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setClientTwips(7335, 4335);
    setFixedSize(size());
    List1 = control<QListWidget>(this, "List1", 120, 120, 7095, 3570);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    OKButton = control<QPushButton>(this, "OKButton", 4680, 3840, 1215, 375, "Add");
    CancelButton = control<QPushButton>(this, "CancelButton", 6000, 3840, 1215, 375, "Close");
    for (QPushButton* b : {OKButton, CancelButton})
        b->setAutoDefault(false);
    setTabOrder(CancelButton, OKButton);
    setTabOrder(OKButton, List1);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButton_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
    CancelButton->setFocus();
}

qiktagfrm::~qiktagfrm()
{
    // done() has usually released g_open by now, and a newer window may hold it, so only this
    // window's own entry is cleared.
    if (g_open == this)
        g_open = nullptr;
}

void qiktagfrm::Form_Load()
{
    // On tab 0 the declarations are dropped again: they come first, so taking row 0 kDeclarations
    // times leaves the element templates. takeItem gives up ownership, hence the delete.
    List1->addItems(QuickTagTemplates());
    if (m_host->tabIndex() == 0)
        for (int i = 0; i < kDeclarations; ++i)
            delete List1->takeItem(0);
    // Long templates scroll into view: the rows are seven times the list's width.
    const int extent = qRound(toTwipsX(List1->width()) / twipsPerPixelX() * 7);
    // At 15 twips per pixel the list is 473 pixels wide, so each row gets 3311. An empty list has
    // no row to measure.
    const int rowHeight = List1->count() ? List1->sizeHintForRow(0) : 0;
    for (int i = 0; i < List1->count(); ++i)
        List1->item(i)->setSizeHint(QSize(extent, rowHeight));
}

QString qiktagfrm::selectedTemplate() const
{
    const QList<QListWidgetItem*> sel = List1->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->text();
}

void qiktagfrm::OKButton_Click()
{
    // Asked at each click, so the insertion follows the view shown at that moment; tabs other than
    // 0 and 1 insert nothing.
    const int tab = m_host->tabIndex();
    if (tab == 0)
        addtotree();
    else if (tab == 1)
        addtotxt();
}

void qiktagfrm::List1_DblClick() { OKButton_Click(); }

void qiktagfrm::CancelButton_Click() { close(); }

// Closing a visible window reaches this through QDialog's reject(). WA_DeleteOnClose deletes the
// object only later, so waiting for the destructor would let a reopening find the closed window.
void qiktagfrm::done(int r)
{
    // From here the next opening makes a new window.
    if (g_open == this)
        g_open = nullptr;
    TwipsDialog::done(r);
}

void qiktagfrm::addtotree()
{
    qv::tree::TreeControl* tree = m_host->treeView();
    qv::tree::TreeNode* S = tree ? tree->selectedItem() : nullptr;
    Node* D = S ? m_host->GetNodepar(S) : nullptr;
    const QString T = selectedTemplate();

    // The name runs from after "<" to the first blank, or to the first ">" when there is
    // no blank; attributes follow a blank unless "/" comes right after it.
    qsizetype p = T.indexOf(QLatin1Char(' ')) + 1;
    // "<a href="">" has its blank at 2, so p is 3 and the name is "a", with attributes. "<br />"
    // gives p 4 and "br", but the slash at 4 means none. "<b></b>" has no blank; p is 3, after the
    // ">".
    bool attributes = p > 0;
    if (p == 0)
        p = T.indexOf(QLatin1Char('>')) + 1;
    else if (p < T.size() && T[p] == QLatin1Char('/'))
        attributes = false;
    const QString name = p >= 2 ? T.mid(1, p - 2) : QString();

    std::unique_ptr<Node> fresh = m_host->elemeditor(name);
    Node* E = nullptr;
    qv::tree::Relationship rel = qv::tree::tvwChild;
    if (fresh && D) {
        // An element takes the new node as its last child; beside other kinds it goes in as the
        // next sibling. Without a parent E stays null, and neither the document nor the tree
        // changes.
        if (S->image() == 1) {
            E = D->appendChild(std::move(fresh));
        } else if (Node* parent = D->parentNode()) {
            E = parent->insertBefore(std::move(fresh), D->nextSibling());
            rel = qv::tree::tvwNext;
        }
    }
    if (E) {
        // A prefix nothing declares here would leave a document that does not load again.
        const QString prefix = E->prefix();
        if (!prefix.isEmpty() && prefix != QLatin1String("xml") && E->namespaceURI().isEmpty()) {
            const QString uri = namespaceOfPrefix(prefix);
            if (!uri.isEmpty())
                E->setAttribute(QStringLiteral("xmlns:") + prefix, uri);
        }
        if (attributes) {
            // Blank by blank: each name runs from after its blank to the next "=";
            // values written in the template are never used.
            qsizetype from = 0;
            // In "<a href="" name="">" the blank at 2 and the "=" at 7 give "href", then the blank
            // at 10 and the "=" at 15 give "name". Stepping from to b + 1 guarantees progress; the
            // loop ends at the last blank or at one before "/".
            while (true) {
                const qsizetype b = T.indexOf(QLatin1Char(' '), from);
                if (b < 0 || (b + 1 < T.size() && T[b + 1] == QLatin1Char('/')))
                    break;
                const qsizetype e = T.indexOf(QLatin1Char('='), b);
                if (e > b)
                    E->setAttribute(T.mid(b + 1, e - b - 1), QString());
                from = b + 1;
            }
        }
        // Comes after the attributes are set, because the node's label is built from the start
        // tag.
        tree->add(S, rel, m_host->trekey(), m_host->nametree(E->startTag()), 1, 1);
    }
    if (S)
        S->setExpanded(true);
}

void qiktagfrm::addtotxt()
{
    qv::editor::CodeMax* ed = m_host->textEditor();
    if (!ed)
        return;
    const QString saved = qv::ui::clipboardText();
    const QString T = selectedTemplate();
    // The selection goes in after the first ">": "<b></b>" around "x" becomes "<b>x</b>". Without
    // a ">" p is 0 and the selection precedes the template.
    const qsizetype p = T.indexOf(QLatin1Char('>')) + 1;
    const QString built = T.left(p) + ed->selText() + T.mid(p);
    bool pasted = false;
    // Reading the clipboard back confirms that it holds exactly this text before the paste relies
    // on it.
    if (qv::ui::setClipboardText(built) && qv::ui::clipboardText() == built) {
        ed->paste();
        pasted = true;
    }
    qv::ui::setClipboardText(saved);
    // When the clipboard did not carry the text, it goes in directly, as one undo step.
    if (!pasted)
        qv::dialogs::replaceSelection(ed, built);
}
