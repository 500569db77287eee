// Browser control over Qt WebEngine.
#include "platform/browser/webbrowser.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cctype>

#include <unistd.h>

namespace qv::browser {

namespace {

// A page that keeps quiet in silent mode: no alert, confirm or prompt boxes,
// no file pickers, no console chatter.
class QuietPage : public QWebEnginePage {
public:
    QuietPage(const WebBrowser* owner, QObject* parent) : QWebEnginePage(parent), m_owner(owner) {}

protected:
    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        if (!m_owner->silent())
            QWebEnginePage::javaScriptAlert(origin, msg);
    }
    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        return m_owner->silent() ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
    }
    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override
    {
        return m_owner->silent() ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& msg, int line,
                                  const QString& source) override
    {
        if (!m_owner->silent())
            QWebEnginePage::javaScriptConsoleMessage(level, msg, line, source);
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& old, const QStringList& types) override
    {
        return m_owner->silent() ? QStringList() : QWebEnginePage::chooseFiles(mode, old, types);
    }

private:
    const WebBrowser* m_owner;
};

// Local files are served through a scheme of our own: the content type comes
// from the suffix or the bytes, and a document's relative references
// (stylesheets, XSLT, images) resolve and load beside it.
constexpr char kScheme[] = "qvlocal";

bool schemeRegistered()
{
    return !QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty();
}

// Every document shown (a page, a frame, an object) gets a host, so an origin, of
// its own: no page's script reaches the content of another document, and the
// engine, which keeps resources from such a scheme by URL for good, fetches a
// page's stylesheets afresh on each visit. All hosts share one site, so visits
// share one renderer process. A host is handed out once and taken by the first
// document that asks for it.
QSet<QString>& unclaimedHosts()
{
    static QSet<QString> hosts;
    return hosts;
}

QString newDocumentHost()
{
    static quint64 issued = 0;
    const QString host = QStringLiteral("v%1.preview.local").arg(++issued);
    unclaimedHosts().insert(host);
    return host;
}

QUrl servedUrl(const QString& absolutePath)
{
    QUrl url;
    url.setScheme(QLatin1String(kScheme));
    url.setHost(newDocumentHost());
    url.setPath(absolutePath, QUrl::DecodedMode);
    return url;
}

QUrl withHost(QUrl url, const QString& host)
{
    url.setHost(host);
    return url;
}

// Where a document request goes instead, or an empty URL when it may load as asked:
// a served document on a host no other document has; a local file served the same way
// (a folder keeps the engine's listing).
QUrl documentUrl(const QUrl& url)
{
    if (url.scheme() == QLatin1String(kScheme))
        return unclaimedHosts().remove(url.host()) ? QUrl() : withHost(url, newDocumentHost());
    if (url.isLocalFile() && schemeRegistered() && QFileInfo(url.toLocalFile()).isFile()) {
        QUrl served = servedUrl(url.toLocalFile());
        served.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
        served.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
        return served;
    }
    return {};
}

// Images and media of a file load as the file URL: they show as before, but, as
// with any file a browser shows, a script cannot read their pixels or samples back.
QUrl mediaFileUrl(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    if (url.scheme() != QLatin1String(kScheme) || !QFileInfo(path).isFile())
        return {};
    return QUrl::fromLocalFile(path);
}

// Paths a page asked for as its stylesheet (both sides run on the thread of the views).
QSet<QString>& askedAsStylesheet()
{
    static QSet<QString> paths;
    return paths;
}

// Decides each request of a shown page. A page loads what it shows: its documents
// (each on a host of its own), stylesheets and XSLT, scripts, images, fonts and media.
// Nothing that hands a file's bytes to a script (XMLHttpRequest, fetch, an XSLT
// document() call, workers) and nothing that talks to the outside on its own
// (WebSocket, pings, prefetches, reports) leaves the page.
class RequestGuard : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        using Info = QWebEngineUrlRequestInfo;
        const QUrl url = info.requestUrl();
        switch (info.resourceType()) {
        case Info::ResourceTypeMainFrame:
        case Info::ResourceTypeSubFrame:
        case Info::ResourceTypeObject:
            if (const QUrl elsewhere = documentUrl(url); !elsewhere.isEmpty())
                info.redirect(elsewhere);
            return;
        case Info::ResourceTypeImage:
        case Info::ResourceTypeMedia:
            if (const QUrl file = mediaFileUrl(url); !file.isEmpty())
                info.redirect(file);
            return;
        case Info::ResourceTypeStylesheet:
            // A stylesheet may be a preview copy ("style.css0"): the reply says what it is.
            if (url.scheme() == QLatin1String(kScheme))
                askedAsStylesheet().insert(url.path(QUrl::FullyDecoded));
            return;
        case Info::ResourceTypeScript:
        case Info::ResourceTypeFontResource:
        case Info::ResourceTypeFavicon:
            return;
        default:
            info.block(true);
        }
    }
};

// Content type when the bytes are markup; for suffixes the engine does not know
// as markup (the preview copy "a.xml0", say).
QByteArray sniffMarkup(const QByteArray& head)
{
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    const QByteArray rest = head.mid(i).toLower();
    if (rest.startsWith("<?xml"))
        return "text/xml";
    if (rest.startsWith("<!doctype html") || rest.startsWith("<html"))
        return "text/html";
    if (rest.size() > 1 && rest[0] == '<' && (std::isalpha(uchar(rest[1])) || rest[1] == '!' || rest[1] == '_'))
        return "text/xml";
    return {};
}

