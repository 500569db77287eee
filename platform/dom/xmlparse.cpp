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

using detail::utf8;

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

struct PtrPairHash {
    size_t operator()(const std::pair<const void*, const void*>& p) const noexcept
    {
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};

}  // namespace

struct Builder {
    Document* doc;
    detail::NodeArena* arena;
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
        size_t kidsStart;  // where its children start in kids
    };
    std::vector<Frame> stack;
    qint64 sizeDelta = 0;  // how much longer than the input its serialisation will be, about
    // Children of the open elements, each element's run moved to the arena when it ends.
    std::vector<Node*> kids;
    // Whitespace-only text held back until its parent's content is known.
    struct Pending {
        quint32 index;
        quint32 text;  // in spaceTexts
    };
    std::vector<Pending> pending;
    std::string text;

    struct Bytes {
        const char* p = nullptr;
        quint32 n = 0;
        bool known = false;
    };
    std::unordered_map<std::pair<const void*, const void*>, quint32, PtrPairHash> names;
    struct RecentName {
        const xmlChar* prefix = nullptr;
        const xmlChar* local = nullptr;
        quint32 id = 0;
    };
    RecentName recentNames[64];
    std::unordered_map<const void*, Bytes> entityTexts;
    std::unordered_map<std::string, quint32> spaces;
    static constexpr quint32 kNoSpace = 0xffffffffu;
    quint32 lastOfLength[512];
    std::vector<Bytes> spaceTexts;
    // The attributes of the element being started: name ids (with the markup bit) and ends.
    std::vector<std::pair<quint32, quint32>> attrRecs;
    std::string attrBytes;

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

    Builder(Document* d, const char* b, qsizetype n, detail::Utf8Source s)
        : doc(d), arena(&d->arena()), buf(b), len(n), source(s)
    {
        std::fill(std::begin(lastOfLength), std::end(lastOfLength), kNoSpace);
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

    // Names come from the parser's dictionary, so that their addresses identify them.
    quint32 qname(const xmlChar* prefix, const xmlChar* local)
    {
        // Most names recur from one element to the next: a small table in front of the map.
        const size_t slot = ((reinterpret_cast<quintptr>(local) >> 3) ^ (reinterpret_cast<quintptr>(prefix) >> 5)) & 63;
        RecentName& r = recentNames[slot];
        if (r.local == local && r.prefix == prefix && local) return r.id;
        r = {prefix, local, qnameSlow(prefix, local)};
        return r.id;
    }
    quint32 qnameSlow(const xmlChar* prefix, const xmlChar* local)
    {
        auto [it, fresh] = names.try_emplace({prefix, local});
        if (fresh)
            it->second = arena->intern(prefix ? utf8(prefix) + QLatin1Char(':') + utf8(local) : utf8(local));
        return it->second;
    }

    const Bytes& entityText(const xmlChar* name)
    {
        xmlEntityPtr ent = ctxt->myDoc ? xmlGetDocEntity(ctxt->myDoc, name) : nullptr;
        auto [it, fresh] = entityTexts.try_emplace(ent ? static_cast<const void*>(ent) : static_cast<const void*>(name));
        if (fresh && ent && ent->etype == XML_INTERNAL_GENERAL_ENTITY && ent->content) {
            it->second.p = arena->copy(reinterpret_cast<const char*>(ent->content), size_t(ent->length));
            it->second.n = quint32(ent->length);
            it->second.known = true;
        }
        return it->second;
    }

    quint32 spaceText()
    {
        // Indentation mostly repeats itself by length: the last run of each length is
        // tried first, without hashing.
        const size_t n = text.size();
        quint32* last = n < std::size(lastOfLength) ? &lastOfLength[n] : nullptr;
        if (last && *last != kNoSpace && memcmp(spaceTexts[*last].p, text.data(), n) == 0) return *last;
        quint32 id = kNoSpace;
        if (n <= 64) {
            auto it = spaces.find(text);
            if (it != spaces.end()) id = it->second;
        }
        if (id == kNoSpace) {
            id = quint32(spaceTexts.size());
            spaceTexts.push_back({arena->copy(text.data(), n), quint32(n), true});
            if (n <= 64 && spaces.size() < 4096) spaces.emplace(text, id);
        }
        if (last) *last = id;
        return id;
    }

    Node* leaf(NodeType t, const char* p, size_t n, quint32 name = 0)
    {
        Node* node = Node::make(*arena, t);
        node->m_p1 = const_cast<char*>(arena->copy(p, n));
        node->m_len = quint32(n);
        node->m_name = name;
        return node;
    }

    void add(Node* n)
    {
        if (stack.empty()) {
            n->setOwner(doc);
            n->m_index = int(doc->m_top.size());
            doc->m_top.emplace_back(n);
        } else {
            const Frame& f = stack.back();
            n->setParent(f.node);
            n->m_index = int(kids.size() - f.kidsStart);
            kids.push_back(n);
        }
    }

    // Puts the held-back whitespace of the innermost element into its children.
    void materialise(Frame& f)
    {
        if (pending.size() == f.pendingStart) return;
        std::vector<Node*> merged;
        merged.reserve(kids.size() - f.kidsStart + pending.size() - f.pendingStart);
        size_t k = f.kidsStart;
        for (size_t p = f.pendingStart; p < pending.size(); ++p) {
            while (k - f.kidsStart < pending[p].index && k < kids.size()) merged.push_back(kids[k++]);
            const Bytes& ws = spaceTexts[pending[p].text];
            Node* n = Node::make(*arena, NodeType::Text);
            n->m_p1 = const_cast<char*>(ws.p);
            n->m_len = ws.n;
            merged.push_back(n);
        }
        while (k < kids.size()) merged.push_back(kids[k++]);
        kids.resize(f.kidsStart);
        for (size_t i = 0; i < merged.size(); ++i) {
            merged[i]->setParent(f.node);
            merged[i]->m_index = int(i);
            kids.push_back(merged[i]);
        }
        pending.resize(f.pendingStart);
    }

    // Moves the children of the innermost element to the arena.
    void attachChildren(Frame& f)
    {
        const size_t n = kids.size() - f.kidsStart;
        if (n == 1) {
            f.node->m_kid = kids[f.kidsStart];
            f.node->m_len = 1;
        } else if (n) {
            auto** arr = reinterpret_cast<Node**>(arena->allocateData(n * sizeof(Node*), alignof(Node*)));
            memcpy(arr, kids.data() + f.kidsStart, n * sizeof(Node*));
            f.node->m_p1 = arr;
            f.node->m_len = quint32(n);
        }
        kids.resize(f.kidsStart);
        if (kids.capacity() > (size_t(1) << 16) && kids.size() < kids.capacity() / 8) kids.shrink_to_fit();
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
                pending.push_back({quint32(kids.size() - f.kidsStart), spaceText()});
            } else {
                if (!ws) becomeMixed();
                add(leaf(NodeType::Text, text.data(), text.size()));
            }
        }
        if (text.capacity() > (1 << 20)) std::string().swap(text); else text.clear();
    }

    void structuralChild()
    {
        if (!stack.empty()) stack.back().structural = true;
    }

    // Attribute value as libxml2 hands it over without entity substitution: a literal
    // '&' comes as "&#38;", any other '&' starts an entity reference. Appends the
    // attribute to attrRecs and attrBytes.
    void pushValue(quint32 name, const xmlChar* v, qsizetype n)
    {
        const char* p = reinterpret_cast<const char*>(v);
        if (!memchr(p, '&', size_t(n))) {
            attrBytes.append(p, size_t(n));
            attrRecs.emplace_back(name, quint32(attrBytes.size()));
            return;
        }
        std::string val, mk;
        val.reserve(size_t(n));
        mk.reserve(size_t(n) + 16);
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
                    const std::string ref(p + i, size_t(semi + 1 - (p + i)));
                    const std::string entName = ref.substr(1, ref.size() - 2);
                    const Bytes& rep = entityText(reinterpret_cast<const xmlChar*>(entName.c_str()));
                    if (!rep.known) val += ref; else val.append(rep.p ? rep.p : "", rep.n);
                    mk += ref;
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
        if (refs) {
            const quint32 vl = quint32(val.size());
            attrBytes.append(reinterpret_cast<const char*>(&vl), 4);
            attrBytes += val;
            attrBytes += mk;
            attrRecs.emplace_back(name | Node::kAttrMarkup, quint32(attrBytes.size()));
        } else {
            attrBytes += val;
            attrRecs.emplace_back(name, quint32(attrBytes.size()));
        }
    }

    // Writes the collected attributes to the arena as the element's attribute block.
    void finishAttributes(Node* n)
    {
        if (attrRecs.empty()) return;
        const quint32 count = quint32(attrRecs.size());
        char* b = arena->allocateData(4 + 8 * size_t(count) + attrBytes.size(), 4);
        memcpy(b, &count, 4);
        for (quint32 i = 0; i < count; ++i) {
            memcpy(b + 4 + 8 * size_t(i), &attrRecs[i].first, 4);
            memcpy(b + 8 + 8 * size_t(i), &attrRecs[i].second, 4);
        }
        if (!attrBytes.empty()) memcpy(b + 4 + 8 * size_t(count), attrBytes.data(), attrBytes.size());
        n->m_p2 = b;
        attrRecs.clear();
        attrBytes.clear();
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
        Node* n = Node::make(*arena, NodeType::Element);
        n->m_name = qname(prefix, localname);
        bool preserve = !stack.empty() && stack.back().preserve;
        add(n);
        const int given = nbAttr - nbDefaulted;  // defaults from the DTD are not written
        auto isXmlSpace = [&](int i) {
            return attrs[i * 5 + 1] && strcmp(reinterpret_cast<const char*>(attrs[i * 5 + 1]), "xml") == 0
                && strcmp(reinterpret_cast<const char*>(attrs[i * 5]), "space") == 0;
        };
        auto applySpace = [&](QByteArrayView v) {
            if (v == "preserve") preserve = true;
            else if (v == "default") preserve = false;
        };
        // A default from the internal subset counts like a written value.
        for (int i = given; i < nbAttr; ++i)
            if (isXmlSpace(i))
                applySpace(QByteArrayView(attrs[i * 5 + 3], attrs[i * 5 + 4] - attrs[i * 5 + 3]));
        auto pushAttr = [&](int i) {
            pushValue(qname(attrs[i * 5 + 1], attrs[i * 5]), attrs[i * 5 + 3], attrs[i * 5 + 4] - attrs[i * 5 + 3]);
            if (isXmlSpace(i)) {
                // The value as stored: from the end of the bytes just written.
                const auto& r = attrRecs.back();
                const quint32 start = attrRecs.size() > 1 ? attrRecs[attrRecs.size() - 2].second : 0;
                if (!(r.first & Node::kAttrMarkup))
                    applySpace(QByteArrayView(attrBytes.data() + start, qsizetype(r.second - start)));
                else
                    applySpace(QByteArrayView(attrBytes.data() + start + 4,
                                              qsizetype(*reinterpret_cast<const quint32*>(attrBytes.data() + start))));
            }
        };
        static const xmlChar kXmlnsKey[] = "xmlns";  // stands apart from every dictionary name
        auto pushNs = [&](int j) {
            const xmlChar* pre = ns[j * 2];
            auto [it, fresh] = names.try_emplace({kXmlnsKey, pre});
            if (fresh)
                it->second = arena->intern(pre ? QStringLiteral("xmlns:") + utf8(pre) : QStringLiteral("xmlns"));
            const xmlChar* uri = ns[j * 2 + 1] ? ns[j * 2 + 1] : reinterpret_cast<const xmlChar*>("");
            pushValue(it->second, uri, qsizetype(strlen(reinterpret_cast<const char*>(uri))));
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
                        static const xmlChar kUri[] = "http://www.w3.org/XML/1998/namespace";
                        pushValue(arena->intern(QStringLiteral("xmlns:xml")), kUri, qsizetype(sizeof kUri - 1));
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
        finishAttributes(n);
        stack.push_back({n, preserve, false, false, pending.size(), kids.size()});
    }

    void endElement()
    {
        flushText();
        if (stack.empty()) return;
        Frame& f = stack.back();
        if (f.structural && !f.mixed && !f.preserve) {
            // Written out, element content goes on lines of its own, indented by tabs, in
            // place of the whitespace read: a guess at the text's length to come.
            for (size_t p = f.pendingStart; p < pending.size(); ++p) sizeDelta -= spaceTexts[pending[p].text].n;
            const qint64 depth = qint64(stack.size()) - 1;
            sizeDelta += qint64(kids.size() - f.kidsStart) * (2 + std::min<qint64>(depth + 1, detail::kMaxIndent)) + 2 +
                         std::min<qint64>(depth, detail::kMaxIndent);
        }
        if (pending.size() > f.pendingStart) {
            if (f.structural) pending.resize(f.pendingStart);  // element content: indentation only
            else materialise(f);                              // whitespace is all there is
        }
        attachChildren(f);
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

    void doctypeStart(const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
    {
        flushText();
        // An empty identifier is kept apart from an absent one: PUBLIC "x" "" is not PUBLIC "x".
        Node* n = Node::make(*arena, NodeType::DocumentType);
        n->m_name = arena->intern(utf8(name));
        auto& ids = n->ownExtra().attrs;
        if (externalId) ids.push_back({QStringLiteral("PUBLIC"), utf8(externalId), {}});
        if (systemId) ids.push_back({QStringLiteral("SYSTEM"), utf8(systemId), {}});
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
            doctype->setValue(normalisedText(buf + subsetOpen + 1, close - subsetOpen - 1));
    }
    void reference(const xmlChar* name)
    {
        const Bytes& rep = entityText(name);
        Node* n = Node::make(*arena, NodeType::EntityRef);
        n->m_name = ctxt->dict ? qname(nullptr, xmlDictLookup(ctxt->dict, name, -1)) : arena->intern(utf8(name));
        n->m_p1 = const_cast<char*>(rep.p);  // the replacement text, shared by every reference
        n->m_len = rep.n;
        add(n);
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
    b->add(b->leaf(NodeType::CData, reinterpret_cast<const char*>(v), size_t(n)));
}

void onComment(void* ctx, const xmlChar* v)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->ctxt->inSubset) return;
    b->flushText();
    b->structuralChild();
    b->add(b->leaf(NodeType::Comment, reinterpret_cast<const char*>(v), strlen(reinterpret_cast<const char*>(v))));
}

void onPI(void* ctx, const xmlChar* target, const xmlChar* data)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->ctxt->inSubset) return;
    b->flushText();
    b->structuralChild();
    const char* d = data ? reinterpret_cast<const char*>(data) : "";
    b->add(b->leaf(NodeType::ProcessingInstruction, d, strlen(d), b->arena->intern(utf8(target))));
}

void onReference(void* ctx, const xmlChar* name)
{
    Builder* b = mainBuilder(ctx);
    if (!b || b->stack.empty()) return;
    b->flushText();
    b->becomeMixed();
    b->reference(name);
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
    xmlPrefixDeclared = memmem(buf, size_t(len), "xmlns:xml", 9) != nullptr;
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
        // Hang what was read of open elements on the tree, so that it is freed with it.
        pending.clear();
        while (!stack.empty()) {
            attachChildren(stack.back());
            stack.pop_back();
        }
        doc->fail(code, reason, line, col, lineText(line));
    } else if (len >= 6 && memcmp(buf, "<?xml", 5) == 0 && isWsByte(buf[5])) {
        const char* e = static_cast<const char*>(memmem(buf, size_t(len), "?>", 2));
        if (e) {
            const QByteArray data = normalisedText(buf + 5, e - buf - 5).trimmed().toUtf8();
            Node* decl = leaf(NodeType::ProcessingInstruction, data.constData(), size_t(data.size()),
                              arena->intern(QStringLiteral("xml")));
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
    m_sizeHint = ok ? qsizetype(std::max<qint64>(n / 2, n + b.sizeDelta)) : 0;
    return ok;
}

}  // namespace qv::dom
