// Browser control over Qt WebEngine: navigate, back, forward, silent mode.
#pragma once

#include <QString>
#include <QWidget>

class QWebEngineView;

namespace qv::browser {

class WebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // Registers the scheme local files are served through. Call once at start-up,
    // before the QApplication exists; without it local files load as file URLs.
    static void registerSchemes();
    // Everything the engine needs before the QApplication exists: the scheme, the shared
    // GL contexts, its sandbox off when the process runs as root (it refuses otherwise),
    // and the switches that keep pages from connections no request shows.
    static void prepareProcess();

    QWebEngineView* view() const { return m_view; }

    // Silent: no dialogs of the page's own (script errors, alerts, prompts).
    void setSilent(bool on);
    bool silent() const { return m_silent; }

    void navigate(const QString& pathOrUrl);
    void goBack();
    void goForward();
    // The file URL of a local file shown, else the page's URL.
    QString locationURL() const;

signals:
    void navigateComplete(bool ok);

private:
    QWebEngineView* m_view;
    bool m_silent = false;
};

}  // namespace qv::browser
