// Registry store in one text file.
//
// File format (UTF-8 text, one item per line, LF line ends):
//   # comment
//   [HKEY_LOCAL_MACHINE\Software\Quorvel\Quorvel XML Editor]
//   "name"=sz:"text\0"
//   "name"=binary:01,ff
//   "name"=dword:2a,00,00,00
//   "name"=hex(7):41,00
// A key line holds the root's name and the key path; control bytes and '%' in it
// are written as %HH. A value line holds the quoted value name, the type and the
// data bytes: REG_SZ data as a quoted string (\\ \" \0 \t \n \r and \xHH for other
// control bytes), every other type as hex bytes. Lines that cannot be read are kept
// and written back unchanged.
//
// The whole store is held in memory. Changes are written (every byte checked; a
// failed write leaves the old file whole, is reported with its reason and is tried
// again on the next change) when control returns to the event loop, so a burst of
// writes costs one file write; without an event loop each change is written at once.
// Before each access the file is compared with what was last read or written, and
// reloaded when another process changed it.
#include "platform/registry/registry.h"

#include "platform/files/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <map>
#include <sys/stat.h>

namespace qv::registry {

namespace {

// One registry value as held in memory. data is the raw bytes as handed to setValue, so a string's
// closing NUL is in it when the caller passed one.
struct Value {
    QString name;  // as first written
    ValueType type = REG_NONE;
    QByteArray data;
};

// One key with its own values; keys below it are separate entries in the store's map, tied to it
// by nothing but their path.
struct KeyData {
    Root root = HKEY_LOCAL_MACHINE;
    QString path;                     // as first created
    // Lookups go through fold(), so "Name" and "NAME" are one value, while Value::name keeps the
    // spelling to write back.
    QMap<QString, Value> values;      // by folded name
    // Comment lines found below a key line land here as well, so a save does not lose them.
    QList<QByteArray> unknownLines;   // lines of the file we could not read
};

// Identity and state of the store file at one moment. A replaced file normally shows by its inode
// even when size and time match; two stamps of a missing file are equal, so a missing file is not
// loaded again on each access.
struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// Indexed by the Root value in serialise() and parseKeyLine(), so the order must match the enum.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// Case folding for comparison; the result is used in map keys and not written to the file.
QString fold(const QString& s) { return s.toCaseFolded(); }

// "Software\\A\\\\B\\" -> "Software\\A\\B"
QString normalPath(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

// Key of the store's map: root number, colon, folded path. Root 1 with "Software\Quorvel" gives
// "1:software\quorvel", so equal paths under different roots stay apart. Expects a path already
// through normalPath().
QString mapKey(Root root, const QString& normal)
{
    return QString::number(int(root)) + QLatin1Char(':') + fold(normal);
}

FileStamp stampOf(const QString& file)
{
    FileStamp s;
    struct stat st;
    // stat() follows a symbolic link, as writeFile() does, so the stamp describes the file that
    // really holds the text.
    if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
        s.exists = true;
        s.dev = st.st_dev;
        s.ino = st.st_ino;
        s.size = st.st_size;
        // Widened before multiplying so the product is computed in 64 bits: 5 s and 7 ns give
        // 5000000007.
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return s;
}

// ---- line format ----

QByteArray hexByte(unsigned char c)
{
    static const char digits[] = "0123456789abcdef";
    QByteArray r(2, '0');
    // High half first: 0x2a gives digits[2] and digits[10], "2a".
    r[0] = digits[c >> 4];
    r[1] = digits[c & 15];
    return r;
}

int hexVal(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

QByteArray escapeKeyPath(const QByteArray& in)
{
    QByteArray out;
    for (char ch : in) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative
        // and be escaped as control bytes.
        const auto c = static_cast<unsigned char>(ch);
        // '%' has to be escaped too, or a key named "%41" would be read back as "A". A newline
        // becomes %0a, which keeps the key on one line.
        if (c < 0x20 || c == 0x7f || c == '%')
            out += '%' + hexByte(c);
        else
            out += ch;
    }
    return out;
}

// Reverse of escapeKeyPath(). False for a '%' not followed by two hex digits; out then holds just
// the part decoded so far.
bool unescapeKeyPath(const QByteArray& in, QByteArray& out)
{
    out.clear();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 2 >= in.size())
            return false;
        const int h = hexVal(in[i + 1]), l = hexVal(in[i + 2]);
        if (h < 0 || l < 0)
            return false;
        out += char(h * 16 + l);
        // Skips the two digits; the loop's own step passes the '%'.
        i += 2;
    }
    return true;
}

QByteArray quote(const QByteArray& in)
{
    QByteArray out = "\"";
    for (char ch : in) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        // Stays unambiguous before a digit: the bytes NUL and '1' become \01, and unquote() takes
        // a single character after the backslash.
        case 0: out += "\\0"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += "\\x" + hexByte(c);
            else
                out += ch;
        }
    }
    out += '"';
    return out;
}

