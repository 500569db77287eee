// Node tree, editing operations and serialisation.
#include "platform/dom/xmldom.h"

#include <atomic>
#include "platform/dom/xmldom_p.h"

#include <QFile>
#include <QStringDecoder>

#include <libxml/xmlerror.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::dom {

namespace detail {

// Decodes UTF-8 and keeps leading byte order marks as characters. QString::fromUtf8 drops one at
// the start, which would lose a U+FEFF that is part of a value, so the leading marks are counted
// and put back by hand.
QString utf8(const char* p, qsizetype n)
{
    auto bom = [](const char* q, qsizetype m) { return m >= 3 && q[0] == '\xEF' && q[1] == '\xBB' && q[2] == '\xBF'; };
    if (!bom(p, n)) return QString::fromUtf8(p, n);
    // For the bytes EF BB BF 61, k ends at 1: one U+FEFF is written and the single remaining byte
    // is decoded to "a". The length test inside bom() comes first, so the loop never reads past n.
    qsizetype k = 0;
    while (bom(p + 3 * k, n - 3 * k)) ++k;
    return QString(k, QChar(0xFEFF)) + QString::fromUtf8(p + 3 * k, n - 3 * k);
}

// align has to be a power of two and a multiple of the pointer size, as posix_memalign demands.
// That call reports failure by its return value, which is turned into bad_alloc here so that
// callers need no null test.
void* NodeArena::block(size_t size, size_t align)
{
    void* p = nullptr;
    if (posix_memalign(&p, align, size) != 0) throw std::bad_alloc();
    return p;
}

NodeArena::~NodeArena()
{
    // Both lists go back through free, which is also the right call for memory from
    // posix_memalign. Nodes, child arrays and loaded attribute bytes live in this memory, so
    // nothing may point into it any longer.
    for (void* c : chunks) free(c);
    for (void* b : blocks) free(b);
    // A large document's pages go back to the system rather than stay with malloc.
    if (total >= (size_t(16) << 20)) malloc_trim(0);
}

// Gives a name its number within this arena, adding it on first use. Id 0 stands for the empty
// name. Ids are positions in names, so an entry may not be moved or removed while a node uses it,
// and an id means nothing in another arena.
quint32 NodeArena::intern(const QString& name)
{
    if (name.isEmpty()) return 0;
    // The lookup map may lag behind the table and is brought up to date on demand. Slot 0 has no
    // map entry, hence the + 1: with four names and an empty map, 1 < 4 holds and ids 1 to 3 are
    // entered; next time 4 < 4 fails and the loop is skipped.
    if (ids.size() + 1 < qsizetype(names.size()))
        for (quint32 i = 1; i < names.size(); ++i) ids.insert(names[i].text, i);
    const auto it = ids.constFind(name);
    if (it != ids.cend()) return *it;
    const quint32 id = quint32(names.size());
    // The UTF-8 form is stored beside the text so that the serialiser can write names without
    // converting them each time.
    names.push_back({name, name.toUtf8()});
    ids.insert(name, id);
    return id;
}

}  // namespace detail

