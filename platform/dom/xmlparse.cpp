// Fills the node tree from libxml2's SAX2 parser.
#include "platform/dom/xmldom.h"
#include "platform/dom/xmldom_p.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qv::dom {

namespace {

bool isWsByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool startsWithBom(const char* p, qsizetype n)
{
    return n >= 3 && p[0] == '\xEF' && p[1] == '\xBB' && p[2] == '\xBF';
}

// UTF-8 to QString keeping a leading U+FEFF, which QString::fromUtf8 would take for a
// byte order mark and drop: in a value it is text.
QString utf8(const char* p, qsizetype n)
{
    if (!startsWithBom(p, n)) return QString::fromUtf8(p, n);
    qsizetype k = 0;
    while (startsWithBom(p + 3 * k, n - 3 * k)) ++k;
    return QString(k, QChar(0xFEFF)) + QString::fromUtf8(p + 3 * k, n - 3 * k);
}

QString utf8(const char* p) { return utf8(p, qsizetype(strlen(p))); }
QString utf8(const xmlChar* p) { return utf8(reinterpret_cast<const char*>(p)); }

// Line ends as the parser reads them: CR LF and lone CR become LF.
QString normalisedText(const char* p, qsizetype n)
{
    QString s = utf8(p, n);
    if (s.contains(QLatin1Char('\r'))) {
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return s;
}

// Short strings that recur (attribute values, short texts) share one QString. Each
// slot of a fixed table remembers the bytes it saw last; a string is kept once seen
// twice, and gives way only after repeated misses, so that a run of unique values
// costs no more than a compare (dropping a kept string touches its cold header).
class ShortStrings {
public:
    ShortStrings() : m_slots(kSlots) {}
    QString get(const char* p, qsizetype n)
    {
        if (n <= 0 || n > kMaxLen || p[0] == '\xEF') return utf8(p, n);
        // Hash the first and last eight bytes (overlapping, or zero-padded when shorter).
        quint64 a = 0, b = 0;
        if (n >= 8) {
            memcpy(&a, p, 8);
            memcpy(&b, p + n - 8, 8);
        } else {
            memcpy(&a, p, size_t(n));
        }
        const quint64 h = (a * 0x9E3779B97F4A7C15ull) ^ ((b + quint64(n)) * 0xC2B2AE3D27D4EB4Full);
        Slot& s = m_slots[size_t(h >> 54)];
        if (s.len == n && memcmp(s.bytes, p, size_t(n)) == 0) {
            if (s.text.isNull()) s.text = QString::fromUtf8(p, n);
            if (s.credit < kMaxCredit) ++s.credit;
            return s.text;
        }
        if (!s.text.isNull()) {
            if (--s.credit > 0) return QString::fromUtf8(p, n);
            s.text = QString();
        }
        s.len = int(n);
        memcpy(s.bytes, p, size_t(n));
        return QString::fromUtf8(p, n);
    }

private:
    static constexpr qsizetype kMaxLen = 20;
    static constexpr size_t kSlots = 1024;  // the top ten bits of the hash
    static constexpr int kMaxCredit = 8;
    struct Slot {
        int len = -1;
        int credit = 0;
        char bytes[kMaxLen];
        QString text;  // null until the bytes are seen again
    };
    std::vector<Slot> m_slots;
};

struct PtrPairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const noexcept
    {
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};

}  // namespace

struct Builder {
    Document* doc;
    const char* buf;  // the document as UTF-8, without BOM
    qsizetype len;
    detail::Utf8Source source;
    qsizetype readPos = 0;
    xmlParserCtxtPtr ctxt = nullptr;

    struct Frame {
        Node* node;
        bool preserve;    // xml:space="preserve" in force
        bool mixed;       // text, CDATA or an entity reference seen: keep all text
        bool structural;  // an element, comment or PI child seen
        size_t pendingStart;
    };
    std::vector<Frame> stack;
    // Whitespace-only text held back until its parent's content is known.
    struct Pending {
        size_t index;
        QString text;
    };
    std::vector<Pending> pending;
    std::string text;

