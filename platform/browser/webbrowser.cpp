// Browser control over Qt WebEngine.
#include "platform/browser/webbrowser.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cctype>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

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

// Suffixes the engine itself renders as markup from a file URL.
bool knownMarkupSuffix(const QString& suffix)
{
    static const QStringList known{"xml", "xsl", "xslt", "xhtml", "xht", "svg", "htm", "html", "shtml", "rss", "atom"};
    return known.contains(suffix.toLower());
}

// Content type for a local file the engine would show as plain text because of
// its suffix (the preview copy "a.xml0", say), when its bytes are markup.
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

// Content handed over directly becomes a data URL, which the engine caps.
constexpr qint64 kMaxDirectContent = 2 * 1024 * 1024 - 64 * 1024;

}  // namespace

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent), m_view(new QWebEngineView(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_view->setPage(new QuietPage(this, m_view));
    QWebEngineSettings* s = m_view->page()->settings();
    // Stylesheets and XSLT beside a local document load; local pages reach no network.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    connect(m_view, &QWebEngineView::loadFinished, this, &WebBrowser::navigateComplete);
}

WebBrowser::~WebBrowser() = default;

void WebBrowser::setSilent(bool on) { m_silent = on; }

void WebBrowser::navigate(const QString& pathOrUrl)
{
    const QUrl asUrl(pathOrUrl);
    // A path (absolute, relative or an existing file) becomes a file URL;
    // anything with a scheme of its own is taken as written.
    if (!(pathOrUrl.startsWith('/') || asUrl.scheme().isEmpty() || QFileInfo::exists(pathOrUrl))) {
        m_view->load(asUrl);
        return;
    }
    const QFileInfo fi(pathOrUrl);
    const QUrl url = QUrl::fromLocalFile(fi.absoluteFilePath());
    if (fi.isFile() && !knownMarkupSuffix(fi.suffix()) && fi.size() <= kMaxDirectContent) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = f.readAll();
            const QByteArray type = sniffMarkup(bytes.left(512));
            if (!type.isEmpty()) {
                // Same document, right type; relative stylesheets resolve beside the file.
                m_view->setContent(bytes, QString::fromLatin1(type), url);
                return;
            }
        }
    }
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

QString WebBrowser::locationURL() const { return m_view->url().toString(); }

}  // namespace qv::browser
