// Node tree, editing operations and serialisation.
#include "platform/dom/xmldom.h"

#include <atomic>
#include "platform/dom/xmldom_p.h"

#include <QFile>

#include <libxml/xmlerror.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::dom {

namespace {

const std::vector<Attribute> kNoAttributes;

bool isWs(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

bool isWhitespaceOnly(const QString& s)
{
    for (QChar c : s)
        if (!isWs(c)) return false;
    return true;
}

bool canHoldChildren(NodeType t) { return t == NodeType::Element; }

bool canBeChild(NodeType t)
{
    return t != NodeType::Document && t != NodeType::Attribute && t != NodeType::DocumentType;
}

using SpaceDefaults = std::vector<std::pair<QString, bool>>;

// xml:space on the element itself, written or defaulted by the internal subset:
// 1 preserve, 0 default, -1 not given.
int spaceAttr(const Node* n, const SpaceDefaults* defaults)
{
    for (const Attribute& a : n->attributes()) {
        if (a.name == QLatin1String("xml:space")) {
            if (a.value == QLatin1String("preserve")) return 1;
            if (a.value == QLatin1String("default")) return 0;
        }
    }
    if (defaults) {
        for (const auto& d : *defaults)
            if (d.first == n->nodeName()) return d.second ? 1 : 0;
    }
    return -1;
}

bool preserveInScope(const Node* n, const SpaceDefaults* defaults)
{
    for (; n; n = n->parentNode()) {
        if (n->nodeType() != NodeType::Element) continue;
        const int s = spaceAttr(n, defaults);
        if (s >= 0) return s == 1;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Serialiser

struct Writer {
    QString out;
    const SpaceDefaults* spaceDefaults = nullptr;  // of the document written, when it has any

    // How an element's children are written.
    enum Kind { Empty, ElementOnly, AsIs };

    static Kind kind(const Node* e, bool preserve)
    {
        bool structural = false, mixed = false, ws = false;
        for (const auto& c : e->m_children) {
            switch (c->m_type) {
            case NodeType::Text:
                if (c->m_value.isEmpty()) break;
                if (isWhitespaceOnly(c->m_value)) ws = true; else mixed = true;
                break;
            case NodeType::CData:
            case NodeType::EntityRef:
                mixed = true;
                break;
            default:
                structural = true;
                break;
            }
        }
        if (!structural && !mixed && !ws) return Empty;
        if (preserve || mixed) return AsIs;
        return structural ? ElementOnly : AsIs;
    }

    static bool isMixedKind(const Node* e)
    {
        for (const auto& c : e->m_children) {
            const NodeType t = c->m_type;
            if (t == NodeType::CData || t == NodeType::EntityRef) return true;
            if (t == NodeType::Text && !c->m_value.isEmpty() && !isWhitespaceOnly(c->m_value)) return true;
        }
        return false;
    }

    // Appends s with every character that rep() names replaced by that text.
    template <typename Rep>
    void escaped(const QString& s, Rep rep)
    {
        const QChar* p = s.constData();
        const qsizetype n = s.size();
        qsizetype run = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char* r = rep(p[i].unicode());
            if (!r)
                continue;
            out.append(p + run, i - run);
            out.append(QLatin1String(r));
            run = i + 1;
        }
        out.append(p + run, n - run);
    }

    void text(const QString& s)
    {
        escaped(s, [](char16_t c) -> const char* {
            switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            case '\r': return "&#13;";
            case '\n': return "\r\n";
            default: return nullptr;
            }
        });
    }

    void attrValue(const QString& s)
    {
        escaped(s, [](char16_t c) -> const char* {
            switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            case '"': return "&quot;";
            case '\t': return "&#9;";
            case '\n': return "&#10;";
            case '\r': return "&#13;";
            default: return nullptr;
            }
        });
    }

    // Data of comments, PIs, CDATA and the internal subset: every line end (CR LF, CR or
    // LF) as CR LF, which the parser reads back as the LF it stands for.
    void data(const QString& s)
    {
        const QChar* p = s.constData();
        const qsizetype n = s.size();
        qsizetype run = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i].unicode();
            if (c != '\n' && c != '\r') continue;
            out.append(p + run, i - run);
            out.append(QLatin1String("\r\n"));
            if (c == '\r' && i + 1 < n && p[i + 1] == QLatin1Char('\n')) ++i;
            run = i + 1;
        }
        out.append(p + run, n - run);
    }

    void startTag(const Node* e, bool empty)
    {
        out.append(QLatin1Char('<'));
        out.append(e->m_name);
        for (const Attribute& a : e->m_attrs) {
            out.append(QLatin1Char(' '));
            out.append(a.name);
            out.append(QLatin1String("=\""));
            if (!a.markup.isEmpty()) out.append(a.markup); else attrValue(a.value);
            out.append(QLatin1Char('"'));
        }
        out.append(empty ? QLatin1String("/>") : QLatin1String(">"));
    }

    static QString quoted(const QString& s)
    {
        const QChar q = s.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
        return q + s + q;
    }

    // A node other than an element with children.
    void leaf(const Node* n)
    {
        switch (n->m_type) {
        case NodeType::Element: startTag(n, true); break;
        case NodeType::Text: text(n->m_value); break;
        case NodeType::CData: {
            out.append(QLatin1String("<![CDATA["));
            QString d = n->m_value;
            d.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
            data(d);
            out.append(QLatin1String("]]>"));
            break;
        }
        case NodeType::EntityRef:
            out.append(QLatin1Char('&'));
            out.append(n->m_name);
            out.append(QLatin1Char(';'));
            break;
        case NodeType::ProcessingInstruction:
            out.append(QLatin1String("<?"));
            out.append(n->m_name);
            if (!n->m_value.isEmpty()) {
                out.append(QLatin1Char(' '));
                data(n->m_value);
            }
            out.append(QLatin1String("?>"));
            break;
        case NodeType::Comment:
            out.append(QLatin1String("<!--"));
            data(n->m_value);
            out.append(QLatin1String("-->"));
            break;
        case NodeType::DocumentType: {
            out.append(QLatin1String("<!DOCTYPE "));
            out.append(n->m_name);
            // An identifier that was given is written, even when empty.
            const Attribute *pub = nullptr, *sys = nullptr;
            for (const Attribute& a : n->m_attrs) {
                if (a.name == QLatin1String("PUBLIC")) pub = &a;
                else if (a.name == QLatin1String("SYSTEM")) sys = &a;
            }
            if (pub) {
                out.append(QLatin1String(" PUBLIC ") + quoted(pub->value));
                if (sys) out.append(QLatin1Char(' ') + quoted(sys->value));
            } else if (sys) {
                out.append(QLatin1String(" SYSTEM ") + quoted(sys->value));
            }
            if (!n->m_value.isEmpty()) {
                out.append(QLatin1String(" ["));
                data(n->m_value);
                out.append(QLatin1Char(']'));
            }
            out.append(QLatin1Char('>'));
            break;
        }
        default:
            break;
        }
    }

    // Indentation stops growing here, so that very deep documents do not serialise
    // to quadratic size.
    static constexpr int kMaxIndent = 64;
    QString tabs;
    void newline(int depth)
    {
        depth = qMin(depth, kMaxIndent);
        out.append(QLatin1String("\r\n"));
        if (tabs.size() < depth) tabs.fill(QLatin1Char('\t'), qMax<qsizetype>(depth, tabs.size() * 2));
        out.append(QStringView(tabs).left(depth));
    }

    struct Frame {
        const Node* el;
        int next;
        int depth;
        bool indent;    // children go on lines of their own
        bool skipWs;    // whitespace-only text is not written (element-only content)
        bool preserve;  // xml:space="preserve" in force
        bool inMixed;   // inside mixed content: nothing is indented
    };

    // Writes n and its subtree without recursion.
    void write(const Node* n, bool preserve, bool inMixed)
    {
        if (n->m_type != NodeType::Element) { leaf(n); return; }
        std::vector<Frame> stack;
        auto open = [&](const Node* e, int depth, bool pres, bool mixedAbove) -> bool {
            const int s = spaceAttr(e, spaceDefaults);
            if (s >= 0) pres = s == 1;
            const Kind k = kind(e, pres);
            if (k == Empty) { startTag(e, true); return false; }
            startTag(e, false);
            const bool elementOnly = k == ElementOnly;
            const bool mixedHere = mixedAbove || (k == AsIs && isMixedKind(e));
            stack.push_back({e, 0, depth, elementOnly && !mixedAbove, elementOnly, pres, mixedHere});
            return true;
        };
        open(n, 0, preserve, inMixed);
        while (!stack.empty()) {
            Frame& f = stack.back();
            const auto& kids = f.el->m_children;
            if (f.next >= int(kids.size())) {
                if (f.indent) newline(f.depth);
                out.append(QLatin1String("</"));
                out.append(f.el->m_name);
                out.append(QLatin1Char('>'));
                stack.pop_back();
                continue;
            }
            const Node* c = kids[size_t(f.next++)].get();
            if (c->m_type == NodeType::Text
                && (c->m_value.isEmpty() || (f.skipWs && isWhitespaceOnly(c->m_value))))
                continue;
            if (f.indent) newline(f.depth + 1);
            if (c->m_type == NodeType::Element && !c->m_children.empty()) {
                const int depth = f.depth + 1;
                const bool pres = f.preserve, mixed = f.inMixed;
                open(c, depth, pres, mixed);  // f may dangle from here on
            } else {
                leaf(c);
            }
        }
    }
};

