/*
 * Wraps Qt's message boxes, file dialogs, clipboard, desktop opening, process start and wait
 * cursor behind free functions. Message, file dialog and shell requests go first to a handler kept
 * in a file-level variable, and reach Qt only while that handler is empty. Message boxes, dialogs,
 * clipboard and pointer calls also check which kind of application object exists, so they return a
 * plain answer in a process without a GUI. The modal calls share the pointer state: they take the
 * hourglass away before exec() and put it back afterwards. The globals have no lock, so calls must
 * not overlap between threads.
 */
#include "platform/ui/ui.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace qv::ui {

namespace {
// An empty handler means the real Qt path; a set one replaces it completely, whether or not an
// application object exists.
MessageHandler g_message;
FileDialogHandler g_fileDialog;
ShellHandler g_shell;
bool g_clipboardFails = false;
// Says that setHourglass() pushed an override cursor. isHourglass() checks it against Qt's own
// cursor stack as well.
bool g_hourglass = false;

// Folder of the last file accepted in the real dialog. Scripted answers return before it is
// written, and it is empty until the first choice.
QString g_lastFolder;

// qobject_cast gives null both for no application and for a plain core or GUI application, so
// widgets are built only under a QApplication.
bool haveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The answer when the box is closed without a choice.
Result closedResult(Buttons buttons)
{
    // Must name a result the button set offers, since msgBox() looks for the button with this
    // result to bind Esc to it.
    switch (buttons) {
    case Buttons::OK: return vbOK;
    case Buttons::OKCancel:
    case Buttons::YesNoCancel: return vbCancel;
    case Buttons::YesNo: return vbNo;
    }
    return vbCancel;
}

// A target with a scheme ("https:", "mailto:") is an address; anything else a path.
bool isAddress(const QString& target)
{
    // At least two characters are needed before the colon, so a drive path such as "C:/docs" stays
    // a path while "mailto:x" is an address.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return !target.startsWith(QLatin1Char('/')) && scheme.match(target).hasMatch();
}
}  // namespace

void placeBox(QWidget* box, QWidget* owner)
{
    // Over a shown owner the window system places it; otherwise (start-up, no window yet)
    // in the middle of the screen, not in a corner.
    if (owner && owner->isVisible())
        return;
    // The size must be settled first, because the centre is worked out from the box's own
    // rectangle.
    box->adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() gives null when the pointer lies on no screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        box->move(screen->availableGeometry().center() - box->rect().center());
}

Result msgBox(QWidget* owner, const QString& text, Buttons buttons, Icon icon, const QString& title)
{
    // The request holds the title before the text, the reverse of the parameter order; both are
    // QString, so a mix-up would compile.
    const MessageRequest req{title, text, icon, buttons};
    if (g_message)
        return g_message(req);
    if (!haveWidgets())
        return closedResult(buttons);

    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(qtIcon(icon));
    struct Choice { QMessageBox::StandardButton button; Result result; };
    // Ties each Qt button to its result. The order matters: the first entry becomes the default
    // button.
    std::vector<Choice> choices;
    switch (buttons) {
    case Buttons::OK: choices = {{QMessageBox::Ok, vbOK}}; break;
    case Buttons::OKCancel: choices = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
    case Buttons::YesNo: choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
    case Buttons::YesNoCancel:
        choices = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const Choice& c : choices)
        set |= c.button;
    box.setStandardButtons(set);
    box.setDefaultButton(choices.front().button);
    // Esc and the close button give the "closed" answer.
    for (const Choice& c : choices)
        if (c.result == closedResult(buttons))
            box.setEscapeButton(c.button);
    placeBox(&box, owner);
    // A question is no time to wait: the normal pointer over the box.
    const bool busy = isHourglass();
    // The state is remembered before it is cleared, so a box shown outside a busy stretch does not
    // leave an hourglass behind.
    if (busy)
        setDefaultPointer();
    box.exec();
    if (busy)
        setHourglass();
    // With no clicked button this is NoButton, which matches no choice, and the closed answer is
    // returned.
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices)
        if (c.button == clicked)
            return c.result;
    return closedResult(buttons);
}

// Passing an empty handler brings the real box back.
void setMessageHandler(MessageHandler h) { g_message = std::move(h); }

