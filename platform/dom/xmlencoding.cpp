// Encodings: detection, decoding for display, encoding for save; libxml2 set-up.
#include "platform/dom/xmldom.h"
#include "platform/dom/xmldom_p.h"

#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

namespace qv::dom {
namespace detail {

namespace {

// Works out how a document's bytes are encoded, turns them into UTF-8 for the parser or into text
// for display, and encodes text again for saving. Detection feeds both readers: decodeDocument is
// strict and reports where and why it failed, while decodeText always yields something to show.
// Saving runs the text through iconv, puts character references where a character does not fit,
// and accepts the result only if decodeDocument reads it back unchanged. The rest installs an
// external entity loader in libxml2 that obeys a policy kept per thread; initLibxml must have run
// for that policy to have any effect.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

QByteArray upper(const QByteArray& s) { return s.toUpper(); }

// The Unicode encoding schemes, which a BOM or the first bytes can show.
enum class Family { Other, Utf8, Utf16, Utf32 };

// Ignores case, and the prefix tests also take in names that fix a byte order, so "utf-16le" gives
// Utf16. An empty name gives Other, which is why isUtf8Name tests for it separately.
Family familyOf(const QByteArray& name)
{
    const QByteArray u = upper(name);
    if (u == "UTF-8" || u == "UTF8") return Family::Utf8;
    if (u.startsWith("UTF-16") || u.startsWith("UTF16") || u.startsWith("UCS-2") || u.startsWith("UCS2")
        || u == "ISO-10646-UCS-2" || u.startsWith("UNICODE"))
        return Family::Utf16;
    if (u.startsWith("UTF-32") || u.startsWith("UTF32") || u.startsWith("UCS-4") || u.startsWith("UCS4")
        || u == "ISO-10646-UCS-4")
        return Family::Utf32;
    return Family::Other;
}

// 'L' or 'B' when the name fixes the byte order, 0 otherwise.
char byteOrderOf(const QByteArray& name)
{
    // "UTF-16LE" gives 'L' and "UnicodeBig" gives 'B'; plain "UTF-16" gives 0, which
    // decodeDocument accepts for either order.
    const QByteArray u = upper(name);
    if (u.endsWith("LE") || u.endsWith("LITTLE")) return 'L';
    if (u.endsWith("BE") || u.endsWith("BIG")) return 'B';
    return 0;
}

// Where the declaration "<?xml ... ?>" at the start of text ends (after "?>"); -1 when none.
template <typename Ch, typename ToChar>
qsizetype declEnd(const Ch* p, qsizetype len, ToChar ch)
{
    // Reads past the end give NUL, which matches none of the characters looked for, so the tests
    // below can look ahead without bounds checks of their own.
    auto at = [&](qsizetype i) -> char { return i < len ? ch(p[i]) : '\0'; };
    // The white space after "<?xml" is required so that a processing instruction such as
    // "<?xml-stylesheet" is not taken for the declaration.
    if (len < 6 || at(0) != '<' || at(1) != '?' || at(2) != 'x' || at(3) != 'm' || at(4) != 'l'
        || !isSpace(at(5)))
        return -1;
    // Bounds the search when "?>" is absent. A declaration that does not close within 1024
    // characters counts as none.
    const qsizetype limit = qMin<qsizetype>(len, 1024);
    for (qsizetype i = 5; i + 1 < limit; ++i)
        if (at(i) == '?' && at(i + 1) == '>') return i + 2;
    return -1;
}

// Reads encoding="..." from a declaration given as 8-bit characters.
template <typename Ch, typename ToChar>
QString parseDeclEncoding(const Ch* p, qsizetype len, ToChar ch)
{
    auto at = [&](qsizetype i) -> char { return i < len ? ch(p[i]) : '\0'; };
    const qsizetype close = declEnd(p, len, ch);
    if (close < 0)
        return {};
    // Index of the '?' that closes the declaration, so nothing below reads a name out of the text
    // that follows it.
    const qsizetype end = close - 2;
    static const char kw[] = "encoding";
    for (qsizetype i = 5; i + 8 <= end; ++i) {
        // White space must come before the keyword, so a longer word that merely ends in
        // "encoding" does not match.
        bool match = isSpace(at(i - 1));
        for (int k = 0; match && k < 8; ++k)
            match = at(i + k) == kw[k];
        if (!match)
            continue;
        qsizetype j = i + 8;
        while (j < end && isSpace(at(j))) ++j;
        // The word without '=' is not the pseudo-attribute; the search goes on behind it. Once '='
        // is found, a missing or unclosed quote ends the search with an empty name instead.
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

char plain(char c) { return c; }

}  // namespace

QString declaredEncodingOf(const char* data, qsizetype len)
{
    return parseDeclEncoding(data, len, plain);
}

QString declaredEncodingOf(QStringView text)
{
    // Characters outside ASCII become 0x7F rather than being cut to their low byte: U+013C would
    // otherwise turn into 0x3C and pass for '<'.
    return parseDeclEncoding(text.data(), text.size(), [](QChar c) {
        return c.unicode() < 128 ? char(c.unicode()) : '\x7f';
    });
}

// No name at all counts as UTF-8, the XML default for a document without a declaration.
bool isUtf8Name(const QByteArray& name)
{
    return name.isEmpty() || familyOf(name) == Family::Utf8;
}

// Looks at the byte order mark first, then at how "<" or "<?" would lie in wide encodings, then at
// the EBCDIC form of "<?xm", and only then at the declaration as 8-bit text. It never fails: input
// that matches nothing, empty input included, comes out as UTF-8. Contradictions between the mark
// and the declaration are left for decodeDocument to refuse.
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
    // The order of the tests matters: the UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark
    // FF FE, so the four-byte marks must be tried before the two-byte ones.
    if (is({0xEF, 0xBB, 0xBF})) { d.encoding = "UTF-8"; d.bomLength = 3; }
    else if (is({0x00, 0x00, 0xFE, 0xFF})) { d.encoding = "UTF-32BE"; d.bomLength = 4; d.wide = true; }
    else if (is({0xFF, 0xFE, 0x00, 0x00})) { d.encoding = "UTF-32LE"; d.bomLength = 4; d.wide = true; }
    else if (is({0xFE, 0xFF})) { d.encoding = "UTF-16BE"; d.bomLength = 2; d.wide = true; }
    else if (is({0xFF, 0xFE})) { d.encoding = "UTF-16LE"; d.bomLength = 2; d.wide = true; }
    else if (is({0x00, 0x00, 0x00, 0x3C})) { d.encoding = "UTF-32BE"; d.wide = true; }
    else if (is({0x3C, 0x00, 0x00, 0x00})) { d.encoding = "UTF-32LE"; d.wide = true; }
    else if (is({0x00, 0x3C, 0x00, 0x3F})) { d.encoding = "UTF-16BE"; d.wide = true; }
    else if (is({0x3C, 0x00, 0x3F, 0x00})) { d.encoding = "UTF-16LE"; d.wide = true; }
    else if (is({0x4C, 0x6F, 0xA7, 0x94})) d.ebcdic = true;
    // The declared name stays empty here, because the declaration cannot be read as 8-bit
    // characters; decodeDocument looks for it after conversion.
    if (d.wide)
        return d;
    if (d.ebcdic) {
        // The characters of a declaration are the same in every EBCDIC code page.
        QByteArray head;
        // Only the head is converted, as far as declEnd would search anyway. The conversion is
        // lossy so that an odd byte behind the declaration does not hide it.
        convertToUtf8(bytes.constData(), qMin<qsizetype>(n, 1024), "IBM037", head, true);
        const qsizetype e = declEnd(head.constData(), head.size(), plain);
        if (e > 0) d.declText = head.left(e);
        d.declared = declaredEncodingOf(head.constData(), head.size());
        // IBM037 stands in when no name is declared. decodeText shows such a document that way,
        // whereas decodeDocument refuses it.
        d.encoding = d.declared.isEmpty() ? QByteArray("IBM037") : d.declared.toLatin1();
        return d;
    }
    const char* p = bytes.constData() + d.bomLength;
    const qsizetype e = declEnd(p, n - d.bomLength, plain);
    if (e > 0) d.declText = QByteArray(p, e);
    d.declared = declaredEncodingOf(p, n - d.bomLength);
    // Only a name outside the Unicode families is followed: "windows-1251" without a mark is used
    // as it stands, while "UTF-16" on bytes that read as "<?xml" leaves UTF-8 in place.
    if (d.bomLength == 0 && !d.declared.isEmpty() && familyOf(d.declared.toLatin1()) == Family::Other)
        d.encoding = d.declared.toLatin1();
    else
        d.encoding = "UTF-8";  // a BOM wins; a wide name on 8-bit bytes cannot be right
    return d;
}

bool convertToUtf8(const char* data, qsizetype len, const QByteArray& encoding, QByteArray& out,
                   bool lossy, bool* unknownEncoding, qsizetype* stoppedAt)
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
    // How many bytes a lossy run steps over at a bad sequence: 2 for UTF-16LE, 4 for UTF-32BE, 1
    // for windows-1251. Stepping by less than a unit would put all later units out of line.
    const int unit = u.contains("32") || u.startsWith("UCS-4") ? 4 : u.contains("16") || u.startsWith("UCS-2") ? 2 : 1;
    // A first guess that avoids most regrowth: 1000 input bytes start with room for 1516. The
    // E2BIG branch below enlarges it when the text needs more.
    out.resize(qMax<qsizetype>(64, len + len / 2 + 16));
    char* in = const_cast<char*>(data);
    size_t inLeft = size_t(len);
    qsizetype used = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = size_t(out.size() - used);
        const size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // iconv moves its pointers even when it returns an error, so what it wrote has to be
        // counted before the error is looked at.
        used = dst - out.data();
        if (r != size_t(-1))
            break;
        // Only the output was full. in and inLeft already mark where to resume, and dst is taken
        // afresh on the next round because resize may move the buffer.
        if (errno == E2BIG) {
            out.resize(out.size() + out.size() / 2 + 64);
            continue;
        }
        // EILSEQ or EINVAL (truncated sequence at the end)
        if (!lossy) {
            // The output converted so far is kept on purpose: decodeDocument derives the line and
            // column of the bad byte from it.
            ok = false;
            if (stoppedAt) *stoppedAt = in - data;
            break;
        }
        if (out.size() - used < 3)
            out.resize(out.size() + 64);
        // U+FFFD in UTF-8, the replacement character; the check above makes sure its three bytes
        // fit.
        memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
        used += 3;
        // A sequence cut off at the end may be shorter than a unit, so the step is limited to what
        // is left and inLeft cannot wrap around.
        const size_t skip = qMin<size_t>(size_t(unit), inLeft);
        in += skip;
        inLeft -= skip;
        // Puts the converter back in its initial state, so that what follows is not read with a
        // shift state left over from the bad sequence.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    out.resize(used);
    return ok;
}

// The position returned is that of the lead byte, even when a later byte of the sequence is the
// wrong one. from must lie on a character boundary, or a continuation byte there is reported as
// bad.
qsizetype firstInvalidUtf8(const char* p, qsizetype n, qsizetype from)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    qsizetype i = from;
    while (i < n) {
        // Eight ASCII bytes at a time.
        while (i + 8 <= n) {
            quint64 w;
            memcpy(&w, u + i, 8);
            // The mask picks the top bit of each of the eight bytes; if one is set, the byte-wise
            // code below takes over from the start of this group.
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned c = u[i];
        if (c < 0x80) { ++i; continue; }
        int len;
        unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // C0 and C1 are left out because they could only start overlong forms. The narrowed second
        // byte rules out the rest: E0 needs A0 or more (U+0800 up), ED at most 9F (no surrogates),
        // F0 needs 90 or more (U+10000 up), F4 at most 8F (nothing above U+10FFFF).
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
        else return i;
        // A sequence cut off by the end of the data counts as invalid at its lead byte, and the
        // test keeps the reads below inside the buffer.
        if (i + len > n) return i;
        if (u[i + 1] < lo || u[i + 1] > hi) return i;
        for (int k = 2; k < len; ++k)
            if ((u[i + k] & 0xC0) != 0x80) return i;
        i += len;
    }
    return -1;
}

QString invalidUtf8Reason(unsigned char byte, Utf8Source source)
{
    const QString b = QStringLiteral("Byte 0x%1 is not valid UTF-8")
                          .arg(QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    switch (source) {
    case Utf8Source::Declared:
        return b + QStringLiteral(", the encoding named in the XML declaration.");
    case Utf8Source::Bom:
        return b + QStringLiteral(", the encoding the byte order mark shows.");
    default:
        return b + QStringLiteral(", and the document names no other encoding in an XML declaration.");
    }
}

namespace {

// The first line of a document that could not be decoded, for the error's source text.
QString firstLine(const QByteArray& bytes)
{
    // The prefix is enough for an error message and spares decoding a large file. decodeText also
    // copes with bytes that the strict path has just refused.
    QString s = decodeText(bytes.left(4096)).section(QLatin1Char('\n'), 0, 0);
    if (s.endsWith(QLatin1Char('\r'))) s.chop(1);
    return s;
}

// For messages: "UTF-16LE" becomes "UTF-16 (little-endian)"; a name without either ending is
// returned unchanged.
QString withByteOrder(const QByteArray& encoding)
{
    const QByteArray u = upper(encoding);
    if (u.endsWith("LE")) return QString::fromLatin1(encoding.left(encoding.size() - 2)) + QStringLiteral(" (little-endian)");
    if (u.endsWith("BE")) return QString::fromLatin1(encoding.left(encoding.size() - 2)) + QStringLiteral(" (big-endian)");
    return QString::fromLatin1(encoding);
}

}  // namespace

// Text that counts as UTF-8 stays in place, with offset stepping over the byte order mark; its
// bytes are not checked here, and source only records why it was taken for UTF-8. Other encodings
// are converted and replace bytes. On failure bytes keeps its original content, while offset may
// already point behind the mark.
bool decodeDocument(QByteArray& bytes, qsizetype& offset, Utf8Source& source, DecodeFailure& failure)
{
    const Detected d = detectEncoding(bytes);
    offset = d.bomLength;
    // For faults of the document as a whole, which are placed at its very beginning. It returns
    // false so that callers can leave with its result.
    auto fail = [&](int code, const QString& reason) {
        failure.code = code;
        failure.reason = reason;
        failure.line = 1;
        failure.linepos = 1;
        failure.srcText = firstLine(bytes);
        return false;
    };
    const QByteArray declared = d.declared.toLatin1();
    const Family named = familyOf(declared);
    if (!d.wide && !d.ebcdic) {
        if (d.bomLength > 0) {
            // Without wide or ebcdic set, a mark can only be the UTF-8 one, so a declaration may
            // be silent or name UTF-8 but nothing else.
            if (!declared.isEmpty() && named != Family::Utf8)
                return fail(XML_ERR_UNSUPPORTED_ENCODING,
                            QStringLiteral("The byte order mark says the document is in UTF-8, but its XML "
                                           "declaration names the encoding \"%1\".").arg(d.declared));
            source = Utf8Source::Bom;
            return true;
        }
        if (declared.isEmpty()) {
            source = Utf8Source::Assumed;
            return true;
        }
        if (named == Family::Utf8) {
            source = Utf8Source::Declared;
            return true;
        }
        // Only the UTF-16 and UTF-32 families are left to refuse here. The declaration was
        // readable byte by byte, which it would not be in either of them.
        if (named != Family::Other)
            return fail(XML_ERR_UNSUPPORTED_ENCODING,
                        QStringLiteral("The XML declaration names the encoding \"%1\", but the document is "
                                       "written in single bytes, not in %1.").arg(d.declared));
    }
    // The EBCDIC code pages agree on the declaration's characters but not on all others, so
    // without a name the rest of the text could only be guessed.
    if (d.ebcdic && declared.isEmpty())
        return fail(XML_ERR_UNSUPPORTED_ENCODING,
                    QStringLiteral("The document is written in EBCDIC, but its XML declaration names no encoding."));

    QByteArray utf8;
    bool unknown = false;
    qsizetype stopped = 0;
    if (!convertToUtf8(bytes.constData() + offset, bytes.size() - offset, d.encoding, utf8, false, &unknown,
                       &stopped)) {
        if (unknown)
            return fail(XML_ERR_UNSUPPORTED_ENCODING,
                        QStringLiteral("The encoding \"%1\" named in the XML declaration is not supported.")
                            .arg(d.declared));
        // stopped counts from behind the byte order mark, so offset is added to get back to a
        // position in bytes.
        const qsizetype inPos = offset + stopped;
        const auto bad = inPos < bytes.size() ? static_cast<unsigned char>(bytes.at(inPos)) : 0;
        failure.code = XML_ERR_INVALID_ENCODING;
        const QString origin = d.wide ? (d.bomLength ? QStringLiteral("the byte order mark shows")
                                                     : QStringLiteral("the document's first bytes show"))
                                      : QStringLiteral("named in the XML declaration");
        failure.reason = QStringLiteral("Byte 0x%1 is not valid in the encoding \"%2\" %3.")
                             .arg(QString::number(bad, 16).toUpper().rightJustified(2, QLatin1Char('0')),
                                  d.wide ? withByteOrder(d.encoding) : d.declared, origin);
        failure.line = int(utf8.count('\n')) + 1;
        const qsizetype start = utf8.lastIndexOf('\n') + 1;
        failure.srcText = QString::fromUtf8(utf8.constData() + start, utf8.size() - start);
        failure.linepos = int(failure.srcText.size()) + 1;
        return false;
    }
    if (d.wide) {
        const QString inner = declaredEncodingOf(utf8.constData(), utf8.size());
        const QByteArray name = inner.toLatin1();
        const Family detected = upper(d.encoding).startsWith("UTF-32") ? Family::Utf32 : Family::Utf16;
        // A declared name without byte order fits either stream, so "UTF-16" is accepted for
        // UTF-16LE bytes while "UTF-16BE" is refused.
        const char order = byteOrderOf(name);
        if (!name.isEmpty() && (familyOf(name) != detected || (order && order != byteOrderOf(d.encoding))))
            return fail(XML_ERR_UNSUPPORTED_ENCODING,
                        (d.bomLength ? QStringLiteral("The byte order mark says the document is in %1, but its XML "
                                                      "declaration names the encoding \"%2\".")
                                     : QStringLiteral("The document is written in %1, but its XML declaration names "
                                                      "the encoding \"%2\"."))
                            .arg(withByteOrder(d.encoding), inner));
    } else if (!utf8.startsWith(d.declText)) {
        // The declaration itself must read the same in the encoding it names.
        return fail(XML_ERR_UNSUPPORTED_ENCODING,
                    QStringLiteral("The XML declaration names the encoding \"%1\", but the document's bytes are "
                                   "not in that encoding: the declaration itself reads differently in it.")
                        .arg(d.declared));
    }
    // The conversion began behind the byte order mark, so offset has to return to 0 together with
    // the new bytes.
    bytes = std::move(utf8);
    offset = 0;
    source = Utf8Source::Converted;
    return true;
}

// External entity loader: refuses everything while our own parser runs, and network
// addresses while a transformation runs.
namespace {
// Kept per thread so that a parse that refuses entities on one thread does not change what libxml2
// may load on another.
thread_local LoadPolicy t_policy = LoadPolicy::Default;
// The loader that was in place before ours; null until initLibxml has run, in which case
// policyLoader loads nothing.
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
    // Must run just once: a second run would fetch policyLoader itself as the default loader, and
    // it would then call itself without end.
    std::call_once(once, [] {
        xmlInitParser();
        // Deep documents are legitimate; our builder and serialiser do not recurse.
        xmlParserMaxDepth = 100000000;
        // Has to come before the next line for the same reason: the previous loader can only be
        // fetched while it is still installed.
        g_defaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(policyLoader);
    });
}

// Remembers the policy it replaces, so scopes can be nested. A scope must end on the thread that
// began it, since the policy belongs to that thread.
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
        // The return value is not needed: a lossy run fails only for an encoding iconv does not
        // know, and unknown reports that. In that case the text is tried as UTF-8 below.
        convertToUtf8(p, n, d.encoding, utf8, true, &unknown);
        if (!unknown)
            return QString::fromUtf8(utf8);
    }
    // A U+FEFF after the byte order mark is text.
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString s = dec.decode(QByteArrayView(p, n));
    if (!dec.hasError())
        return s;
    // Latin-1 gives a character for every byte, so the whole file can be shown whatever it
    // contains.
    return QString::fromLatin1(p, n);
}

namespace {

// Tells whether a character reference may stand at a given place of a document's text:
// in character data or an attribute value, and not for a character of the markup itself.
class RefScanner {
public:
    RefScanner(const char* d, qsizetype n) : m_d(d), m_n(n) {}
    // Positions must not decrease from call to call, as the scanner only moves forward; a whole
    // pass thus reads the text once. p must lie within the text. In names, tags, comments, CDATA
    // and the document type the answer is no, because a reference there would not be read as the
    // character.
    bool refAllowedAt(qsizetype p)
    {
        advanceTo(p);
        const char c = m_d[p];
        switch (m_state) {
        case Text: return c != '<' && c != '&';
        case AttrValue: return c != m_quote && c != '&';
        default: return false;
        }
    }

private:
    // Text leads to the markup states by what follows '<'; Tag and AttrValue alternate at the
    // quotes. Ref and AttrRef cover the inside of an existing reference, where another one cannot
    // be put.
    enum State { Text, Ref, Tag, AttrValue, AttrRef, Comment, PI, CData, Decl };
    bool at(qsizetype i, const char* s) const
    {
        for (qsizetype k = 0; s[k]; ++k)
            if (i + k >= m_n || m_d[i + k] != s[k]) return false;
        return true;
    }
    // Brings the state up to date for position p, without taking in the character at p itself.
    // Branches that step over a whole delimiter use continue, since they have already moved m_pos.
    void advanceTo(qsizetype p)
    {
        while (m_pos < p) {
            const char c = m_d[m_pos];
            switch (m_state) {
            case Text:
                if (c == '&') m_state = Ref;
                else if (c == '<') {
                    m_resume = Text;
                    // "<!--" and "<![CDATA[" both begin with "<!", so they have to be tried before
                    // the document type.
                    if (at(m_pos, "<!--")) { m_state = Comment; m_pos += 4; continue; }
                    if (at(m_pos, "<![CDATA[")) { m_state = CData; m_pos += 9; continue; }
                    if (at(m_pos, "<!")) { m_state = Decl; m_depth = 0; m_quote = 0; m_pos += 2; continue; }
                    if (at(m_pos, "<?")) { m_state = PI; m_pos += 2; continue; }
                    m_state = Tag;
                }
                break;
            case Ref:
                if (c == ';') m_state = Text;
                else if (c == '<') { m_state = Text; continue; }  // no reference after all: '<' as in text
                break;
            case Tag:
                if (c == '"' || c == '\'') { m_quote = c; m_state = AttrValue; }
                else if (c == '>') m_state = Text;
                break;
            case AttrValue:
                if (c == m_quote) m_state = Tag;
                else if (c == '&') m_state = AttrRef;
                break;
            // The closing quote ends the value even without a ';', so a stray '&' does not carry
            // the scanner past the end of the tag.
            case AttrRef:
                if (c == ';') m_state = AttrValue;
                else if (c == m_quote) m_state = Tag;
                break;
            case Comment:
                if (at(m_pos, "-->")) { m_state = m_resume; m_pos += 3; continue; }
                break;
            case PI:
                if (at(m_pos, "?>")) { m_state = m_resume; m_pos += 2; continue; }
                break;
            case CData:
                if (at(m_pos, "]]>")) { m_state = Text; m_pos += 3; continue; }
                break;
            case Decl:
                // Inside a quoted literal only its closing quote counts. Otherwise brackets are
                // counted so that '>' ends the document type only outside the internal subset: in
                // "<!DOCTYPE a [<!ELEMENT a ANY>]>" the first '>' is met at depth 1, the second at
                // 0. Comments and instructions are stepped over as units, because an apostrophe in
                // them would pass for an opening quote.
                if (m_quote) { if (c == m_quote) m_quote = 0; }
                else if (at(m_pos, "<!--")) { m_resume = Decl; m_state = Comment; m_pos += 4; continue; }
                else if (at(m_pos, "<?")) { m_resume = Decl; m_state = PI; m_pos += 2; continue; }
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
    State m_resume = Text;  // where a comment or PI returns to: text, or the document type
    // The quote that opened the current attribute value or document type literal; 0 while the
    // document type is outside a literal.
    char m_quote = 0;
    int m_depth = 0;
};

// Owns an iconv descriptor and closes it once; copying is ruled out because two owners would close
// it twice. Check ok() before using cd.
struct Iconv {
    iconv_t cd;
    Iconv(const char* to, const char* from) : cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok()) iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd != iconv_t(-1); }
};

// Output of one encoding pass, grown as iconv asks.
class Sink {
public:
    // Borrows the descriptor and does not reset it, so whoever shares one between sinks must bring
    // it to the initial state first.
    explicit Sink(iconv_t cd, qsizetype hint) : m_cd(cd) { m_out.resize(hint + 64); }
    // Converts the UTF-8 in [p, p + n); returns how much of it went through (less than n
    // at a character the converter cannot take).
    qsizetype convert(const char* p, qsizetype n)
    {
        char* in = const_cast<char*>(p);
        size_t inLeft = size_t(n);
        while (inLeft > 0) {
            char* dst = m_out.data() + m_used;
            size_t dstLeft = size_t(m_out.size() - m_used);
            const size_t r = iconv(m_cd, &in, &inLeft, &dst, &dstLeft);
            m_used = dst - m_out.data();
            if (r != size_t(-1)) break;
            if (errno != E2BIG) break;  // EILSEQ, or EINVAL for a cut sequence
            grow();
        }
        return n - qsizetype(inLeft);
    }
    // Writes whatever takes a stateful encoding back to its initial shift state,
    // so that ASCII written next reads as ASCII.
    void reset()
    {
        // The shift sequence may itself find the buffer full, hence the loop. In ISO-2022-JP, for
        // instance, it is the escape sequence that returns to ASCII.
        for (;;) {
            char* dst = m_out.data() + m_used;
            size_t dstLeft = size_t(m_out.size() - m_used);
            const size_t r = iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
            m_used = dst - m_out.data();
            if (r != size_t(-1) || errno != E2BIG) return;
            grow();
        }
    }
    QByteArray take()
    {
        // Cuts off the unused room and hands over the buffer, after which the sink is spent.
        m_out.resize(m_used);
        return std::move(m_out);
    }

private:
    void grow() { m_out.resize(m_out.size() + m_out.size() / 2 + 64); }
    iconv_t m_cd;
    QByteArray m_out;
    qsizetype m_used = 0;
};

// Expects the first byte of a character in valid UTF-8; a continuation byte would count as one
// byte long.
int utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

char32_t codePointAt(const QByteArray& s, qsizetype i, int len)
{
    const auto* u = reinterpret_cast<const unsigned char*>(s.constData() + i);
    // Keeps the reads inside s when the last sequence is cut short; i itself must be a valid
    // index.
    len = int(qMin<qsizetype>(len, s.size() - i));
    if (len <= 1) return u[0];
    // The mask keeps the payload bits of the lead byte, 0x0F for three bytes. E2 82 AC gives 0x2,
    // then 0x82, then 0x20AC, the euro sign.
    char32_t cp = u[0] & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (u[k] & 0x3F);
    return cp;
}

// Characters that are written as references although the encoding seems to hold them,
// because they do not read back as themselves.
struct Avoid {
    bool ascii[128] = {};
    QSet<char32_t> others;
    // Lets encodePass hand over the text in one piece on the first pass, without looking at each
    // character.
    bool empty() const { return others.isEmpty() && std::find(ascii, ascii + 128, true) == ascii + 128; }
    bool has(char32_t cp) const { return cp < 128 ? ascii[cp] : others.contains(cp); }
    void add(char32_t cp)
    {
        if (cp < 128) ascii[cp] = true;
        else others.insert(cp);
    }
    // Position of the next such character at or after pos (s.size() when none).
    qsizetype next(const QByteArray& s, qsizetype pos) const
    {
        while (pos < s.size()) {
            const int len = utf8Length(static_cast<unsigned char>(s.at(pos)));
            if (has(codePointAt(s, pos, len))) return pos;
            pos += len;
        }
        return s.size();
    }
};

// Writes utf8 alone from the initial state and reads it back: true when it comes back unchanged.
bool readsBack(iconv_t to, iconv_t from, const char* utf8, qsizetype n, int* byteCount = nullptr)
{
    // Both descriptors may carry a state from earlier work, even from a conversion that failed
    // halfway, so each is reset before use.
    iconv(to, nullptr, nullptr, nullptr, nullptr);
    Sink w(to, 16);
    if (w.convert(utf8, n) != n) return false;
    w.reset();
    const QByteArray bytes = w.take();
    // Counted after reset, so shift sequences are included; writable relies on this to reject
    // encodings that need more than one byte for a markup character. Not set when the character
    // cannot be encoded.
    if (byteCount) *byteCount = int(bytes.size());
    iconv(from, nullptr, nullptr, nullptr, nullptr);
    Sink r(from, 16);
    if (r.convert(bytes.constData(), bytes.size()) != bytes.size()) return false;
    r.reset();
    return r.take() == QByteArrayView(utf8, n);
}

struct Substitution {
    // Position and length are in bytes of the UTF-8 source, not of the encoded output.
    qsizetype pos;
    int len;
    QByteArray ref;
};

// What a pass stopped at: a character that neither the encoding nor a reference can write.
struct Stuck {
    qsizetype pos = -1;
    int len = 0;
};

// One pass over src: characters the encoding cannot hold, or that avoid names, become
// character references.
QByteArray encodePass(iconv_t cd, const QByteArray& src, const Avoid& avoid, std::vector<Substitution>& subs,
                      Stuck& stuck)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    Sink out(cd, src.size() + 16);
    RefScanner scan(src.constData(), src.size());
    const bool avoiding = !avoid.empty();
    const qsizetype n = src.size();
    qsizetype pos = 0;
    while (pos < n) {
        // Conversion stops either at a character to avoid or earlier, where iconv cannot encode
        // one; both cases are then handled alike as the character at pos.
        const qsizetype stop = avoiding ? avoid.next(src, pos) : n;
        pos += out.convert(src.constData() + pos, stop - pos);
        if (pos >= n) break;
        const int len = int(qMin<qsizetype>(utf8Length(static_cast<unsigned char>(src.at(pos))), n - pos));
        // The reference is decimal: U+20AC is written as "&#8364;".
        const QByteArray ref = "&#" + QByteArray::number(uint(codePointAt(src, pos, len))) + ';';
        // The reference is plain ASCII, so a stateful encoding must be back in its initial state
        // before it is written.
        out.reset();
        // Fails also when the encoding cannot hold the reference's own characters. The caller
        // learns the place from stuck, and the partial output is dropped.
        if (!scan.refAllowedAt(pos) || out.convert(ref.constData(), ref.size()) != ref.size()) {
            stuck = {pos, len};
            return {};
        }
        subs.push_back({pos, len, ref});
        pos += len;
    }
    out.reset();
    return out.take();
}

// The text a file of ours must read back as: the source with its substitutions.
QByteArray withSubstitutions(const QByteArray& src, const std::vector<Substitution>& subs)
{
    if (subs.empty()) return src;
    QByteArray t;
    t.reserve(src.size() + qsizetype(subs.size()) * 8);
    qsizetype at = 0;
    // Relies on the substitutions being in ascending order without overlap, as encodePass records
    // them. For a, euro sign, b the entry at position 1 with length 3 gives "a&#8364;b".
    for (const Substitution& s : subs) {
        t.append(src.constData() + at, s.pos - at);
        t.append(s.ref);
        at = s.pos + s.len;
    }
    t.append(src.constData() + at, src.size() - at);
    return t;
}

// The markup's own characters: an encoding we write must give each as one byte that reads back.
constexpr char kMarkup[] =
    "\t\n\r <>&#;\"'=?!/-.:_[]"
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

bool writable(iconv_t to, iconv_t from)
{
    for (const char* c = kMarkup; *c; ++c) {
        int bytes = 0;
        // One byte each means that neither shift sequences nor wider units are needed for markup.
        if (!readsBack(to, from, c, 1, &bytes) || bytes != 1) return false;
    }
    // The loader must find the declaration: ASCII bytes, or EBCDIC ones.
    iconv(to, nullptr, nullptr, nullptr, nullptr);
    Sink w(to, 16);
    w.convert("<?xm", 4);
    const QByteArray head = w.take();
    return head == "<?xm" || head == "\x4C\x6F\xA7\x94";
}

}  // namespace

bool isUtf8EncodingName(const QString& name)
{
    return isUtf8Name(name.toLatin1());
}

QByteArray encodeForSave(const QByteArray& utf8, bool& ok, QString& error)
{
    ok = true;
    error.clear();
    // Bytes that are not valid UTF-8 take the longer way through QString, which replaces them, so
    // the result is valid even when the input was not.
    if (isUtf8Name(declaredEncodingOf(utf8.constData(), utf8.size()).toLatin1()) && QByteArrayView(utf8).isValidUtf8())
        return utf8;
    return encodeForSave(QString::fromUtf8(utf8), ok, error);
}

// UTF-8 and UTF-16 are written by Qt. For the other encodings iconv makes a first attempt, which
// is decoded as the loader would do it. If the text differs, the characters that do not survive on
// their own are collected and a second attempt writes them as references. Any refusal returns
// empty bytes with ok false and the reason in error.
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
        // Plain "UTF-16" is written little-endian with a byte order mark to show it. The names
        // that fix the order get no mark; detectEncoding knows them by the first bytes of the
        // declaration.
        QStringEncoder e(u == "UTF-16BE" ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                         u == "UTF-16" ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return e.encode(text);
    }
    auto refuse = [&](const QString& why) {
        ok = false;
        error = why;
        return QByteArray();
    };
    // The second converter goes the opposite way and serves the read-back tests.
    const Iconv to(enc.constData(), "UTF-8"), from("UTF-8", enc.constData());
    if (!to.ok() || !from.ok())
        return refuse(QStringLiteral("The encoding \"%1\" named in the XML declaration is not supported.").arg(declared));
    // The wide encodings are exempt, as they cannot give a markup character as a single byte.
    if (familyOf(enc) == Family::Other && !writable(to.cd, from.cd))
        return refuse(QStringLiteral("The encoding \"%1\" named in the XML declaration is not supported for writing.")
                          .arg(declared));