namespace {

// attributes() returns a reference, so nodes that are not elements need a list that outlives the
// call.
const std::vector<Attribute> kNoAttributes;

// The four characters XML counts as white space, and no others: a no-break space is content and
// must not be dropped when indenting. isWs() has to accept the same set, because a value may be
// held either as bytes or as a QString.
bool isWsByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isWs(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

bool canHoldChildren(NodeType t) { return t == NodeType::Element; }

// A document type is refused below an element but accepted at the top level, where
// Document::insertBefore makes a check of its own.
bool canBeChild(NodeType t)
{
    return t != NodeType::Document && t != NodeType::Attribute && t != NodeType::DocumentType;
}

using SpaceDefaults = std::vector<std::pair<QString, bool>>;

QString fromUtf8(const std::string& s) { return detail::utf8(s.data(), qsizetype(s.size())); }

}  // namespace

// ---------------------------------------------------------------------------
// Node storage

// One attribute as the serialiser and the lookups read it.
struct Node::AttrRef {
    QByteArrayView name;    // UTF-8
    QByteArrayView value;   // UTF-8, unescaped
    QByteArrayView markup;  // escaped markup when the value kept entity references
    const QString* nameText;
    const Attribute* owned;  // set when the node holds its attributes as a list
    QString valueText() const { return owned ? owned->value : detail::utf8(value.data(), value.size()); }
};

// Attributes of a loaded element, in the arena: a count, then per attribute its name id
// (the top bit set when escaped markup follows the value) and where its bytes end, then
// the bytes. With markup, an attribute's bytes are the value's length, value, markup.
struct Node::AttrBlock {
    // The flag shares the word with the name id, so the id has to be masked before it is used as
    // an index into the arena's names.
    static constexpr quint32 kMarkup = kAttrMarkup;
    // Copies the four bytes out, because the numbers in a block need not lie on an address
    // suitable for a quint32.
    static quint32 get(const char* p)
    {
        quint32 v;
        memcpy(&v, p, 4);
        return v;
    }
    static quint32 count(const void* b) { return b ? get(static_cast<const char*>(b)) : 0; }
    // Finds attribute i without walking those before it. The caller keeps i below count(). The
    // views and the name pointer in the result refer to the arena and stay good only as long as it
    // does.
    static AttrRef at(const void* block, quint32 i, const detail::NodeArena& arena)
    {
        const char* b = static_cast<const char*>(block);
        const quint32 n = get(b);
        // With two attributes the records start at bytes 4 and 12 and the data at byte 20. For i =
        // 1, rec is b + 12, and rec - 4 is b + 8, the end of attribute 0, which is where attribute
        // 1 starts. The first attribute has no predecessor and starts at 0.
        const char* rec = b + 4 + 8 * size_t(i);
        const quint32 name = get(rec), end = get(rec + 4);
        const quint32 start = i ? get(rec - 4) : 0;
        const char* p = b + 4 + 8 * size_t(n) + start;
        const auto& nm = arena.name(name & ~kMarkup);
        AttrRef r{nm.utf8, {}, {}, &nm.text, nullptr};
        if (name & kMarkup) {
            // A value of 5 bytes with markup of 9 takes 18 bytes in all: the length word, then 5,
            // then 9. The markup's size is not stored but worked out as 18 - 4 - 5.
            const quint32 vl = get(p);
            r.value = QByteArrayView(p + 4, vl);
            r.markup = QByteArrayView(p + 4 + vl, qsizetype(end - start) - 4 - vl);
        } else {
            r.value = QByteArrayView(p, end - start);
        }
        return r;
    }
};

// Visits the attributes in order until f returns false, whichever of the two forms the element
// holds them in. Lookups and the serialiser go through here so that reading does not force an
// element into the editable form.
template <typename F>
void Node::forEachAttribute(F f) const
{
    if (m_type != quint8(NodeType::Element)) return;
    if (const Extra* x = extra()) {
        // These hold the converted bytes that the views in AttrRef point at. Each round overwrites
        // them, so f must copy whatever it wants to keep.
        QByteArray n, v, m;
        for (const Attribute& a : x->attrs) {
            n = a.name.toUtf8();
            v = a.value.toUtf8();
            m = a.markup.toUtf8();
            if (!f(AttrRef{n, v, m, &a.name, &a})) return;
        }
        return;
    }
    const quint32 count = AttrBlock::count(m_p2);
    const detail::NodeArena& a = arena();
    for (quint32 i = 0; i < count; ++i)
        if (!f(AttrBlock::at(m_p2, i, a))) return;
}

// Creates a node inside the arena. Types without a second pointer get storage that ends where m_p2
// would begin, so m_p2 must not be read or written on them; test hasP2() first, as extra() does.
Node* Node::make(detail::NodeArena& arena, NodeType t)
{
    const size_t size = hasP2(t) ? sizeof(Node) : offsetof(Node, m_p2);
    Node* n = new (arena.allocateNode(size)) Node(t);
    if (hasP2(t)) n->m_p2 = nullptr;
    return n;
}

detail::NodeArena& Node::arena() const { return *detail::NodeArena::of(this); }

Node::Extra* Node::extra() const
{
    // m_p2 has two meanings: an Extra owned by this node when kOwnExtra is set, otherwise an
    // attribute block in the arena, or null. The flag has to be checked before the cast.
    return hasP2(nodeType()) && (m_flags & kOwnExtra) ? static_cast<Extra*>(m_p2) : nullptr;
}

// Switches the node to its editable form on first use and returns it. It is const because
// attributes() needs it, yet it rewrites m_p2 and m_flags: two threads may not call it on one
// node, even if both only read.
Node::Extra& Node::ownExtra() const
{
    if (Extra* x = extra()) return *x;
    auto* self = const_cast<Node*>(this);
    auto* x = new Extra;
    if (m_type == quint8(NodeType::Element)) {
        const quint32 count = AttrBlock::count(m_p2);
        x->attrs.reserve(count);
        const detail::NodeArena& a = arena();
        // The attributes are copied out of the arena block, and the block itself is left untouched
        // because clones of this node may share it.
        for (quint32 i = 0; i < count; ++i) {
            const AttrRef r = AttrBlock::at(m_p2, i, a);
            x->attrs.push_back({*r.nameText, r.valueText(),
                                r.markup.isEmpty() ? QString() : detail::utf8(r.markup.data(), r.markup.size())});
        }
    }
    self->m_p2 = x;
    self->m_flags |= kOwnExtra;
    return *x;
}

// The children as an array, to be used with kidCount(). An only child is held in the node itself
// and needs no array; more lie in the arena until the first edit moves them to a vector. The
// pointer is good until the next change to the child list.
Node* const* Node::kids() const
{
    if (m_type != quint8(NodeType::Element)) return nullptr;
    if (m_flags & kOwnKids) return static_cast<std::vector<Node*>*>(m_p1)->data();
    return m_len == 1 ? &m_kid : static_cast<Node* const*>(m_p1);
}

quint32 Node::kidCount() const
{
    if (m_type != quint8(NodeType::Element)) return 0;
    if (m_flags & kOwnKids) return quint32(static_cast<std::vector<Node*>*>(m_p1)->size());
    return m_len;
}

// Moves the child list to a vector the node owns, so that it can grow and shrink. Afterwards the
// vector's size is the count and m_len is zero; kidCount() picks between the two by the flag.
std::vector<Node*>& Node::ownKids()
{
    if (!(m_flags & kOwnKids)) {
        Node* const* a = kids();
        m_p1 = new std::vector<Node*>(a, a + m_len);
        m_len = 0;
        m_flags |= kOwnKids;
    }
    return *static_cast<std::vector<Node*>*>(m_p1);
}

// Returns the value as UTF-8 without copying when it still lies in the arena. Otherwise the view
// points into scratch and is good only until scratch is changed, so two values cannot be held at
// once through one scratch.
QByteArrayView Node::valueUtf8(QByteArray& scratch) const
{
    if (m_type == quint8(NodeType::Element)) {
        if (const Extra* x = extra()) {
            scratch = x->value.toUtf8();
            return scratch;
        }
        return {};
    }
    if (m_flags & kOwnValue) {
        scratch = static_cast<const QString*>(m_p1)->toUtf8();
        return scratch;
    }
    return QByteArrayView(static_cast<const char*>(m_p1), qsizetype(m_len));
}

// Answers without converting the value. An element has a value only in its Extra, so one that was
// never edited counts as empty.
bool Node::valueEmpty() const
{
    if (m_type == quint8(NodeType::Element)) return !extra() || extra()->value.isEmpty();
    if (m_flags & kOwnValue) return static_cast<const QString*>(m_p1)->isEmpty();
    return m_len == 0;
}

// For text nodes, not elements, whose m_p1 holds children. An empty value also yields true, so
// callers that care ask valueEmpty() first.
bool Node::valueIsWhitespace() const
{
    if (m_flags & kOwnValue) {
        for (QChar c : *static_cast<const QString*>(m_p1))
            if (!isWs(c)) return false;
        return true;
    }
    const char* p = static_cast<const char*>(m_p1);
    for (quint32 i = 0; i < m_len; ++i)
        if (!isWsByte(p[i])) return false;
    return true;
}

// Replaces the value without telling the document; setNodeValue() does that. Bytes in the arena
// are not overwritten, because clones may point at the same ones: the node turns to a QString of
// its own.
void Node::setValue(const QString& v)
{
    if (m_type == quint8(NodeType::Element)) {
        ownExtra().value = v;
    } else if (m_flags & kOwnValue) {
        *static_cast<QString*>(m_p1) = v;
    } else {
        m_p1 = new QString(v);
        m_len = 0;
        m_flags |= kOwnValue;
    }
}

// Deletes what the node holds outside the arena, not its children. Clearing the flags makes a
// second call harmless. freeTree() calls this in place of a destructor, so anything new that a
// node owns on the heap must be released here too.
void Node::freeOwned()
{
    if (m_flags & kOwnValue) delete static_cast<QString*>(m_p1);
    if (m_flags & kOwnKids) delete static_cast<std::vector<Node*>*>(m_p1);
    if (m_flags & kOwnExtra) delete static_cast<Extra*>(m_p2);
    m_flags = 0;
}

QString Node::name() const { return arena().name(m_name).text; }
QByteArrayView Node::nameUtf8() const { return arena().name(m_name).utf8; }

namespace {

// xml:space on the element itself, written or defaulted by the internal subset:
// 1 preserve, 0 default, -1 not given.
int spaceAttr(const Node* n, const SpaceDefaults* defaults);

// The nearest element that states xml:space decides, starting with n itself: "default" on a parent
// ends a "preserve" further up. With none stated the answer is false.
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
// Serialiser: writes UTF-8, made into a QString once at the end.

struct Writer {
    std::string out;
    const SpaceDefaults* spaceDefaults = nullptr;  // of the document written, when it has any
    QByteArray scratch;                            // values held as QString, as UTF-8