    std::unordered_map<std::pair<const void*, const void*>, QString, PtrPairHash> names;
    std::unordered_map<const void*, QString> entityTexts;
    std::unordered_map<std::string, QString> spaces;
    ShortStrings shortStrings;

    Node* doctype = nullptr;
    qsizetype subsetOpen = -1;
    bool xmlPrefixDeclared = false;  // "xmlns:xml" occurs somewhere in the text

    bool haveError = false;
    bool stopped = false;
    int errCode = 0;
    QString errReason;
    int errLine = 0, errCol = 0;

    quint64 expanded = 0;
    quint64 expandLimit = 0;
    bool bomb = false;
    int bombLine = 0, bombCol = 0;

    Builder(Document* d, const char* b, qsizetype n, detail::Utf8Source s) : doc(d), buf(b), len(n), source(s)
    {
        // The text the references stand for, with generous room: a document of a few
        // kilobytes may well stand for some megabytes, but not for gigabytes.
        expandLimit = quint64(64) * 1024 * 1024 + quint64(n) * 4;
    }

    // The first default an ATTLIST gives xml:space on an element holds, as for any attribute.
    void spaceDefault(const xmlChar* elem, const xmlChar* value)
    {
        const QString name = utf8(elem);
        for (const auto& d : doc->m_spaceDefaults)
            if (d.first == name) return;
        const QByteArrayView v(reinterpret_cast<const char*>(value));
        if (v == "preserve" || v == "default") doc->m_spaceDefaults.emplace_back(name, v == "preserve");
    }

    qsizetype offsetNow() const
    {
        const xmlParserInputPtr in = ctxt->input;
        if (!in || ctxt->inputNr != 1) return -1;
        const qsizetype off = qsizetype(in->consumed) + (in->cur - in->base);
        return off >= 0 && off <= len ? off : -1;
    }

    const QString& qname(const xmlChar* prefix, const xmlChar* local)
    {
        auto [it, fresh] = names.try_emplace({prefix, local});
        if (fresh) {
            it->second = prefix ? utf8(prefix) + QLatin1Char(':') + utf8(local) : utf8(local);
        }
        return it->second;
    }

    const QString& entityText(const xmlChar* name)
    {
        xmlEntityPtr ent = ctxt->myDoc ? xmlGetDocEntity(ctxt->myDoc, name) : nullptr;
        auto [it, fresh] = entityTexts.try_emplace(ent ? static_cast<const void*>(ent) : static_cast<const void*>(name));
        if (fresh && ent && ent->etype == XML_INTERNAL_GENERAL_ENTITY && ent->content)
            it->second = utf8(reinterpret_cast<const char*>(ent->content), ent->length);
        return it->second;
    }

    QString spaceString()
    {
        if (text.size() > 64) return QString::fromUtf8(text.data(), qsizetype(text.size()));
        auto it = spaces.find(text);
        if (it != spaces.end()) return it->second;
        QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
        if (spaces.size() < 4096) spaces.emplace(text, s);
        return s;
    }

    void add(Node* n)
    {
        if (stack.empty()) {
            n->setOwner(doc);
            n->m_index = int(doc->m_top.size());
            doc->m_top.emplace_back(n);
        } else {
            Node* p = stack.back().node;
            n->setParent(p);
            n->m_index = int(p->m_children.size());
            p->m_children.emplace_back(n);
        }
    }

