// Encodings: detection, decoding for display, encoding for save; libxml2 set-up.
#include "platform/dom/xmldom.h"
#include "platform/dom/xmldom_p.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cerrno>
#include <iconv.h>
#include <mutex>

namespace qv::dom {
namespace detail {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

QByteArray upper(const QByteArray& s) { return s.toUpper(); }

bool isWideName(const QByteArray& name)
{
    const QByteArray u = upper(name);
    return u.startsWith("UTF-16") || u.startsWith("UTF16") || u.startsWith("UTF-32")
        || u.startsWith("UTF32") || u.startsWith("UCS-2") || u.startsWith("UCS2")
        || u.startsWith("UCS-4") || u.startsWith("UCS4") || u == "UNICODE";
}

// Reads encoding="..." from a declaration given as 8-bit characters.
template <typename Ch, typename ToChar>
QString parseDeclEncoding(const Ch* p, qsizetype len, ToChar ch)
{
    auto at = [&](qsizetype i) -> char { return i < len ? ch(p[i]) : '\0'; };
    if (len < 6 || at(0) != '<' || at(1) != '?' || at(2) != 'x' || at(3) != 'm' || at(4) != 'l'
        || !isSpace(at(5)))
        return {};
    const qsizetype limit = qMin<qsizetype>(len, 1024);
    qsizetype end = -1;
    for (qsizetype i = 5; i + 1 < limit; ++i)
        if (at(i) == '?' && at(i + 1) == '>') { end = i; break; }
    if (end < 0)
        return {};
    static const char kw[] = "encoding";
    for (qsizetype i = 5; i + 8 <= end; ++i) {
        bool match = isSpace(at(i - 1));
        for (int k = 0; match && k < 8; ++k)
            match = at(i + k) == kw[k];
        if (!match)
            continue;
        qsizetype j = i + 8;
        while (j < end && isSpace(at(j))) ++j;
        if (at(j) != '=')
            continue;
        ++j;
        while (j < end && isSpace(at(j))) ++j;
        const char q = at(j);
        if (q != '"' && q != '\'')
            return {};
        const qsizetype start = ++j;
        while (j < end && at(j) != q) ++j;
        if (j >= end)
            return {};
        QString name;
        for (qsizetype k = start; k < j; ++k)
            name += QChar::fromLatin1(at(k));
        return name;
    }
    return {};
}

}  // namespace

QString declaredEncodingOf(const char* data, qsizetype len)
{
    return parseDeclEncoding(data, len, [](char c) { return c; });
}

QString declaredEncodingOf(QStringView text)
{
    return parseDeclEncoding(text.data(), text.size(), [](QChar c) {
        return c.unicode() < 128 ? char(c.unicode()) : '\x7f';
    });
}

bool isUtf8Name(const QByteArray& name)
{
    const QByteArray u = upper(name);
    return u.isEmpty() || u == "UTF-8" || u == "UTF8";
}

Detected detectEncoding(const QByteArray& bytes)
{
    Detected d;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    auto is = [&](std::initializer_list<int> sig) {
        if (n < qsizetype(sig.size())) return false;
        int i = 0;
        for (int v : sig)
            if (b[i++] != v) return false;
        return true;
    };
    if (is({0xEF, 0xBB, 0xBF})) { d.encoding = "UTF-8"; d.bomLength = 3; }
    else if (is({0x00, 0x00, 0xFE, 0xFF})) { d.encoding = "UTF-32BE"; d.bomLength = 4; d.wide = true; }
    else if (is({0xFF, 0xFE, 0x00, 0x00})) { d.encoding = "UTF-32LE"; d.bomLength = 4; d.wide = true; }
    else if (is({0xFE, 0xFF})) { d.encoding = "UTF-16BE"; d.bomLength = 2; d.wide = true; }
    else if (is({0xFF, 0xFE})) { d.encoding = "UTF-16LE"; d.bomLength = 2; d.wide = true; }
    else if (is({0x00, 0x00, 0x00, 0x3C})) { d.encoding = "UTF-32BE"; d.wide = true; }
    else if (is({0x3C, 0x00, 0x00, 0x00})) { d.encoding = "UTF-32LE"; d.wide = true; }
    else if (is({0x00, 0x3C, 0x00, 0x3F})) { d.encoding = "UTF-16BE"; d.wide = true; }
    else if (is({0x3C, 0x00, 0x3F, 0x00})) { d.encoding = "UTF-16LE"; d.wide = true; }
    if (d.wide)
        return d;
    d.declared = declaredEncodingOf(bytes.constData() + d.bomLength, n - d.bomLength);
    if (d.bomLength == 0 && !d.declared.isEmpty() && !isWideName(d.declared.toLatin1()))
        d.encoding = d.declared.toLatin1();
    else
        d.encoding = "UTF-8";  // a BOM wins; a wide name on 8-bit bytes cannot be right
    return d;
}

bool convertToUtf8(const char* data, qsizetype len, const QByteArray& encoding, QByteArray& out,
                   bool lossy, bool* unknownEncoding)
{
    out.clear();
    if (unknownEncoding)
        *unknownEncoding = false;
    iconv_t cd = iconv_open("UTF-8", encoding.constData());
    if (cd == iconv_t(-1)) {
        if (unknownEncoding)
            *unknownEncoding = true;
        return false;
    }
    const QByteArray u = upper(encoding);
    const int unit = u.contains("32") || u.startsWith("UCS-4") ? 4 : u.contains("16") || u.startsWith("UCS-2") ? 2 : 1;
    out.resize(qMax<qsizetype>(64, len + len / 2 + 16));
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(len);
    qsizetype used = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = size_t(out.size() - used);
        const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = dst - out.data();
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() + out.size() / 2 + 64);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence at the end)
        if (!lossy) { ok = false; break; }
        if (out.size() - used < 3)
            out.resize(out.size() + 64);
        memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
        used += 3;
        const size_t skip = qMin<size_t>(size_t(unit), inLeft);
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(used);
    return ok;
}

