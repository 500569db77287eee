// The Insert commands (a new node in the tree view, a snippet in the text view) and
// Convert to Attribute.
#include "core/mymod.h"
#include "tree/treehost.h"
#include "tree/xmltree.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::dom::Node;
using qv::tree::TreeNode;

// An element (image 1) takes the new node as its last child; a node of another kind gets it as its
// next sibling. The parameter owns the new node until a DOM call takes it over, so the returns
// before that call destroy it.
void XmlTree::insertNode(std::unique_ptr<Node> node, const QString& text, int image)
{
    TreeNode* s = TreeView1->selectedItem();
    if (!s || !node)
        return;
    Node* d = GetNodepar(s);
    if (!d)
        return;
    // The DOM node first; the tree node follows at the same place, or not at all.
    if (s->image() == 1) {
        if (!d->appendChild(std::move(node)))
            return;
        TreeView1->add(s, qv::tree::tvwChild, trekey(), text, image, image);
    } else {
        Node* parent = d->parentNode();
        // With no next sibling the reference is null and the DOM appends, which still puts the
        // node straight after the selected one, as tvwNext does. With children A and B, selecting
        // A inserts before B, and selecting B inserts last.
        if (!parent || !parent->insertBefore(std::move(node), d->nextSibling()))
            return;
        TreeView1->add(s, qv::tree::tvwNext, trekey(), text, image, image);
    }
    s->setExpanded(true);
}

void XmlTree::insertSnippet(const QString& snippet, int right)
{
    qv::editor::CodeMax* editor = m_host ? m_host->hostEditor() : nullptr;
    if (!editor)
        return;
    editor->setSelText(snippet);
    editor->executeCmd(203);
    // One command per character that must end up left of the caret: 4 for "<!---->" is the length
    // of "<!--", and 9 for the CDATA snippet is the length of "<![CDATA[".
    for (int i = 0; i < right; ++i)
        editor->executeCmd(201);
}

namespace {
// Without a host the tree counts as shown, because insertSnippet needs the host's editor and would
// do nothing.
bool treeShows(TreeHost* host) { return !host || host->tabIndex() == 0; }
}  // namespace

void XmlTree::mnuelement_Click()
{
    fixLabels();
    insertNode(mymod::xmldoc().createElement("Element"), "Element", 1);
}

void XmlTree::mnutext_Click()
{
    fixLabels();
    insertNode(mymod::xmldoc().createTextNode("Text"), "Text", 5);
}

void XmlTree::mnucdata_Click()
{
    fixLabels();
    if (treeShows(m_host))
        insertNode(mymod::xmldoc().createCDATASection("Data"), "Data", 4);
    else
        insertSnippet("<![CDATA[]]>", 9);
}

void XmlTree::mnucomment_Click()
{
    fixLabels();
    if (treeShows(m_host))
        insertNode(mymod::xmldoc().createComment("Comment"), "Comment", 3);
    else
        insertSnippet("<!---->", 4);
}

void XmlTree::mnupi_Click()
{
    fixLabels();
    if (treeShows(m_host))
        insertNode(mymod::xmldoc().createProcessingInstruction("Instruction", QString()), "Instruction", 2);
    else
        insertSnippet("<?" "?>", 2);  // split: no trigraph
}

void XmlTree::mnuconverttoattribute_Click()
{
    fixLabels();
    TreeNode* s = TreeView1->selectedItem();
    // The attribute goes onto the parent, so a top node has nowhere to put it.
    if (!s || !s->parent())
        return;
    QWidget* owner = m_host ? m_host->hostWindow() : nullptr;
    if (s->children() != 1) {
        qv::ui::msgBox(owner, "Please select an 'Element' tag which has only one 'Child' tag", qv::ui::Buttons::OK,
                       qv::ui::Icon::Exclamation, mymod::kAppTitle);
        return;
    }
    // child() can be used unchecked here, since the test above left exactly one child.
    if (s->child()->children() > 0) {
        qv::ui::msgBox(owner,
                       "Please select an 'Element' tag which has only one 'Child' tag, which itself has no "
                       "'Child' tags",
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        return;
    }
    Node* d = GetNodepar(s);
    Node* parent = d ? d->parentNode() : nullptr;
    if (!parent || d->nodeType() != qv::dom::NodeType::Element)
        return;
    // With b selected in <a><b>x</b></a>, the element a gets the attribute b="x", and its tree
    // label is then made anew to show it.
    parent->setAttribute(d->nodeName(), d->text());
    // The label is the start tag, which is where the serialisation begins.
    s->parent()->setText(nametree(parent->startTag()));
}