// Reads a quoted string at pos; pos ends after the closing quote.
bool unquote(const QByteArray& line, qsizetype& pos, QByteArray& out)
{
    // On false, neither pos nor out is meaningful: the text did not start with a quote, held an
    // unknown escape or ended before its closing quote.
    out.clear();
    if (pos >= line.size() || line[pos] != '"')
        return false;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // Moves on to the character after the backslash, so an escaped quote is not taken for the
        // closing one.
        if (++pos >= line.size())
            return false;
        switch (line[pos]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case '0': out += '\0'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'x': {
            if (pos + 2 >= line.size())
                return false;
            const int h = hexVal(line[pos + 1]), l = hexVal(line[pos + 2]);
            if (h < 0 || l < 0)
                return false;
            out += char(h * 16 + l);
            pos += 2;
            break;
        }
        default: return false;
        }
    }
    return false;
}

QByteArray hexList(const QByteArray& data)
{
    QByteArray out;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        out += hexByte(static_cast<unsigned char>(data[i]));
    }
    return out;
}

// Reverse of hexList(), with blanks allowed around each byte. Each part must be two hex digits, so
// "1,ff" and "01," are both refused.
bool parseHexList(const QByteArray& text, QByteArray& out)
{
    out.clear();
    const QByteArray t = text.trimmed();
    // No bytes at all is valid: hexList() writes empty data as an empty text.
    if (t.isEmpty())
        return true;
    for (const QByteArray& part : t.split(',')) {
        const QByteArray p = part.trimmed();
        if (p.size() != 2)
            return false;
        const int h = hexVal(p[0]), l = hexVal(p[1]);
        if (h < 0 || l < 0)
            return false;
        out += char(h * 16 + l);
    }
    return true;
}

QByteArray typeToken(ValueType t)
{
    switch (t) {
    case REG_SZ: return "sz";
    case REG_BINARY: return "binary";
    case REG_DWORD: return "dword";
    // Any other type keeps its number, so values of types without a name here survive a load and
    // save.
    default: return "hex(" + QByteArray::number(int(t)) + ")";
    }
}

bool parseTypeToken(const QByteArray& tok, ValueType& t)
{
    if (tok == "sz") { t = REG_SZ; return true; }
    if (tok == "binary") { t = REG_BINARY; return true; }
    if (tok == "dword") { t = REG_DWORD; return true; }
    if (tok.startsWith("hex(") && tok.endsWith(')')) {
        bool ok = false;
        // Takes the digits between the brackets: "hex(7)" has 6 characters, so mid(4, 1) gives
        // "7".
        const int n = tok.mid(4, tok.size() - 5).toInt(&ok);
        if (!ok || n < 0)
            return false;
        t = ValueType(n);
        return true;
    }
    return false;
}