// External entity loader: refuses everything while our own parser runs, and network
// addresses while a transformation runs.
namespace {
thread_local LoadPolicy t_policy = LoadPolicy::Default;
xmlExternalEntityLoader g_defaultLoader = nullptr;

xmlParserInputPtr policyLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt)
{
    if (t_policy == LoadPolicy::Refuse)
        return nullptr;
    if (t_policy == LoadPolicy::LocalOnly && url) {
        const QByteArray u = QByteArray(url).toLower();
        const int colon = u.indexOf(':');
        const int slash = u.indexOf('/');
        const bool hasScheme = colon > 1 && (slash < 0 || colon < slash);
        if (hasScheme && !u.startsWith("file:"))
            return nullptr;
    }
    return g_defaultLoader ? g_defaultLoader(url, id, ctxt) : nullptr;
}
}  // namespace

void initLibxml()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Deep documents are legitimate; our builder and serialiser do not recurse.
        xmlParserMaxDepth = 100000000;
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(policyLoader);
    });
}

LoadPolicyScope::LoadPolicyScope(LoadPolicy p) : m_old(t_policy) { t_policy = p; }
LoadPolicyScope::~LoadPolicyScope() { t_policy = m_old; }

}  // namespace detail

using namespace detail;

QString decodeText(const QByteArray& bytes)
{
    const Detected d = detectEncoding(bytes);
    const char* p = bytes.constData() + d.bomLength;
    const qsizetype n = bytes.size() - d.bomLength;
    if (!isUtf8Name(d.encoding)) {
        QByteArray utf8;
        bool unknown = false;
        convertToUtf8(p, n, d.encoding, utf8, true, &unknown);
        if (!unknown)
            return QString::fromUtf8(utf8);
    }
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString s = dec.decode(QByteArrayView(p, n));
    if (!dec.hasError())
        return s;
    return QString::fromLatin1(p, n);
}