    // Puts the held-back whitespace of the innermost element into its children.
    void materialise(Frame& f)
    {
        if (pending.size() == f.pendingStart) return;
        auto& kids = f.node->m_children;
        std::vector<std::unique_ptr<Node>> merged;
        merged.reserve(kids.size() + pending.size() - f.pendingStart);
        size_t k = 0;
        for (size_t p = f.pendingStart; p < pending.size(); ++p) {
            while (k < pending[p].index && k < kids.size()) merged.push_back(std::move(kids[k++]));
            merged.emplace_back(make(NodeType::Text, {}, std::move(pending[p].text)));
        }
        while (k < kids.size()) merged.push_back(std::move(kids[k++]));
        kids = std::move(merged);
        for (size_t i = 0; i < kids.size(); ++i) {
            kids[i]->setParent(f.node);
            kids[i]->m_index = int(i);
        }
        pending.resize(f.pendingStart);
    }

    void becomeMixed()
    {
        Frame& f = stack.back();
        if (!f.mixed) {
            f.mixed = true;
            materialise(f);
        }
    }

    void flushText()
    {
        if (text.empty()) return;
        if (!stack.empty()) {
            Frame& f = stack.back();
            bool ws = true;
            for (char c : text)
                if (!isWsByte(c)) { ws = false; break; }
            if (ws && !f.preserve && !f.mixed) {
                pending.push_back({f.node->m_children.size(), spaceString()});
            } else {
                if (!ws) becomeMixed();
                add(make(NodeType::Text, {}, shortStrings.get(text.data(), qsizetype(text.size()))));
            }
        }
        if (text.capacity() > (1 << 20)) std::string().swap(text); else text.clear();
    }

    void structuralChild()
    {
        if (!stack.empty()) stack.back().structural = true;
    }

    // Attribute value as libxml2 hands it over without entity substitution: a literal
    // '&' comes as "&#38;", any other '&' starts an entity reference.
    void setValue(Attribute& a, const xmlChar* v, qsizetype n)
    {
        const char* p = reinterpret_cast<const char*>(v);
        if (!memchr(p, '&', size_t(n))) {
            a.value = shortStrings.get(p, n);
            return;
        }
        QByteArray val, mk;
        val.reserve(n);
        mk.reserve(n + 16);
        bool refs = false;
        for (qsizetype i = 0; i < n; ++i) {
            const char c = p[i];
            if (c == '&') {
                if (n - i >= 5 && memcmp(p + i, "&#38;", 5) == 0) {
                    val += '&';
                    mk += "&amp;";
                    i += 4;
                    continue;
                }
                const char* semi = static_cast<const char*>(memchr(p + i, ';', size_t(n - i)));
                if (semi) {
                    const QByteArray name(p + i + 1, semi - (p + i + 1));
                    const QString& rep = entityText(reinterpret_cast<const xmlChar*>(name.constData()));
                    if (rep.isNull()) val += "&" + name + ";"; else val += rep.toUtf8();
                    mk += "&" + name + ";";
                    refs = true;
                    i = semi - p;
                    continue;
                }
            }
            val += c;
            switch (c) {
            case '<': mk += "&lt;"; break;
            case '>': mk += "&gt;"; break;
            case '"': mk += "&quot;"; break;
            case '\t': mk += "&#9;"; break;
            case '\n': mk += "&#10;"; break;
            case '\r': mk += "&#13;"; break;
            case '&': mk += "&amp;"; break;
            default: mk += c; break;
            }
        }
        a.value = utf8(val.constData(), val.size());
        if (refs) a.markup = utf8(mk.constData(), mk.size());
    }

    // A qualified name as written against SAX2's prefix and local part.
    static bool sameName(QByteArrayView raw, const xmlChar* prefix, const xmlChar* local)
    {
        const char* l = reinterpret_cast<const char*>(local);
        const qsizetype ln = qsizetype(strlen(l));
        if (!prefix) return raw == QByteArrayView(l, ln);
        const char* p = reinterpret_cast<const char*>(prefix);
        const qsizetype pn = qsizetype(strlen(p));
        return raw.size() == pn + 1 + ln && memcmp(raw.data(), p, size_t(pn)) == 0 && raw[pn] == ':'
            && memcmp(raw.data() + pn + 1, l, size_t(ln)) == 0;
    }

