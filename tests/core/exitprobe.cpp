// Runs the real program and ends it the way a user would, so that a test can read the
// exit code of the process: "exit" (File > Exit), "close" (the close box) or "start"
// (whatever the start-up does by itself). Arguments: mode, application folder,
// temporary folder.
#include <QApplication>
#include <QTimer>
#include <cstring>

#include "core/app.h"
#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/ui/ui.h"

namespace {
const char* g_mode = "start";

void arm()
{
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* main = qobject_cast<mainfrm*>(w);
            if (!main || !main->isVisible())
                continue;
            poll->stop();
            if (std::strcmp(g_mode, "exit") == 0)
                main->mnuexit->trigger();
            else if (std::strcmp(g_mode, "close") == 0)
                main->close();
            return;
        }
    });
    poll->start();
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    g_mode = argv[1];
    mymod::setAppFolder(QString::fromLocal8Bit(argv[2]));
    mymod::setTempFolder(QString::fromLocal8Bit(argv[3]));
    // No one answers message boxes here.
    qv::ui::setMessageHandler([](const qv::ui::MessageRequest&) { return qv::ui::vbOK; });
    qAddPreRoutine(arm);
    int one = 1;
    return qv::runApplication(one, argv);
}
