// The real start-up of the main window in a process of its own, over the folders under
// the root given as the argument (app/, tmp/, config/registry.txt). Prints the editor's
// settings, then for each macro slot that holds one what playing it does to "start".
#include <QApplication>
#include <QTextStream>

#include "core/document.h"
#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/browser/webbrowser.h"
#include "platform/editor/codemax.h"
#include "platform/registry/registry.h"
#include "tests/mainwindow/startdescribe.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::browser::WebBrowser::prepareProcess();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    mymod::setAppFolder(root + "/app");
    mymod::setTempFolder(root + "/tmp");
    qv::registry::setStoreFile(root + "/config/registry.txt");
    QTextStream out(stdout);
    {
        mainfrm w;
        w.core().prelodr(QString());
        out << qvtest::describe(w.CodeMax1->settings());
        for (int k = 1; k <= 10; ++k) {
            if (qv::editor::MacroStore::instance().get(k - 1).isEmpty())
                continue;
            w.CodeMax1->setText("start");
            w.CodeMax1->setCaretPos(0, 5);
            w.editor().mac_Click(k);
            out << "macro" << k << "=" << w.CodeMax1->text() << "\n";
        }
    }
    return 0;
}
