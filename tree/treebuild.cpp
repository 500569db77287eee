// Building the tree from the DOM, and mapping a tree node back to its DOM node.
#include <QListWidget>
#include <algorithm>

#include "core/mymod.h"
#include "tree/xmltree.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

using qv::dom::Node;
using qv::dom::NodeType;
using qv::tree::TreeNode;

namespace {

// Drops the first attribute that holds the namespace URI from an element's start tag.
QString cutNamespace(const QString& markup, const QString& uri)
{
    const qsizetype at = markup.indexOf(uri, 0, Qt::CaseInsensitive);
    if (at < 0)
        return markup;
    const qsizetype blank = markup.lastIndexOf(' ', at);
    if (blank < 0)
        return markup;
    const qsizetype quote = markup.indexOf('"', at);
    if (quote < 0)
        return markup;
    return markup.left(blank) + markup.mid(quote + 1);
}

// The text between a fixed opening and the first closing mark.
QString between(const QString& markup, qsizetype openLen, const QString& close)
{
    const qsizetype end = markup.indexOf(close, openLen, Qt::CaseInsensitive);
    return end < 0 ? markup.mid(openLen) : markup.mid(openLen, end - openLen);
}

// Namespace declarations in scope during a build, so that an element's namespace is
// found without walking all its ancestors (the node's own lookup does that walk).
struct NsScopes {
    // A declaration as written: "xmlns" or "xmlns:p", and the URI.
    using Decls = std::vector<qv::dom::Attribute>;
    struct Scope {
        int parent;
        Decls decls;
    };
    std::vector<Scope> scopes;

    static void declsOf(const Node* e, Decls& out)
    {
        for (int i = 0, n = e->attributeCount(); i < n; ++i) {
            QString name = e->attributeName(i);
            if (qv::dom::isNamespaceDeclaration(name))
                out.push_back({std::move(name), e->attributeValue(i), {}});
        }
    }
    // The scope that holds every declaration on node and its ancestors, nearest first.
    int rootScope(const Node* node)
    {
        Scope s{-1, {}};
        for (const Node* n = node; n; n = n->parentNode())
            if (n->nodeType() == NodeType::Element)
                declsOf(n, s.decls);
        scopes.push_back(std::move(s));
        return int(scopes.size()) - 1;
    }
    int enter(int parent, Decls&& own)
    {
        if (own.empty())
            return parent;
        scopes.push_back({parent, std::move(own)});
        return int(scopes.size()) - 1;
    }
    QString uriOf(const Node* e, const Decls& own, int scope) const
    {
        const QString name = e->nodeName();
        const QStringView prefix = qv::dom::prefixOf(name);
        if (prefix == QLatin1String("xml"))
            return qv::dom::xmlNamespace();
        for (const auto& a : own)
            if (qv::dom::declaresPrefix(a.name, prefix))
                return a.value;
        for (int i = scope; i >= 0; i = scopes[size_t(i)].parent)
            for (const auto& a : scopes[size_t(i)].decls)
                if (qv::dom::declaresPrefix(a.name, prefix))
                    return a.value;
        return QString();
    }
};

// The image of a node kind; another kind takes the image of the node before it.
int kindImage(NodeType type, int previous)
{
    switch (type) {
    case NodeType::Element: return 1;
    case NodeType::Text: return 5;
    case NodeType::CData: return 4;
    case NodeType::ProcessingInstruction: return 2;
    case NodeType::Comment: return 3;
    default: return previous;
    }
}

bool hasOwnLabel(NodeType type) { return kindImage(type, 0) != 0; }

// Every node below top in pre-order, as the build adds them: its depth under top (1 for a
// child) and its image.
template <typename Visit>
void walkBelow(const Node* top, Visit&& visit)
{
    struct Frame {
        const Node* dom;
        int next;
        int count;
        int prevImage;
    };
    std::vector<Frame> stack{{top, 0, top->childCount(), 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.count) {
            stack.pop_back();
            continue;
        }
        const Node* child = f.dom->child(f.next++);
        if (!child)
            continue;
        const int image = kindImage(child->nodeType(), f.prevImage);
        f.prevImage = image;
        visit(int(stack.size()), image);
        if (child->hasChildNodes())
            stack.push_back({child, 0, child->childCount(), 0});
    }
}

// The children of a DOM node as a deferred build lays them out: image and subtree size.
void childrenOf(const Node* d, std::vector<qv::tree::DeferredChild>& out)
{
    walkBelow(d, [&out](int depth, int image) {
        if (depth == 1)
            out.push_back({image, 0});
        else
            ++out.back().below;
    });
}
}  // namespace