    // What is written goes on to result in pieces, so that the UTF-8 is never held whole;
    // or, with a sink, to the sink, until it says stop.
    QString result;
    // One decoder serves all pieces, and the flag keeps a U+FEFF at the very start of the output
    // as a character instead of stripping it.
    QStringDecoder decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    const std::function<bool(QByteArrayView)>* sink = nullptr;
    bool stopped = false;
    qsizetype written = 0;
    static constexpr size_t kPiece = 256 * 1024;
    // Empties out into the sink or into result. It may be called at any moment between two
    // appends; with nothing in out the sink is not called.
    void spill()
    {
        if (sink) {
            written += qsizetype(out.size());
            // Once the sink has returned false it is not called again, and whatever is still in
            // out is thrown away.
            if (!stopped && !out.empty()) stopped = !(*sink)(QByteArrayView(out.data(), qsizetype(out.size())));
            out.clear();
            return;
        }
        const qsizetype old = result.size();
        // The result is enlarged to the upper bound, filled, then cut to what was used. Three
        // bytes for a euro sign make one unit, so two of the three places are given back.
        result.resize(old + qsizetype(out.size()));  // never more UTF-16 units than UTF-8 bytes
        QChar* end = decoder.appendToBuffer(result.data() + old, QByteArrayView(out.data(), qsizetype(out.size())));
        result.resize(end - result.constData());
        out.clear();
    }
    QString finish()
    {
        spill();
        return std::move(result);
    }

    // What is written on the element wins over the defaults of the document. Any value other than
    // "preserve" and "default" counts as not given, and the search then goes on to the defaults,
    // where the first entry for the element's name is taken.
    static int spaceAttr(const Node* n, const SpaceDefaults* defaults)
    {
        int s = -1;
        n->forEachAttribute([&](const Node::AttrRef& a) {
            if (a.name != "xml:space") return true;
            if (a.value == "preserve") s = 1;
            else if (a.value == "default") s = 0;
            return s < 0;
        });
        if (s >= 0) return s;
        if (defaults) {
            const QString name = n->nodeName();
            for (const auto& d : *defaults)
                if (d.first == name) return d.second ? 1 : 0;
        }
        return -1;
    }

    // How an element's children are written.
    enum Kind { Empty, ElementOnly, AsIs };