// ---------------------------------------------------------------------------
// Node

Node::Node(NodeType t, QString name, QString value)
    : m_type(t), m_name(std::move(name)), m_value(std::move(value))
{
}

Node::~Node()
{
    if (m_children.empty())
        return;
    // Iterative teardown: deep trees must not exhaust the stack.
    std::vector<std::unique_ptr<Node>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<Node> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->m_children) {
            if (c->m_children.empty()) c.reset();  // leaves go at once
            else pending.push_back(std::move(c));
        }
        n->m_children.clear();
    }
}

void Node::operator delete(Node* n, std::destroying_delete_t)
{
    static_assert(alignof(Node) > kTagBits && alignof(Document) > kTagBits);
    static_assert(sizeof(Node) <= detail::NodeArena::kBlock - detail::NodeArena::kHeader);
    detail::NodeArena* a = n->m_up & kInArena ? detail::NodeArena::of(n) : nullptr;
    n->~Node();
    if (a) a->release();
    else ::operator delete(n);
}

QString Node::nodeName() const
{
    switch (m_type) {
    case NodeType::Text: return QStringLiteral("#text");
    case NodeType::CData: return QStringLiteral("#cdata-section");
    case NodeType::Comment: return QStringLiteral("#comment");
    case NodeType::Document: return QStringLiteral("#document");
    default: return m_name;
    }
}

