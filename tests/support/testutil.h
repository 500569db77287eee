// Helpers shared by the tests: scratch folders, file access, scripted dialogs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <vector>

#include "platform/ui/ui.h"

namespace qvtest {

// A scratch application folder (a copy of the built tdyex/, Help/, macros/ layout),
// temporary folder and registry file; mymod and the registry point at them while
// the object lives.
class Scratch {
public:
    Scratch();
    ~Scratch();
    QString root() const { return m_dir.path(); }
    QString app() const;   // application folder
    QString temp() const;  // temporary folder
    QString path(const QString& name) const { return root() + "/" + name; }
private:
    QTemporaryDir m_dir;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Records every message box and answers from a queue (default vbOK / vbNo).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    std::vector<qv::ui::MessageRequest> shown;
    std::vector<qv::ui::Result> answers;
};

// Answers file dialogs from a queue of paths (empty path = cancel).
class FileDialogScript {
public:
    FileDialogScript();
    ~FileDialogScript();
    std::vector<QString> answers;
    std::vector<qv::ui::FileDialogRequest> shown;
};

// Records shell calls instead of running them.
class ShellRecorder {
public:
    ShellRecorder();
    ~ShellRecorder();
    std::vector<qv::ui::ShellRecord> calls;
};

}  // namespace qvtest
