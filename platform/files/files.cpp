// Every write goes through POSIX calls with each result checked: a buffered layer
// can report success after a flush that failed (seen on a full disk), so none is used.
#include "platform/files/files.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::files {

namespace {

// Internal results: empty when all went well, else the reason to report.
using Failure = QString;

QString reason(int e)
{
    char buf[256];
    // The GNU form returns the text, in buf or in a static table.
    return QString::fromLocal8Bit(strerror_r(e, buf, sizeof buf));
}

bool report(QString* error, const Failure& why)
{
    if (error)
        *error = why;
    return why.isEmpty();
}

// The reason for refusing an entry that is not a regular file.
Failure notAFile(const QString& path, mode_t mode)
{
    const char* kind = S_ISFIFO(mode)   ? "a named pipe (FIFO)"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                       : S_ISDIR(mode)  ? "a folder"
                       : S_ISLNK(mode)  ? "a symbolic link"
                                        : "a special file";
    return path + QStringLiteral(" is ") + QLatin1String(kind) + QStringLiteral(", not a file.");
}

// Closes on scope exit; close() reports the errors some file systems give only then.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int close()
    {
        const int r = ::close(fd);
        fd = -1;
        // Linux releases the descriptor even when close() is interrupted.
        return r != 0 && errno != EINTR ? errno : 0;
    }
};

int writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        left -= n;
    }
    return 0;
}

// What a write puts in the file: bytes, or the pieces a producer hands over (asked again
// when a write has to start over, so it must give the same pieces each time).
struct Content {
    const QByteArray* bytes = nullptr;
    const Pieces* pieces = nullptr;

    // 0 or the first error; a producer that stops by itself is ECANCELED.
    int writeTo(int fd) const
    {
        if (bytes)
            return writeAll(fd, *bytes);
        int e = 0;
        const bool whole = (*pieces)([&](QByteArrayView piece) {
            e = writeAll(fd, QByteArray::fromRawData(piece.data(), piece.size()));
            return e == 0;
        });
        return e ? e : whole ? 0 : ECANCELED;
    }
    // All of it at once (for a write that must know its size first); false when the
    // producer stopped.
    bool whole(QByteArray& out) const
    {
        if (bytes) {
            out = *bytes;
            return true;
        }
        out.clear();
        return (*pieces)([&](QByteArrayView piece) {
            out.append(piece);
            return true;
        });
    }
};

int syncFd(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Writes, syncs and closes; 0 or the first error.
int finish(Fd& fd, const Content& content)
{
    int e = content.writeTo(fd.fd);
    if (!e)
        e = syncFd(fd.fd);
    const int c = fd.close();
    return e ? e : c;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype i = path.lastIndexOf('/');
    if (i < 0)
        return ".";
    return i == 0 ? QByteArray("/") : path.left(i);
}

QByteArray nameOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Makes a rename or a new entry durable; a folder that cannot be synced is no failure.
void syncFolder(const QByteArray& folder)
{
    Fd d(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.fd >= 0)
        (void)syncFd(d.fd);
}

// Follows symbolic links at the end of path to the entry they name (which may not
// exist yet); 0 or the error.
int followLinks(QByteArray& path)
{
    for (int hops = 0;; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        if (hops == 40)
            return ELOOP;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return errno;
        if (n >= target.size())
            return ENAMETOOLONG;
        target.truncate(n);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
}

// Creates a new, exclusive temporary file beside target (never through a link);
// the descriptor, or -errno.
int createTemporary(const QByteArray& target, mode_t mode, QByteArray& name)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray folder = folderOf(target);
    if (!folder.endsWith('/'))
        folder += '/';
    // A short prefix of the name keeps the temporary within the name length limit.
    const QByteArray stem = folder + '.' + nameOf(target).left(200) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix(8, 'x');
        for (char& c : suffix)
            c = kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))];
        name = stem + suffix;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            return -errno;
    }
    return -EEXIST;
}