// Takes the text as pairs of description and patterns: "Text (*.txt)|*.txt|All|*.*" becomes "Text
// (*.txt);;All (*)".
QString qtFilter(const QString& filter)
{
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        // An odd last part has no patterns: it is passed on as it stands, or dropped when empty,
        // as after a closing bar.
        if (i + 1 >= parts.size()) {
            if (!desc.isEmpty())
                out << desc;
            break;
        }
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // In Qt "*.*" matches only names with a dot; "*" also shows files without an
            // extension.
            if (!t.isEmpty())
                patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
        }
        // Qt reads the patterns from the description's last parentheses.
        static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        // Removes the patterns already written in the description, which would otherwise appear
        // twice once they are appended below.
        desc.remove(trailing);
        // A description made only of parentheses is empty by now, so "(*.x)|*.x" becomes "*.x
        // (*.x)".
        if (desc.isEmpty())
            desc = patterns.join(QLatin1Char(' '));
        out << desc + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

QString fileDialog(QWidget* owner, const FileDialogRequest& req)
{
    // The handler gets the raw request, with the filter still in its bar-separated form and the
    // folder not yet resolved.
    if (g_fileDialog)
        return g_fileDialog(req);
    if (!haveWidgets())
        return QString();
    QFileDialog dlg(owner, req.title, startFolder(req), qtFilter(req.filter));
    dlg.setAcceptMode(req.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dlg.setFileMode(req.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The callers ask about overwriting themselves.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setViewMode(QFileDialog::Detail);
    if (!req.fileName.isEmpty())
        dlg.selectFile(req.fileName);
    dlg.resize(dlg.sizeHint().expandedTo(QSize(760, 480)));
    // Qt's own dialog: the size, type and date columns as wide as what they show.
    for (QHeaderView* h : dlg.findChildren<QHeaderView*>())
        for (int c = 1; c < h->count(); ++c)
            h->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    const bool busy = isHourglass();
    if (busy)
        setDefaultPointer();
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (busy)
        setHourglass();
    if (!accepted || dlg.selectedFiles().isEmpty())
        return QString();
    const QString chosen = dlg.selectedFiles().constFirst();
    // Reached only after an accepted choice, so cancelling leaves the remembered folder alone.
    g_lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

QString startFolder(const FileDialogRequest& req)
{
    // A folder that has since gone is treated like an empty one.
    if (!req.folder.isEmpty() && QFileInfo(req.folder).isDir())
        return req.folder;
    return g_lastFolder;
}

void setFileDialogHandler(FileDialogHandler h) { g_fileDialog = std::move(h); }

QString clipboardText()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QString();
    return QGuiApplication::clipboard()->text();
}

bool setClipboardText(const QString& text)
{
    if (g_clipboardFails || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setText(text);
    // Reads the text back, so a write that did not take effect is reported as false.
    return cb->text() == text;
}

void setClipboardFailsForTests(bool fails) { g_clipboardFails = fails; }

bool shellOpen(QWidget* owner, const QString& target, const QString& workDir)
{
    Q_UNUSED(owner);
    // Built before the empty check, so a handler also sees empty targets.
    const ShellRecord rec{QStringLiteral("open"), target, workDir};
    if (g_shell)
        return g_shell(rec);
    if (target.isEmpty())
        return false;
    QUrl url;
    if (isAddress(target)) {
        url = QUrl(target, QUrl::TolerantMode);
    } else {
        // The working folder serves only to resolve a relative path: "a.txt" with "/w" becomes
        // "/w/a.txt".
        const QString path = QFileInfo(target).isAbsolute()
                                 ? target
                                 : QDir(workDir.isEmpty() ? QDir::currentPath() : workDir).absoluteFilePath(target);
        url = QUrl::fromLocalFile(path);
    }
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool startProgram(const QString& program, const QString& workDir)
{
    const ShellRecord rec{QStringLiteral("start"), program, workDir};
    if (g_shell)
        return g_shell(rec);
    if (program.isEmpty())
        return false;
    // The whole string is the program name; spaces in it do not split off arguments.
    return QProcess::startDetached(program, {}, workDir);
}

void setShellHandler(ShellHandler h) { g_shell = std::move(h); }

void setHourglass()
{
    // Does not stack a second override cursor when the hourglass is already on.
    if (g_hourglass || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_hourglass = true;
}

void setDefaultPointer()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Empties the whole override stack, including cursors pushed by other code.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    g_hourglass = false;
}

bool isHourglass()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QCursor* c = QGuiApplication::overrideCursor();
    // False when another override cursor lies on top, even though the flag is still set.
    return g_hourglass && c && c->shape() == Qt::WaitCursor;
}

}  // namespace qv::ui
