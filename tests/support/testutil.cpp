/*
 * Gives tests a throwaway application folder and scripted answers for dialogs and shell calls.
 * Scratch builds the tree, then points mymod and the registry at it; its destructor resets those
 * paths before the QTemporaryDir member deletes the folder. Each recorder installs a handler that
 * captures its own address, so it must stay where it was built, and its destructor clears the
 * handler outright, so two of one kind should not overlap.
 */
#include "tests/support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/mymod.h"
#include "platform/registry/registry.h"

namespace qvtest {

namespace {
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDir src(from);
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString dst = to + "/" + fi.fileName();
        // Tested before isDir, which follows links: a link to a folder would otherwise be copied
        // as a whole tree.
        if (fi.isSymLink())
            QFile::link(fi.symLinkTarget(), dst);
        else if (fi.isDir())
            copyTree(fi.filePath(), dst);
        else
            QFile::copy(fi.filePath(), dst);
    }
}
}  // namespace

Scratch::Scratch()
{
    const QString bin = QStringLiteral(QV_TEST_BIN_DIR);
    QDir().mkpath(app());
    copyTree(bin + "/tdyex", app() + "/tdyex");
    copyTree(bin + "/Help", app() + "/Help");
    QDir().mkpath(app() + "/macros");
    QDir().mkpath(temp());
    mymod::setAppFolder(app());
    mymod::setTempFolder(temp());
    qv::registry::setStoreFile(root() + "/config/registry.txt");
}

Scratch::~Scratch()
{
    mymod::setAppFolder(QString());
    mymod::setTempFolder(QString());
    qv::registry::setStoreFile(QString());
}

QString Scratch::app() const { return root() + "/app"; }
QString Scratch::temp() const { return root() + "/tmp"; }

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, the same as one with no content.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

MessageRecorder::MessageRecorder()
{
    qv::ui::setMessageHandler([this](const qv::ui::MessageRequest& r) {
        shown.push_back(r);
        // Queued answers are used in order, one per box. Once they run out, a YesNoCancel box, for
        // example, gets vbNo.
        if (!answers.empty()) {
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        }
        return r.buttons == qv::ui::Buttons::OK ? qv::ui::vbOK : qv::ui::vbNo;
    });
}
MessageRecorder::~MessageRecorder() { qv::ui::setMessageHandler({}); }

FileDialogScript::FileDialogScript()
{
    qv::ui::setFileDialogHandler([this](const qv::ui::FileDialogRequest& r) {
        shown.push_back(r);
        if (answers.empty())
            return QString();
        QString a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
}
FileDialogScript::~FileDialogScript() { qv::ui::setFileDialogHandler({}); }

ShellRecorder::ShellRecorder()
{
    qv::ui::setShellHandler([this](const qv::ui::ShellRecord& r) {
        calls.push_back(r);
        return true;
    });
}
ShellRecorder::~ShellRecorder() { qv::ui::setShellHandler({}); }

}  // namespace qvtest