    void startElement(const xmlChar* localname, const xmlChar* prefix, int nbNs, const xmlChar** ns,
                      int nbAttr, int nbDefaulted, const xmlChar** attrs)
    {
        flushText();
        structuralChild();
        Node* n = make(NodeType::Element, qname(prefix, localname), {});
        bool preserve = !stack.empty() && stack.back().preserve;
        add(n);
        const int given = nbAttr - nbDefaulted;  // defaults from the DTD are not written
        auto isXmlSpace = [&](int i) {
            return attrs[i * 5 + 1] && strcmp(reinterpret_cast<const char*>(attrs[i * 5 + 1]), "xml") == 0
                && strcmp(reinterpret_cast<const char*>(attrs[i * 5]), "space") == 0;
        };
        auto applySpace = [&](QStringView v) {
            if (v == u"preserve") preserve = true;
            else if (v == u"default") preserve = false;
        };
        // A default from the internal subset counts like a written value.
        for (int i = given; i < nbAttr; ++i)
            if (isXmlSpace(i))
                applySpace(utf8(reinterpret_cast<const char*>(attrs[i * 5 + 3]), attrs[i * 5 + 4] - attrs[i * 5 + 3]));
        n->m_attrs.reserve(size_t(nbNs + given));
        auto pushAttr = [&](int i) {
            Attribute a;
            a.name = qname(attrs[i * 5 + 1], attrs[i * 5]);
            setValue(a, attrs[i * 5 + 3], attrs[i * 5 + 4] - attrs[i * 5 + 3]);
            if (isXmlSpace(i)) applySpace(a.value);
            n->m_attrs.push_back(std::move(a));
        };
        auto pushNs = [&](int j) {
            Attribute a;
            const char* pre = reinterpret_cast<const char*>(ns[j * 2]);
            a.name = pre ? QStringLiteral("xmlns:") + utf8(pre) : QStringLiteral("xmlns");
            const xmlChar* uri = ns[j * 2 + 1] ? ns[j * 2 + 1] : reinterpret_cast<const xmlChar*>("");
            setValue(a, uri, qsizetype(strlen(reinterpret_cast<const char*>(uri))));
            n->m_attrs.push_back(std::move(a));
        };
        if (nbNs == 0 && !xmlPrefixDeclared) {
            for (int i = 0; i < given; ++i) pushAttr(i);
        } else {
            // SAX2 gives declarations and attributes apart, each in written order, and passes
            // on no declaration of the xml prefix: merge them back by the start tag itself
            // (a '<' cannot occur inside it).
            std::vector<char> usedNs(size_t(nbNs), 0), usedAt(size_t(given), 0);
            int nextNs = 0, nextAt = 0;
            auto nsMatches = [&](int j, QByteArrayView pre) {
                const char* p = reinterpret_cast<const char*>(ns[j * 2]);
                return pre.isNull() ? p == nullptr : (p && pre == QByteArrayView(p));
            };
            const qsizetype end = offsetNow();
            qsizetype s = end - 1;
            while (s >= 0 && buf[s] != '<') --s;
            if (end > 0 && s >= 0) {
                qsizetype i = s + 1;
                while (i < end && !isWsByte(buf[i]) && buf[i] != '/' && buf[i] != '>') ++i;
                while (i < end) {
                    while (i < end && isWsByte(buf[i])) ++i;
                    if (i >= end || buf[i] == '/' || buf[i] == '>') break;
                    const qsizetype ns0 = i;
                    while (i < end && buf[i] != '=' && !isWsByte(buf[i])) ++i;
                    const QByteArrayView raw(buf + ns0, i - ns0);
                    while (i < end && buf[i] != '"' && buf[i] != '\'') ++i;
                    if (i >= end) break;
                    const char q = buf[i++];
                    while (i < end && buf[i] != q) ++i;
                    ++i;
                    if (raw == "xmlns:xml") {
                        // Only the one right value gets past the parser.
                        n->m_attrs.push_back({QStringLiteral("xmlns:xml"),
                                              QStringLiteral("http://www.w3.org/XML/1998/namespace"), {}});
                    } else if (raw == "xmlns" || raw.startsWith("xmlns:")) {
                        const QByteArrayView pre = raw == "xmlns" ? QByteArrayView() : raw.sliced(6);
                        int j = nextNs < nbNs && nsMatches(nextNs, pre) ? nextNs : -1;
                        for (int k = 0; j < 0 && k < nbNs; ++k)
                            if (!usedNs[size_t(k)] && nsMatches(k, pre)) j = k;
                        if (j < 0) continue;
                        usedNs[size_t(j)] = 1;
                        pushNs(j);
                        while (nextNs < nbNs && usedNs[size_t(nextNs)]) ++nextNs;
                    } else {
                        int j = nextAt < given && sameName(raw, attrs[nextAt * 5 + 1], attrs[nextAt * 5]) ? nextAt : -1;
                        for (int k = 0; j < 0 && k < given; ++k)
                            if (!usedAt[size_t(k)] && sameName(raw, attrs[k * 5 + 1], attrs[k * 5])) j = k;
                        if (j < 0) continue;
                        usedAt[size_t(j)] = 1;
                        pushAttr(j);
                        while (nextAt < given && usedAt[size_t(nextAt)]) ++nextAt;
                    }
                }
            }
            for (int j = 0; j < nbNs; ++j)
                if (!usedNs[size_t(j)] && s < 0) pushNs(j);  // only when the tag could not be read
            for (int j = 0; j < given; ++j)
                if (!usedAt[size_t(j)]) pushAttr(j);
        }
        stack.push_back({n, preserve, false, false, pending.size()});
    }