// Writes a temporary file beside target and renames it over target. old: the file
// being replaced, or null for a new one. refused: the folder did not allow the
// temporary or the rename, so writing in place may still work.
Failure replaceAtomically(const QByteArray& target, const struct stat* old, const Content& content,
                          bool& refused)
{
    refused = false;
    QByteArray temp;
    // A new file gets the usual mode (the umask applies); a replaced one its old mode.
    const int created = createTemporary(target, old ? 0600 : 0666, temp);
    if (created < 0) {
        refused = -created == EACCES || -created == EPERM;
        return reason(-created);
    }
    Fd fd(created);
    int e = 0;
    if (old) {
        // The owner where permitted (root, or a group of ours); the mode after it,
        // since a change of owner clears the set-id bits.
        if (::fchown(fd.fd, old->st_uid, old->st_gid) != 0)
            (void)::fchown(fd.fd, uid_t(-1), old->st_gid);
        if (::fchmod(fd.fd, old->st_mode & 07777) != 0)
            e = errno;
    }
    if (!e)
        e = finish(fd, content);
    if (!e && ::rename(temp.constData(), target.constData()) != 0) {
        e = errno;
        refused = e == EACCES || e == EPERM;
    }
    if (e) {
        ::unlink(temp.constData());
        return reason(e);
    }
    syncFolder(folderOf(target));
    return {};
}

// Rewrites an existing regular file through its own descriptor, keeping its inode,
// mode and owner. The space is reserved first, so a full disk refuses before any old
// byte is overwritten.
Failure writeInPlace(const QByteArray& target, const QString& shownPath, const Content& content,
                     bool onlyOurs)
{
    QByteArray bytes;
    if (!content.whole(bytes))
        return reason(ECANCELED);
    Fd fd(::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0)
        return reason(errno);
    struct stat st;
    if (::fstat(fd.fd, &st) != 0)
        return reason(errno);
    if (!S_ISREG(st.st_mode))
        return notAFile(shownPath, st.st_mode);
    if (onlyOurs && st.st_uid != ::geteuid())
        return reason(EPERM);
    if (!bytes.isEmpty()) {
        int r;
        while ((r = ::fallocate(fd.fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size()))) != 0 && errno == EINTR) {
        }
        if (r != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return reason(errno);
    }
    int e = writeAll(fd.fd, bytes);
    if (!e && ::ftruncate(fd.fd, off_t(bytes.size())) != 0)
        e = errno;
    if (!e)
        e = syncFd(fd.fd);
    const int c = fd.close();
    if (e || c)
        return reason(e ? e : c);
    return {};
}

// Replaces the regular file (or creates the missing one) at target, atomically where
// the folder allows it, in place where only the file does.
Failure replace(const QByteArray& target, const QString& shownPath, const Content& content, bool onlyOurs)
{
    struct stat st;
    const bool exists = ::lstat(target.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return reason(errno);
    if (exists) {
        if (!S_ISREG(st.st_mode))
            return notAFile(shownPath, st.st_mode);
        // Replacing a file we may not write would bypass its permissions.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            return reason(errno);
    }
    bool refused = false;
    const Failure why = replaceAtomically(target, exists ? &st : nullptr, content, refused);
    if (!why.isEmpty() && refused && exists)
        return writeInPlace(target, shownPath, content, onlyOurs);
    return why;
}

bool isPrivateFolder(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

}  // namespace

namespace {
bool createExclusiveOf(const QString& path, const Content& content, QString* error);

bool writeFileOf(const QString& path, const Content& content, QString* error)
{
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return report(error, reason(ENOENT));
    if (const int e = followLinks(target))
        return report(error, reason(e));
    return report(error, replace(target, path, content, false));
}

bool writeWorkingFileOf(const QString& path, const Content& content, QString* error)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty())
        return report(error, reason(ENOENT));
    struct stat st;
    if (::lstat(p.constData(), &st) != 0) {
        if (errno != ENOENT)
            return report(error, reason(errno));
        return createExclusiveOf(path, content, error);
    }
    if (!S_ISREG(st.st_mode))
        return report(error, notAFile(path, st.st_mode));
    return report(error, replace(p, path, content, true));
}

