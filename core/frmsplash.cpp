/*
 * Shows a start-up window while the program checks that its required files are in place. The
 * constructor builds the child widgets, then Form_Load sizes the window and starts the one-shot
 * wait. Two timers drive the rest: one turns the caption every half second, the other fires after
 * 2.5 seconds and runs the check. If everything is present, the stored command line goes to the
 * starter function; otherwise a message names the first missing path and the program is asked to
 * end with code 1.
 */
#include "core/frmsplash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "core/mymod.h"
#include "core/icons.h"
#include "platform/ui/ui.h"

namespace {
QPixmap splashPicture()
{
    QPixmap pm(420, 240);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 420, 240);
    g.setColorAt(0, QColor(30, 70, 170));
    g.setColorAt(1, QColor(10, 25, 80));
    p.fillRect(pm.rect(), g);
    p.drawPixmap(24, 24, qv::icons::logo(72));
    QFont f("Verdana");
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(110, 30, 300, 40), Qt::AlignLeft | Qt::AlignVCenter, "Quorvel XML Editor");
    return pm;
}
}  // namespace

// The modulo closes the ring: "FO" is index 4, and (4 + 1) % 5 gives 0, "XML". A text outside the
// ring comes back unchanged.
QString nextCaption(const QString& caption)
{
    static const QStringList ring{"XML", "XSL", "XSD", "XSLT", "FO"};
    const int i = ring.indexOf(caption);
    return i < 0 ? caption : ring[(i + 1) % ring.size()];
}

frmSplash::frmSplash(const QString& commandLine, MainWindowStarter startMain, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      m_commandLine(commandLine),
      m_startMain(std::move(startMain))
{
    setObjectName("frmSplash");
    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(splashPicture());
    Picture1->resize(Picture1->pixmap().size());
    Label3 = new QLabel("XML", this);
    Label3->setObjectName("Label3");
    QFont big("Verdana");
    big.setPixelSize(40);
    big.setBold(true);
    Label3->setFont(big);
    Label3->setStyleSheet("color: #ffd24a;");
    Label3->setGeometry(110, 90, 300, 60);
    Label1 = new QLabel("Version 2.0.0.1", this);
    Label1->setObjectName("Label1");
    Label1->setStyleSheet("color: white;");
    Label1->setGeometry(110, 190, 300, 24);
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->hide();
    // The hidden list is the data firstMissing() walks. The folder stands before its contents, so
    // when it is absent the folder itself is reported.
    List1->addItems({"tdyex", "tdyex/default2.tidy", "tdyex/default.tidy", "tdyex/proclltidy.exe",
                     "tdyex/tidy.exe"});
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);
    Timer1->start();
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(2500);
    connect(Timer2, &QTimer::timeout, this, &frmSplash::Timer2_Timer);
    Form_Load();
}

void frmSplash::Form_Load()
{
    resize(Picture1->width(), Picture1->height());
    // Needs the size set above: a 420 x 240 window has its centre at (209, 119). Without a screen
    // the position is left alone.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    Timer2->start();
}

void frmSplash::Timer1_Timer() { Label3->setText(nextCaption(Label3->text())); }

QString frmSplash::firstMissing() const
{
    for (int i = 0; i < List1->count(); ++i) {
        const QString item = List1->item(i)->text();
        const QString full = mymod::appFolder() + "/" + item;
        // An entry without an extension is tested as a folder: "tdyex" must be a directory,
        // "tdyex/tidy.exe" a file.
        const bool present = mymod::GetExtension(item).isEmpty() ? mymod::FolderExists(full)
                                                                  : mymod::FileExists(full);
        if (!present)
            return full;
    }
    return QString();
}

void frmSplash::Timer2_Timer()
{
    // A QTimer repeats until stopped, so without this the check could run again and start a second
    // main window.
    Timer2->stop();
    const QString missing = firstMissing();
    if (missing.isEmpty()) {
        // With an empty starter the window just closes and mainWindow() stays null.
        if (m_startMain)
            m_main = m_startMain(m_commandLine);
        close();
        return;
    }
    close();
    qv::ui::msgBox(nullptr,
                   "This application has failed to start, because '" + missing + "' was not found.\r\n"
                       "Re-installing the application may fix the problem.\r\n",
                   qv::ui::Buttons::OK, qv::ui::Icon::Critical, mymod::kAppTitle);
    mymod::exitProgram(1);
}