// Splits a value line into name, type and data. On false v may be partly filled, so the caller
// must drop it.
bool parseValueLine(const QByteArray& line, Value& v)
{
    qsizetype pos = 0;
    QByteArray name;
    if (!unquote(line, pos, name))
        return false;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    // The search starts after the quoted name, so a ':' or '=' inside the name does no harm.
    const qsizetype colon = line.indexOf(':', pos);
    if (colon < 0)
        return false;
    if (!parseTypeToken(line.mid(pos, colon - pos), v.type))
        return false;
    pos = colon + 1;
    if (v.type == REG_SZ) {
        if (!unquote(line, pos, v.data))
            return false;
        // Blanks after the closing quote are accepted; other text makes the line unreadable, so it
        // is kept as it stands instead of being cut short.
        if (!line.mid(pos).trimmed().isEmpty())
            return false;
    } else if (!parseHexList(line.mid(pos), v.data)) {
        return false;
    }
    v.name = QString::fromUtf8(name);
    return true;
}

// Reads a bracketed key line. The root's name may be in any case; a line with the root alone gives
// an empty path, which stands for the root itself.
bool parseKeyLine(const QByteArray& line, Root& root, QString& path)
{
    if (!line.startsWith('[') || !line.endsWith(']'))
        return false;
    // Only the outer brackets are cut off, so a ']' within a key name needs no escape.
    QByteArray body;
    if (!unescapeKeyPath(line.mid(1, line.size() - 2), body))
        return false;
    const QString text = QString::fromUtf8(body);
    const qsizetype sep = text.indexOf(QLatin1Char('\\'));
    const QString rootName = sep < 0 ? text : text.left(sep);
    for (int r = 0; r < 3; ++r) {
        if (rootName.compare(QLatin1String(kRootNames[r]), Qt::CaseInsensitive) == 0) {
            root = Root(r);
            path = normalPath(sep < 0 ? QString() : text.mid(sep + 1));
            return true;
        }
    }
    return false;
}

// ---- the store ----

class Store {
public:
    // Last chance to write changes whose queued flush did not run before the program ended.
    ~Store() { flushLocked(); }

    // Held by the public functions around each use of the store; the methods themselves do not
    // take it, except for the queued flush. QMutex is not recursive by default, so code already
    // holding it must call flushLocked(), not flush().
    QMutex mutex;

    void setFile(const QString& path)
    {
        // Pending changes belong to the old file, so they are written before m_file changes.
        flushLocked();
        m_file = path;
        m_keys.clear();
        m_preamble.clear();
        m_loaded = false;
    }

    // The file set by setFile(), or the per-user default while none is set. Worked out on each
    // call, hence the separate m_loadedFile.
    QString file() const
    {
        if (!m_file.isEmpty())
            return m_file;
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.config");
        return base + QStringLiteral("/Quorvel/registry.txt");
    }

    // Brings memory up to date with the file unless it holds unwritten changes.
    void refresh()
    {
        const QString f = file();
        // Loading now would throw away the unwritten changes; memory stays the truth until a write
        // succeeds.
        if (m_dirty)
            return;
        const FileStamp now = stampOf(f);
        if (m_loaded && now == m_stamp && f == m_loadedFile)
            return;
        // The stamp was taken before reading, so a change made while the file is read leaves an
        // outdated stamp and causes another load next time.
        load(f, now);
    }

    // Null when the key is missing. The pointer is good until the map is cleared by load() or
    // setFile(), so call refresh() first and keep the lock while using it.
    KeyData* find(Root root, const QString& normal)
    {
        auto it = m_keys.find(mapKey(root, normal));
        return it == m_keys.end() ? nullptr : &it->second;
    }

    // Creates the key and every missing key above it.
    KeyData& make(Root root, const QString& normal)
    {
        const QStringList parts = normal.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        KeyData* last = nullptr;
        // Walks down from the top: "A\B" makes "A", then "A\B". An empty path takes one pass with
        // n = 0 and yields the root's own entry.
        for (qsizetype n = parts.isEmpty() ? 0 : 1; n <= parts.size(); ++n) {
            const QString sub = parts.mid(0, n).join(QLatin1Char('\\'));
            auto& kd = m_keys[mapKey(root, sub)];
            // An empty path marks an entry that operator[] has just added. The root's path is
            // empty for good, so without the second test each use of it would count as a change.
            if (kd.path.isEmpty() && !sub.isEmpty()) {
                kd.path = sub;
                markDirty();
            }
            kd.root = root;
            last = &kd;
        }
        return *last;
    }