    void endElement()
    {
        flushText();
        if (stack.empty()) return;
        Frame& f = stack.back();
        if (pending.size() > f.pendingStart) {
            if (f.structural) pending.resize(f.pendingStart);  // element content: indentation only
            else materialise(f);                              // whitespace is all there is
        }
        auto& kids = f.node->m_children;
        if (kids.capacity() >= 64 && kids.capacity() > kids.size() + kids.size() / 4) kids.shrink_to_fit();
        stack.pop_back();
    }

    void error(void* userData, const xmlError* e)
    {
        if (e->level == XML_ERR_WARNING) return;
        if (e->level != XML_ERR_FATAL && e->domain != XML_FROM_NAMESPACE) return;
        if (!haveError) {
            haveError = true;
            errCode = e->code ? e->code : 1;
            errReason = QString::fromUtf8(e->message ? e->message : "Unknown error").trimmed();
            if (userData == ctxt) {
                errLine = e->line;
                errCol = e->int2;
            } else if (ctxt->input) {  // inside an entity's text: report the reference
                errLine = ctxt->input->line;
                errCol = ctxt->input->col;
            }
        }
        stopped = true;
    }

    QString lineText(int line) const
    {
        if (line < 1) return {};
        qsizetype p = 0;
        for (int l = 1; l < line; ++l) {
            const void* nl = memchr(buf + p, '\n', size_t(len - p));
            if (!nl) return {};
            p = static_cast<const char*>(nl) - buf + 1;
        }
        const void* nl = memchr(buf + p, '\n', size_t(len - p));
        qsizetype e = nl ? static_cast<const char*>(nl) - buf : len;
        if (e > p && buf[e - 1] == '\r') --e;
        return utf8(buf + p, e - p);
    }

