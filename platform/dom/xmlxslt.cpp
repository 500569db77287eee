// XSLT through libxslt, with writing and network access refused.
#include "platform/dom/xmldom.h"
#include "platform/dom/xmldom_p.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>

namespace qv::dom {

namespace {

// Applies an XSLT stylesheet to a source document and hands back the output as a QString. Both
// documents are serialized to UTF-8 and parsed again, so libxslt works on trees of its own. While
// a transformation runs, ErrorScope points the library error handlers at a thread-local collector,
// and a failing step returns its own text followed by what was collected. The order matters: load
// policy and security preferences must be in place before the stylesheet is compiled and run.
struct Messages {
    QString text;
    // Blank messages are dropped, so an empty text means nothing was reported.
    void add(const QString& m)
    {
        const QString t = m.trimmed();
        if (t.isEmpty()) return;
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += t;
    }
};

thread_local Messages* t_messages = nullptr;
thread_local QString t_partial;  // generic handlers may deliver one message in pieces

// Joins pieces until one ends in a newline: "a " and then "b\n" become the single message "a b".
void genericError(void*, const char* fmt, ...)
{
    if (!t_messages) return;
    char buf[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    t_partial += QString::fromUtf8(buf);
    if (t_partial.endsWith(QLatin1Char('\n'))) {
        t_messages->add(t_partial);
        t_partial.clear();
    }
}

void structuredError(void*, xmlErrorPtr e)
{
    if (!t_messages || !e || e->level == XML_ERR_WARNING) return;
    QString m = QString::fromUtf8(e->message ? e->message : "error").trimmed();
    if (e->line > 0) m = QStringLiteral("line %1: %2").arg(e->line).arg(m);
    t_messages->add(m);
}

struct ErrorScope {
    Messages* old;
    // The previous collector is saved before it is replaced, so the destructor can put it back.
    explicit ErrorScope(Messages* m) : old(t_messages)
    {
        t_messages = m;
        t_partial.clear();
        xmlSetStructuredErrorFunc(nullptr, structuredError);
        xmlSetGenericErrorFunc(nullptr, genericError);
        xsltSetGenericErrorFunc(nullptr, genericError);
    }
    ~ErrorScope()
    {
        if (!t_partial.isEmpty() && t_messages) t_messages->add(t_partial);
        t_partial.clear();
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        xsltSetGenericErrorFunc(nullptr, nullptr);
        t_messages = old;
    }
};

// Returns null when the parse yields no tree; otherwise the caller owns it. The bytes come from a
// QString and are UTF-8 whatever the XML declaration says, hence XML_PARSE_IGNORE_ENC.
xmlDocPtr readDoc(const QByteArray& utf8)
{
    detail::LoadPolicyScope refuse(detail::LoadPolicy::Refuse);
    return xmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_IGNORE_ENC);
}

struct DocFree { void operator()(xmlDocPtr d) const { xmlFreeDoc(d); } };
struct StyleFree { void operator()(xsltStylesheetPtr s) const { xsltFreeStylesheet(s); } };
struct CtxtFree { void operator()(xsltTransformContextPtr c) const { xsltFreeTransformContext(c); } };
struct SecFree { void operator()(xsltSecurityPrefsPtr s) const { xsltFreeSecurityPrefs(s); } };

}  // namespace

bool transform(const Document& source, const Document& stylesheet, QString& result, QString& error)
{
    static std::once_flag once;
    std::call_once(once, [] {
        detail::initLibxml();
        exsltRegisterAll();
    });
    result.clear();
    error.clear();
    Messages msgs;
    // Declared after msgs and before the libxslt objects, so the handlers outlast those objects
    // and never point at a destroyed collector.
    ErrorScope scope(&msgs);
    auto failWith = [&](const QString& what) {
        error = msgs.text.isEmpty() ? what : what + QStringLiteral(": ") + msgs.text;
        return false;
    };

    const QByteArray srcText = source.xml().toUtf8();
    const QByteArray styleText = stylesheet.xml().toUtf8();
    if (srcText.isEmpty()) return failWith(QStringLiteral("The source document is empty"));
    if (styleText.isEmpty()) return failWith(QStringLiteral("The stylesheet is empty"));

    std::unique_ptr<xmlDoc, DocFree> src(readDoc(srcText));
    if (!src) return failWith(QStringLiteral("The source document could not be read"));
    // Kept as a raw pointer because a successfully compiled stylesheet takes the tree over and
    // frees it; a second owner would free it twice.
    xmlDocPtr styleDoc = readDoc(styleText);
    if (!styleDoc) return failWith(QStringLiteral("The stylesheet could not be read"));

    // Stays in force to the end of the function, since xsl:import loads during compilation and
    // document() during the run.
    detail::LoadPolicyScope localOnly(detail::LoadPolicy::LocalOnly);
    std::unique_ptr<xsltStylesheet, StyleFree> style(xsltParseStylesheetDoc(styleDoc));
    if (!style) {
        // On a null return the tree still belongs to the caller.
        xmlFreeDoc(styleDoc);
        return failWith(QStringLiteral("The stylesheet is not a valid XSLT stylesheet"));
    }
    // libxslt can return a stylesheet and only count the errors in it, so a non-null pointer is
    // not enough.
    if (style->errors > 0) return failWith(QStringLiteral("The stylesheet is not a valid XSLT stylesheet"));

    // The context keeps a pointer to these preferences, so they are declared first and destroyed
    // after it.
    std::unique_ptr<xsltSecurityPrefs, SecFree> sec(xsltNewSecurityPrefs());
    xsltSetSecurityPrefs(sec.get(), XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(sec.get(), XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(sec.get(), XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(sec.get(), XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);

    std::unique_ptr<xsltTransformContext, CtxtFree> tctxt(xsltNewTransformContext(style.get(), src.get()));
    if (!tctxt) return failWith(QStringLiteral("The transformation could not be started"));
    if (xsltSetCtxtSecurityPrefs(sec.get(), tctxt.get()) != 0)
        return failWith(QStringLiteral("The transformation could not be secured"));

    std::unique_ptr<xmlDoc, DocFree> res(
        xsltApplyStylesheetUser(style.get(), src.get(), nullptr, nullptr, nullptr, tctxt.get()));
    // xsl:message with terminate="yes" stops the run but can still leave a result tree, so the
    // state is checked too.
    if (!res || tctxt->state == XSLT_STATE_ERROR || tctxt->state == XSLT_STATE_STOPPED)
        return failWith(QStringLiteral("The transformation failed"));

    xmlChar* out = nullptr;
    int outLen = 0;
    // A result without nodes leaves out null and outLen 0, and still counts as success.
    if (xsltSaveResultToString(&out, &outLen, res.get(), style.get()) != 0)
        return failWith(QStringLiteral("The result could not be written"));
    const xmlChar* enc = nullptr;
    // Searches the importing stylesheet first and then its imports, so an encoding set only in an
    // imported one is found.
    XSLT_GET_IMPORT_PTR(enc, style.get(), encoding)
    const QByteArray encoding = enc ? QByteArray(reinterpret_cast<const char*>(enc)) : QByteArray("UTF-8");
    if (detail::isUtf8Name(encoding)) {
        result = QString::fromUtf8(reinterpret_cast<const char*>(out), outLen);
    } else {
        QByteArray utf8;
        bool unknown = false;
        // With ISO-8859-1 output, for example, "é" is the single byte 0xE9, which is not valid
        // UTF-8 and has to be converted first.
        detail::convertToUtf8(reinterpret_cast<const char*>(out), outLen, encoding, utf8, true, &unknown);
        result = unknown ? QString::fromUtf8(reinterpret_cast<const char*>(out), outLen) : QString::fromUtf8(utf8);
    }
    xmlFree(out);
    return true;
}

}  // namespace qv::dom
