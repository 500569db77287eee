// The shared file and text helpers, and the repaint lock.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QWidget>

#include "core/mymod.h"
#include "tests/support/testutil.h"

using namespace mymod;

// The search starts at suffix 0 and stops at the first name without an entry, so a taken 1 doesn't
// matter while 0 is free. With 0 and 1 taken the answer is 2.
TEST(FreeFileIndex, FirstFreeSuffix)
{
    qvtest::Scratch s;
    const QString base = s.path("a.xml");
    EXPECT_EQ(FreeFileIndex(base), 0);
    qvtest::writeFile(base + "1", "x");
    EXPECT_EQ(FreeFileIndex(base), 0) << "a gap at 0 is free";
    qvtest::writeFile(base + "0", "x");
    EXPECT_EQ(FreeFileIndex(base), 2);
    // Any entry of that name is taken, a folder too.
    QDir().mkpath(base + "2");
    EXPECT_EQ(FreeFileIndex(base), 3);
}

TEST(FreeFileIndex, CountsPast16Bits)
{
    qvtest::Scratch s;
    const QString base = s.path("b");
    // Suffixes 0 to 32768 are taken, so the first free one is 32769, above 32767, the largest
    // signed 16-bit number.
    for (int i = 0; i < 32769; ++i)
        QFile(base + QString::number(i)).open(QIODevice::WriteOnly);
    EXPECT_EQ(FreeFileIndex(base), 32769);
}

// The line break is added even when the text already ends in one, so "ab\r\n" is stored with two.
// The last write is shorter than the one before and must leave none of the old bytes; é becomes
// two bytes of UTF-8.
TEST(WriteTextFile, AppendsCrLfAndReplaces)
{
    qvtest::Scratch s;
    const QString f = s.path("t.txt");
    ASSERT_TRUE(WriteTextFile(f, QString()));
    EXPECT_EQ(qvtest::readFile(f), QByteArray("\r\n"));
    ASSERT_TRUE(WriteTextFile(f, "ab\r\n"));
    EXPECT_EQ(qvtest::readFile(f), QByteArray("ab\r\n\r\n"));
    ASSERT_TRUE(WriteTextFile(f, QString::fromUtf8("é")));
    EXPECT_EQ(qvtest::readFile(f), QByteArray("\xc3\xa9\r\n"));
}

TEST(WriteTextFile, FailureReportedAndNothingLeft)
{
    qvtest::Scratch s;
    // Missing parent folders are not created on the way to the file.
    EXPECT_FALSE(WriteTextFile(s.path("missing/dir/t.txt"), "x"));
    EXPECT_FALSE(QFileInfo::exists(s.path("missing")));
    // A folder in the way: the write fails and the folder is untouched.
    QDir().mkpath(s.path("d"));
    EXPECT_FALSE(WriteTextFile(s.path("d"), "x"));
    EXPECT_TRUE(QFileInfo(s.path("d")).isDir());
}