    const QByteArray src = text.toUtf8();
    auto lineOf = [&](qsizetype pos) { return int(QByteArrayView(src.constData(), pos).count('\n')) + 1; };
    Avoid avoid;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Substitution> subs;
        Stuck stuck;
        QByteArray out = encodePass(to.cd, src, avoid, subs, stuck);
        if (stuck.pos >= 0) {
            const QString ch = QString::fromUtf8(src.constData() + stuck.pos, stuck.len);
            const char32_t cp = codePointAt(src, stuck.pos, stuck.len);
            return refuse(QStringLiteral("The character '%1' (U+%2) on line %3 cannot be written in the "
                                         "encoding \"%4\", and a character reference cannot stand for it there.")
                              .arg(ch, QString::number(uint(cp), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                              .arg(lineOf(stuck.pos))
                              .arg(declared));
        }
        // The file must read back, as the loader reads it, as exactly what was meant.
        const QByteArray expected = withSubstitutions(src, subs);
        QByteArray back = out;
        qsizetype offset = 0;
        Utf8Source source;
        DecodeFailure failure;
        // On success back holds decoded text starting at offset, so the comparison covers the text
        // without any byte order mark. expected contains the references, since the decoder does
        // not resolve them.
        if (decodeDocument(back, offset, source, failure) && QByteArrayView(back).sliced(offset) == expected)
            return out;
        if (pass == 1) {
            qsizetype i = 0;
            // decodeDocument may have failed and left back as the encoded bytes, so the offset is
            // limited to their length before the first difference is sought.
            const QByteArrayView got = QByteArrayView(back).sliced(qMin(offset, back.size()));
            while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
            return refuse(QStringLiteral("The text cannot be written in the encoding \"%1\" so that it reads back "
                                         "the same (line %2).")
                              .arg(declared)
                              .arg(int(QByteArrayView(expected.constData(), i).count('\n')) + 1));
        }
        // Find the characters that do not read back as themselves and write those as references.
        QSet<char32_t> seen;
        // Tests each distinct character once, by itself; repeating the round trip through both
        // converters for every occurrence would be slow on a long text.
        for (qsizetype i = 0; i < src.size();) {
            const int len = int(qMin<qsizetype>(utf8Length(static_cast<unsigned char>(src.at(i))), src.size() - i));
            const char32_t cp = codePointAt(src, i, len);
            if (!seen.contains(cp)) {
                seen.insert(cp);
                if (!readsBack(to.cd, from.cd, src.constData() + i, len)) avoid.add(cp);
            }
            i += len;
        }
    }
    return {};
}

}  // namespace qv::dom