QString Node::prefix() const
{
    if (m_type != NodeType::Element) return {};
    const qsizetype i = m_name.indexOf(QLatin1Char(':'));
    return i < 0 ? QString() : m_name.left(i);
}

QString Node::baseName() const
{
    switch (m_type) {
    case NodeType::Element: {
        const qsizetype i = m_name.indexOf(QLatin1Char(':'));
        return i < 0 ? m_name : m_name.mid(i + 1);
    }
    case NodeType::ProcessingInstruction:
    case NodeType::EntityRef:
    case NodeType::DocumentType:
        return m_name;
    default:
        return {};
    }
}

QStringView prefixOf(const QString& qname)
{
    const qsizetype colon = qname.indexOf(QLatin1Char(':'));
    return colon < 0 ? QStringView() : QStringView(qname).left(colon);
}

bool declaresPrefix(const QString& attrName, QStringView prefix)
{
    // "xmlns" for the default namespace, "xmlns:" + prefix for a prefix.
    if (prefix.isEmpty())
        return attrName == u"xmlns";
    return attrName.size() == 6 + prefix.size() && attrName.startsWith(u"xmlns:") &&
           QStringView(attrName).sliced(6) == prefix;
}

bool isNamespaceDeclaration(const QString& attrName)
{
    return attrName.startsWith(u"xmlns") && (attrName.size() == 5 || attrName.at(5) == QLatin1Char(':'));
}

QString xmlNamespace() { return QStringLiteral("http://www.w3.org/XML/1998/namespace"); }

QString Node::namespaceURI() const
{
    if (m_type != NodeType::Element) return {};
    const QStringView p = prefixOf(m_name);
    if (p == u"xml") return xmlNamespace();
    for (const Node* n = this; n; n = n->parentNode()) {
        if (n->m_type != NodeType::Element) continue;
        for (const Attribute& a : n->m_attrs)
            if (declaresPrefix(a.name, p))
                return a.value;
    }
    return {};
}

