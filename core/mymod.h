// Shared document state and the file, text and settings helpers.
#pragma once

#include <functional>

#include <QString>
#include <QStringList>

#include "platform/registry/registry.h"

class QListWidget;
class QWidget;

namespace qv::dom { class Document; }
namespace qv::editor { class CodeMax; }

namespace mymod {

// Program-wide document state.
extern QString curpath;
extern int prvnum;
extern QString prevpath;
extern qint64 bufpos;
qv::dom::Document& xmldoc();

// The new-document template (33 characters).
extern const QString kTemplate;
// Title of every message box but Count All's.
extern const QString kAppTitle;

// The filter of the dialogs that choose a document.
extern const QString kDocumentFilter;

// Ends the program with a code; tests replace it to observe the end.
extern void (*exitProgram)(int code);

// Folders. Tests may point them at a scratch folder (empty restores the default).
QString appFolder();
void setAppFolder(const QString& path);
// Private per-user temporary folder, created with mode 0700, no trailing separator.
QString tempFolder();
void setTempFolder(const QString& path);

bool FileExists(const QString& path);
bool FolderExists(const QString& path);
QString GetFileName(const QString& path);
QString GetParentFolder(const QString& path);
QString GetExtension(const QString& path);
QString MakeFolder(const QString& path);
// Writes text + CR LF atomically; false when nothing was written. An existing file
// is never left truncated or half-written.
bool WriteTextFile(const QString& fileName, const QString& text);
// Writes bytes atomically (the same guarantee).
bool WriteBytesFile(const QString& fileName, const QByteArray& bytes, QString* error = nullptr);
// Writes a document's text + CR LF in the encoding its own declaration names (UTF-8
// when none), atomically; false with the reason when it cannot be written.
bool WriteDocumentFile(const QString& fileName, const QString& text, QString* error = nullptr);
// A document's text in UTF-8 pieces (+ CR LF), for a document declared UTF-8: written as
// they come, without the whole text held (produce as for qv::files::writeFileInPieces).
bool WriteDocumentPieces(const QString& fileName,
                         const std::function<bool(const std::function<bool(QByteArrayView)>&)>& produce,
                         QString* error = nullptr);
// The same for the text as UTF-8 (moved in, it is not copied).
bool WriteDocumentFile(const QString& fileName, QByteArray utf8Text, QString* error = nullptr);
void LoadListFile(const QString& fileName, QListWidget* list);
QStringList LoadListFile(const QString& fileName);
int FreeFileIndex(const QString& baseName);
void AppendText(QString& buffer, const QString& piece);

// Registry helpers for the editor settings store.
void RegSaveString(qv::registry::Root root, const QString& keyPath, const QString& name,
                   const QString& text);
QString RegGetString(qv::registry::Root root, const QString& keyPath, const QString& name,
                     const QString& defaultValue);
QString RegQueryStringValue(const qv::registry::Key& key, const QString& name);

}  // namespace mymod

// Stops one window's repainting from Form() until destroyed.
class Freeze {
public:
    Freeze() = default;
    ~Freeze();
    Freeze(const Freeze&) = delete;
    Freeze& operator=(const Freeze&) = delete;
    void Form(QWidget* window);
    static QWidget* lockedWindow();
};
