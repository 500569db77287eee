/*
 * Takes the command line through a splash window to the main window: runApplication shows the
 * splash, whose callback calls startMainWindow, and the event loop then runs until it is told to
 * quit.
 */
#include "core/app.h"

#include <QApplication>
#include <QPointer>

#include "core/document.h"
#include "core/frmsplash.h"
#include "mainwindow/mainfrm.h"
#include "platform/browser/webbrowser.h"

namespace qv {

QString commandLinePath(const QStringList& arguments)
{
    // The start-up takes out the double quotes.
    return arguments.mid(1).join(' ');
}

QWidget* startMainWindow(const QString& commandLine)
{
    auto* main = new mainfrm;
    main->core().prelodr(commandLine);
    main->show();
    return main;
}

int runApplication(int argc, char** argv)
{
    qv::browser::WebBrowser::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvel XML Editor");
    // With the splash closed there may be no window open for a moment, and that must not end the
    // loop.
    QApplication::setQuitOnLastWindowClosed(false);

    // Becomes null if the window is destroyed earlier, so the delete after the loop cannot free it
    // twice.
    QPointer<mainfrm> main;
    auto* splash = new frmSplash(commandLinePath(QApplication::arguments()),
                                 [&main](const QString& commandLine) {
                                     QWidget* w = startMainWindow(commandLine);
                                     main = qobject_cast<mainfrm*>(w);
                                     return w;
                                 });
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    const int rc = app.exec();
    // The browser's pages must go before the application object does.
    delete main.data();
    return rc;
}

}  // namespace qv