QString Node::text() const
{
    switch (m_type) {
    case NodeType::Element: break;
    case NodeType::DocumentType: return {};
    default: return m_value;
    }
    QString out;
    std::vector<std::pair<const Node*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [n, i] = stack.back();
        if (i >= n->m_children.size()) { stack.pop_back(); continue; }
        const Node* c = n->m_children[i++].get();
        switch (c->m_type) {
        case NodeType::Text:
        case NodeType::CData:
        case NodeType::EntityRef:
            out += c->m_value;
            break;
        case NodeType::Element:
            if (!c->m_children.empty()) stack.emplace_back(c, 0);
            break;
        default:
            break;
        }
    }
    return out;
}

const std::vector<Attribute>& Node::attributes() const
{
    return m_type == NodeType::Element ? m_attrs : kNoAttributes;
}

QString Node::publicId() const
{
    if (m_type != NodeType::DocumentType) return {};
    for (const Attribute& a : m_attrs)
        if (a.name == QLatin1String("PUBLIC")) return a.value;
    return {};
}

QString Node::systemId() const
{
    if (m_type != NodeType::DocumentType) return {};
    for (const Attribute& a : m_attrs)
        if (a.name == QLatin1String("SYSTEM")) return a.value;
    return {};
}

QString Node::getAttribute(const QString& name) const
{
    for (const Attribute& a : attributes())
        if (a.name == name) return a.value;
    return {};
}

bool Node::hasAttribute(const QString& name) const
{
    for (const Attribute& a : attributes())
        if (a.name == name) return true;
    return false;
}

namespace {
std::atomic<quint64> g_revisions{0};
}

void Document::touch()
{
    // The hook sees the content as it was before the change.
    if (m_beforeChange) {
        const auto hook = std::move(m_beforeChange);
        m_beforeChange = nullptr;
        hook();
    }
    m_revision = ++g_revisions;
}

void Document::beforeNextChange(std::function<void()> hook) { m_beforeChange = std::move(hook); }

void Node::touch() const
{
    const Node* top = this;
    while (Node* up = top->parentNode())
        top = up;
    if (Document* d = top->owner())
        d->touch();
}

void Node::setNodeValue(const QString& v)
{
    touch();
    m_value = v;
}

void Node::setAttribute(const QString& name, const QString& value)
{
    if (m_type != NodeType::Element || !isValidName(name)) return;
    touch();
    for (Attribute& a : m_attrs) {
        if (a.name == name) {
            a.value = value;
            a.markup.clear();
            return;
        }
    }
    m_attrs.push_back({name, value, {}});
}

void Node::removeAttribute(const QString& name)
{
    if (m_type != NodeType::Element) return;
    for (auto it = m_attrs.begin(); it != m_attrs.end(); ++it) {
        if (it->name == name) { touch(); m_attrs.erase(it); return; }
    }
}

void Node::setNodeName(const QString& name)
{
    if ((m_type == NodeType::Element || m_type == NodeType::ProcessingInstruction) && isValidName(name)) {
        touch();
        m_name = name;
    }
}

Node* Node::child(int i) const
{
    return i >= 0 && size_t(i) < m_children.size() ? m_children[size_t(i)].get() : nullptr;
}

Node* Node::nextSibling() const
{
    if (parentNode()) return parentNode()->child(m_index + 1);
    if (owner()) return owner()->child(m_index + 1);
    return nullptr;
}

Node* Node::previousSibling() const
{
    if (parentNode()) return parentNode()->child(m_index - 1);
    if (owner()) return owner()->child(m_index - 1);
    return nullptr;
}

int Node::indexInParent() const
{
    return parentNode() || owner() ? m_index : -1;
}

void Node::renumberFrom(int i)
{
    for (size_t k = size_t(qMax(i, 0)); k < m_children.size(); ++k)
        m_children[k]->m_index = int(k);
}

Node* Node::appendChild(std::unique_ptr<Node> n)
{
    return insertBefore(std::move(n), nullptr);
}

Node* Node::insertBefore(std::unique_ptr<Node> n, Node* ref)
{
    if (!n || !canHoldChildren(m_type) || !canBeChild(n->m_type)) return nullptr;
    if (ref && (ref->parentNode() != this || child(ref->m_index) != ref)) return nullptr;
    touch();
    Node* raw = n.get();
    raw->setParent(this);
    if (!ref) {
        raw->m_index = int(m_children.size());
        m_children.push_back(std::move(n));
    } else {
        const int i = ref->m_index;
        m_children.insert(m_children.begin() + i, std::move(n));
        renumberFrom(i);
    }
    return raw;
}

