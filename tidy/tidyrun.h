// The Tidy run: the text goes to the runner tdyex/proclltidy.exe through tdyex/i.txt,
// a 100 ms poll with the progress bar waits for the marker tdyex/d.txt, and the result
// tdyex/o.txt replaces the editor text. Also opens the two Tidy dialogs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QProcess;
class QProgressBar;
class QTimer;
class QWidget;

class frmconvrtr;
class tidyopfrm;

namespace qv::editor { class CodeMax; }

// What the run asks of the window. The main window implements it.
class TidyHost {
public:
    virtual ~TidyHost() = default;
    // Owner of the dialogs and message boxes.
    virtual QWidget* hostWindow() = 0;
    // The text view's editor: the text to convert, and where the result goes.
    virtual qv::editor::CodeMax* hostEditor() = 0;
    // The progress bar shown while a run is pending.
    virtual QProgressBar* tidyProgressBar() = 0;
};

class TidyRun : public QObject {
    Q_OBJECT
public:
    explicit TidyRun(TidyHost& host);
    ~TidyRun() override;
    TidyHost& host() const { return m_host; }

    QTimer* const Timer1;  // the poll, 100 ms; on only while a run is pending

    // Tools > Convert and Tidy / Convert and Tidy Options: the dialog, modal and owned
    // by the window, made when opened and discarded when closed.
    void mnucleancod_Click();
    void mnuCleaningOptions_Click();
    frmconvrtr* convertDialog() const;
    tidyopfrm* optionsDialog() const;

    // Starts a run on the text; false (after saying why) when it could not start.
    bool clenupcod(const QString& text);
    // One tick of the poll.
    void Timer1_Timer();
    bool pending() const { return m_pending; }

    // The work files in the application folder's tdyex/.
    static QString workFile(const char* name);

private:
    void runnerEnded();
    void stopWaiting(const QString& why);
    void stopRunner();
    TidyHost& m_host;
    QProcess* m_runner = nullptr;
    bool m_pending = false;
    bool m_inputEmpty = false;
    QPointer<frmconvrtr> m_convert;
    QPointer<tidyopfrm> m_options;
};
