// Checked writes, exclusive creation, regular-file reads and the private folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "tests/platform/files/fsfixtures.h"

using namespace qv::files;
using fsfix::entries;
using fsfix::put;
using fsfix::readAll;

namespace {

// Describes the entry itself, not what a link points to. The struct starts zeroed, so a missing
// path gives mode 0 and is neither a link nor a folder.
struct stat statOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
// 0640.
mode_t modeOf(const QString& path) { return statOf(path).st_mode & 07777; }

bool isLink(const QString& path) { return S_ISLNK(statOf(path).st_mode); }

// The bytes handed over in pieces of up to 1000.
Pieces inPieces(const QByteArray& bytes)
{
    // The bytes are captured by value because the returned function outlives the argument. 2500
    // bytes go out as 1000, 1000 and 500; empty bytes make no call and still succeed. A refused
    // piece ends the run at once.
    return [bytes](const std::function<bool(QByteArrayView)>& put) {
        for (qsizetype at = 0; at < bytes.size(); at += 1000)
            if (!put(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(1000, bytes.size() - at))))
                return false;
        return true;
    };
}

void link(const QString& target, const QString& name)
{
    // The target is stored as given, so a relative one is resolved from the folder the link lies
    // in, not from the working directory.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
}

}  // namespace

TEST(WriteFile, ReplacesKeepingTheModeAndLeavesNoTemporary)
{
    QTemporaryDir d;
    const QString f = d.path() + "/doc.xml";
    put(f, "old text");
    ::chmod(QFile::encodeName(f).constData(), 0640);
    const ino_t before = statOf(f).st_ino;

    QString why = "untouched";
    // The length is given because the text holds a zero byte, where a plain literal would end: 3 +
    // 1 + 4 = 8. The reason starts as "untouched" so that the next check proves success clears it.
    ASSERT_TRUE(writeFile(f, QByteArray("new\0text", 8), &why));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(readAll(f), QByteArray("new\0text", 8));
    EXPECT_EQ(modeOf(f), 0640u);
    // The old file still holds its inode while the new one is being made, so the two numbers must
    // differ after a rename. Rewriting in place would keep the number.
    EXPECT_NE(statOf(f).st_ino, before) << "replaced by a rename, not rewritten";
    EXPECT_EQ(entries(d.path()), QStringList{"doc.xml"});

    ASSERT_TRUE(writeFile(f, {}));
    EXPECT_EQ(statOf(f).st_size, 0);

    // A new file gets the usual mode for new files.
    const mode_t mask = ::umask(022);
    // With the mask fixed at 022, 0666 becomes 0644 whatever mask the tests were started with. The
    // mask belongs to the whole process, so it is put back straight after the write.
    ASSERT_TRUE(writeFile(d.path() + "/new.xml", "x"));
    ::umask(mask);
    EXPECT_EQ(modeOf(d.path() + "/new.xml"), 0644u);
}