TEST(PathParts, TableOfCases)
{
    // The edge cases are a parent that is the root itself, which keeps its slash, a relative name
    // with no parent, and a name with two dots, where the extension starts after the last one.
    struct Case {
        QString path, name, parent, ext;
    } cases[] = {
        {"/a/b.xml", "b.xml", "/a", "xml"},
        {"tdyex/default2.tidy", "default2.tidy", "tdyex", "tidy"},
        {"tdyex", "tdyex", "", ""},
        {"/x/a.b.c", "a.b.c", "/x", "c"},
        {"/top", "top", "/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileName(c.path), c.name) << c.path.toStdString();
        EXPECT_EQ(GetParentFolder(c.path), c.parent) << c.path.toStdString();
        EXPECT_EQ(GetExtension(c.path), c.ext) << c.path.toStdString();
    }
}

TEST(FileTests, FilesAndFolders)
{
    qvtest::Scratch s;
    qvtest::writeFile(s.path("f"), "x");
    EXPECT_TRUE(FileExists(s.path("f")));
    EXPECT_FALSE(FolderExists(s.path("f")));
    EXPECT_TRUE(FolderExists(s.root()));
    EXPECT_FALSE(FileExists(s.root()));
    EXPECT_FALSE(FileExists(s.path("nope")));
}

// The result is the absolute path of the new folder, or the empty text on failure. Callers can
// thus tell a folder they made from one that was already there.
TEST(MakeFolder, CreatesOnceOnly)
{
    qvtest::Scratch s;
    const QString d = s.path("m");
    EXPECT_EQ(MakeFolder(d), QFileInfo(d).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(d).isDir());
    qvtest::writeFile(d + "/keep", "k");
    EXPECT_EQ(MakeFolder(d), QString()) << "an existing folder is a failure";
    EXPECT_EQ(qvtest::readFile(d + "/keep"), QByteArray("k"));
    EXPECT_EQ(MakeFolder(s.path("no/parent")), QString());
}

TEST(LoadListFile, NonEmptyLinesWhole)
{
    qvtest::Scratch s;
    qvtest::writeFile(s.path("empty"), "\r\n\r\n\n");
    QListWidget list;
    list.addItem("old");
    LoadListFile(s.path("empty"), &list);
    EXPECT_EQ(list.count(), 0);

    // CR LF, a lone CR and a lone LF each end a line. Empty lines are dropped, and the last line
    // counts without a break.
    qvtest::writeFile(s.path("l"), "a: 1, \"two\"\r\n\r\nb: x\rc: y\nlast");
    EXPECT_EQ(LoadListFile(s.path("l")), (QStringList{"a: 1, \"two\"", "b: x", "c: y", "last"}));

    // The old item shows that the list is cleared even when the file can't be read.
    list.addItem("old");
    LoadListFile(s.path("missing"), &list);
    EXPECT_EQ(list.count(), 0) << "an unreadable file leaves the list empty";

    // A pipe gives nothing, at once.
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.path("pipe")).constData(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    EXPECT_EQ(LoadListFile(s.path("pipe")), QStringList());
}

// bufpos, shared by all callers, is where the next piece goes, and the buffer is kept longer than
// the text in it. The 10 characters don't fit after the first 60000, so the buffer grows by a step
// of 50000 to 110000.
TEST(AppendText, GrowsInSteps)
{
    bufpos = 0;
    QString buf;
    const QString big(60000, 'x');
    AppendText(buf, big);
    EXPECT_EQ(buf.size(), 60000) << "a long piece lengthens by exactly its length";
    EXPECT_EQ(bufpos, 60000);
    AppendText(buf, "0123456789");
    EXPECT_EQ(buf.size(), 110000);
    EXPECT_EQ(buf.mid(60000, 10), "0123456789");

    // A piece that would end exactly at the end of the buffer also lengthens it.
    bufpos = 0;
    buf.clear();
    AppendText(buf, "abc");
    EXPECT_EQ(buf.size(), 50000);
    // 49990 + 10 = 50000, exactly the buffer's size, and still another step is added, giving
    // 100000.
    bufpos = 49990;
    AppendText(buf, "0123456789");
    EXPECT_EQ(buf.size(), 100000);
    EXPECT_EQ(buf.left(3), "abc");
    // The position is global, so it is put back for whatever appends next.
    bufpos = 0;
}

TEST(TempFolder, PrivateToTheUser)
{
    // An empty folder drops any set earlier, so tempFolder has to choose and create one itself.
    setTempFolder(QString());
    const QString t = tempFolder();
    EXPECT_TRUE(QFileInfo(t).isDir());
    EXPECT_FALSE(t.endsWith('/'));
    const auto perms = QFileInfo(t).permissions();
    // The test passes when none of these four rights is set; execute rights are not looked at.
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

TEST(Freeze, LocksUntilDestroyed)
{
    QWidget w;
    {
        // The inner block ends the lock's life while the window still exists, so the release can
        // be seen.
        Freeze f;
        f.Form(&w);
        EXPECT_FALSE(w.updatesEnabled());
        EXPECT_EQ(Freeze::lockedWindow(), &w);
    }
    EXPECT_TRUE(w.updatesEnabled());
    EXPECT_EQ(Freeze::lockedWindow(), nullptr);

    // Destroying any lock object releases the lock, whoever took it.
    auto* first = new Freeze;
    first->Form(&w);
    { Freeze other; }
    EXPECT_TRUE(w.updatesEnabled());
    delete first;
}