// Labels made for good are asked in collection order, which after a build is the tree's
// pre-order: the parent is then on the path to the node asked before, with the namespace
// declarations in scope there, so a label costs what the build's own would.
struct XmlTree::LabelWalk {
    const XmlTree* tree;
    NsScopes ns;
    struct Entry {
        const TreeNode* tree;
        Node* dom;
        int scope;  // the declarations its children see
    };
    std::vector<Entry> path;

    int scopeBelow(Node* dom, int scope)
    {
        if (!dom || dom->nodeType() != NodeType::Element)
            return scope;
        NsScopes::Decls own;
        NsScopes::declsOf(dom, own);
        return ns.enter(scope, std::move(own));
    }
    // Rebuilds the path from the root down to node; false when node is not in the tree.
    bool reach(const TreeNode* node)
    {
        path.clear();
        std::vector<const TreeNode*> chain;
        for (const TreeNode* cur = node; cur; cur = cur->parent()) {
            chain.push_back(cur);
            if (cur->index() == 1)
                break;
        }
        if (chain.back()->index() != 1)
            return false;
        Node* root = mymod::xmldoc().documentElement();
        path.push_back({chain.back(), root, root ? ns.rootScope(root) : -1});
        for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
            Node* d = path.back().dom ? path.back().dom->child((*it)->row()) : nullptr;
            path.push_back({*it, d, scopeBelow(d, path.back().scope)});
        }
        return true;
    }
    QString label(const TreeNode* node)
    {
        const TreeNode* parent = node->parent();
        while (!path.empty() && path.back().tree != parent)
            path.pop_back();
        if (path.empty() && (!parent || !reach(parent)))
            return builtLabel(tree->domNodeOf(node));
        const Entry& up = path.back();
        Node* dom = up.dom ? up.dom->child(node->row()) : nullptr;
        QString text;
        if (dom && dom->nodeType() == NodeType::Element) {
            QString markup = dom->startTag();
            NsScopes::Decls own;
            NsScopes::declsOf(dom, own);
            if (markup.contains(QLatin1Char(' '))) {
                const QString uri = ns.uriOf(dom, own, up.scope);
                if (!uri.isEmpty())
                    markup = cutNamespace(markup, uri);
            }
            text = nametree(std::move(markup));
            path.push_back({node, dom, ns.enter(up.scope, std::move(own))});
        } else {
            text = builtLabel(dom);
            path.push_back({node, dom, up.scope});
        }
        return text;
    }
};

XmlTree::XmlTree(qv::tree::TreeControl* view, qv::tree::TreeControl* copyBuffer, QListWidget* pathList,
                 TreeHost* host)
    : TreeView1(view), TreeView2(copyBuffer), List1(pathList), m_host(host)
{
    TreeView1->track(&dragnode);
    TreeView1->setLabelSource(
        [this](const TreeNode* n) { return m_walk ? m_walk->label(n) : builtLabel(domNodeOf(n)); });
    TreeView1->setChildSource({[this](const TreeNode* n, std::vector<qv::tree::DeferredChild>& out) {
                                   if (const Node* d = domNodeOf(n))
                                       childrenOf(d, out);
                               },
                               [this](const TreeNode* n, const std::function<void(int, int)>& visit) {
                                   if (const Node* d = domNodeOf(n))
                                       walkBelow(d, visit);
                               }});
    connectEvents();
}