TEST(WriteFile, InPiecesWritesThemAllOrLeavesTheOldFile)
{
    QTemporaryDir d;
    const QString f = d.path() + "/doc.xml";
    put(f, "old text");
    QByteArray big;
    // The numbers 0 to 4999, each with a space, make 20 + 270 + 3600 + 20000 = 23890 bytes, which
    // inPieces hands over in 24 calls.
    for (int i = 0; i < 5000; ++i)
        big += QByteArray::number(i) + ' ';
    ASSERT_TRUE(writeFileInPieces(f, inPieces(big)));
    EXPECT_EQ(readAll(f), big);
    ASSERT_TRUE(writeWorkingFileInPieces(d.path() + "/work.xml", inPieces("made")));
    EXPECT_EQ(readAll(d.path() + "/work.xml"), "made");

    // A producer that stops half way: the old file stays, and nothing else is left.
    int given = 0;
    // The first piece is accepted, then given becomes 1 and the test against 1 fails, so the
    // producer returns false with four bytes already handed over.
    const Pieces stops = [&](const std::function<bool(QByteArrayView)>& put) {
        return put("half") && ++given < 1;
    };
    QString why;
    EXPECT_FALSE(writeFileInPieces(f, stops, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(readAll(f), big);
    EXPECT_EQ(entries(d.path()), (QStringList{"doc.xml", "work.xml"}));
}

TEST(WriteFile, KeepsTheOwnerOfAReplacedFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    QTemporaryDir d;
    const QString f = d.path() + "/theirs.xml";
    put(f, "old");
    ASSERT_EQ(::chown(QFile::encodeName(f).constData(), fsfix::otherUid(), fsfix::otherGid()), 0);
    ::chmod(QFile::encodeName(f).constData(), 0604);
    // A file that root makes belongs to root, so the ids checked below can only match if the write
    // carried the owner and group over. Mode 0604 is likewise not what a new file gets under the
    // usual mask.
    ASSERT_TRUE(writeFile(f, "new"));
    EXPECT_EQ(readAll(f), "new");
    EXPECT_EQ(statOf(f).st_uid, fsfix::otherUid());
    EXPECT_EQ(statOf(f).st_gid, fsfix::otherGid());
    EXPECT_EQ(modeOf(f), 0604u);
}

TEST(WriteFile, FailuresGiveTheSystemsReasonAndChangeNothing)
{
    QTemporaryDir d;
    QString why;
    EXPECT_FALSE(writeFile(d.path() + "/missing/doc.xml", "x", &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_EQ(entries(d.path()), QStringList{});

    QDir().mkdir(d.path() + "/sub");
    EXPECT_FALSE(writeFile(d.path() + "/sub", "x", &why));
    // A folder gets a sentence with its path instead of the system's text. For the empty path
    // below, only the presence of some reason is required.
    EXPECT_EQ(why, d.path() + "/sub is a folder, not a file.");
    EXPECT_EQ(entries(d.path() + "/sub"), QStringList{});
    EXPECT_FALSE(writeFile(QString(), "x", &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(WriteFile, ALinkIsWrittenToItsTargetAndStaysALink)
{
    QTemporaryDir d;
    QDir().mkdir(d.path() + "/real");
    const QString target = d.path() + "/real/doc.xml";
    put(target, "old");
    ::chmod(QFile::encodeName(target).constData(), 0600);
    // Relative, and through a second link.
    link("real/doc.xml", d.path() + "/one");
    // The chain mixes both kinds: two points to one by its full path, and one points to
    // real/doc.xml relative to its own folder. Both links must still be links after the write.
    link(d.path() + "/one", d.path() + "/two");

    ASSERT_TRUE(writeFile(d.path() + "/two", "new"));
    EXPECT_TRUE(isLink(d.path() + "/one"));
    EXPECT_TRUE(isLink(d.path() + "/two"));
    EXPECT_EQ(readAll(target), "new");
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_EQ(entries(d.path() + "/real"), QStringList{"doc.xml"}) << "the temporary was beside the target";

    // A link to a file not there yet: the file is made where the link points.
    link("real/later.xml", d.path() + "/dangling");
    ASSERT_TRUE(writeFile(d.path() + "/dangling", "made"));
    EXPECT_TRUE(isLink(d.path() + "/dangling"));
    EXPECT_EQ(readAll(d.path() + "/real/later.xml"), "made");

    // A link to itself never reaches a file, so the write must end with the system's error for too
    // many links instead of following it for ever.
    link(d.path() + "/loop", d.path() + "/loop");
    QString why;
    EXPECT_FALSE(writeFile(d.path() + "/loop", "x", &why));
    EXPECT_EQ(why, "Too many levels of symbolic links");
}

TEST(WriteFile, AFullDiskFailsWithItsReasonAndKeepsTheOldFile)
{
    fsfix::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QByteArray old(3000, 'o');
    const QString doc = disk.path("doc.xml");
    put(doc, old);
    const QString work = disk.path("work.xml");
    put(work, old);
    // The two old files have to be in place before this, since nothing more fits afterwards. The
    // cases then share the full disk.
    disk.fill();

    // The member file names the old file whose content must survive the failed write. It is empty
    // where the case would make a new file; there the folder listing alone shows that nothing was
    // left.
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&, QString*)> write;
        QString file;
    };
    const std::vector<Case> cases = {
        {"document", [&](const QByteArray& b, QString* e) { return writeFile(doc, b, e); }, doc},
        {"working file", [&](const QByteArray& b, QString* e) { return writeWorkingFile(work, b, e); }, work},
        {"new working file", [&](const QByteArray& b, QString* e) { return writeWorkingFile(disk.path("w2"), b, e); }, {}},
        {"exclusive copy", [&](const QByteArray& b, QString* e) { return createExclusive(disk.path("copy"), b, e); }, {}},
        {"document in pieces", [&](const QByteArray& b, QString* e) { return writeFileInPieces(doc, inPieces(b), e); }, doc},
        {"working file in pieces",
         [&](const QByteArray& b, QString* e) { return writeWorkingFileInPieces(work, inPieces(b), e); }, work},
    };
    // A small write fails in the buffer's flush, a large one part way through.
    for (const QByteArray& bytes : {QByteArray(5000, 's'), QByteArray(3 << 20, 'L')}) {
        // Each case must leave the folder as it found it, because the next one runs on the same
        // disk and expects the same three names. 3 << 20 bytes is three times the size of the
        // whole disk.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(bytes.size()) + " bytes");
            QString why;
            EXPECT_FALSE(c.write(bytes, &why));
            EXPECT_EQ(why, "No space left on device");
            if (!c.file.isEmpty()) {
                EXPECT_EQ(readAll(c.file), old);
            }
            EXPECT_EQ(entries(disk.path("")), (QStringList{"doc.xml", "filler", "work.xml"}))
                << "no temporary or partial file is left";
        }
    }
}

TEST(WriteFile, InPlaceWhereOnlyTheFileIsWritable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user is needed, and only root can become one";
    QTemporaryDir d;
    // A root-owned folder others may enter but not write into.
    ::chmod(QFile::encodeName(d.path()).constData(), 0755);
    const QString open = d.path() + "/shared.xml";
    const QString closed = d.path() + "/closed.xml";
    put(open, "the old text, longer than the new");
    put(closed, "root's");
    ::chmod(QFile::encodeName(open).constData(), 0666);
    ::chmod(QFile::encodeName(closed).constData(), 0644);
    // Taken before the child runs. In a folder that the second user cannot write to, no temporary
    // can be made beside the file, so the inode must be the same afterwards.
    const ino_t inode = statOf(open).st_ino;

    // These travel as the child's exit status, since a failed EXPECT there would not reach this
    // process. 1 is the first write, 4 the writes after it, 2 the new file and 3 root's file; 77
    // stands apart to mean a skip.
    enum { Done = 0, WrongResult = 1, CannotEnter = 77 };
    const int code = fsfix::asOtherUser([&] {
        // The scratch folder may lie below one that the second user cannot pass through. That says
        // nothing about writeFile, so it leads to a skip and not to a failure.
        if (::access(QFile::encodeName(d.path()).constData(), X_OK) != 0)
            return int(CannotEnter);
        QString why;
        if (!writeFile(open, "new text", &why))
            return int(WrongResult);
        // In pieces too: the whole is made first, then written in place.
        if (!writeFileInPieces(open, inPieces("newer text"), &why) || !writeFile(open, "new text", &why))
            return int(WrongResult) + 3;
        // Neither a new file nor a file of root's can be written.
        if (writeFile(d.path() + "/new.xml", "x", &why) || why != "Permission denied")
            return int(WrongResult) + 1;
        if (writeFile(closed, "x", &why) || why != "Permission denied")
            return int(WrongResult) + 2;
        return int(Done);
    });
    if (code == CannotEnter || code < 0)
        GTEST_SKIP() << "the second user cannot reach the scratch folder";
    EXPECT_EQ(code, Done);
    // The child's last successful write left these 8 bytes. The file began with 33, so a write in
    // place that did not shorten it would show the old tail here.
    EXPECT_EQ(readAll(open), "new text");
    EXPECT_EQ(statOf(open).st_ino, inode) << "the same file, written in place";
    EXPECT_EQ(statOf(open).st_uid, 0u);
    EXPECT_EQ(modeOf(open), 0666u);
    EXPECT_EQ(readAll(closed), "root's");
    EXPECT_EQ(entries(d.path()), (QStringList{"closed.xml", "shared.xml"}));
}

TEST(WorkingFile, NeverWritesThroughALink)
{
    QTemporaryDir d;
    const QString victim = d.path() + "/notes.txt";
    put(victim, "private");
    const QString planted = d.path() + "/quorveledit.xml";
    link(victim, planted);
    const QString dangling = d.path() + "/prev.xml";
    link(d.path() + "/made-through-link", dangling);

    // One link has a target and the other has none. The second matters because a check that
    // follows links would take the name for missing and then create the file at the far end.
    for (const QString& name : {planted, dangling}) {
        SCOPED_TRACE(name.toStdString());
        QString why;
        EXPECT_FALSE(writeWorkingFile(name, "template", &why));
        EXPECT_EQ(why, name + " is a symbolic link, not a file.");
        EXPECT_TRUE(isLink(name));
    }
    EXPECT_EQ(readAll(victim), "private");
    EXPECT_FALSE(QFileInfo::exists(d.path() + "/made-through-link"));

    // Missing: made; there: replaced.
    const QString own = d.path() + "/own.xml";
    ASSERT_TRUE(writeWorkingFile(own, "one"));
    ASSERT_TRUE(writeWorkingFile(own, "two"));
    EXPECT_EQ(readAll(own), "two");
}

TEST(CreateExclusive, AnyEntryOfTheNameIsTaken)
{
    QTemporaryDir d;
    const QString victimFolder = d.path() + "/private";
    QDir().mkdir(victimFolder);
    const QString dangling = d.path() + "/doc.xml0";
    link(victimFolder + "/planted", dangling);
    const QString existing = d.path() + "/doc.xml1";
    put(existing, "someone's");

    // The question is whether the name is taken, not whether it leads anywhere: the dangling link
    // counts although its target is missing. A folder counts too, while an empty path does not.
    EXPECT_TRUE(entryExists(dangling));
    EXPECT_TRUE(entryExists(existing));
    EXPECT_TRUE(entryExists(victimFolder));
    EXPECT_FALSE(entryExists(d.path() + "/doc.xml2"));
    EXPECT_FALSE(entryExists(QString()));

    QString why;
    EXPECT_FALSE(createExclusive(dangling, "copy", &why));
    EXPECT_EQ(why, "File exists");
    // Still empty, so the refused creation did not go through the link and make the file planted.
    EXPECT_EQ(entries(victimFolder), QStringList{});
    EXPECT_FALSE(createExclusive(existing, "copy", &why));
    EXPECT_EQ(readAll(existing), "someone's");

    ASSERT_TRUE(createExclusive(d.path() + "/doc.xml2", QByteArray("co\0py", 5), &why));
    EXPECT_EQ(readAll(d.path() + "/doc.xml2"), QByteArray("co\0py", 5));
}

TEST(ReadFile, ReadsRegularFilesWhole)
{
    QTemporaryDir d;
    // A zero byte near the start and a length of 200003 show that reading neither stops at a zero
    // nor after a first block.
    const QByteArray bytes = QByteArray("a\0b", 3) + QByteArray(200000, 'x');
    put(d.path() + "/f", bytes);
    link("f", d.path() + "/link");
    QByteArray got;
    QString why = "untouched";
    ASSERT_TRUE(readFile(d.path() + "/link", &got, &why));
    EXPECT_EQ(got, bytes);
    EXPECT_TRUE(why.isEmpty());

    put(d.path() + "/empty", {});
    ASSERT_TRUE(readFile(d.path() + "/empty", &got));
    EXPECT_TRUE(got.isEmpty());

    // A file whose size shows 0 is still read to its end.
    ASSERT_TRUE(readFile("/proc/self/status", &got));
    EXPECT_TRUE(got.contains("Pid:"));

    EXPECT_FALSE(readFile(d.path() + "/none", &got, &why));
    EXPECT_EQ(why, "No such file or directory");
}

TEST(ReadFile, OtherKindsAreRefusedAtOnceByName)
{
    QTemporaryDir d;
    const QString fifo = d.path() + "/pipe";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sock = d.path() + "/sock";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const QByteArray sockName = QFile::encodeName(sock);
    // The socket address has a short, fixed room for the path. Strictly less leaves one byte of
    // the zeroed struct as the terminator; a long temporary folder name fails here instead of
    // overrunning it.
    ASSERT_LT(size_t(sockName.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sockName.constData(), size_t(sockName.size()));
    // Binding is what creates the socket's entry in the folder. Nothing needs to listen on it, but
    // s stays open until the cases are done.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    link(fifo, d.path() + "/to-pipe");

    // Opening a pipe that has no writer can block, and /dev/zero never ends, so each must be
    // refused by its kind before any reading. A link is judged by its target, yet the message
    // carries the path that was asked for.
    const struct {
        QString path;
        const char* kind;
    } cases[] = {
        {fifo, "a named pipe (FIFO)"},
        {d.path() + "/to-pipe", "a named pipe (FIFO)"},
        {"/dev/zero", "a character device"},
        {sock, "a socket"},
        {d.path(), "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // In a child that is stopped if it blocks or reads on and on.
        const QString got = fsfix::inChild([&] {
            // These live in the child, so the outcome has to come back as text: the reason, or the
            // number of bytes if the read wrongly succeeded. A hang gives "(did not return)",
            // which matches no expected message.
            QByteArray bytes;
            QString why;
            return readFile(c.path, &bytes, &why) ? QStringLiteral("read %1 bytes").arg(bytes.size()) : why;
        });
        EXPECT_EQ(got, c.path + " is " + c.kind + ", not a file.");
    }
    ::close(s);
}

TEST(PrivateTempFolder, OnlyARealPrivateFolderOfOursIsUsed)
{
    QTemporaryDir d;
    // The expected name ends in the effective user id, so different users get different folders
    // under a shared one. The trailing slash in the first call below must not change the result.
    const QString fixed = d.path() + "/quorvel-" + QString::number(::geteuid());

    // Missing: made, exactly 0700, and used again next time.
    QString why = "untouched";
    EXPECT_EQ(privateTempFolder(d.path() + "/", &why), fixed);
    EXPECT_TRUE(why.isEmpty());
    EXPECT_EQ(modeOf(fixed), 0700u);
    EXPECT_EQ(privateTempFolder(d.path()), fixed);
    // Clears the name, so that each case below can put its own obstacle there.
    QDir(fixed).removeRecursively();

    // plant puts something unfit at the fixed name, and privateTempFolder must then give another
    // folder. needsRoot marks the case that hands its folder to another user.
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool needsRoot;
    };
    const QString elsewhere = d.path() + "/elsewhere";
    const std::vector<Case> cases = {
        {"open to all, holding a link",
         [&] {
             QDir().mkdir(fixed);
             ::chmod(QFile::encodeName(fixed).constData(), 0777);
             ::symlink("/etc/hostname", QFile::encodeName(fixed + "/quorveledit.xml").constData());
         },
         false},
        {"a link to a private folder",
         [&] {
             // The target has mode 0700 and belongs to this user, so it would pass on its own. The
             // link is then the only ground for turning the name down.
             QDir().mkdir(elsewhere);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
             ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(fixed).constData());
         },
         false},
        {"a file", [&] { put(fixed, "x"); }, false},
        {"another user's private folder",
         [&] {
             QDir().mkdir(fixed);
             ::chmod(QFile::encodeName(fixed).constData(), 0700);
             ::chown(QFile::encodeName(fixed).constData(), fsfix::otherUid(), fsfix::otherGid());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root the chown would fail and the folder would stay this user's own, which is a
        // fit one, so the case would test nothing.
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.name << ": giving a folder to another user needs root\n";
            continue;
        }
        c.plant();
        const QString got = privateTempFolder(d.path());
        // The dash after the fixed name rules out the fixed folder itself: what was planted is
        // passed over, not repaired or emptied.
        EXPECT_TRUE(got.startsWith(fixed + "-")) << got.toStdString();
        EXPECT_FALSE(isLink(got));
        EXPECT_TRUE(S_ISDIR(statOf(got).st_mode));
        EXPECT_EQ(modeOf(got), 0700u);
        EXPECT_EQ(statOf(got).st_uid, ::geteuid());
        EXPECT_EQ(entries(got), QStringList{});
        QDir(got).removeRecursively();
        ::unlink(QFile::encodeName(fixed).constData());
        // The unlink before this has removed a planted link or file and leaves a folder alone.
        // Only a real folder can remain here, so the removal cannot run through the link into
        // elsewhere.
        QDir(fixed).removeRecursively();
    }
}

TEST(PrivateTempFolder, HonoursTmpdir)
{
    QTemporaryDir d;
    const QByteArray saved = qgetenv("TMPDIR");
    // qgetenv gives an empty value both for an unset variable and for one set to nothing, so this
    // flag is needed to restore the right state.
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(d.path()));
    // The variable is restored before the result is checked, so the tests that follow see the
    // environment as it was.
    const QString got = privateTempFolder();
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(got, d.path() + "/quorvel-" + QString::number(::geteuid()));
}
