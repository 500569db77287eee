/*
 * Exercises a registry held in memory and in one text file. Keys and typed values go in through
 * createKey and setValue, flush brings them to disk, and pointing setStoreFile at nothing and back
 * again makes later reads come from the file. That path is state shared by the whole process, so
 * the fixture gives a test its own path in a temporary directory and detaches it afterwards.
 * Results are checked through queries or against the raw bytes of the file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "platform/registry/registry.h"

using namespace qv::registry;

namespace {

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + "/cfg/Quorvel/registry.txt";
        setStoreFile(file);
    }
    void TearDown() override
    {
        // The pending changes go out while the directory still exists; dir is a member, so it is
        // deleted only after TearDown.
        flush();
        setStoreFile(QString());
    }
    QByteArray fileBytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString file;
};

}  // namespace

TEST_F(RegistryStore, TypedValuesSurviveAReloadFromTheFile)
{
    Key k;
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "Software\\Q\\cEdit\\colors\\", k));
    // The length is given because the NUL in the middle would otherwise end the array after ten
    // bytes instead of fifteen.
    const QByteArray tricky("a\"b\\c\nd\r\te\0f\x01\xc3\xa9", 15);
    struct Case { QString name; ValueType type; QByteArray data; } cases[] = {
        {"text", REG_SZ, QByteArray("8421504\0", 8)},
        {"tricky", REG_SZ, tricky},
        {"empty", REG_SZ, QByteArray()},
        {"bin", REG_BINARY, QByteArray("\xff\x7f\x01", 3)},
        {"dw", REG_DWORD, QByteArray("\x2a\0\0\0", 4)},
        {"odd", ValueType(7), QByteArray("x\0", 2)},
        {"na\"me=\\", REG_SZ, QByteArray("v\0", 2)},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(setValue(k, c.name, c.type, c.data)) << c.name.toStdString();
    ASSERT_TRUE(flush());
    ASSERT_TRUE(QFileInfo::exists(file));

    // Drop the memory and read the file back.
    setStoreFile(QString());
    setStoreFile(file);
    Key k2;
    ASSERT_TRUE(openKey(HKEY_LOCAL_MACHINE, "software\\q\\CEDIT\\Colors", k2));
    for (const Case& c : cases) {
        ValueType t;
        QByteArray d;
        ASSERT_TRUE(queryValue(k2, c.name.toUpper(), t, d))
            << c.name.toStdString();
        EXPECT_EQ(t, c.type) << c.name.toStdString();
        EXPECT_EQ(d, c.data) << c.name.toStdString();
    }
    // The file is text, one line per value.
    EXPECT_TRUE(fileBytes().contains("[HKEY_LOCAL_MACHINE\\Software\\Q\\cEdit\\colors]\n"));
    // The closing NUL is part of the stored data, eight bytes for seven digits, and appears in the
    // text as a backslash and a zero.
    EXPECT_TRUE(fileBytes().contains("\"text\"=sz:\"8421504\\0\"\n"));
}

TEST_F(RegistryStore, MissingKeysAndValues)
{
    Key k;
    EXPECT_FALSE(openKey(HKEY_LOCAL_MACHINE, "Software\\Nothing", k));
    EXPECT_FALSE(k.valid);
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "Software\\Some", k));
    // Both start with other values so that the checks prove a failed query resets them.
    ValueType t = REG_SZ;
    QByteArray d = "x";
    EXPECT_FALSE(queryValue(k, "absent", t, d));
    EXPECT_EQ(t, REG_NONE);
    EXPECT_TRUE(d.isEmpty());
    // Other roots are separate.
    Key other;
    EXPECT_FALSE(openKey(HKEY_CURRENT_USER, "Software\\Some", other));
    // A closed key reads and writes nothing.
    closeKey(k);
    EXPECT_FALSE(setValue(k, "v", REG_SZ, "a"));
    EXPECT_FALSE(queryValue(k, "v", t, d));
}

TEST_F(RegistryStore, CreateKeyMakesEveryKeyOnTheWayOpenKeyCreatesNone)
{
    Key k;
    EXPECT_FALSE(openKey(HKEY_LOCAL_MACHINE, "A\\B\\C", k));
    // A is tried as well, since the failed open of the longer path must not have left its first
    // key behind.
    EXPECT_FALSE(openKey(HKEY_LOCAL_MACHINE, "A", k));
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "A\\B\\C", k));
    flush();
    setStoreFile(QString());
    setStoreFile(file);
    for (const char* p : {"A", "a\\b", "A\\B\\C"}) {
        Key o;
        EXPECT_TRUE(openKey(HKEY_LOCAL_MACHINE, p, o)) << p;
    }
    Key o;
    EXPECT_FALSE(openKey(HKEY_LOCAL_MACHINE, "A\\B\\C\\D", o));
    // createKey on an existing key opens it and keeps its values.
    ASSERT_TRUE(setValue(k, "v", REG_SZ, QByteArray("1\0", 2)));
    // k was opened before the reload and still wrote the value; a second handle in other letter
    // case has to see it.
    Key again;
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "a\\b\\c", again));
    ValueType t;
    QByteArray d;
    EXPECT_TRUE(queryValue(again, "v", t, d));
}

TEST_F(RegistryStore, OverwriteAndDelete)
{
    Key k;
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "K", k));
    ASSERT_TRUE(setValue(k, "Name", REG_SZ, QByteArray("old\0", 4)));
    ASSERT_TRUE(setValue(k, "NAME", REG_DWORD, QByteArray(4, '\1')));
    ValueType t;
    QByteArray d;
    ASSERT_TRUE(queryValue(k, "name", t, d));
    EXPECT_EQ(t, REG_DWORD);
    EXPECT_TRUE(deleteValue(k, "nAmE"));
    // The second delete fails only if Name and NAME shared one entry; a duplicate would still be
    // found here.
    EXPECT_FALSE(deleteValue(k, "name"));
    EXPECT_FALSE(queryValue(k, "name", t, d));
}

TEST_F(RegistryStore, ChangesByAnotherWriterAreSeen)
{
    Key k;
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "K", k));
    ASSERT_TRUE(setValue(k, "v", REG_SZ, QByteArray("mine\0", 5)));
    ASSERT_TRUE(flush());
    QByteArray text = fileBytes();
    // Fourteen characters replace four, so the file's size changes along with its content.
    text.replace("mine", "theirs, longer");
    {
        // The block closes the file, and so writes out its buffer, before the query looks at it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    ValueType t;
    QByteArray d;
    ASSERT_TRUE(queryValue(k, "v", t, d));
    EXPECT_EQ(d, QByteArray("theirs, longer\0", 15));
}

TEST_F(RegistryStore, UnreadableLinesAreKeptAndAFailedWriteKeepsTheFile)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[HKEY_LOCAL_MACHINE\\K]\n\"a\"=sz:\"1\\0\"\nsomething odd\n\"b\"=binary:zz\n");
    }
    Key k;
    ASSERT_TRUE(openKey(HKEY_LOCAL_MACHINE, "K", k));
    ASSERT_TRUE(setValue(k, "c", REG_SZ, QByteArray("2\0", 2)));
    ASSERT_TRUE(flush());
    const QByteArray written = fileBytes();
    EXPECT_TRUE(written.contains("something odd\n"));
    EXPECT_TRUE(written.contains("\"b\"=binary:zz\n"));
    EXPECT_TRUE(written.contains("\"a\"=sz:\"1\\0\"\n"));
    EXPECT_TRUE(written.contains("\"c\"=sz:\"2\\0\"\n"));

    // A file-size limit makes the write fail part way, whoever runs the test.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit; once ignored, the write
    // returns an error that flush can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Just the soft limit drops, so it can be raised again without privileges. Sixteen bytes do
    // not even hold the first line.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_TRUE(setValue(k, "d", REG_SZ, QByteArray("3\0", 2)));
    // The result is checked only after the limit is lifted, since it holds for the whole process,
    // including a test log sent to a file.
    const bool flushed = flush();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(flushed);
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), QStringList{"registry.txt"});
    EXPECT_EQ(fileBytes(), written);
}

TEST_F(RegistryStore, DefaultFileFollowsXdgConfigHome)
{
    setStoreFile(QString());
    // A null array means the variable was unset, unlike one set to empty; the restore below keeps
    // the two apart.
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8() + "/xdg");
    EXPECT_EQ(storeFile(), dir.path() + "/xdg/Quorvel/registry.txt");
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
    setStoreFile(file);
    EXPECT_EQ(storeFile(), file);
}

TEST_F(RegistryStore, ABurstOfWritesLandsInTheFile)
{
    Key k;
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, "Software\\Q\\cEdit\\m1", k));
    for (int n = 0; n < 600; ++n)
        ASSERT_TRUE(setValue(k, "Modifiers1" + QString::number(n), REG_SZ,
                             QByteArray::number(n) + '\0'));
    QCoreApplication::processEvents();  // the queued write
    // No flush here: the bytes must have come from the event loop run above.
    const QByteArray text = fileBytes();
    EXPECT_TRUE(text.contains("\"Modifiers10\"=sz:\"0\\0\"\n"));
    EXPECT_TRUE(text.contains("\"Modifiers1599\"=sz:\"599\\0\"\n"));
}