    Node* make(NodeType t, QString name, QString value)
    {
        if (!doc->m_arena) doc->m_arena = new detail::NodeArena;
        Node* n = new (doc->m_arena->allocate(sizeof(Node))) Node(t, std::move(name), std::move(value));
        n->m_up = Node::kInArena;
        return n;
    }
    void doctypeStart(const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
    {
        flushText();
        // An empty identifier is kept apart from an absent one: PUBLIC "x" "" is not PUBLIC "x".
        Node* n = make(NodeType::DocumentType, utf8(name), {});
        if (externalId) n->m_attrs.push_back({QStringLiteral("PUBLIC"), utf8(externalId), {}});
        if (systemId) n->m_attrs.push_back({QStringLiteral("SYSTEM"), utf8(systemId), {}});
        add(n);
        doctype = n;
        subsetOpen = offsetNow();
    }
    void doctypeEnd()
    {
        if (!doctype || subsetOpen < 0 || subsetOpen >= len || buf[subsetOpen] != '[') return;
        const qsizetype end = offsetNow();
        if (end <= subsetOpen) return;
        qsizetype close = end - 1;
        while (close > subsetOpen && buf[close] != ']') --close;
        if (close > subsetOpen)
            doctype->m_value = normalisedText(buf + subsetOpen + 1, close - subsetOpen - 1);
    }
    bool run();
};

namespace {

thread_local Builder* t_builder = nullptr;

Builder* mainBuilder(void* ctx)
{
    Builder* b = t_builder;
    return b && ctx == b->ctxt && !b->stopped ? b : nullptr;
}

void onStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int nbNs,
                      const xmlChar** ns, int nbAttr, int nbDefaulted, const xmlChar** attrs)
{
    if (Builder* b = mainBuilder(ctx)) b->startElement(localname, prefix, nbNs, ns, nbAttr, nbDefaulted, attrs);
}

void onEndElementNs(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    if (Builder* b = mainBuilder(ctx)) b->endElement();
}

void onCharacters(void* ctx, const xmlChar* ch, int n)
{
    if (Builder* b = mainBuilder(ctx)) b->text.append(reinterpret_cast<const char*>(ch), size_t(n));
}

void onCData(void* ctx, const xmlChar* v, int n)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->stack.empty()) return;
    b->flushText();
    b->becomeMixed();
    b->add(b->make(NodeType::CData, {}, utf8(reinterpret_cast<const char*>(v), n)));
}

void onComment(void* ctx, const xmlChar* v)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->ctxt->inSubset) return;
    b->flushText();
    b->structuralChild();
    b->add(b->make(NodeType::Comment, {}, utf8(v)));
}

void onPI(void* ctx, const xmlChar* target, const xmlChar* data)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->ctxt->inSubset) return;
    b->flushText();
    b->structuralChild();
    b->add(b->make(NodeType::ProcessingInstruction, utf8(target), data ? utf8(data) : QString()));
}

void onReference(void* ctx, const xmlChar* name)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->stack.empty()) return;
    b->flushText();
    b->becomeMixed();
    b->add(b->make(NodeType::EntityRef, b->qname(nullptr, b->ctxt->dict ? xmlDictLookup(b->ctxt->dict, name, -1) : name),
                    b->entityText(name)));
}

void onInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
    Builder* b = mainBuilder(ctx);
    if (b && !b->doctype) b->doctypeStart(name, externalId, systemId);
}

// Called once the internal subset is read; the external subset is never loaded.
void onExternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    if (Builder* b = mainBuilder(ctx)) b->doctypeEnd();
}

// Declarations go to libxml2's own handlers, which make the checks that belong to them
// (a notation needs an identifier, say). The builder notes the xml:space defaults.
void onAttributeDecl(void* ctx, const xmlChar* elem, const xmlChar* fullname, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree)
{
    Builder* b = mainBuilder(ctx);
    if (b && defaultValue && (def == XML_ATTRIBUTE_NONE || def == XML_ATTRIBUTE_FIXED)
        && strcmp(reinterpret_cast<const char*>(fullname), "xml:space") == 0)
        b->spaceDefault(elem, defaultValue);
    xmlSAX2AttributeDecl(ctx, elem, fullname, type, def, defaultValue, tree);
}

