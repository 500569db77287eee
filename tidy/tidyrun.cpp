#include "tidy/tidyrun.h"

#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <csignal>
#include <unistd.h>

#include "core/mymod.h"
#include "platform/editor/codemax.h"
#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "tidy/frmconvrtr.h"
#include "tidy/tidyopfrm.h"

namespace {
// As much of Tidy's report as a message box shows well.
constexpr qsizetype kReportShown = 3000;
}

TidyRun::TidyRun(TidyHost& host) : Timer1(new QTimer(this)), m_host(host)
{
    setObjectName("TidyRun");
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TidyRun::Timer1_Timer);
}

TidyRun::~TidyRun()
{
    delete m_convert;
    delete m_options;
    // A runner still at work finishes on its own, as it does when the program ends:
    // its process object is let go rather than destroyed, which would kill it.
    if (m_runner) {
        m_runner->disconnect(this);
        m_runner->setParent(nullptr);
        if (m_runner->state() == QProcess::NotRunning)
            delete m_runner;
    }
}

QString TidyRun::workFile(const char* name) { return mymod::appFolder() + "/tdyex/" + QString::fromLatin1(name); }

template <typename Dialog, typename... Args>
static Dialog* openModal(QPointer<Dialog>& slot, Args&&... args)
{
    if (!slot) {
        slot = new Dialog(std::forward<Args>(args)...);
        slot->setAttribute(Qt::WA_DeleteOnClose);
        slot->setWindowModality(Qt::ApplicationModal);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
}

frmconvrtr* TidyRun::convertDialog() const { return m_convert; }
tidyopfrm* TidyRun::optionsDialog() const { return m_options; }

void TidyRun::mnucleancod_Click() { openModal(m_convert, *this, m_host.hostWindow()); }

void TidyRun::mnuCleaningOptions_Click() { openModal(m_options, m_host.hostWindow()); }

void TidyRun::stopRunner()
{
    if (!m_runner)
        return;
    m_runner->disconnect(this);
    if (m_runner->state() != QProcess::NotRunning) {
        // The runner leads a process group of its own: Tidy goes with it.
        if (m_runner->processId() > 0)
            ::kill(-pid_t(m_runner->processId()), SIGKILL);
        m_runner->kill();
        m_runner->waitForFinished(3000);
    }
    delete m_runner;
    m_runner = nullptr;
}

void TidyRun::stopWaiting(const QString& why)
{
    Timer1->stop();
    m_pending = false;
    m_host.tidyProgressBar()->hide();
    qv::ui::msgBox(m_host.hostWindow(), why, qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
}

bool TidyRun::clenupcod(const QString& text)
{
    // An earlier run still going would answer for this one: it is stopped first.
    stopRunner();
    Timer1->stop();
    m_pending = false;
    m_host.tidyProgressBar()->hide();

    const QString input = workFile("i.txt");
    QString why;
    if (!mymod::WriteBytesFile(input, (text + QStringLiteral("\r\n")).toUtf8(), &why)) {
        stopWaiting("The text could not be handed to Tidy: '" + input + "' could not be written:\r\n" + why);
        return false;
    }
    const QString marker = workFile("d.txt");
    if (qv::files::entryExists(marker) && !QFile::remove(marker)) {
        stopWaiting("The conversion could not start: the marker of an earlier run, '" + marker +
                    "', could not be removed.");
        return false;
    }
    m_inputEmpty = text.isEmpty();

    QProgressBar* bar = m_host.tidyProgressBar();
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->show();
    bar->raise();

    // No shell: the runner itself, with the application folder as its working folder.
    m_runner = new QProcess(this);
    m_runner->setProgram(workFile("proclltidy.exe"));
    m_runner->setWorkingDirectory(mymod::appFolder());
    m_runner->setStandardInputFile(QProcess::nullDevice());
    m_runner->setStandardOutputFile(QProcess::nullDevice());
    m_runner->setStandardErrorFile(QProcess::nullDevice());
    m_runner->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(m_runner, &QProcess::finished, this, &TidyRun::runnerEnded);
    connect(m_runner, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            runnerEnded();
    });
    m_pending = true;
    Timer1->start();
    m_runner->start();
    return true;
}

void TidyRun::runnerEnded()
{
    // The runner writes the marker before it ends; the poll takes a marker that is there.
    if (!m_pending || !m_runner || mymod::FileExists(workFile("d.txt")))
        return;
    QString reason;
    if (m_runner->error() == QProcess::FailedToStart)
        reason = "the runner '" + m_runner->program() + "' could not be started (" + m_runner->errorString() + ").";
    else if (m_runner->exitStatus() == QProcess::CrashExit)
        reason = "the runner stopped abnormally before it had finished.";
    else
        reason = QStringLiteral("the runner ended (exit code %1) without finishing its work.").arg(m_runner->exitCode());
    stopWaiting("The conversion did not finish: " + reason + "\r\nThe text is left as it was.");
}

void TidyRun::Timer1_Timer()
{
    QProgressBar* bar = m_host.tidyProgressBar();
    bar->setValue(bar->value() == 95 ? 5 : bar->value() + 1);
    if (!mymod::FileExists(workFile("d.txt")))
        return;
    bar->setValue(100);
    Timer1->stop();
    m_pending = false;

    // Tidy gives up on errors it cannot mend and writes nothing: the text stays then.
    const QString output = workFile("o.txt");
    QByteArray result;
    QString why;
    const bool read = qv::files::readFile(output, &result, &why);
    qv::editor::CodeMax* editor = m_host.hostEditor();
    bool replaced = false;
    if (read && (!result.isEmpty() || m_inputEmpty)) {
        // One undo step brings the former text back.
        QsciScintilla* sci = editor->scintilla();
        const bool hadText = sci->length() > 0;
        sci->beginUndoAction();
        editor->executeCmd(137);
        editor->executeCmd(195);
        // The runner always writes UTF-8, whatever the result's own declaration says.
        editor->setCaretPos(0, 0);
        editor->setSelText(QString::fromUtf8(result));
        replaced = true;
        sci->endUndoAction();
        if (!replaced && hadText)
            editor->undo();
    }
    bar->hide();
    if (replaced)
        return;
    QByteArray report;
    qv::files::readFile(workFile("f.txt"), &report);
    QString text = read ? QStringLiteral("Tidy gave no result, so the text is left as it was.")
                        : "The result of Tidy could not be read from '" + output + "':\r\n" + why +
                              "\r\nThe text is left as it was.";
    const QString shown = QString::fromUtf8(report).trimmed();
    if (!shown.isEmpty())
        text += "\r\n\r\n" + (shown.size() > kReportShown ? shown.left(kReportShown) + "\r\n..." : shown);
    qv::ui::msgBox(m_host.hostWindow(), text, qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
}
