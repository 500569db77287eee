/*
 * Builds the modal About box and runs two small event paths in it. A one-second timer feeds the
 * caption's own text back through nextCaption, so the label itself holds the state of the cycle. A
 * mouse release on the address label is caught by an event filter, which opens the address through
 * the desktop shell.
 */
#include "mainwindow/frmabout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/mymod.h"
#include "core/frmsplash.h"
#include "core/icons.h"
#include "platform/ui/ui.h"

// Reads the setting afresh on every call, so the label built in the constructor and a later click
// each take the value current at that moment. A missing or empty value gives the built-in address.
QString frmAbout::makerAddress()
{
    const QString stored = mymod::RegGetString(qv::registry::HKEY_LOCAL_MACHINE,
                                               "Software\\Quorvel\\Quorvel XML Editor", "MakerAddress",
                                               QString());
    return stored.isEmpty() ? QStringLiteral("https://www.quorvel.example/") : stored;
}

frmAbout::frmAbout(QWidget* owner) : QDialog(owner)
{
    setObjectName("frmAbout");
    setWindowTitle("About - Quorvel XML Editor");
    setModal(true);
    auto* logo = new QLabel(this);
    logo->setObjectName("picIcon");
    logo->setPixmap(qv::icons::logo(64));
    auto* version = new QLabel("Version 2.0.0.1", this);
    version->setObjectName("lblVersion");
    Label3 = new QLabel("XML", this);
    Label3->setObjectName("Label3");
    QFont big = Label3->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label3->setFont(big);
    auto* disclaimer = new QLabel(
        "Warning: this program is provided \"as is\", without warranty of any kind, express or "
        "implied. In no event shall the authors be liable for any claim, damages or other "
        "liability arising from its use.",
        this);
    disclaimer->setObjectName("lblDisclaimer");
    disclaimer->setWordWrap(true);
    Label2 = new QLabel(makerAddress(), this);
    Label2->setObjectName("Label2");
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setStyleSheet("color: blue; text-decoration: underline;");
    // QLabel has no clicked signal, so its events are routed through this dialog's eventFilter.
    Label2->installEventFilter(this);
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    auto* top = new QHBoxLayout;
    top->addWidget(logo);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("<b>Quorvel XML Editor</b>", this));
    right->addWidget(version);
    right->addWidget(Label3);
    top->addLayout(right, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(disclaimer);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label2, 1);
    bottom->addWidget(cmdOK);
    lay->addLayout(bottom);
    setFixedWidth(420);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &frmAbout::Timer1_Timer);
    Timer1->start();
}

// The text shown is the input for the next one; setting the label elsewhere would change where the
// cycle goes on.
void frmAbout::Timer1_Timer() { Label3->setText(nextCaption(Label3->text())); }

void frmAbout::Label2_Click() { qv::ui::shellOpen(this, makerAddress(), mymod::appFolder()); }

// Enter and Esc both press OK.
void frmAbout::cmdOK_Click() { accept(); }

// Reacts to the release of whichever mouse button, and returns true so that the label does not
// handle it as well. Other objects and events go on to QDialog.
bool frmAbout::eventFilter(QObject* o, QEvent* e)
{
    if (o == Label2 && e->type() == QEvent::MouseButtonRelease) {
        Label2_Click();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