std::unique_ptr<Node> Node::removeChild(Node* n)
{
    if (!n || n->parentNode() != this || child(n->m_index) != n) return nullptr;
    touch();
    const int i = n->m_index;
    std::unique_ptr<Node> out = std::move(m_children[size_t(i)]);
    m_children.erase(m_children.begin() + i);
    renumberFrom(i);
    out->setParent(nullptr);
    out->m_index = -1;
    return out;
}

std::unique_ptr<Node> Node::replaceChild(std::unique_ptr<Node> n, Node* old)
{
    if (!n || !old || !canBeChild(n->m_type) || old->parentNode() != this || child(old->m_index) != old)
        return nullptr;
    touch();
    const int i = old->m_index;
    std::unique_ptr<Node> out = std::move(m_children[size_t(i)]);
    n->setParent(this);
    n->m_index = i;
    m_children[size_t(i)] = std::move(n);
    out->setParent(nullptr);
    out->m_index = -1;
    return out;
}

std::unique_ptr<Node> Node::cloneNode(bool deep) const
{
    auto copy = [](const Node* s) {
        std::unique_ptr<Node> c(new Node(s->m_type, s->m_name, s->m_value));
        c->m_attrs = s->m_attrs;
        return c;
    };
    std::unique_ptr<Node> root = copy(this);
    if (!deep) return root;
    std::vector<std::pair<const Node*, Node*>> stack{{this, root.get()}};
    while (!stack.empty()) {
        auto [src, dst] = stack.back();
        stack.pop_back();
        dst->m_children.reserve(src->m_children.size());
        for (const auto& sc : src->m_children) {
            std::unique_ptr<Node> dc = copy(sc.get());
            dc->setParent(dst);
            dc->m_index = int(dst->m_children.size());
            if (!sc->m_children.empty()) stack.emplace_back(sc.get(), dc.get());
            dst->m_children.push_back(std::move(dc));
        }
    }
    return root;
}

QString Node::xml() const
{
    Writer w;
    const Node* top = this;
    while (top->parentNode()) top = top->parentNode();
    if (const Document* d = top->owner(); d && !d->m_spaceDefaults.empty()) w.spaceDefaults = &d->m_spaceDefaults;
    w.write(this, m_type == NodeType::Element && parentNode() ? preserveInScope(parentNode(), w.spaceDefaults) : false,
            false);
    return w.out;
}

QString Node::startTag() const
{
    Writer w;
    if (m_type == NodeType::Element) {
        qsizetype size = m_name.size() + 3;
        for (const Attribute& a : m_attrs)
            size += a.name.size() + (a.markup.isEmpty() ? a.value.size() : a.markup.size()) + 4;
        w.out.reserve(size + size / 8);
        // Empty unless some child is more than an empty text node.
        bool empty = true;
        for (const auto& c : m_children) {
            if (c->m_type != NodeType::Text || !c->m_value.isEmpty()) { empty = false; break; }
        }
        w.startTag(this, empty);
    } else
        w.leaf(this);
    return w.out;
}

// ---------------------------------------------------------------------------
// Document

Document::Document() { detail::initLibxml(); }
Document::~Document()
{
    m_beforeChange = nullptr;  // going away is no change anyone waits for
    clear();
}

void Document::clear()
{
    touch();
    m_top.clear();
    m_spaceDefaults.clear();
    if (m_arena) {
        m_arena->drop();
        m_arena = nullptr;
    }
}

Node* Document::child(int i) const
{
    return i >= 0 && size_t(i) < m_top.size() ? m_top[size_t(i)].get() : nullptr;
}

Node* Document::documentElement() const
{
    for (const auto& n : m_top)
        if (n->m_type == NodeType::Element) return n.get();
    return nullptr;
}

Node* Document::appendChild(std::unique_ptr<Node> n)
{
    return insertBefore(std::move(n), nullptr);
}