// By suffix for what documents and their pages refer to, else by the bytes.
QByteArray contentType(const QString& path, const QByteArray& head)
{
    static const QHash<QString, QByteArray> bySuffix{
        {"xml", "text/xml"},       {"xsl", "text/xml"},          {"xslt", "text/xml"},
        {"rss", "text/xml"},       {"atom", "text/xml"},         {"xhtml", "application/xhtml+xml"},
        {"xht", "application/xhtml+xml"},                        {"svg", "image/svg+xml"},
        {"htm", "text/html"},      {"html", "text/html"},        {"shtml", "text/html"},
        {"css", "text/css"},       {"js", "text/javascript"},    {"mjs", "text/javascript"},
        {"json", "application/json"},                            {"txt", "text/plain"},
        {"png", "image/png"},      {"gif", "image/gif"},         {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},    {"webp", "image/webp"},       {"bmp", "image/bmp"},
        {"ico", "image/x-icon"},
    };
    const QByteArray known = bySuffix.value(QFileInfo(path).suffix().toLower());
    if (!known.isEmpty())
        return known;
    const QByteArray markup = sniffMarkup(head);
    if (!markup.isEmpty())
        return markup;
    return head.contains('\0') ? "application/octet-stream" : "text/plain";
}

// Serves local files for reading: GET only, regular files only, nothing else.
class LocalFileHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl url = job->requestUrl();
        if (job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path(QUrl::FullyDecoded);
        if (!QFileInfo(path).isFile()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* file = new QFile(path);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        connect(job, &QObject::destroyed, file, &QObject::deleteLater);
        QByteArray type = contentType(path, file->peek(512));
        // Text that is no markup, asked for as a stylesheet, is the page's CSS.
        if (askedAsStylesheet().remove(path) && type == "text/plain")
            type = "text/css";
        job->reply(type, file);
    }
};

}  // namespace

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent), m_view(new QWebEngineView(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_view->setPage(new QuietPage(this, m_view));
    QWebEngineSettings* s = m_view->page()->settings();
    // A local document may name file URLs (without it the engine gives it an origin
    // of its own and refuses its XSLT); local pages reach no network and look no
    // names up ahead.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    m_view->page()->setUrlRequestInterceptor(new RequestGuard(m_view->page()));
    QWebEngineProfile* profile = m_view->page()->profile();
    if (schemeRegistered() && !profile->urlSchemeHandler(kScheme))
        profile->installUrlSchemeHandler(kScheme, new LocalFileHandler(profile));
    connect(m_view, &QWebEngineView::loadFinished, this, &WebBrowser::navigateComplete);
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::registerSchemes()
{
    if (schemeRegistered())
        return;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Local like file URLs: no remote page may load from it.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void WebBrowser::prepareProcess()
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Connections that pass no request a page's guard could see: WebTransport is
    // gone, and WebRTC sends no UDP (no STUN, no direct peer traffic). What WebRTC may
    // still send over TCP (relays) has to go through a proxy, and the only proxy is a
    // closed privileged port on this machine, loopback included: nothing gets out. The
    // preview's own files come through our scheme and file URLs, which use no proxy.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* flag :
         {"--disable-blink-features=WebTransport", "--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
          "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>"}) {
        if (flags.contains(flag))
            continue;
        if (!flags.isEmpty())
            flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    registerSchemes();
}

void WebBrowser::setSilent(bool on) { m_silent = on; }

void WebBrowser::navigate(const QString& pathOrUrl)
{
    const QUrl asUrl(pathOrUrl);
    // A path (absolute, relative or an existing file) or a file URL is a local
    // file; anything else with a scheme of its own is taken as written.
    QUrl local;
    if (pathOrUrl.startsWith('/') || asUrl.scheme().isEmpty() || QFileInfo::exists(pathOrUrl))
        local = QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    else if (asUrl.isLocalFile())
        local = asUrl;
    else {
        m_view->load(asUrl);
        return;
    }
    const QString path = local.toLocalFile();
    // Served, a file gets its type from its suffix or its bytes; folders keep the engine's listing.
    if (!schemeRegistered() || QFileInfo(path).isDir()) {
        m_view->load(local);
        return;
    }
    // The page shown again is reloaded, its stylesheets fetched afresh; as with
    // any load of the URL shown, the history stays as it is.
    const QUrl shown = m_view->url();
    if (shown.scheme() == QLatin1String(kScheme) && shown.path(QUrl::FullyDecoded) == path &&
        shown.fragment(QUrl::FullyDecoded) == local.fragment(QUrl::FullyDecoded)) {
        m_view->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
        return;
    }
    QUrl url = servedUrl(path);
    if (local.hasFragment())
        url.setFragment(local.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    m_view->load(url);
}

void WebBrowser::goBack()
{
    if (m_view->history()->canGoBack())
        m_view->back();
}

void WebBrowser::goForward()
{
    if (m_view->history()->canGoForward())
        m_view->forward();
}

QString WebBrowser::locationURL() const
{
    const QUrl url = m_view->url();
    if (url.scheme() != QLatin1String(kScheme))
        return url.toString();
    QUrl file = QUrl::fromLocalFile(url.path(QUrl::FullyDecoded));
    if (url.hasQuery())
        file.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (url.hasFragment())
        file.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::TolerantMode);
    return file.toString();
}

}  // namespace qv::browser