// Stands for the content of an entity that needs no second reading: libxml2 reads an
// entity's text again at every reference when it has no children; this gives it some.
// It is never freed (the entity does not own it) and never read, as references are
// not replaced.
xmlNode g_readOnce = [] {
    xmlNode n;
    memset(&n, 0, sizeof n);
    n.type = XML_TEXT_NODE;
    return n;
}();

// Replacement text that is plain characters: nothing in it depends on where it is used.
bool plainText(const xmlEntity* ent)
{
    const char* c = reinterpret_cast<const char*>(ent->content);
    const size_t n = size_t(ent->length);
    return c && !memchr(c, '<', n) && !memchr(c, '&', n);
}

// Every lookup of a general entity outside the subset counts its replacement text
// towards the bound on expansion, nested lookups included: a few bytes of entity
// declarations must not stand for gigabytes of text.
xmlEntityPtr onGetEntity(void* ctx, const xmlChar* name)
{
    xmlEntityPtr ent = xmlSAX2GetEntity(ctx, name);
    Builder* b = t_builder;
    if (!b || !ent || ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) return ent;
    if (static_cast<xmlParserCtxtPtr>(ctx)->inSubset) return ent;
    if (ent->etype == XML_INTERNAL_GENERAL_ENTITY && ent->checked && !ent->children && plainText(ent))
        ent->children = &g_readOnce;  // checked once already; it cannot fail elsewhere
    if (!b->bomb) {
        b->expanded += quint64(ent->length) + 1;
        if (b->expanded <= b->expandLimit) return ent;
        b->bomb = true;
        if (b->ctxt->input) {
            b->bombLine = b->ctxt->input->line;
            b->bombCol = b->ctxt->input->col;
        }
    }
    // Halt without freeing inputs that callers up the stack still read. A context
    // that is no longer well-formed neither falls back to its own entity table nor
    // expands what it finds.
    for (xmlParserCtxtPtr c : {static_cast<xmlParserCtxtPtr>(ctx), b->ctxt}) {
        c->wellFormed = 0;
        c->disableSAX = 1;
        c->instate = XML_PARSER_EOF;
    }
    return nullptr;
}

void onError(void* userData, xmlErrorPtr e)
{
    if (t_builder && e) t_builder->error(userData, e);
}

int readInput(void* context, char* buffer, int n)
{
    auto* b = static_cast<Builder*>(context);
    const qsizetype k = qMin<qsizetype>(n, b->len - b->readPos);
    memcpy(buffer, b->buf + b->readPos, size_t(k));
    b->readPos += k;
    return int(k);
}

xmlSAXHandler makeHandler()
{
    xmlSAXHandler h;
    memset(&h, 0, sizeof h);
    h.initialized = XML_SAX2_MAGIC;
    h.startDocument = xmlSAX2StartDocument;
    h.internalSubset = onInternalSubset;
    h.externalSubset = onExternalSubset;
    h.isStandalone = xmlSAX2IsStandalone;
    h.hasInternalSubset = xmlSAX2HasInternalSubset;
    h.hasExternalSubset = xmlSAX2HasExternalSubset;
    h.getEntity = onGetEntity;
    h.getParameterEntity = xmlSAX2GetParameterEntity;
    h.entityDecl = xmlSAX2EntityDecl;
    h.unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
    h.elementDecl = xmlSAX2ElementDecl;
    h.attributeDecl = onAttributeDecl;
    h.notationDecl = xmlSAX2NotationDecl;
    h.startElementNs = onStartElementNs;
    h.endElementNs = onEndElementNs;
    h.characters = onCharacters;
    h.ignorableWhitespace = onCharacters;
    h.cdataBlock = onCData;
    h.comment = onComment;
    h.processingInstruction = onPI;
    h.reference = onReference;
    h.serror = onError;
    return h;
}

struct BuilderScope {
    Builder* old;
    explicit BuilderScope(Builder* b) : old(t_builder) { t_builder = b; }
    ~BuilderScope() { t_builder = old; }
};

}  // namespace