Node* Document::insertBefore(std::unique_ptr<Node> n, Node* ref)
{
    if (!n || n->m_type == NodeType::Document || n->m_type == NodeType::Attribute) return nullptr;
    if (ref && (ref->owner() != this || child(ref->m_index) != ref)) return nullptr;
    touch();
    Node* raw = n.get();
    raw->setParent(nullptr);
    raw->setOwner(this);
    if (!ref) {
        raw->m_index = int(m_top.size());
        m_top.push_back(std::move(n));
    } else {
        const int i = ref->m_index;
        m_top.insert(m_top.begin() + i, std::move(n));
        for (size_t k = size_t(i); k < m_top.size(); ++k) m_top[k]->m_index = int(k);
    }
    return raw;
}

std::unique_ptr<Node> Document::removeChild(Node* n)
{
    if (!n || n->owner() != this || child(n->m_index) != n) return nullptr;
    touch();
    const int i = n->m_index;
    std::unique_ptr<Node> out = std::move(m_top[size_t(i)]);
    m_top.erase(m_top.begin() + i);
    for (size_t k = size_t(i); k < m_top.size(); ++k) m_top[k]->m_index = int(k);
    out->setOwner(nullptr);
    out->m_index = -1;
    return out;
}

std::unique_ptr<Node> Document::replaceChild(std::unique_ptr<Node> n, Node* old)
{
    if (!n || !old || n->m_type == NodeType::Document || n->m_type == NodeType::Attribute
        || old->owner() != this || child(old->m_index) != old)
        return nullptr;
    touch();
    const int i = old->m_index;
    std::unique_ptr<Node> out = std::move(m_top[size_t(i)]);
    n->setParent(nullptr);
    n->setOwner(this);
    n->m_index = i;
    m_top[size_t(i)] = std::move(n);
    out->setOwner(nullptr);
    out->m_index = -1;
    return out;
}

QString Document::xml() const
{
    Writer w;
    if (!m_spaceDefaults.empty()) w.spaceDefaults = &m_spaceDefaults;
    w.out.reserve(m_sizeHint + m_sizeHint / 8 + 64);
    for (const auto& n : m_top) {
        w.write(n.get(), false, false);
        w.out.append(QLatin1String("\r\n"));
    }
    m_sizeHint = w.out.size();
    return w.out;
}

QString Document::declaredEncoding() const
{
    for (const auto& n : m_top) {
        if (n->m_type == NodeType::ProcessingInstruction && n->m_name == QLatin1String("xml"))
            return detail::declaredEncodingOf(QString(QStringLiteral("<?xml ") + n->m_value + QStringLiteral("?>")));
    }
    return {};
}

std::unique_ptr<Node> Document::createElement(const QString& name)
{
    if (!isValidName(name)) return nullptr;
    return std::unique_ptr<Node>(new Node(NodeType::Element, name, {}));
}

std::unique_ptr<Node> Document::createTextNode(const QString& data)
{
    return std::unique_ptr<Node>(new Node(NodeType::Text, {}, data));
}

std::unique_ptr<Node> Document::createComment(const QString& data)
{
    return std::unique_ptr<Node>(new Node(NodeType::Comment, {}, data));
}

std::unique_ptr<Node> Document::createCDATASection(const QString& data)
{
    return std::unique_ptr<Node>(new Node(NodeType::CData, {}, data));
}

std::unique_ptr<Node> Document::createProcessingInstruction(const QString& target, const QString& data)
{
    if (!isValidName(target)) return nullptr;
    return std::unique_ptr<Node>(new Node(NodeType::ProcessingInstruction, target, data));
}