XmlTree::~XmlTree()
{
    m_events.reset();
    TreeView1->untrack(&dragnode);
    // The control may outlive us: it must not call back.
    TreeView1->setLabelSource(nullptr);
    TreeView1->setChildSource({});
}

void XmlTree::rebuildTree()
{
    AddTreeNodes(mymod::xmldoc().documentElement(), QString());
    if (TreeNode* root = TreeView1->item(1))
        root->setExpanded(true);
}

QString XmlTree::builtLabel(Node* n)
{
    if (!n)
        return QString();
    switch (n->nodeType()) {
    case NodeType::Element: {
        QString markup = n->startTag();
        // The root's label keeps its declarations; below it the element's own namespace
        // declaration is cut, as the build cuts it.
        if (n->parentNode() && markup.contains(QLatin1Char(' '))) {
            const QString uri = n->namespaceURI();
            if (!uri.isEmpty())
                markup = cutNamespace(markup, uri);
        }
        return nametree(std::move(markup));
    }
    case NodeType::Text:
    case NodeType::CData:
    case NodeType::Comment:
        return n->nodeValue();
    case NodeType::ProcessingInstruction:
        return between(n->xml(), 2, "?>");
    default:
        break;
    }
    // Another kind keeps the label of the node before it; an entity reference with nothing
    // before it shows its own reference.
    Node* parent = n->parentNode();
    const int at = n->indexInParent();
    if (!parent || at < 0)
        return QString();
    int from = at - 1;
    while (from >= 0 && !hasOwnLabel(parent->child(from)->nodeType()))
        --from;
    QString label = from >= 0 ? builtLabel(parent->child(from)) : QString();
    for (int i = from + 1; i <= at; ++i) {
        Node* c = parent->child(i);
        if (label.isEmpty() && c->nodeType() == NodeType::EntityRef)
            label = QLatin1Char('&') + c->nodeName() + QLatin1Char(';');
    }
    return label;
}

Node* XmlTree::domNodeOf(const TreeNode* node) const
{
    // The places among the siblings from the node up to the root, then read root first.
    std::vector<int> rows;
    const TreeNode* cur = node;
    while (cur && cur->index() != 1) {
        rows.push_back(cur->row());
        cur = cur->parent();
    }
    if (!cur)
        return nullptr;
    Node* n = mymod::xmldoc().documentElement();
    for (auto it = rows.rbegin(); it != rows.rend() && n; ++it)
        n = n->child(*it);
    return n;
}

void XmlTree::fixLabels()
{
    m_walk = std::make_unique<LabelWalk>(LabelWalk{this, {}, {}});
    struct End {
        std::unique_ptr<LabelWalk>& walk;
        ~End() { walk.reset(); }
    } end{m_walk};
    TreeView1->materializeLabels();
}

QString XmlTree::trekey()
{
    ++keycount;
    return QString::number(keycount) + "_";
}

QString XmlTree::nametree(QString markup)
{
    // Cut in place: the caller's start tag is not needed afterwards.
    const qsizetype gt = markup.indexOf('>');
    qsizetype end = gt < 0 ? markup.size() : gt;
    if (end > 0 && markup[end - 1] == '/')
        --end;
    if (end <= 1)
        return QString();
    markup.truncate(end);
    markup.remove(0, 1);
    return markup;
}

