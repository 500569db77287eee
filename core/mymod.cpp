#include "core/mymod.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QStringConverter>
#include <QWidget>

#include "platform/dom/xmldom.h"
#include "platform/files/files.h"

namespace mymod {

QString curpath;
int prvnum = 0;
QString prevpath;
qint64 bufpos = 0;

const QString kTemplate = QStringLiteral("<?xml version=\"1.0\"?>\r\n<Element/>");
const QString kAppTitle = QStringLiteral("Quorvel XML Editor");

const QString kDocumentFilter = QStringLiteral(
    "XML Documents (*.xml)|*.xml|XML Schema Files (*.xsd)|*.xsd|XSLT Stylesheets "
    "(*.xsl;*.xslt;*.fo)|*.xsl;*.xslt;*.fo|HTML Files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*");

void (*exitProgram)(int) = [](int code) { QCoreApplication::exit(code); };

namespace {
QString g_appFolder;
QString g_tempFolder;

QString stripTrailing(QString p)
{
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p;
}
}  // namespace

qv::dom::Document& xmldoc()
{
    static qv::dom::Document doc;
    return doc;
}

QString appFolder()
{
    if (!g_appFolder.isEmpty())
        return g_appFolder;
    return stripTrailing(QCoreApplication::applicationDirPath());
}

void setAppFolder(const QString& path) { g_appFolder = stripTrailing(path); }

QString tempFolder()
{
    if (!g_tempFolder.isEmpty())
        return g_tempFolder;
    // A private folder: fixed file names in a shared one would let others plant links.
    // Made once per run; a failure is tried again on the next call.
    static QString folder;
    if (folder.isEmpty()) {
        QString why;
        folder = qv::files::privateTempFolder(QString(), &why);
        if (folder.isEmpty())
            qWarning("No private temporary folder: %s", qPrintable(why));
    }
    return folder;
}

void setTempFolder(const QString& path) { g_tempFolder = stripTrailing(path); }

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetFileName(const QString& path)
{
    const QString p = stripTrailing(path);
    if (p == "/")
        return QString();
    const int i = p.lastIndexOf('/');
    return i < 0 ? p : p.mid(i + 1);
}

QString GetParentFolder(const QString& path)
{
    const QString p = stripTrailing(path);
    const int i = p.lastIndexOf('/');
    if (i < 0 || p == "/")
        return QString();
    if (i == 0)
        return QStringLiteral("/");
    return p.left(i);
}

QString GetExtension(const QString& path)
{
    const QString name = GetFileName(path);
    const int i = name.lastIndexOf('.');
    return i < 0 ? QString() : name.mid(i + 1);
}

QString MakeFolder(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path))
        return QString();
    QDir parent(GetParentFolder(path).isEmpty() ? QStringLiteral(".") : GetParentFolder(path));
    if (!parent.exists() || !QDir().mkdir(path))
        return QString();
    return QFileInfo(path).absoluteFilePath();
}

namespace {
// Our own working files (the temporary folder's and the document's preview copy) are never
// written through a link; a document or an option file that is a link is written to its
// target.
bool isWorkingFile(const QString& fileName)
{
    const auto clean = [](const QString& p) { return QDir::cleanPath(QFileInfo(p).absoluteFilePath()); };
    const QString target = clean(fileName);
    const QString temp = tempFolder();
    return (!temp.isEmpty() && clean(GetParentFolder(target)) == clean(temp)) ||
           (!curpath.isEmpty() && target == clean(curpath + QString::number(prvnum)));
}
}  // namespace

bool WriteBytesFile(const QString& fileName, const QByteArray& bytes, QString* error)
{
    QString why;
    const bool ok = isWorkingFile(fileName) ? qv::files::writeWorkingFile(fileName, bytes, &why)
                                            : qv::files::writeFile(fileName, bytes, &why);
    if (!ok && error)
        *error = why;
    return ok;
}

bool WriteDocumentPieces(const QString& fileName,
                         const std::function<bool(const std::function<bool(QByteArrayView)>&)>& produce,
                         QString* error)
{
    const qv::files::Pieces withLineEnd = [&](const std::function<bool(QByteArrayView)>& put) {
        return produce(put) && put("\r\n");
    };
    QString why;
    const bool ok = isWorkingFile(fileName) ? qv::files::writeWorkingFileInPieces(fileName, withLineEnd, &why)
                                            : qv::files::writeFileInPieces(fileName, withLineEnd, &why);
    if (!ok && error)
        *error = why;
    return ok;
}

bool WriteTextFile(const QString& fileName, const QString& text)
{
    return WriteBytesFile(fileName, (text + QStringLiteral("\r\n")).toUtf8());
}

bool WriteDocumentFile(const QString& fileName, const QString& text, QString* error)
{
    bool ok = true;
    QString why;
    const QByteArray bytes = qv::dom::encodeForSave(text + QStringLiteral("\r\n"), ok, why);
    if (!ok) {
        if (error)
            *error = why;
        return false;
    }
    return WriteBytesFile(fileName, bytes, error);
}

bool WriteDocumentFile(const QString& fileName, QByteArray text, QString* error)
{
    bool ok = true;
    QString why;
    text.append("\r\n");
    const QByteArray bytes = qv::dom::encodeForSave(text, ok, why);
    text = QByteArray();  // the encoded bytes may be another copy: one is enough
    if (!ok) {
        if (error)
            *error = why;
        return false;
    }
    return WriteBytesFile(fileName, bytes, error);
}

QStringList LoadListFile(const QString& fileName)
{
    QStringList items;
    // Only a regular file: a pipe or a device would block or never end.
    QByteArray bytes;
    if (!qv::files::readFile(fileName, &bytes))
        return items;
    const QString all = QString::fromUtf8(bytes);
    // CR LF, a lone CR and a lone LF all end a line.
    qsizetype start = 0;
    const qsizetype n = all.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || all[i] == '\r' || all[i] == '\n') {
            if (i > start)
                items.push_back(all.mid(start, i - start));
            if (i < n && all[i] == '\r' && i + 1 < n && all[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return items;
}

void LoadListFile(const QString& fileName, QListWidget* list)
{
    if (!list)
        return;
    list->clear();
    list->addItems(LoadListFile(fileName));
}

int FreeFileIndex(const QString& baseName)
{
    // Any entry counts as taken, a dangling link too: the copy must not go through it.
    int n = 0;
    while (qv::files::entryExists(baseName + QString::number(n)))
        ++n;
    return n;
}

void AppendText(QString& buffer, const QString& piece)
{
    const qint64 len = piece.size();
    if (bufpos + len >= buffer.size())
        buffer.append(QString(len <= 50000 ? 50000 : len, QChar(' ')));
    buffer.replace(bufpos, len, piece);
    bufpos += len;
}

}  // namespace mymod

namespace {
// The one window whose painting is stopped; a window that goes away frees the lock.
QPointer<QWidget> g_locked;
}

Freeze::~Freeze()
{
    // Releasing frees the lock for whichever window holds it.
    if (g_locked) {
        g_locked->setUpdatesEnabled(true);
        g_locked->update();
        g_locked = nullptr;
    }
}

void Freeze::Form(QWidget* window)
{
    if (!window)
        return;
    if (g_locked && g_locked != window)
        g_locked->setUpdatesEnabled(true);
    g_locked = window;
    window->setUpdatesEnabled(false);
}

QWidget* Freeze::lockedWindow() { return g_locked; }