bool createExclusiveOf(const QString& path, const Content& content, QString* error)
{
    const QByteArray p = QFile::encodeName(path);
    if (p.isEmpty())
        return report(error, reason(ENOENT));
    Fd fd(::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.fd < 0)
        return report(error, reason(errno));
    if (const int e = finish(fd, content)) {
        ::unlink(p.constData());
        return report(error, reason(e));
    }
    syncFolder(folderOf(p));
    return report(error, {});
}

}  // namespace

bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeFileOf(path, Content{&bytes, nullptr}, error);
}

bool writeFileInPieces(const QString& path, const Pieces& produce, QString* error)
{
    return writeFileOf(path, Content{nullptr, &produce}, error);
}

bool writeWorkingFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeWorkingFileOf(path, Content{&bytes, nullptr}, error);
}

bool writeWorkingFileInPieces(const QString& path, const Pieces& produce, QString* error)
{
    return writeWorkingFileOf(path, Content{nullptr, &produce}, error);
}

bool createExclusive(const QString& path, const QByteArray& bytes, QString* error)
{
    return createExclusiveOf(path, Content{&bytes, nullptr}, error);
}

bool entryExists(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool readFile(const QString& path, QByteArray* bytes, QString* error)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    if (p.isEmpty())
        return report(error, reason(ENOENT));
    // Look before opening: opening a named pipe or a device may block or act.
    if (::stat(p.constData(), &st) != 0)
        return report(error, reason(errno));
    if (!S_ISREG(st.st_mode))
        return report(error, notAFile(path, st.st_mode));
    // Non-blocking, in case the entry was swapped since; checked again once open.
    Fd fd(::open(p.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.fd < 0)
        return report(error, reason(errno));
    if (::fstat(fd.fd, &st) != 0)
        return report(error, reason(errno));
    if (!S_ISREG(st.st_mode))
        return report(error, notAFile(path, st.st_mode));
    const int flags = ::fcntl(fd.fd, F_GETFL);
    if (flags != -1)
        (void)::fcntl(fd.fd, F_SETFL, flags & ~O_NONBLOCK);

    QByteArray data;
    qsizetype have = 0;
    // One more byte than the size shows the end at once; a file that grows (or
    // reports size 0, as /proc does) is read on until its end.
    data.resize(qsizetype(std::min<off_t>(st.st_size, off_t(1) << 40)) + 1);
    for (;;) {
        if (have == data.size()) {
            if (data.size() > (std::numeric_limits<qsizetype>::max)() / 4)
                return report(error, reason(EFBIG));
            data.resize(std::max<qsizetype>(data.size() * 2, 65536));
        }
        const ssize_t n = ::read(fd.fd, data.data() + have, size_t(data.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return report(error, reason(errno));
        }
        if (n == 0)
            break;
        have += n;
    }
    data.truncate(have);
    if (bytes)
        *bytes = std::move(data);
    return report(error, {});
}

QString privateTempFolder(const QString& baseFolder, QString* error)
{
    QString base = baseFolder;
    if (base.isEmpty()) {
        base = qEnvironmentVariable("TMPDIR");
        struct stat st;
        if (!base.startsWith('/') || ::stat(QFile::encodeName(base).constData(), &st) != 0 ||
            !S_ISDIR(st.st_mode))
            base = QStringLiteral("/tmp");
    }
    while (base.size() > 1 && base.endsWith('/'))
        base.chop(1);
    const QByteArray fixed = QFile::encodeName(base == QLatin1String("/") ? QString() : base) + "/quorvel-" +
                             QByteArray::number(::geteuid());
    if (::mkdir(fixed.constData(), 0700) == 0) {
        // Exactly 0700, whatever the umask took away.
        Fd d(::open(fixed.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (d.fd >= 0)
            (void)::fchmod(d.fd, 0700);
    }
    // Only a real folder of ours that nobody else may enter: anything else may be
    // someone's trap (a link, a folder others can write into).
    if (isPrivateFolder(fixed)) {
        report(error, {});
        return QFile::decodeName(fixed);
    }
    QByteArray fresh = fixed + "-XXXXXX";
    if (!::mkdtemp(fresh.data())) {
        report(error, reason(errno));
        return QString();
    }
    report(error, {});
    return QFile::decodeName(fresh);
}

}  // namespace qv::files