void XmlTree::AddTreeNodes(Node* node, const QString& parentKeyIn)
{
    if (!node)
        return;
    if (parentKeyIn.isEmpty()) {
        // A full build makes the root's children; the nodes below them are made when they
        // are first needed (the labels when shown), each with the key and index it would
        // have had: "<keycount>_" counting up in pre-order.
        TreeView1->clear();
        TreeView1->beginBuild();
        TreeNode* root = TreeView1->add(nullptr, qv::tree::tvwLast, "1_", nametree(node->startTag()), 1, 1);
        if (root) {
            root->setSelected(true);
            std::vector<qv::tree::DeferredChild> kids;
            childrenOf(node, kids);
            qint64 total = 0;
            for (const auto& k : kids)
                total += 1 + k.below;
            if (TreeView1->appendDeferredChildren(root, quint64(keycount + 1), kids))
                keycount += total;
        }
        TreeView1->endBuild();
        return;
    }
    fixLabels();
    TreeNode* top = TreeView1->item(parentKeyIn);
    if (!top)
        return;

    // Depth first, without recursion: a node's subtree comes before its next sibling.
    struct Frame {
        Node* dom;
        TreeNode* tree;
        int next;
        int count;
        int scope;
        QString prevLabel;
        int prevImage;
    };
    NsScopes ns;
    NsScopes::Decls own;
    std::vector<Frame> stack;
    stack.push_back({node, top, 0, node->childCount(), ns.rootScope(node), QString(), 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.count) {
            stack.pop_back();
            continue;
        }
        Node* child = f.dom->child(f.next++);
        if (!child)
            continue;
        ++keycount;  // the key "<keycount>_", made by the control on demand
        QString label;
        int image = 0;
        switch (child->nodeType()) {
        case NodeType::Element: {
            QString markup = child->startTag();
            own.clear();
            NsScopes::declsOf(child, own);
            // Without a blank in the start tag there is nothing the cut could remove.
            if (markup.contains(QLatin1Char(' '))) {
                const QString uri = ns.uriOf(child, own, f.scope);
                if (!uri.isEmpty())
                    markup = cutNamespace(markup, uri);
            }
            label = nametree(std::move(markup));
            image = 1;
            break;
        }
        case NodeType::Text:
            label = child->nodeValue();
            image = 5;
            break;
        case NodeType::CData:
            label = child->nodeValue();
            image = 4;
            break;
        case NodeType::ProcessingInstruction:
            label = between(child->xml(), 2, "?>");
            image = 2;
            break;
        case NodeType::Comment:
            label = child->nodeValue();
            image = 3;
            break;
        default:
            // Another kind keeps the label and image of the node before it; an entity
            // reference with nothing before it shows its own reference.
            label = f.prevLabel;
            image = f.prevImage;
            if (label.isEmpty() && child->nodeType() == NodeType::EntityRef)
                label = QLatin1Char('&') + child->nodeName() + QLatin1Char(';');
            break;
        }
        f.prevLabel = label;
        f.prevImage = image;
        TreeNode* tn = TreeView1->appendChild(f.tree, quint64(keycount), label, image);
        if (tn && child->hasChildNodes()) {
            const int scope = child->nodeType() == NodeType::Element
                                  ? ns.enter(f.scope, NsScopes::Decls(own))
                                  : f.scope;
            stack.push_back({child, tn, 0, child->childCount(), scope, QString(), 0});
        }
    }
}

int XmlTree::GetNodeLevel(TreeNode* node)
{
    int n = 0;
    if (!node)
        return 0;
    for (TreeNode* p = node->previous(); p; p = p->previous())
        ++n;
    return n;
}

Node* XmlTree::GetNodepar(TreeNode* node)
{
    qv::ui::setHourglass();
    List1->clear();
    Node* result = nullptr;
    if (node && node->tree() == TreeView1) {
        // Positions from the node up to the root, then read root first.
        std::vector<int> path{GetNodeLevel(node)};
        TreeNode* cur = node;
        while (cur && cur->index() != 1) {
            cur = cur->parent();
            if (!cur)
                break;
            path.push_back(GetNodeLevel(cur));
        }
        std::reverse(path.begin(), path.end());
        for (int p : path)
            List1->addItem(QString::number(p));
        if (cur) {
            result = mymod::xmldoc().documentElement();
            for (size_t i = 1; i < path.size() && result; ++i)
                result = result->child(path[i]);
        }
    }
    qv::ui::setDefaultPointer();
    return result;
}
