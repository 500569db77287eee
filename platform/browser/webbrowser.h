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

    QWebEngineView* view() const { return m_view; }

    // Silent: no dialogs of the page's own (script errors, alerts, prompts).
    void setSilent(bool on);
    bool silent() const { return m_silent; }

    void navigate(const QString& pathOrUrl);
    void goBack();
    void goForward();
    QString locationURL() const;

signals:
    void navigateComplete(bool ok);

private:
    QWebEngineView* m_view;
    bool m_silent = false;
};

}  // namespace qv::browser
