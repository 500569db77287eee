// The start-up window: a picture, a cycling caption and the required-files check.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QTimer;

class frmSplash : public QWidget {
    Q_OBJECT
public:
    // Makes, initialises and shows the main window for a command line.
    using MainWindowStarter = std::function<QWidget*(const QString& commandLine)>;
    frmSplash(const QString& commandLine, MainWindowStarter startMain, QWidget* parent = nullptr);
    QLabel* Picture1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* List1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    // The first required item that is missing, as a full path; empty when all are there.
    QString firstMissing() const;
    // The main window made by a successful check (owned by the caller from then on).
    QWidget* mainWindow() const { return m_main; }

private:
    QString m_commandLine;
    MainWindowStarter m_startMain;
    QWidget* m_main = nullptr;
};

// The caption ring of the start-up window and the About box: XML, XSL, XSD, XSLT, FO.
QString nextCaption(const QString& caption);