namespace {

// Tells whether a character reference may stand at a given place of a document's text.
class RefScanner {
public:
    RefScanner(const char* d, qsizetype n) : m_d(d), m_n(n) {}
    bool refAllowedAt(qsizetype p)
    {
        advanceTo(p);
        return m_state == Text || m_state == AttrValue;
    }

private:
    enum State { Text, Tag, AttrValue, Comment, PI, CData, Decl };
    bool at(qsizetype i, const char* s) const
    {
        for (qsizetype k = 0; s[k]; ++k)
            if (i + k >= m_n || m_d[i + k] != s[k]) return false;
        return true;
    }
    void advanceTo(qsizetype p)
    {
        while (m_pos < p) {
            const char c = m_d[m_pos];
            switch (m_state) {
            case Text:
                if (c == '<') {
                    if (at(m_pos, "<!--")) { m_state = Comment; m_pos += 4; continue; }
                    if (at(m_pos, "<![CDATA[")) { m_state = CData; m_pos += 9; continue; }
                    if (at(m_pos, "<!")) { m_state = Decl; m_depth = 0; m_quote = 0; m_pos += 2; continue; }
                    if (at(m_pos, "<?")) { m_state = PI; m_pos += 2; continue; }
                    m_state = Tag;
                }
                break;
            case Tag:
                if (c == '"' || c == '\'') { m_quote = c; m_state = AttrValue; }
                else if (c == '>') m_state = Text;
                break;
            case AttrValue:
                if (c == m_quote) m_state = Tag;
                break;
            case Comment:
                if (at(m_pos, "-->")) { m_state = Text; m_pos += 3; continue; }
                break;
            case PI:
                if (at(m_pos, "?>")) { m_state = Text; m_pos += 2; continue; }
                break;
            case CData:
                if (at(m_pos, "]]>")) { m_state = Text; m_pos += 3; continue; }
                break;
            case Decl:
                if (m_quote) { if (c == m_quote) m_quote = 0; }
                else if (c == '"' || c == '\'') m_quote = c;
                else if (c == '[') ++m_depth;
                else if (c == ']') --m_depth;
                else if (c == '>' && m_depth <= 0) m_state = Text;
                break;
            }
            ++m_pos;
        }
    }
    const char* m_d;
    qsizetype m_n;
    qsizetype m_pos = 0;
    State m_state = Text;
    char m_quote = 0;
    int m_depth = 0;
};

}  // namespace

QByteArray encodeForSave(const QString& text, bool& ok, QString& error)
{
    ok = true;
    error.clear();
    const QString declared = declaredEncodingOf(text);
    const QByteArray enc = declared.toLatin1();
    const QByteArray u = enc.toUpper();
    if (isUtf8Name(enc))
        return text.toUtf8();
    if (u == "UTF-16" || u == "UTF-16LE" || u == "UTF-16BE") {
        QStringEncoder e(u == "UTF-16BE" ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                         u == "UTF-16" ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return e.encode(text);
    }
    iconv_t cd = iconv_open(enc.constData(), "UTF-8");
    if (cd == iconv_t(-1)) {
        ok = false;
        error = QStringLiteral("The encoding \"%1\" named in the XML declaration is not supported.").arg(declared);
        return {};
    }
    const QByteArray src = text.toUtf8();
    RefScanner scan(src.constData(), src.size());
    QByteArray out;
    out.resize(src.size() + 16);
    char* in = const_cast<char*>(src.constData());
    size_t inLeft = size_t(src.size());
    qsizetype used = 0;
    auto put = [&](const QByteArray& ascii) {
        // The reference itself goes through the converter as well.
        char* rin = const_cast<char*>(ascii.constData());
        size_t rleft = size_t(ascii.size());
        while (rleft > 0) {
            if (out.size() - used < 64)
                out.resize(out.size() * 2 + 64);
            char* dst = out.data() + used;
            size_t dleft = size_t(out.size() - used);
            const size_t r = iconv(cd, &rin, &rleft, &dst, &dleft);
            used = dst - out.data();
            if (r == size_t(-1) && errno != E2BIG)
                return false;
        }
        return true;
    };
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = size_t(out.size() - used);
        const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        used = dst - out.data();
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() + out.size() / 2 + 64);
            continue;
        }
        // A character the encoding cannot hold.
        const qsizetype pos = in - src.constData();
        const auto lead = static_cast<unsigned char>(*in);
        const int len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const QString ch = QString::fromUtf8(in, qMin<qsizetype>(len, qsizetype(inLeft)));
        const char32_t cp = ch.isEmpty() ? 0 : ch.toUcs4().value(0);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (!scan.refAllowedAt(pos) || !put("&#" + QByteArray::number(uint(cp)) + ';')) {
            const int line = int(QByteArrayView(src.constData(), pos).count('\n')) + 1;
            ok = false;
            error = QStringLiteral("The character '%1' (U+%2) on line %3 cannot be written in the "
                                   "encoding \"%4\", and a character reference cannot stand for it there.")
                        .arg(ch, QString::number(uint(cp), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                        .arg(line)
                        .arg(declared);
            iconv_close(cd);
            return {};
        }
        in += len;
        inLeft -= size_t(qMin<qsizetype>(len, qsizetype(inLeft)));
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

}  // namespace qv::dom