    // Call with the mutex held, after changing memory. Schedules one write for a burst of changes,
    // or writes at once where no event loop can be relied on.
    void markDirty()
    {
        m_dirty = true;
        QCoreApplication* app = QCoreApplication::instance();
        // The timer belongs to the application's thread. From another thread, without an
        // application or while it is closing down, the change is written directly.
        if (app && QThread::currentThread() == app->thread() && !QCoreApplication::closingDown()) {
            if (!m_flushQueued) {
                m_flushQueued = true;
                QTimer::singleShot(0, app, [this] {
                    // Runs later from the event loop, when the caller of markDirty() has released
                    // the mutex, so it takes the lock itself.
                    QMutexLocker lock(&mutex);
                    m_flushQueued = false;
                    flushLocked();
                });
            }
        } else {
            flushLocked();
        }
    }

    // Writes the whole store if it has changes; the caller holds the mutex. True also when there
    // was nothing to write.
    bool flushLocked()
    {
        if (!m_dirty)
            return true;
        const QString f = file();
        // writeFile() creates a missing file but not its folder.
        QDir().mkpath(QFileInfo(f).absolutePath());
        QString why;
        if (!qv::files::writeFile(f, serialise(), &why)) {
            qWarning("The settings could not be saved to %s: %s", qPrintable(f), qPrintable(why));
            // m_dirty stays set, so refresh() does not replace the unsaved changes with the old
            // file's contents.
            return false;
        }
        m_dirty = false;
        m_loaded = true;
        m_loadedFile = f;
        // Takes the stamp of our own write, so the next refresh() does not mistake it for another
        // process's change.
        m_stamp = stampOf(f);
        return true;
    }

private:
    void load(const QString& f, const FileStamp& stamp)
    {
        m_keys.clear();
        m_preamble.clear();
        m_loaded = true;
        m_loadedFile = f;
        m_stamp = stamp;
        QFile in(f);
        if (!stamp.exists || !in.open(QIODevice::ReadOnly))
            return;
        const QByteArray all = in.readAll();
        KeyData* cur = nullptr;
        for (QByteArray line : all.split('\n')) {
            // Files with CRLF line ends are read too; a save writes LF.
            if (line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty())
                continue;
            if (line.startsWith('#')) {
                if (cur)
                    cur->unknownLines.append(line);
                else if (!line.startsWith("# Quorvel registry"))
                    m_preamble.append(line);
                continue;
            }
            Root root;
            QString path;
            if (parseKeyLine(line, root, path)) {
                // A key listed twice ends up as one entry: values are merged and the first
                // spelling of the path stays.
                cur = &m_keys[mapKey(root, path)];
                cur->root = root;
                if (cur->path.isEmpty())
                    cur->path = path;
                continue;
            }
            Value v;
            if (cur && parseValueLine(line, v)) {
                // When a name occurs twice under a key, the later line wins.
                cur->values.insert(fold(v.name), v);
                continue;
            }
            if (cur)
                cur->unknownLines.append(line);
            else
                m_preamble.append(line);
        }
    }

    // The map is sorted by root number and folded path, and values by folded name, so the same
    // contents give the same text. Kept lines follow the values of their key, wherever they stood
    // before.
    QByteArray serialise() const
    {
        QByteArray out = "# Quorvel registry store\n";
        for (const QByteArray& l : m_preamble)
            out += l + '\n';
        for (const auto& [k, kd] : m_keys) {
            QByteArray head = kRootNames[kd.root];
            if (!kd.path.isEmpty())
                head += '\\' + kd.path.toUtf8();
            out += '[' + escapeKeyPath(head) + "]\n";
            for (const Value& v : kd.values) {
                out += quote(v.name.toUtf8()) + '=' + typeToken(v.type) + ':';
                out += v.type == REG_SZ ? quote(v.data) : hexList(v.data);
                out += '\n';
            }
            for (const QByteArray& l : kd.unknownLines)
                out += l + '\n';
        }
        return out;
    }