namespace {

// Reads a whole regular file. Anything else (a folder, a pipe, a device) is refused
// before it is opened for reading, so that a load never blocks or reads without end.
bool readRegularFile(const QString& path, QByteArray& bytes, int& code, QString& why)
{
    const QByteArray name = QFile::encodeName(path);
    auto failed = [&](int c, const QString& reason) {
        code = c;
        why = reason;
        return false;
    };
    auto errnoReason = [&](int e, const char* doing) {
        switch (e) {
        case ENOENT:
        case ENOTDIR:
            return failed(XML_IO_ENOENT, QStringLiteral("The file \"%1\" does not exist.").arg(path));
        case EACCES:
        case EPERM:
            return failed(XML_IO_EACCES, QStringLiteral("The file \"%1\" cannot be read: permission denied.").arg(path));
        default:
            return failed(XML_IO_UNKNOWN, QStringLiteral("The file \"%1\" could not be %2: %3")
                                              .arg(path, QLatin1String(doing), QString::fromLocal8Bit(strerror(e))));
        }
    };
    auto notRegular = [&](mode_t mode) {
        if (S_ISDIR(mode))
            return failed(XML_IO_EISDIR, QStringLiteral("\"%1\" is a folder, not a file.").arg(path));
        return failed(XML_IO_UNKNOWN,
                      QStringLiteral("\"%1\" is not a regular file (it is a device, a pipe or a socket).").arg(path));
    };
    if (path.isEmpty()) return failed(XML_IO_ENOENT, QStringLiteral("No file name was given."));
    struct stat st;
    if (::stat(name.constData(), &st) != 0) return errnoReason(errno, "opened");
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errnoReason(errno, "opened");
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The name may have changed hands since the stat: decide on what was opened.
    if (::fstat(fd, &st) != 0) return errnoReason(errno, "read");
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    constexpr qsizetype kMax = INT_MAX - 1;  // the parser takes no more
    if (st.st_size > kMax) return failed(XML_IO_UNKNOWN, QStringLiteral("The file \"%1\" is too large.").arg(path));
    auto readSome = [&](char* to, size_t n) -> ssize_t {
        for (;;) {
            const ssize_t r = ::read(fd, to, n);
            if (r >= 0 || errno != EINTR) return r;
        }
    };
    bytes.resize(qsizetype(st.st_size));
    qsizetype used = 0;
    while (used < bytes.size()) {
        const ssize_t r = readSome(bytes.data() + used, size_t(bytes.size() - used));
        if (r < 0) return errnoReason(errno, "read");
        if (r == 0) break;
        used += r;
    }
    bytes.resize(used);
    // The file may have grown since: read on to its end.
    char more[16 * 1024];
    for (;;) {
        const ssize_t r = readSome(more, sizeof more);
        if (r < 0) return errnoReason(errno, "read");
        if (r == 0) break;
        if (bytes.size() + r > kMax) return failed(XML_IO_UNKNOWN, QStringLiteral("The file \"%1\" is too large.").arg(path));
        bytes.append(more, r);
    }
    return true;
}

}  // namespace

bool Document::load(const QString& path)
{
    clear();
    m_error = {};
    QByteArray bytes;
    int code = 0;
    QString why;
    if (!readRegularFile(path, bytes, code, why)) {
        fail(code, why);
        return false;
    }
    return loadOwned(std::move(bytes));
}

bool Document::loadXML(const QString& text)
{
    clear();
    m_error = {};
    QByteArray utf8 = text.toUtf8();
    const int skip = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return parseUtf8(utf8, skip, detail::Utf8Source::Text);
}

bool Document::loadBytes(const QByteArray& bytes)
{
    return loadOwned(bytes);
}

// Takes the bytes by value so that the original can go once it has been converted.
bool Document::loadOwned(QByteArray bytes)
{
    clear();
    m_error = {};
    qsizetype offset = 0;
    detail::Utf8Source source = detail::Utf8Source::Assumed;
    detail::DecodeFailure f;
    if (!detail::decodeDocument(bytes, offset, source, f)) {
        fail(f.code, f.reason, f.line, f.linepos, f.srcText);
        return false;
    }
    return parseUtf8(bytes, int(offset), source);
}

void Document::fail(int code, const QString& reason, int line, int linepos, const QString& src)
{
    clear();
    m_error.errorCode = code;
    m_error.reason = reason;
    m_error.line = line;
    m_error.linepos = linepos;
    m_error.srcText = src;
}

// ---------------------------------------------------------------------------
// Names

namespace {

bool isNameStart(char32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z')
        || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
        || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

QString nameError(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("The name may not be empty.");
    const QList<uint> cps = name.toUcs4();
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t c = cps[i];
        const bool ok = i == 0 ? isNameStart(c) : isNameChar(c);
        if (!ok) {
            const QString ch = QString::fromUcs4(&c, 1);
            return i == 0 ? QStringLiteral("This name may not begin with the '%1' character: %2").arg(ch, name)
                          : QStringLiteral("This name may not contain the '%1' character: %2").arg(ch, name);
        }
    }
    // Namespaces in XML: at most one colon, not at either end.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon == 0 || colon == name.size() - 1 || (colon > 0 && name.indexOf(QLatin1Char(':'), colon + 1) > 0))
        return QStringLiteral("This name is not a valid qualified name: %1").arg(name);
    return {};
}

bool isValidName(const QString& name) { return nameError(name).isEmpty(); }

}  // namespace qv::dom
