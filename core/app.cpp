#include "core/app.h"

#include <QApplication>

#include "core/frmsplash.h"
#include "mainwindow/mainfrm.h"
#include "platform/browser/webbrowser.h"

namespace qv {

QString commandLinePath(const QStringList& arguments)
{
    QString line = arguments.mid(1).join(' ');
    line.remove('"');
    return line;
}

int runApplication(int argc, char** argv)
{
    qv::browser::WebBrowser::prepareProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorvel XML Editor");
    QApplication::setQuitOnLastWindowClosed(false);

    auto* splash = new frmSplash(commandLinePath(QApplication::arguments()));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    const int rc = app.exec();
    // The browser's pages must go before the application object does.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<mainfrm*>(w))
            delete main;
    return rc;
}

}  // namespace qv