    QString m_file;
    QString m_loadedFile;
    FileStamp m_stamp;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_flushQueued = false;
    // A std::map because its entries do not move on insertion: make() and load() hold pointers to
    // entries while adding others.
    std::map<QString, KeyData> m_keys;
    // Lines found before the first key line, written back below the heading.
    QList<QByteArray> m_preamble;
};

Store& store()
{
    // Built on first use, which C++ makes safe between threads, and destroyed at exit, where the
    // destructor writes what is left.
    static Store s;
    return s;
}

bool keyUsable(const Key& key) { return key.valid; }

}  // namespace

void setStoreFile(const QString& path)
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.setFile(path);
}

QString storeFile()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.file();
}

// Writes pending changes now and tells whether they reached the file. A flush still queued then
// finds nothing to do.
bool flush()
{
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    return s.flushLocked();
}

// Opens the key, creating it if needed. True means the key is in memory; a failed save is logged
// and shows in the result of flush().
bool createKey(Root root, const QString& path, Key& out)
{
    out = Key();
    if (int(root) < 0 || int(root) > 2)
        return false;
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.refresh();
    const QString normal = normalPath(path);
    KeyData& kd = s.make(root, normal);
    out.root = root;
    // Hands back the spelling under which the key was first created, not the caller's.
    out.path = kd.path.isEmpty() ? normal : kd.path;
    out.valid = true;
    return true;
}

// Unlike createKey(), adds nothing: a missing key gives false and leaves out not valid.
bool openKey(Root root, const QString& path, Key& out)
{
    out = Key();
    if (int(root) < 0 || int(root) > 2)
        return false;
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.refresh();
    const QString normal = normalPath(path);
    // A root always exists.
    if (!normal.isEmpty()) {
        KeyData* kd = s.find(root, normal);
        if (!kd)
            return false;
        out.path = kd->path;
    }
    out.root = root;
    out.valid = true;
    return true;
}

// The store keeps no record of open keys, so closing just makes later calls with this Key fail.
void closeKey(Key& key) { key.valid = false; }

bool queryValue(const Key& key, const QString& name, ValueType& type, QByteArray& data)
{
    type = REG_NONE;
    data.clear();
    if (!keyUsable(key))
        return false;
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.refresh();
    // Looked up again on each call, since a reload may have dropped the key after it was opened.
    KeyData* kd = s.find(key.root, normalPath(key.path));
    if (!kd)
        return false;
    auto it = kd->values.constFind(fold(name));
    if (it == kd->values.cend())
        return false;
    type = it->type;
    data = it->data;
    return true;
}

// Sets or adds a value, making the key again if it has vanished since it was opened. As with
// createKey(), true does not mean saved.
bool setValue(const Key& key, const QString& name, ValueType type, const QByteArray& data)
{
    if (!keyUsable(key))
        return false;
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.refresh();
    KeyData& kd = s.make(key.root, normalPath(key.path));
    const QString f = fold(name);
    auto it = kd.values.find(f);
    if (it != kd.values.end()) {
        // An equal value causes no file write. The type counts as well: the same bytes under
        // another type are a change.
        if (it->type == type && it->data == data)
            return true;
        // The stored name is left alone, so writing "NAME" over "Name" keeps the first spelling.
        it->type = type;
        it->data = data;
    } else {
        kd.values.insert(f, Value{name, type, data});
    }
    s.markDirty();
    return true;
}

// False when the key or the value does not exist. The key stays, even without values.
bool deleteValue(const Key& key, const QString& name)
{
    if (!keyUsable(key))
        return false;
    Store& s = store();
    QMutexLocker lock(&s.mutex);
    s.refresh();
    KeyData* kd = s.find(key.root, normalPath(key.path));
    if (!kd || kd->values.remove(fold(name)) == 0)
        return false;
    s.markDirty();
    return true;
}

}  // namespace qv::registry