    // Decides from the direct children how an element is laid out. Empty text nodes count as
    // absent, so an element holding only those is written as an empty tag.
    static Kind kind(const Node* e, bool preserve)
    {
        bool structural = false, mixed = false, ws = false;
        Node* const* kids = e->kids();
        for (quint32 i = 0, n = e->kidCount(); i < n; ++i) {
            const Node* c = kids[i];
            switch (c->nodeType()) {
            case NodeType::Text:
                if (c->valueEmpty()) break;
                // Blank text alone is content: <a> </a> comes out AsIs with its space. Beside an
                // element it is taken for layout: <a> <b/> </a> is ElementOnly, and the blanks
                // give way to fresh indentation. Under preserve both stay as they are.
                if (c->valueIsWhitespace()) ws = true; else mixed = true;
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

    // Tells true mixed content from the other reasons for AsIs, preserved or blank-only text,
    // which kind() does not keep apart.
    static bool isMixedKind(const Node* e)
    {
        Node* const* kids = e->kids();
        for (quint32 i = 0, n = e->kidCount(); i < n; ++i) {
            const Node* c = kids[i];
            const NodeType t = c->nodeType();
            if (t == NodeType::CData || t == NodeType::EntityRef) return true;
            if (t == NodeType::Text && !c->valueEmpty() && !c->valueIsWhitespace()) return true;
        }
        return false;
    }

    void put(QByteArrayView v) { out.append(v.data(), size_t(v.size())); }

    // Appends s with every byte that rep() names replaced by that text.
    template <typename Rep>
    void escaped(QByteArrayView s, Rep rep)
    {
        // Unchanged stretches are copied in one go. For "a<b" through text(), the match at i = 1
        // writes "a" and "&lt;" and moves run to 2; the final append adds "b".
        const char* p = s.data();
        const qsizetype n = s.size();
        qsizetype run = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char* r = rep(p[i]);
            if (!r)
                continue;
            out.append(p + run, size_t(i - run));
            out.append(r);
            run = i + 1;
        }
        out.append(p + run, size_t(n - run));
    }

    void text(QByteArrayView s)
    {
        // A bare CR would be read back as a line feed, so it is written as a character reference,
        // while LF becomes CR LF, which a parser turns into LF again. Escaping every ">" also
        // keeps "]]>" out of character data, where XML forbids it.
        escaped(s, [](char c) -> const char* {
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

    void attrValue(QByteArrayView s)
    {
        // A parser turns literal tabs and line ends in an attribute into spaces. Character
        // references escape that, so the value survives a round trip. The double quote is escaped
        // because startTag() uses it as the delimiter.
        escaped(s, [](char c) -> const char* {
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
    void data(QByteArrayView s)
    {
        const char* p = s.data();
        const qsizetype n = s.size();
        qsizetype run = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = p[i];
            if (c != '\n' && c != '\r') continue;
            out.append(p + run, size_t(i - run));
            out.append("\r\n");
            // CR LF is one line end, so the LF is skipped. For "a", CR, LF, "b", the match at i =
            // 1 writes "a" and CR LF, i moves to 2 and run to 3, and "b" follows at the end.
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
            run = i + 1;
        }
        out.append(p + run, size_t(n - run));
    }

    void startTag(const Node* e, bool empty)
    {
        out += '<';
        put(e->nameUtf8());
        e->forEachAttribute([&](const Node::AttrRef& a) {
            out += ' ';
            put(a.name);
            out.append("=\"");
            // Kept markup goes out as it is, since it is already escaped and holds the entity
            // references; escaping it again would turn "&" into "&amp;". It takes precedence over
            // the value, so code that changes a value has to clear it.
            if (!a.markup.isEmpty()) put(a.markup); else attrValue(a.value);
            out += '"';
            return true;
        });
        out.append(empty ? "/>" : ">");
    }

    void quoted(const QString& s)
    {
        // These literals know no escapes, so a text that contains a double quote is put between
        // single ones.
        const char q = s.contains(QLatin1Char('"')) ? '\'' : '"';
        out += q;
        put(s.toUtf8());
        out += q;
    }

    // A node other than an element with children.
    void leaf(const Node* n)
    {
        // Elements arrive here only when they are to be written as an empty tag, so children are
        // not looked at. Types that have no written form fall to the default and add nothing.
        switch (n->nodeType()) {
        case NodeType::Element: startTag(n, true); break;
        case NodeType::Text: text(n->valueUtf8(scratch)); break;
        case NodeType::CData: {
            out.append("<![CDATA[");
            const QByteArrayView v = n->valueUtf8(scratch);
            // A section cannot contain its own end mark, so it is split inside the mark: a]]>b
            // becomes <![CDATA[a]]]]><![CDATA[>b]]>. The first section then holds "a]]" and the
            // second ">b", which together read as the original text.
            if (v.contains("]]>")) {
                QByteArray d = v.toByteArray();
                d.replace("]]>", "]]]]><![CDATA[>");
                data(d);
            } else {
                data(v);
            }
            out.append("]]>");
            break;
        }
        case NodeType::EntityRef:
            out += '&';
            put(n->nameUtf8());
            out += ';';
            break;
        case NodeType::ProcessingInstruction:
            out.append("<?");
            put(n->nameUtf8());
            // The space only separates target and data, so it is left out when there is no data.
            if (!n->valueEmpty()) {
                out += ' ';
                data(n->valueUtf8(scratch));
            }
            out.append("?>");
            break;
        case NodeType::Comment:
            out.append("<!--");
            data(n->valueUtf8(scratch));
            out.append("-->");
            break;
        case NodeType::DocumentType: {
            out.append("<!DOCTYPE ");
            put(n->nameUtf8());
            // An identifier that was given is written, even when empty.
            const Attribute *pub = nullptr, *sys = nullptr;
            if (const Node::Extra* x = n->extra()) {
                for (const Attribute& a : x->attrs) {
                    if (a.name == QLatin1String("PUBLIC")) pub = &a;
                    else if (a.name == QLatin1String("SYSTEM")) sys = &a;
                }
            }
            if (pub) {
                out.append(" PUBLIC ");
                quoted(pub->value);
                if (sys) {
                    out += ' ';
                    quoted(sys->value);
                }
            } else if (sys) {
                out.append(" SYSTEM ");
                quoted(sys->value);
            }
            if (!n->valueEmpty()) {
                out.append(" [");
                data(n->valueUtf8(scratch));
                out += ']';
            }
            out += '>';
            break;
        }
        default:
            break;
        }
    }

    // Indentation stops growing here, so that very deep documents do not serialise
    // to quadratic size.
    static constexpr int kMaxIndent = detail::kMaxIndent;
    void newline(int depth)
    {
        // The tabs are made once and a prefix of them is appended, so depth may not go beyond the
        // string's length; qMin sees to that.
        static const std::string tabs(kMaxIndent, '\t');
        out.append("\r\n");
        out.append(tabs.data(), size_t(qMin(depth, kMaxIndent)));
    }

    struct Frame {
        // next is the child to write when control comes back to this frame. It is advanced before
        // the child is opened, so a finished child is not visited twice.
        const Node* el;
        quint32 next;
        int depth;
        bool indent;    // children go on lines of their own
        bool skipWs;    // whitespace-only text is not written (element-only content)
        bool preserve;  // xml:space="preserve" in force
        bool inMixed;   // inside mixed content: nothing is indented
    };

    // Writes n and its subtree without recursion.
    void write(const Node* n, bool preserve, bool inMixed)
    {
        // Preserve and inMixed describe the surroundings of n. Depth counts from n, so a subtree
        // written alone starts at the left margin.
        if (n->nodeType() != NodeType::Element) { leaf(n); return; }
        std::vector<Frame> stack;
        // Writes the start tag and, if there is anything inside, pushes a frame whose end tag the
        // loop writes later. An element without content is finished here and leaves the stack as
        // it was.
        auto open = [&](const Node* e, int depth, bool pres, bool mixedAbove) -> bool {
            const int s = spaceAttr(e, spaceDefaults);
            if (s >= 0) pres = s == 1;
            const Kind k = kind(e, pres);
            if (k == Empty) { startTag(e, true); return false; }
            startTag(e, false);
            const bool elementOnly = k == ElementOnly;
            const bool mixedHere = mixedAbove || (k == AsIs && isMixedKind(e));
            // Within mixed content an element-only child still loses its blank text, but it gets
            // no line breaks, because breaks added there would become part of the running text.
            // This is why indent and skipWs are two flags.
            stack.push_back({e, 0, depth, elementOnly && !mixedAbove, elementOnly, pres, mixedHere});
            return true;
        };
        open(n, 0, preserve, inMixed);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next >= f.el->kidCount()) {
                // The end tag goes on a line of its own only if the children did. For a child at
                // depth 1, its own children stand at two tabs and its end tag at one.
                if (f.indent) newline(f.depth);
                out.append("</");
                put(f.el->nameUtf8());
                out += '>';
                stack.pop_back();
                continue;
            }
            // Tested between children, so a piece can be larger than kPiece by whatever one child
            // adds, but a tag or value is not cut in two.
            if (out.size() >= kPiece) {
                spill();
                if (stopped) return;
            }
            const Node* c = f.el->kids()[f.next++];
            // Dropped text has to be skipped before the line break is written, or each blank node
            // would leave an empty line behind.
            if (c->nodeType() == NodeType::Text && (c->valueEmpty() || (f.skipWs && c->valueIsWhitespace())))
                continue;
            if (f.indent) newline(f.depth + 1);
            if (c->nodeType() == NodeType::Element && c->kidCount() != 0) {
                // The values are copied out of f first, because open() pushes to the stack and may
                // move all frames.
                const int depth = f.depth + 1;
                const bool pres = f.preserve, mixed = f.inMixed;
                open(c, depth, pres, mixed);  // f may dangle from here on
            } else {
                leaf(c);
            }
        }
    }
};

namespace {
int spaceAttr(const Node* n, const SpaceDefaults* defaults) { return Writer::spaceAttr(n, defaults); }
}  // namespace

// ---------------------------------------------------------------------------
// Node

Node::~Node()
{
    // Iterative teardown: deep trees must not exhaust the stack.
    if (const quint32 count = kidCount()) {
        // Descendants are gathered in a list and deleted one by one. Each is stripped of its child
        // list before its own destructor runs, so that destructor finds no children and the
        // recursion stays one level deep.
        std::vector<Node*> pending(kids(), kids() + count);
        while (!pending.empty()) {
            Node* n = pending.back();
            pending.pop_back();
            pending.insert(pending.end(), n->kids(), n->kids() + n->kidCount());
            // n goes without its children, which are on the list now.
            if (n->m_flags & kOwnKids) static_cast<std::vector<Node*>*>(n->m_p1)->clear();
            else if (n->m_type == quint8(NodeType::Element)) n->m_len = 0;
            delete n;
        }
    }
    freeOwned();
}

void Node::operator delete(Node* n, std::destroying_delete_t)
{
    // The low bits of Node and Document addresses carry tags, so both types need an alignment that
    // leaves those bits zero. A node must also fit in one block beside the block's header.
    static_assert(alignof(Node) > kTagBits && alignof(Document) > kTagBits);
    static_assert(sizeof(Node) <= detail::NodeArena::kBlock - detail::NodeArena::kHeader);
    // A destroying delete: the node's bytes belong to the arena and are not given to the global
    // allocator. The arena is found from the address before the destructor runs, and it is told
    // only after the destructor has finished with the node.
    detail::NodeArena* a = detail::NodeArena::of(n);
    n->~Node();
    a->release();
}

QString Node::nodeName() const
{
    switch (nodeType()) {
    case NodeType::Text: return QStringLiteral("#text");
    case NodeType::CData: return QStringLiteral("#cdata-section");
    case NodeType::Comment: return QStringLiteral("#comment");
    case NodeType::Document: return QStringLiteral("#document");
    default: return name();
    }
}

QString Node::prefix() const
{
    if (nodeType() != NodeType::Element) return {};
    const QString n = name();
    const qsizetype i = n.indexOf(QLatin1Char(':'));
    return i < 0 ? QString() : n.left(i);
}

// The part after the colon: "b" for "a:b", the whole name without a colon. Other named nodes have
// no prefix and return the name as it stands; text, comments and the like return nothing.
QString Node::baseName() const
{
    switch (nodeType()) {
    case NodeType::Element: {
        const QString n = name();
        const qsizetype i = n.indexOf(QLatin1Char(':'));
        return i < 0 ? n : n.mid(i + 1);
    }
    case NodeType::ProcessingInstruction:
    case NodeType::EntityRef:
    case NodeType::DocumentType:
        return name();
    default:
        return {};
    }
}

// The result is a view into qname, which must outlive it. Without a colon it is empty, the same as
// for the default namespace.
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
    // For prefix "a" the name must have 6 + 1 = 7 characters. The length test rules out longer
    // prefixes such as "xmlns:ab" and ensures there are six characters to slice off.
    return attrName.size() == 6 + prefix.size() && attrName.startsWith(u"xmlns:") &&
           QStringView(attrName).sliced(6) == prefix;
}

bool isNamespaceDeclaration(const QString& attrName)
{
    // The sixth character decides: "xmlns" and "xmlns:a" are declarations, "xmlnsa" is an ordinary
    // attribute.
    return attrName.startsWith(u"xmlns") && (attrName.size() == 5 || attrName.at(5) == QLatin1Char(':'));
}

QString xmlNamespace() { return QStringLiteral("http://www.w3.org/XML/1998/namespace"); }

QString Node::namespaceURI() const
{
    if (nodeType() != NodeType::Element) return {};
    const QString own = name();
    // p is a view into own, so own has to stay in scope for the whole search.
    const QStringView p = prefixOf(own);
    // The prefix "xml" is bound by the standard and needs no declaration in the document.
    if (p == u"xml") return xmlNamespace();
    // The innermost declaration wins. found is kept apart from uri because xmlns="" is a
    // declaration too: it must end the search with an empty result, not let an outer default
    // namespace show through.
    for (const Node* n = this; n; n = n->parentNode()) {
        bool found = false;
        QString uri;
        n->forEachAttribute([&](const AttrRef& a) {
            if (!declaresPrefix(*a.nameText, p)) return true;
            uri = a.valueText();
            found = true;
            return false;
        });
        if (found) return uri;
    }
    return {};
}

QString Node::nodeValue() const
{
    if (nodeType() == NodeType::Element) return extra() ? extra()->value : QString();
    if (m_flags & kOwnValue) return *static_cast<const QString*>(m_p1);
    return detail::utf8(static_cast<const char*>(m_p1), qsizetype(m_len));
}

QString Node::internalSubset() const { return nodeType() == NodeType::DocumentType ? nodeValue() : QString(); }

// For an element, the character data of all descendants in document order; comments and processing
// instructions inside it are left out. Called on a comment, an instruction or a text node it
// returns that node's own value.
QString Node::text() const
{
    switch (nodeType()) {
    case NodeType::Element: break;
    case NodeType::DocumentType: return {};
    default: return nodeValue();
    }
    std::string out;
    QByteArray scratch;
    std::vector<std::pair<const Node*, quint32>> stack{{this, 0}};
    while (!stack.empty()) {
        // n and i refer into the stack. i is advanced before a child is pushed, because the push
        // may move the entries and leave both references dangling.
        auto& [n, i] = stack.back();
        if (i >= n->kidCount()) { stack.pop_back(); continue; }
        const Node* c = n->kids()[i++];
        switch (c->nodeType()) {
        case NodeType::Text:
        case NodeType::CData:
        case NodeType::EntityRef: {
            const QByteArrayView v = c->valueUtf8(scratch);
            out.append(v.data(), size_t(v.size()));
            break;
        }
        case NodeType::Element:
            if (c->kidCount() != 0) stack.emplace_back(c, 0);
            break;
        default:
            break;
        }
    }
    return fromUtf8(out);
}

// Turns an element to its editable form for good, even if the caller only reads. For plain
// reading, attributeCount(), attributeName() and attributeValue() do without the copy.
const std::vector<Attribute>& Node::attributes() const
{
    return nodeType() == NodeType::Element ? ownExtra().attrs : kNoAttributes;
}

int Node::attributeCount() const
{
    if (nodeType() != NodeType::Element) return 0;
    if (const Extra* x = extra()) return int(x->attrs.size());
    return int(AttrBlock::count(m_p2));
}

// An index out of range gives an empty string. The order is that of attributes(), so indices shift
// when an attribute is removed.
QString Node::attributeName(int i) const
{
    if (i < 0 || i >= attributeCount()) return {};
    if (const Extra* x = extra()) return x->attrs[size_t(i)].name;
    return *AttrBlock::at(m_p2, quint32(i), arena()).nameText;
}

QString Node::attributeValue(int i) const
{
    if (i < 0 || i >= attributeCount()) return {};
    if (const Extra* x = extra()) return x->attrs[size_t(i)].value;
    return AttrBlock::at(m_p2, quint32(i), arena()).valueText();
}

QString Node::publicId() const
{
    // A document type keeps its identifiers as entries named PUBLIC and SYSTEM in its Extra. An
    // identifier given as empty and one not given look alike here; the serialiser tells them apart
    // by the entry's presence.
    if (nodeType() != NodeType::DocumentType || !extra()) return {};
    for (const Attribute& a : extra()->attrs)
        if (a.name == QLatin1String("PUBLIC")) return a.value;
    return {};
}

QString Node::systemId() const
{
    if (nodeType() != NodeType::DocumentType || !extra()) return {};
    for (const Attribute& a : extra()->attrs)
        if (a.name == QLatin1String("SYSTEM")) return a.value;
    return {};
}

// A missing attribute gives an empty string, as does one with an empty value; hasAttribute() tells
// the two apart.
QString Node::getAttribute(const QString& name) const
{
    QString v;
    forEachAttribute([&](const AttrRef& a) {
        if (*a.nameText != name) return true;
        v = a.valueText();
        return false;
    });
    return v;
}

bool Node::hasAttribute(const QString& name) const
{
    bool has = false;
    forEachAttribute([&](const AttrRef& a) {
        has = *a.nameText == name;
        return !has;
    });
    return has;
}

namespace {
// One counter for all documents, so no two changes in the process share a revision number, even
// when they happen in different documents.
std::atomic<quint64> g_revisions{0};
}

// Has to be called before a change is made, not after. Each call takes a new revision number, and
// the hook, if set, runs just once.
void Document::touch()
{
    // The hook sees the content as it was before the change.
    if (m_beforeChange) {
        // The hook is taken out of the member before it is called. It may therefore set a new hook
        // or cause a change itself without being called again for this one.
        const auto hook = std::move(m_beforeChange);
        m_beforeChange = nullptr;
        hook();
    }
    m_revision = ++g_revisions;
}

// There is room for one hook; setting another replaces a hook that has not run yet.
void Document::beforeNextChange(std::function<void()> hook) { m_beforeChange = std::move(hook); }

// Exchanges the trees without copying nodes. Node pointers stay good but belong to the other
// document afterwards. Revision numbers and hooks are not exchanged, since they concern the
// Document object, not its content.
void Document::swapContent(Document& other)
{
    if (&other == this)
        return;
    // Both are touched before anything moves, so that each hook still sees its own document's old
    // content.
    touch();
    other.touch();
    std::swap(m_top, other.m_top);
    std::swap(m_arena, other.m_arena);
    std::swap(m_error, other.m_error);
    std::swap(m_sizeHint, other.m_sizeHint);
    std::swap(m_spaceDefaults, other.m_spaceDefaults);
    // Only top-level nodes record their document; those below reach it through their parents, so
    // this loop is enough.
    for (const auto& n : m_top)
        n->setOwner(this);
    for (const auto& n : other.m_top)
        n->setOwner(&other);
}

void Node::touch() const
{
    // The climb to the top costs as many steps as the node is deep. A detached tree has no owner,
    // so changes to it reach no document until it is inserted.
    const Node* top = this;
    while (Node* up = top->parentNode())
        top = up;
    if (Document* d = top->owner())
        d->touch();
}

void Node::setNodeValue(const QString& v)
{
    touch();
    setValue(v);
}

void Node::setAttribute(const QString& name, const QString& value)
{
    // An invalid name is ignored silently and does not count as a change.
    if (nodeType() != NodeType::Element || !isValidName(name)) return;
    touch();
    auto& attrs = ownExtra().attrs;
    for (Attribute& a : attrs) {
        if (a.name == name) {
            a.value = value;
            // Markup left over from loading would be written in place of the new value, so it has
            // to go.
            a.markup.clear();
            return;
        }
    }
    attrs.push_back({name, value, {}});
}

void Node::removeAttribute(const QString& name)
{
    // A name that is not there returns early, so the document gets no new revision and the element
    // keeps its compact form.
    if (nodeType() != NodeType::Element || !hasAttribute(name)) return;
    touch();
    auto& attrs = ownExtra().attrs;
    for (auto it = attrs.begin(); it != attrs.end(); ++it) {
        if (it->name == name) { attrs.erase(it); return; }
    }
}

void Node::setNodeName(const QString& name)
{
    if ((nodeType() == NodeType::Element || nodeType() == NodeType::ProcessingInstruction) && isValidName(name)) {
        touch();
        // The id must come from the arena the node lives in, which need not be that of the
        // document it now stands in. The old name stays in the table for other nodes that use it.
        m_name = arena().intern(name);
    }
}

Node* Node::child(int i) const
{
    // The range check is part of how siblings work: they ask for m_index - 1 and m_index + 1, and
    // -1 or the child count comes back as null.
    return i >= 0 && quint32(i) < kidCount() ? kids()[i] : nullptr;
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

// Keeps m_index equal to the position in the child list, from i onwards. Siblings, insertion and
// removal all rely on this, so a change in the list's order has to be followed by it.
void Node::renumberFrom(int i)
{
    Node* const* k = kids();
    for (quint32 j = quint32(qMax(i, 0)), n = kidCount(); j < n; ++j)
        k[j]->m_index = int(j);
}

Node* Node::appendChild(std::unique_ptr<Node> n)
{
    return insertBefore(std::move(n), nullptr);
}

// Adds n before ref, or at the end when ref is null. Since n is passed by value, a refused node is
// destroyed along with its subtree; the caller gets null and cannot use it again.
Node* Node::insertBefore(std::unique_ptr<Node> n, Node* ref)
{
    if (!n || !canHoldChildren(nodeType()) || !canBeChild(n->nodeType())) return nullptr;
    // The child lookup confirms that ref's index is in step with this list before it is used as a
    // position.
    if (ref && (ref->parentNode() != this || child(ref->m_index) != ref)) return nullptr;
    touch();
    auto& kids = ownKids();
    Node* raw = n.get();
    if (!ref) {
        kids.push_back(raw);
        // Ownership is given up only after the vector has taken the pointer, so that a failed
        // allocation in push_back does not leak the node.
        n.release();
        raw->m_index = int(kids.size()) - 1;
    } else {
        const int i = ref->m_index;
        kids.insert(kids.begin() + i, raw);
        n.release();
        // With children a, b, c and a new x before b, i is 1: the list is a, x, b, c, and
        // positions 1 to 3 are numbered anew.
        renumberFrom(i);
    }
    raw->setParent(this);
    return raw;
}

// Hands the node with its subtree to the caller. Its memory remains in the arena it came from;
// null means n was no child of this node and nothing has changed.
std::unique_ptr<Node> Node::removeChild(Node* n)
{
    if (!n || n->parentNode() != this || child(n->m_index) != n) return nullptr;
    touch();
    const int i = n->m_index;
    auto& kids = ownKids();
    kids.erase(kids.begin() + i);
    renumberFrom(i);
    n->setParent(nullptr);
    n->m_index = -1;
    return std::unique_ptr<Node>(n);
}

std::unique_ptr<Node> Node::replaceChild(std::unique_ptr<Node> n, Node* old)
{
    if (!n || !old || !canBeChild(n->nodeType()) || old->parentNode() != this || child(old->m_index) != old)
        return nullptr;
    touch();
    // The newcomer takes over the position, so the other children keep their numbers and no
    // renumbering is needed.
    const int i = old->m_index;
    auto& kids = ownKids();
    Node* raw = n.release();
    kids[size_t(i)] = raw;
    raw->setParent(this);
    raw->m_index = i;
    old->setParent(nullptr);
    old->m_index = -1;
    return std::unique_ptr<Node>(old);
}

// Makes a detached copy, with its subtree if deep is set. Neither the document nor its revision is
// affected until the copy is inserted.
std::unique_ptr<Node> Node::cloneNode(bool deep) const
{
    // Copies live in the source's arena and share its immutable bytes.
    auto copy = [](const Node* s) {
        Node* c = make(s->arena(), s->nodeType());
        c->m_name = s->m_name;
        if (s->nodeType() != NodeType::Element) {
            // A value or attribute list the source owns is duplicated, otherwise both nodes would
            // free it. Arena bytes can be shared because edits replace them rather than write into
            // them.
            if (s->m_flags & kOwnValue) {
                c->m_p1 = new QString(*static_cast<const QString*>(s->m_p1));
                c->m_flags |= kOwnValue;
            } else {
                c->m_p1 = s->m_p1;
                c->m_len = s->m_len;
            }
        }
        if (hasP2(s->nodeType())) {
            if (const Extra* x = s->extra()) {
                c->m_p2 = new Extra(*x);
                c->m_flags |= kOwnExtra;
            } else {
                c->m_p2 = s->m_p2;
            }
        }
        return c;
    };
    std::unique_ptr<Node> root(copy(this));
    if (!deep) return root;
    std::vector<std::pair<const Node*, Node*>> stack{{this, root.get()}};
    while (!stack.empty()) {
        auto [src, dst] = stack.back();
        stack.pop_back();
        const quint32 count = src->kidCount();
        if (count == 0) continue;
        Node* one = nullptr;
        // The array follows the layout kids() expects: one child sits in the node itself, several
        // in an arena array that is filled here. m_len is set after the pointer, which makes the
        // children visible.
        auto** arr = count == 1 ? &one
                                : reinterpret_cast<Node**>(dst->arena().allocateData(count * sizeof(Node*), alignof(Node*)));
        Node* const* sk = src->kids();
        for (quint32 i = 0; i < count; ++i) {
            Node* dc = copy(sk[i]);
            dc->setParent(dst);
            dc->m_index = int(i);
            arr[i] = dc;
            if (sk[i]->kidCount() != 0) stack.emplace_back(sk[i], dc);
        }
        if (count == 1) dst->m_kid = one; else dst->m_p1 = arr;
        dst->m_len = count;
    }
    return root;
}

QString Node::xml() const
{
    // The top of the tree is looked up only for the document's xml:space defaults. The preserve
    // state is taken from the ancestors, so an element written alone treats white space as it does
    // within the whole document.
    Writer w;
    const Node* top = this;
    while (top->parentNode()) top = top->parentNode();
    if (const Document* d = top->owner(); d && !d->m_spaceDefaults.empty()) w.spaceDefaults = &d->m_spaceDefaults;
    w.write(this, nodeType() == NodeType::Element && parentNode() ? preserveInScope(parentNode(), w.spaceDefaults) : false,
            false);
    return w.finish();
}

QString Node::startTag() const
{
    // The tree asks for every element's start tag: the buffer is kept between calls.
    thread_local std::string buffer;
    Writer w;
    // The kept buffer lends its capacity and is swapped back at the end, once the tag has been
    // copied out of it.
    w.out.swap(buffer);
    w.out.clear();
    if (nodeType() == NodeType::Element) {
        // Empty unless some child is more than an empty text node.
        bool empty = true;
        // This has to agree with what the serialiser calls Empty: blank text is content, so <a>
        // </a> shows as <a> and not as <a/>.
        Node* const* k = kids();
        for (quint32 i = 0, n = kidCount(); i < n; ++i) {
            if (k[i]->nodeType() != NodeType::Text || !k[i]->valueEmpty()) { empty = false; break; }
        }
        w.startTag(this, empty);
    } else
        w.leaf(this);
    QString tag = fromUtf8(w.out);
    w.out.swap(buffer);
    return tag;
}

// ---------------------------------------------------------------------------
// Document

Document::Document() { detail::initLibxml(); }
Document::~Document()
{
    m_beforeChange = nullptr;  // going away is no change anyone waits for
    clear();
}

// Created on first use, and again after clear(), which gives the old one up.
detail::NodeArena& Document::arena()
{
    if (!m_arena) m_arena = new detail::NodeArena;
    return *m_arena;
}

// Frees the tree without a destructor call per node: the nodes of this document's
// arena give back only what they hold outside it, and the arena goes as a whole.
void Document::freeTree()
{
    detail::NodeArena* a = m_arena;
    size_t freed = 0;
    std::vector<Node*> pending;
    pending.reserve(m_top.size());
    for (auto& n : m_top) pending.push_back(n.release());
    m_top.clear();
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        // A node made by another document may have been inserted here. Its memory is not part of
        // this arena, so it has to be deleted singly to settle the count of its own arena.
        if (detail::NodeArena::of(n) != a) {
            delete n;  // from elsewhere: the usual way, with its subtree
            continue;
        }
        // The children are put on the list before freeOwned(), which deletes the vector they may
        // be listed in.
        if (const quint32 k = n->kidCount()) pending.insert(pending.end(), n->kids(), n->kids() + k);
        n->freeOwned();
        ++freed;
    }
    // Only nodes met in the tree are taken off the count. Nodes that were detached earlier and are
    // still held by a caller are not among them.
    if (a) a->live -= freed;
}

// The order matters: the hook in touch() must still find the tree, and the nodes must be done with
// before the arena that holds them is dropped. m_error is left alone, which lets fail() clear
// first and report afterwards.
void Document::clear()
{
    touch();
    freeTree();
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
    // The first element at the top level; declarations, comments and the document type before it
    // are passed over. Null for an empty document.
    for (const auto& n : m_top)
        if (n->nodeType() == NodeType::Element) return n.get();
    return nullptr;
}

Node* Document::appendChild(std::unique_ptr<Node> n)
{
    return insertBefore(std::move(n), nullptr);
}

// Works like the insertion below an element, but a document type is allowed here. The parent link
// of a top-level node is its document, set through setOwner, and a refused node is destroyed.
Node* Document::insertBefore(std::unique_ptr<Node> n, Node* ref)
{
    if (!n || n->nodeType() == NodeType::Document || n->nodeType() == NodeType::Attribute) return nullptr;
    if (ref && (ref->owner() != this || child(ref->m_index) != ref)) return nullptr;
    touch();
    Node* raw = n.get();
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
    // The pointer is moved out before the slot is erased, or erasing would destroy the node.
    std::unique_ptr<Node> out = std::move(m_top[size_t(i)]);
    m_top.erase(m_top.begin() + i);
    for (size_t k = size_t(i); k < m_top.size(); ++k) m_top[k]->m_index = int(k);
    out->setOwner(nullptr);
    out->m_index = -1;
    return out;
}

std::unique_ptr<Node> Document::replaceChild(std::unique_ptr<Node> n, Node* old)
{
    if (!n || !old || n->nodeType() == NodeType::Document || n->nodeType() == NodeType::Attribute
        || old->owner() != this || child(old->m_index) != old)
        return nullptr;
    touch();
    const int i = old->m_index;
    std::unique_ptr<Node> out = std::move(m_top[size_t(i)]);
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
    w.out.reserve(Writer::kPiece + 4096);
    // The size of the last output plus an eighth guards against growing the string step by step: a
    // hint of 8000 reserves 9064. The first time the hint may be 0, leaving 64.
    w.result.reserve(m_sizeHint + m_sizeHint / 8 + 64);
    for (const auto& n : m_top) {
        w.write(n.get(), false, false);
        w.out.append("\r\n");
    }
    QString out = w.finish();
    m_sizeHint = out.size();
    return out;
}

// Writes the document in pieces without building it as a whole. The view passed to the sink is
// good only during the call. Returns false if the sink asked to stop, and what it received by then
// is incomplete.
bool Document::writeUtf8(const std::function<bool(QByteArrayView)>& sink) const
{
    Writer w;
    if (!m_spaceDefaults.empty()) w.spaceDefaults = &m_spaceDefaults;
    w.sink = &sink;
    w.out.reserve(Writer::kPiece + 4096);
    for (const auto& n : m_top) {
        w.write(n.get(), false, false);
        if (w.stopped) return false;
        w.out.append("\r\n");
    }
    w.spill();
    // An aborted run says nothing about the full size, so the hint is updated only after a
    // complete one.
    if (!w.stopped) m_sizeHint = w.written;
    return !w.stopped;
}

QByteArray Document::xmlUtf8() const
{
    QByteArray out;
    out.reserve(m_sizeHint + m_sizeHint / 8 + 64);
    writeUtf8([&](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

QString Document::declaredEncoding() const
{
    // The XML declaration is kept as a processing instruction named "xml". It is put back into its
    // written form so that the same routine can search it for the encoding.
    for (const auto& n : m_top) {
        if (n->nodeType() == NodeType::ProcessingInstruction && n->name() == QLatin1String("xml"))
            return detail::declaredEncodingOf(QString(QStringLiteral("<?xml ") + n->nodeValue() + QStringLiteral("?>")));
    }
    return {};
}

// The new node lies in this document's arena but is not part of the tree: it has no parent or
// owner until it is inserted, and creating it is no change of the document. An invalid name gives
// null.
std::unique_ptr<Node> Document::createElement(const QString& name)
{
    if (!isValidName(name)) return nullptr;
    std::unique_ptr<Node> n(Node::make(arena(), NodeType::Element));
    n->m_name = arena().intern(name);
    return n;
}

std::unique_ptr<Node> Document::createTextNode(const QString& data)
{
    std::unique_ptr<Node> n(Node::make(arena(), NodeType::Text));
    n->setValue(data);
    return n;
}

std::unique_ptr<Node> Document::createComment(const QString& data)
{
    std::unique_ptr<Node> n(Node::make(arena(), NodeType::Comment));
    n->setValue(data);
    return n;
}

// The data may contain "]]>"; the serialiser splits the section there.
std::unique_ptr<Node> Document::createCDATASection(const QString& data)
{
    std::unique_ptr<Node> n(Node::make(arena(), NodeType::CData));
    n->setValue(data);
    return n;
}

std::unique_ptr<Node> Document::createProcessingInstruction(const QString& target, const QString& data)
{
    if (!isValidName(target)) return nullptr;
    std::unique_ptr<Node> n(Node::make(arena(), NodeType::ProcessingInstruction));
    n->m_name = arena().intern(target);
    n->setValue(data);
    return n;
}

namespace {

// Reads a whole regular file. Anything else (a folder, a pipe, a device) is refused
// before it is opened for reading, so that a load never blocks or reads without end.
bool readRegularFile(const QString& path, QByteArray& bytes, int& code, QString& why)
{
    // All the lambdas below return false after filling in code and why, so each error path can be
    // a single return statement.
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
    // Checked before the open because opening a device can have effects of its own, and opening a
    // pipe can wait for a writer.
    if (!S_ISREG(st.st_mode)) return notRegular(st.st_mode);
    // Should the name have become a pipe since the stat, O_NONBLOCK keeps the open from waiting,
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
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
            // A signal can interrupt a read before any data arrives; that is no error, and the
            // read is tried again.
            if (r >= 0 || errno != EINTR) return r;
        }
    };
    bytes.resize(qsizetype(st.st_size));
    qsizetype used = 0;
    while (used < bytes.size()) {
        const ssize_t r = readSome(bytes.data() + used, size_t(bytes.size() - used));
        if (r < 0) return errnoReason(errno, "read");
        // The file has become shorter than fstat said. The buffer is cut to what was read, so no
        // unfilled bytes reach the parser.
        if (r == 0) break;
        used += r;
    }
    bytes.resize(used);
    // The file may have grown since: read on to its end.
    char more[16 * 1024];
    // This also covers files that report a size of 0 but have content, as under /proc: the first
    // loop does nothing and all of it is read here. The size limit is checked again as the buffer
    // grows.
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
    // The old content goes before the file is read, so a failed load leaves an empty document with
    // the reason in m_error, not the previous tree.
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
    // A U+FEFF at the start of the text becomes these three bytes. They mark the encoding and are
    // no part of the markup, so parsing starts behind them.
    const int skip = utf8.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return parseUtf8(utf8, skip, detail::Utf8Source::Text);
}

bool Document::loadXMLUtf8(QByteArrayView utf8)
{
    // Bytes that are not UTF-8 read as the text they decode to, as loadXML would see it.
    if (!utf8.isValidUtf8())
        return loadXML(QString::fromUtf8(utf8));
    clear();
    m_error = {};
    // Wraps the caller's bytes without copying them. They must stay in place until parsing is
    // over, and they may not belong to this document's own nodes, which clear() has just released.
    const QByteArray raw = QByteArray::fromRawData(utf8.data(), utf8.size());
    const int skip = raw.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return parseUtf8(raw, skip, detail::Utf8Source::Text);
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
    // decodeDocument works on bytes in place; offset then tells where the markup starts and source
    // is handed on to the parser. On failure f carries the position and source text along with the
    // reason.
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
    // Whatever had been built by then is removed, so a failed load never leaves half a tree. The
    // error is stored after that and stays until the next load resets it.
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

// The characters XML 1.0 lets a name begin with. The gaps are deliberate: 0xD7 and 0xF7, the
// multiplication and division signs, lie between letters but are not allowed.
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
    // Digits, hyphen, full stop and combining marks may follow but not lead: "a1" is a name, "1a"
    // is not.
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

// Returns a message for the user, or an empty string when the name is good. Node creation and
// renaming check names through this by way of isValidName().
QString nameError(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("The name may not be empty.");
    // Checked by code point: a character beyond 0xFFFF takes two UTF-16 units, and neither half
    // would pass on its own.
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
    // "a:b" passes with its colon at 1. ":b" fails at 0, "a:" at size - 1, and "a:b:c" because a
    // second colon is found at 3. Without a colon the index is -1, which cannot equal size - 1 as
    // the empty name was turned away above.
    if (colon == 0 || colon == name.size() - 1 || (colon > 0 && name.indexOf(QLatin1Char(':'), colon + 1) > 0))
        return QStringLiteral("This name is not a valid qualified name: %1").arg(name);
    return {};
}

bool isValidName(const QString& name) { return nameError(name).isEmpty(); }

}  // namespace qv::dom
