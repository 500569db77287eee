// Message boxes, file dialogs, clipboard text, shell "Open", process start and
// the mouse pointer, each with a seam a test can script.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace qv::ui {

enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel };
enum Result { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

struct MessageRequest {
    QString title;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::OK;
};

// Shows a modal message box; the answer as the buttons allow (vbCancel when closed
// without a choice where Cancel is offered, else vbOK/vbNo).
Result msgBox(QWidget* owner, const QString& text, Buttons buttons, Icon icon,
              const QString& title);
// Centres a box on the screen when it has no shown owner.
void placeBox(QWidget* box, QWidget* owner);
// Seam: while set, no box is shown and the handler answers.
using MessageHandler = std::function<Result(const MessageRequest&)>;
void setMessageHandler(MessageHandler h);

struct FileDialogRequest {
    bool save = false;
    QString title;
    QString filter;    // "Desc (*.x)|*.x|Desc2 (*.y)|*.y"
    QString fileName;  // initial name
    QString folder;    // where it opens; empty: the folder last chosen in
};
// The folder a dialog for req opens in.
QString startFolder(const FileDialogRequest& req);
// Returns the chosen path, or the empty text when cancelled.
QString fileDialog(QWidget* owner, const FileDialogRequest& req);
using FileDialogHandler = std::function<QString(const FileDialogRequest&)>;
void setFileDialogHandler(FileDialogHandler h);
// "Desc (*.x)|*.x|..." -> Qt's "Desc (*.x);;..."
QString qtFilter(const QString& filter);

// System clipboard, text only. setClipboardText returns false when the clipboard
// did not take the text.
QString clipboardText();
bool setClipboardText(const QString& text);
// Seam: make the clipboard refuse writes.
void setClipboardFailsForTests(bool fails);

// Shell "Open" on a file or address, with a working folder. Result ignored by callers.
bool shellOpen(QWidget* owner, const QString& target, const QString& workDir);
// Starts a program detached, no arguments, in a working folder.
bool startProgram(const QString& program, const QString& workDir);
struct ShellRecord {
    QString verb;      // "open" or "start"
    QString target;
    QString workDir;
};
using ShellHandler = std::function<bool(const ShellRecord&)>;
void setShellHandler(ShellHandler h);

// Mouse pointer: hourglass and default.
void setHourglass();
void setDefaultPointer();
bool isHourglass();
// The hourglass while the object lives (a load, a switch, a save); an outer one keeps it.
class BusyPointer {
public:
    BusyPointer() : m_set(!isHourglass()) { if (m_set) setHourglass(); }
    ~BusyPointer() { if (m_set) setDefaultPointer(); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
private:
    bool m_set;
};

}  // namespace qv::ui