bool Builder::run()
{
    static const xmlSAXHandler handler = makeHandler();
    detail::initLibxml();
    BuilderScope scope(this);
    detail::LoadPolicyScope policy(detail::LoadPolicy::Refuse);

    ctxt = xmlCreateIOParserCtxt(const_cast<xmlSAXHandler*>(&handler), nullptr, readInput, nullptr, this,
                                 XML_CHAR_ENCODING_UTF8);
    if (!ctxt) {
        doc->fail(-1, QStringLiteral("The parser could not be created"));
        return false;
    }
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    {
        static constexpr std::string_view kXmlns = "xmlns:xml";
        static const std::boyer_moore_horspool_searcher search(kXmlns.begin(), kXmlns.end());
        xmlPrefixDeclared = std::search(buf, buf + len, search) != buf + len;
    }
    xmlParseDocument(ctxt);
    flushText();

    bool ok = !haveError && !bomb && ctxt->wellFormed;
    if (ok && !stack.empty()) ok = false;
    if (!ok) {
        int code = errCode, line = errLine, col = errCol;
        QString reason = errReason;
        if (bomb) {
            code = XML_ERR_ENTITY_LOOP;
            reason = QStringLiteral("Entity expansion limit exceeded");
            line = bombLine;
            col = bombCol;
        } else if (!haveError) {
            code = ctxt->lastError.code ? ctxt->lastError.code : 1;
            reason = QString::fromUtf8(ctxt->lastError.message ? ctxt->lastError.message : "Document is not well-formed").trimmed();
            line = ctxt->lastError.line;
            col = ctxt->lastError.int2;
        }
        if (!bomb && source != detail::Utf8Source::Text && source != detail::Utf8Source::Converted) {
            // Bytes that are not UTF-8 where the parser stopped: say so, and what claimed UTF-8.
            const qsizetype bad = detail::firstInvalidUtf8(buf, len);
            if (bad >= 0) {
                const int badLine = int(QByteArrayView(buf, bad).count('\n')) + 1;
                if (line <= 0 || badLine <= line) {
                    const qsizetype start = QByteArrayView(buf, bad).lastIndexOf('\n') + 1;
                    code = XML_ERR_INVALID_ENCODING;
                    reason = detail::invalidUtf8Reason(static_cast<unsigned char>(buf[bad]), source);
                    line = badLine;
                    col = int(utf8(buf + start, bad - start).size()) + 1;
                }
            }
        }
        if (line > 0 && col < 1) col = 1;
        // Free the partial tree before the document's own teardown.
        pending.clear();
        doc->fail(code, reason, line, col, lineText(line));
    } else if (len >= 6 && memcmp(buf, "<?xml", 5) == 0 && isWsByte(buf[5])) {
        const char* e = static_cast<const char*>(memmem(buf, size_t(len), "?>", 2));
        if (e) {
            QString data = normalisedText(buf + 5, e - buf - 5).trimmed();
            Node* decl = make(NodeType::ProcessingInstruction, QStringLiteral("xml"), data);
            decl->setOwner(doc);
            doc->m_top.insert(doc->m_top.begin(), std::unique_ptr<Node>(decl));
            for (size_t i = 0; i < doc->m_top.size(); ++i) doc->m_top[i]->m_index = int(i);
        }
    }
    if (ctxt->myDoc) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    ctxt = nullptr;
    return ok;
}

bool Document::parseUtf8(const QByteArray& utf8, int offset, detail::Utf8Source source)
{
    const qsizetype n = utf8.size() - offset;
    if (n <= 0) {
        fail(XML_ERR_DOCUMENT_EMPTY, QStringLiteral("Document is empty"));
        return false;
    }
    if (n >= INT_MAX) {
        fail(-1, QStringLiteral("The document is too large"));
        return false;
    }
    Builder b(this, utf8.constData() + offset, n, source);
    const bool ok = b.run();
    m_sizeHint = ok ? n : 0;
    return ok;
}

}  // namespace qv::dom
