/*
 * Checks how settings are stored and read back as text. Values go in through RegSaveString, or as
 * raw bytes of a chosen type through putRaw, and come out through RegQueryStringValue, which turns
 * the bytes into text, or RegGetString, which adds a default. Each test makes a Scratch before it
 * touches the store, because that puts the store file under the scratch folder. The tests share
 * one key path but no values.
 */
#include <gtest/gtest.h>

#include "core/mymod.h"
#include "platform/registry/registry.h"
#include "tests/support/testutil.h"

using namespace qv::registry;

namespace {
const QString kKey = "Software\\Quorvel\\Quorvel XML Editor\\cEdit\\font\\";

// Stores the bytes just as given, with no NUL added, so that tests can set up values RegSaveString
// would not write.
void putRaw(const QString& name, ValueType type, const QByteArray& data)
{
    Key k;
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, kKey, k));
    ASSERT_TRUE(setValue(k, name, type, data));
    closeKey(k);
}
}  // namespace

TEST(RegStore, SavedTextReadsBackAsRegSzWithItsNul)
{
    qvtest::Scratch scratch;
    mymod::RegSaveString(HKEY_LOCAL_MACHINE, kKey, "name", "Courier New \xc3\xa9");
    mymod::RegSaveString(HKEY_LOCAL_MACHINE, kKey, "size", "11.25");
    // The same name is saved twice: the later text replaces the earlier, and the read below finds
    // it although the case of the name differs.
    mymod::RegSaveString(HKEY_LOCAL_MACHINE, kKey, "size", "10");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "name", "x"), "Courier New \xc3\xa9");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "SIZE", "x"), "10");

    Key k;
    ASSERT_TRUE(openKey(HKEY_LOCAL_MACHINE, kKey, k));
    ValueType t;
    QByteArray d;
    ASSERT_TRUE(queryValue(k, "size", t, d));
    EXPECT_EQ(t, REG_SZ);
    // The length is given because the array would otherwise end at the NUL. Two digits and the NUL
    // make three bytes.
    EXPECT_EQ(d, QByteArray("10\0", 3));
    EXPECT_EQ(mymod::RegQueryStringValue(k, "name"), "Courier New \xc3\xa9");

    // Written to the scratch store file, which a new session reads.
    ASSERT_TRUE(flush());
    EXPECT_TRUE(qvtest::readFile(scratch.root() + "/config/registry.txt").contains("\"size\"=sz:\"10\\0\""));
}

TEST(RegStore, ReadingRulesByType)
{
    qvtest::Scratch scratch;
    // Text ends at the first NUL, and without one nothing is read. Binary data is read as a signed
    // 16-bit number, low byte first: 39 30 is 0x3039 = 12345 and FE FF is -2. Bytes after the
    // second are ignored, and a single byte gives nothing, as does the DWORD type.
    struct Case { const char* name; ValueType type; QByteArray data; QString text; } cases[] = {
        {"cut", REG_SZ, QByteArray("abc\0def\0", 8), "abc"},
        {"nonul", REG_SZ, QByteArray("abc"), ""},
        {"emptysz", REG_SZ, QByteArray(), ""},
        {"bin", REG_BINARY, QByteArray("\x39\x30", 2), "12345"},
        {"negbin", REG_BINARY, QByteArray("\xfe\xff", 2), "-2"},
        {"longbin", REG_BINARY, QByteArray("\x01\x00\x7f\x7f", 4), "1"},
        {"shortbin", REG_BINARY, QByteArray("\x05", 1), ""},
        {"dword", REG_DWORD, QByteArray("\x07\0\0\0", 4), ""},
    };
    for (const Case& c : cases)
        putRaw(c.name, c.type, c.data);
    Key k;
    ASSERT_TRUE(openKey(HKEY_LOCAL_MACHINE, kKey, k));
    for (const Case& c : cases)
        EXPECT_EQ(mymod::RegQueryStringValue(k, c.name), c.text) << c.name;
    EXPECT_EQ(mymod::RegQueryStringValue(k, "missing"), "");
    closeKey(k);
    EXPECT_EQ(mymod::RegQueryStringValue(k, "cut"), "") << "a closed key reads nothing";

    // The default rule: an empty result gives the default when there is one.
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "dword", "True"), "True");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "nonul", "1"), "1");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "cut", "1"), "abc");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "bin", "0"), "12345");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "dword", ""), "");
}

TEST(RegStore, EmptyStoredTextAndMissingKeyGiveTheDefault)
{
    qvtest::Scratch scratch;
    // Stored empty text can't be told from a missing value through RegGetString: both give the
    // default.
    mymod::RegSaveString(HKEY_LOCAL_MACHINE, kKey, "bold", "");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "bold", "0"), "0");
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, kKey, "bold", ""), "");
    // Reading never creates the key.
    const QString absent = "Software\\Quorvel\\Nothing\\here";
    EXPECT_EQ(mymod::RegGetString(HKEY_LOCAL_MACHINE, absent, "v", "dflt"), "dflt");
    Key k;
    EXPECT_FALSE(openKey(HKEY_LOCAL_MACHINE, absent, k));
    // The parent is tested too, since creating a key could have left the levels above it behind.
    EXPECT_FALSE(openKey(HKEY_LOCAL_MACHINE, "Software\\Quorvel\\Nothing", k));
}
