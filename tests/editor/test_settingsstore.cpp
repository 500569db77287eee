// The editor settings store: the table defaults, the values as written, the reading and
// conversion rules, the font size across locales, the hot keys, and damaged stores.
#include <gtest/gtest.h>

#include <QLocale>

#include "core/mymod.h"
#include "editor/settingsstore.h"
#include "platform/editor/codemax.h"
#include "platform/registry/registry.h"
#include "tests/support/testutil.h"

using namespace qv::registry;
using qv::editor::CodeMax;
using qv::editor::EditorSettings;
using qv::editor::HotKey;
using qv::editor::HotKeyTable;

namespace {

// Ends in a backslash because the helpers below append the sub-key name and one more backslash:
// "font" becomes "...\cEdit\font\".
const QString kBase = "Software\\Quorvel\\Quorvel XML Editor\\cEdit\\";

// Reads one value straight from the registry layer, past the conversion rules of the settings
// code, so a test sees the text exactly as written. Failures come back as texts in parentheses,
// which keeps a missing value apart from a stored empty text, "".
QString stored(const QString& sub, const QString& name)
{
    Key k;
    if (!openKey(HKEY_LOCAL_MACHINE, kBase + sub + "\\", k))
        return "(no key)";
    ValueType type;
    QByteArray data;
    if (!queryValue(k, name, type, data))
        return "(no value)";
    // A text is REG_SZ data with a closing zero byte. An empty text is therefore that one byte,
    // and chopping it gives "".
    if (type != REG_SZ || !data.endsWith('\0'))
        return "(not a text)";
    return QString::fromUtf8(data.chopped(1));
}

// Plants a value as text whatever it holds, so numbers, truth values and nonsense all reach the
// loading code in the same form.
void store(const QString& sub, const QString& name, const QString& text)
{
    mymod::RegSaveString(HKEY_LOCAL_MACHINE, kBase + sub + "\\", name, text);
}

// Every setting of an editor set away from the table's defaults.
void scramble(CodeMax& ed)
{
    // Each colour gets a number of its own, so two swapped indexes would show: colour 0 is
    // 0x123456, colour 1 is 0x123457.
    for (int i = 0; i < 31; ++i)
        ed.setColor(i, 0x123456 + i);
    ed.setSelBounds(false);
    ed.setLeftMargin(false);
    ed.setLineNumbering(false);
    ed.setLineToolTips(false);
    ed.setLineNumberStyle(3);
    ed.setLineNumberStart(7);
    ed.setFontBold(true);
    ed.setFontItalic(true);
    ed.setFontSize(20);
    ed.setFontStrike(true);
    ed.setFontUnderline(true);
    ed.setFontName("DejaVu Sans");
    // 3 is none of the style defaults, which are 0, 1 and 2.
    for (int i = 0; i < 12; ++i)
        ed.setFontStyle(i, 3);
}

// The hot key table and the default locale belong to the whole process, not to one editor, so the
// fixture resets them around the tests. The scratch folder holds the store file, and the editor
// member starts new in each test.
class SettingsStore : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    CodeMax ed;
    void SetUp() override { HotKeyTable::instance().clear(); }
    void TearDown() override
    {
        HotKeyTable::instance().clear();
        // A comma locale left behind would change how later tests in this process write a font
        // size.
        QLocale::setDefault(QLocale::c());
    }
    // A new session reads the store from its file.
    void reopen()
    {
        // Values still held in memory must reach the file before it is read again. On a failed
        // flush the ASSERT leaves only this helper, so the test itself goes on with the old store.
        ASSERT_TRUE(flush());
        setStoreFile(scratch.root() + "/config/registry.txt");
    }
};

}  // namespace

TEST_F(SettingsStore, AFirstStartGivesTheTableDefaults)
{
    // With every setting moved off its default first, a setting that loading skipped would keep
    // its scrambled value and fail below.
    scramble(ed);
    mymod::LoadEditorSettings(&ed);
    // Indexed by colour number. Three of the names used in the store fit in here: 8 is "keyword",
    // 14 is "comment" and 16 is "string".
    const int expected[31] = {-1, 12632256, -1, -1, 0, -1, 0, -1, 16711680, -1, 16711680, -1, 16711680,
                              -1, 8421504, -1, 0, -1, 128, -1, 32768, -1, 128, -1, 16711680, -1,
                              16777215, 12632256, -1, -1, 65535};
    for (int i = 0; i < 31; ++i)
        EXPECT_EQ(ed.color(i), expected[i]) << "colour " << i;
    EXPECT_TRUE(ed.selBounds());
    EXPECT_TRUE(ed.leftMargin());
    EXPECT_TRUE(ed.lineNumbering());
    EXPECT_TRUE(ed.lineToolTips());
    EXPECT_EQ(ed.lineNumberStyle(), 1);
    EXPECT_EQ(ed.lineNumberStart(), 1);
    EXPECT_FALSE(ed.fontBold());
    EXPECT_FALSE(ed.fontItalic());
    EXPECT_FALSE(ed.fontStrike());
    EXPECT_FALSE(ed.fontUnderline());
    EXPECT_DOUBLE_EQ(ed.fontSize(), 11.25);
    EXPECT_EQ(ed.fontName(), "Courier New");
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ed.fontStyle(i), i == 5 ? 2 : (i == 6 || i == 0) ? 1 : 0) << "style " << i;
    // The table was empty, so loading gives select-all, command 137, Ctrl+L as its one hot key.
    ASSERT_EQ(HotKeyTable::instance().entries().size(), 1u);
    EXPECT_EQ(HotKeyTable::instance().count(137), 1);
    EXPECT_EQ(HotKeyTable::instance().item(137, 0), (HotKey{1, "L", 0, ""}));

    // A hot key the editor already gives select-all stays the only one.
    HotKeyTable::instance().clear();
    // Ctrl+L is added only where command 137 has no key. Ctrl+A is registered here before the
    // load, so the count stays 1.
    HotKeyTable::instance().registerHotKey(137, HotKey{1, "A", 0, ""});
    mymod::LoadEditorSettings(&ed);
    EXPECT_EQ(HotKeyTable::instance().count(137), 1);
    EXPECT_EQ(HotKeyTable::instance().item(137, 0).VirtKey1, "A");
}

TEST_F(SettingsStore, SavingWritesEveryValueAsTextAndReadsBackInANewSession)
{
    scramble(ed);
    // These three values differ from the scrambled ones, so the texts checked below can be told
    // from their neighbours.
    ed.setColor(14, 255);
    ed.setFontSize(10.5);
    ed.setFontStyle(4, 6);
    // Both keystrokes of this hot key are filled in, so each of the four sub-keys m1, m2, v1 and
    // v2 has something to show for command 150.
    HotKeyTable::instance().registerHotKey(150, HotKey{3, "K", 1, "B"});
    HotKeyTable::instance().registerHotKey(150, HotKey{1, "F9", 0, ""});
    mymod::SaveEditorSettings(&ed);

    // Colours are stored under names, not indexes: "comment" is colour 14 and "window" is colour
    // 0.
    EXPECT_EQ(stored("colors", "comment"), "255");
    EXPECT_EQ(stored("colors", "window"), QString::number(0x123456));
    EXPECT_EQ(stored("options", "selbounds"), "False");
    EXPECT_EQ(stored("options", "leftmargin"), "False");
    EXPECT_EQ(stored("options", "lttips"), "False") << "read and written under options";
    EXPECT_EQ(stored("data", "lttips"), "(no value)");
    EXPECT_EQ(stored("data", "numbering"), "False");
    EXPECT_EQ(stored("data", "numberingstyle"), "3");
    EXPECT_EQ(stored("data", "numberingstart"), "7");
    EXPECT_EQ(stored("font", "bold"), "True");
    EXPECT_EQ(stored("font", "under"), "True");
    EXPECT_EQ(stored("font", "size"), "10.5");
    EXPECT_EQ(stored("font", "name"), "DejaVu Sans");
    EXPECT_EQ(stored("fontstyle", "4_"), "6_");
    EXPECT_EQ(stored("fontstyle", "5_"), "3_") << "as the editor reports it";
    // Only the first hot key of a command; a command without one has four empty texts.
    EXPECT_EQ(stored("m1", "Modifiers1150"), "3");
    EXPECT_EQ(stored("m2", "Modifiers2150"), "1");
    EXPECT_EQ(stored("v1", "VirtKey1150"), "K");
    EXPECT_EQ(stored("v2", "VirtKey2150"), "B");
    for (const char* sub : {"m1", "m2", "v1", "v2"}) {
        // Builds the value name from the sub-key: "m1" gives "Modifiers", then "1", then the
        // command, so command 137 is "Modifiers1137"; "v2" gives "VirtKey2137".
        const QString field = QString(sub).startsWith('m') ? "Modifiers" : "VirtKey";
        for (int cmd : {100, 137, 241})
            EXPECT_EQ(stored(sub, field + QString(sub).right(1) + QString::number(cmd)), "") << sub << cmd;
        // Command 241 still has its four empty texts, while for 242 nothing is written at all.
        EXPECT_EQ(stored(sub, field + QString(sub).right(1) + "242"), "(no value)");
    }

    // Taken before the store is read again, as the measure for what a new editor must load.
    const EditorSettings saved = ed.settings();
    reopen();
    HotKeyTable::instance().clear();
    CodeMax fresh;
    mymod::LoadEditorSettings(&fresh);
    EditorSettings expected = saved;
    // Slots 5, 6 and 0 were saved as 3, but loading puts 2, 1 and 1 there whatever the store
    // holds. The other slots come back as saved.
    expected.styles[5] = 2;
    expected.styles[6] = 1;
    expected.styles[0] = 1;
    // The second hot key of command 150, Ctrl+F9, is lost because only the first is stored.
    // Command 137 was saved empty, so loading gives it Ctrl+L again.
    expected.hotKeys = {{137, HotKey{1, "L", 0, ""}}, {150, HotKey{3, "K", 1, "B"}}};
    EXPECT_TRUE(fresh.settings() == expected);
    EXPECT_DOUBLE_EQ(fresh.fontSize(), 10.5);
}

TEST_F(SettingsStore, StoredTextsConvertOrLeaveTheSettingAsItIs)
{
    // The editor starts from values that are not the defaults, so "unchanged" and "default" give
    // different results: the line number start would be 7 in the first case and 1 in the second.
    ed.setFontName("DejaVu Sans");
    ed.setFontSize(20);
    ed.setLineNumberStart(7);
    ed.setColor(8, 42);
    // Each of these three starts as the opposite of what its stored text means, so the load has to
    // change it.
    ed.setSelBounds(false);
    ed.setLeftMargin(true);
    ed.setLineToolTips(false);
    store("colors", "keyword", "blue");       // no number: unchanged
    store("colors", "comment", " 255 ");
    store("colors", "string", "");            // empty counts as missing: the default (0)
    // Truth values are accepted as words in any of the cases used here, "true" or "False", and as
    // numbers: 0 is false, while 5 and -1 are true.
    store("options", "selbounds", "true");
    store("options", "leftmargin", "0");
    store("options", "lttips", "-1");
    store("data", "numbering", "maybe");      // unchanged (True)
    store("data", "numberingstart", "x");     // unchanged
    store("data", "numberingstyle", "99999999999");  // beyond 32 bits: unchanged
    store("font", "bold", "5");
    store("font", "italic", "False");
    store("font", "name", "0");               // keeps the editor's face name
    // The default locale here is C, yet the comma counts as the decimal sign and the result is
    // 12.5.
    store("font", "size", "12,5");
    store("fontstyle", "3_", "4_");
    store("fontstyle", "5_", "7_");           // slot 5 always gets 2
    store("fontstyle", "7_", "_1_1_");        // every "_" removed: 11
    store("fontstyle", "8_", "bold");         // unchanged
    // 9 is not the default of slot 8, which is 0, so it shows that "bold" was passed over and not
    // replaced by the default.
    ed.setFontStyle(8, 9);
    // A value of another type than text reads as empty, so the default applies.
    Key k;
    // Written through the registry layer because the store helper can only write texts.
    ASSERT_TRUE(createKey(HKEY_LOCAL_MACHINE, kBase + "font\\", k));
    ASSERT_TRUE(setValue(k, "strike", REG_DWORD, QByteArray("\x01\0\0\0", 4)));
    // The setting is true and the number stored is 1, so only the default can explain the false
    // expected below.
    ed.setFontStrike(true);

    mymod::LoadEditorSettings(&ed);
    EXPECT_EQ(ed.color(8), 42);
    EXPECT_EQ(ed.color(14), 255);
    EXPECT_EQ(ed.color(16), 0);
    EXPECT_TRUE(ed.selBounds());
    EXPECT_FALSE(ed.leftMargin());
    EXPECT_TRUE(ed.lineToolTips());
    EXPECT_TRUE(ed.lineNumbering());
    EXPECT_EQ(ed.lineNumberStart(), 7);
    EXPECT_EQ(ed.lineNumberStyle(), 1);
    EXPECT_TRUE(ed.fontBold());
    EXPECT_FALSE(ed.fontItalic());
    EXPECT_FALSE(ed.fontStrike());
    EXPECT_EQ(ed.fontName(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(ed.fontSize(), 12.5);
    EXPECT_EQ(ed.fontStyle(3), 4);
    EXPECT_EQ(ed.fontStyle(5), 2);
    EXPECT_EQ(ed.fontStyle(7), 11);
    EXPECT_EQ(ed.fontStyle(8), 9);
}

TEST_F(SettingsStore, TheFontSizeIsWrittenInTheUsersLocaleAndReadUnderAnyOther)
{
    // The sizes show the format: at most four decimals, rounded (9.123456 becomes 9.1235), no
    // trailing zeros, no grouping of thousands, and the decimal sign of the locale.
    struct Case { const char* locale; double size; const char* text; } cases[] = {
        {"en_US", 11.25, "11.25"}, {"de_DE", 11.25, "11,25"}, {"en_US", 10, "10"},
        {"fr_FR", 9.123456, "9,1235"}, {"en_US", 1000, "1000"},
    };
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(c.locale));
        EXPECT_EQ(mymod::FontSizeText(c.size), c.text) << c.locale << " " << c.size;
    }

    // Written with a point, read under a comma locale, and the other way round.
    for (const auto& [written, readUnder] : {std::pair{"en_US", "de_DE"}, std::pair{"de_DE", "en_US"}}) {
        QLocale::setDefault(QLocale(written));
        ed.setFontSize(11.25);
        mymod::SaveEditorSettings(&ed);
        QLocale::setDefault(QLocale(readUnder));
        CodeMax other;
        // A text that could not be read would leave the 30 in place, so 11.25 below shows that
        // "11,25" was understood under en_US and "11.25" under de_DE.
        other.setFontSize(30);
        mymod::LoadEditorSettings(&other);
        EXPECT_DOUBLE_EQ(other.fontSize(), 11.25) << written << " -> " << readUnder;
    }
    // An exponent, two points, a unit, a sign, zero and a grouped number are all refused and leave
    // the 30. The loop above ends with en_US as default locale, and even there "1,000.5" is not
    // taken.
    for (const char* bad : {"1e2", "1.2.3", "12pt", "-4", "0", "1,000.5"}) {
        store("font", "size", bad);
        ed.setFontSize(30);
        mymod::LoadEditorSettings(&ed);
        EXPECT_DOUBLE_EQ(ed.fontSize(), 30) << bad;
    }
}

TEST_F(SettingsStore, StoredHotKeysReplaceACommandsOwnOnce)
{
    HotKeyTable& t = HotKeyTable::instance();
    // Three cases side by side: 150 has two own keys and a good stored one, 151 has an own key and
    // nothing stored, 152 has an own key and a damaged stored one.
    t.registerHotKey(150, HotKey{1, "Q", 0, ""});
    t.registerHotKey(150, HotKey{1, "W", 0, ""});
    t.registerHotKey(151, HotKey{1, "E", 0, ""});
    t.registerHotKey(152, HotKey{1, "R", 0, ""});
    store("m1", "Modifiers1150", "2");
    store("m2", "Modifiers2150", "0");
    store("v1", "VirtKey1150", "F5");
    store("v2", "VirtKey2150", "");
    // Not numbers: command 152 keeps what it has.
    store("m1", "Modifiers1152", "ctrl");
    store("m2", "Modifiers2152", "0");
    store("v1", "VirtKey1152", "T");
    // The second round shows that a stored key replaces and does not add: command 150 goes from
    // two keys to one and stays at one, and select-all gets no second Ctrl+L.
    for (int round = 0; round < 2; ++round) {
        mymod::LoadHotKeys();
        EXPECT_EQ(t.count(150), 1) << round;
        EXPECT_EQ(t.item(150, 0), (HotKey{2, "F5", 0, ""}));
        EXPECT_EQ(t.count(151), 1) << "nothing stored: its own hot key stays";
        EXPECT_EQ(t.item(152, 0).VirtKey1, "R");
        EXPECT_EQ(t.count(137), 1);
    }
    // A stored key with an empty first key leaves the command without one.
    store("m1", "Modifiers1151", "0");
    store("m2", "Modifiers2151", "0");
    mymod::LoadHotKeys();
    EXPECT_EQ(t.count(151), 0);
}

TEST_F(SettingsStore, TheEditorsOwnHotKeysAtAFirstStartAndTheUsersTableAtEveryNext)
{
    HotKeyTable& t = HotKeyTable::instance();
    t.restoreDefaults();  // as a new process has it
    mymod::LoadEditorSettings(&ed);
    EXPECT_EQ(t.entries(), HotKeyTable::defaults()) << "select-all keeps its own Ctrl+A";

    // The user gives Ctrl+F to Find Next (F3 goes) and Ctrl+Shift+F to Find.
    auto keys = t.entries();
    // Modifiers are flags added together: 1 is Ctrl and 4 is Shift, so Ctrl+Shift is 5.
    for (auto& [cmd, key] : keys)
        if (cmd == 176)
            key = HotKey{1, "F", 0, ""};
        else if (cmd == 178)
            key = HotKey{1 | 4, "F", 0, ""};
    t.setEntries(keys);
    // Makes sure the table took the changed keys as given; otherwise the comparisons after loading
    // would measure against the wrong list.
    ASSERT_EQ(t.entries(), keys);
    mymod::SaveEditorSettings(&ed);
    // The second session reads what the first one loaded and saved again, so a key lost or added
    // on the way through would show there.
    for (int session = 0; session < 2; ++session) {
        reopen();
        // The defaults are back before the load, so F3 has to be removed by what is stored, not by
        // an empty table.
        t.restoreDefaults();
        CodeMax fresh;
        mymod::LoadEditorSettings(&fresh);
        EXPECT_EQ(t.entries(), keys) << session;
        EXPECT_EQ(t.commandFor(0, "F3"), 0);
        EXPECT_EQ(t.commandFor(1, "L"), 0) << "no second key for select-all";
        mymod::SaveEditorSettings(&fresh);
    }
}

TEST_F(SettingsStore, ADamagedOrTruncatedStoreGivesTheDefaults)
{
    ed.setFontSize(16);
    ed.setColor(14, 77);
    mymod::SaveEditorSettings(&ed);
    ASSERT_TRUE(flush());
    const QString file = scratch.root() + "/config/registry.txt";
    const QByteArray whole = qvtest::readFile(file);
    // 13 is the length of "size"=sz:"16 with its quotes, so the cut falls after the whole number
    // but before the closing quote. The line looks nearly complete and must still not load as 16.
    const qsizetype cut = whole.indexOf("\"size\"=sz:\"1") + 13;
    // If the text is not found, indexOf gives -1 and the cut is 12, which stops the test here.
    ASSERT_GT(cut, 13);
    QByteArray random(3000, '\0');
    // The same bytes at each run, starting 13, 252. Because 7919 is odd, every 256 bytes in a row
    // hold each byte value once, zero bytes, quotes and line ends included.
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 256);
    // What was cut off or cannot be read gives the defaults; whole lines before the cut load.
    struct Case { const char* what; QByteArray bytes; int comment; } cases[] = {
        {"cut inside the size", whole.left(cut), 77},
        {"random bytes", random, 8421504},
        {"cut, then random bytes", whole.left(cut) + random, 77},
    };
    for (const Case& c : cases) {
        // The file has to be replaced before the store is pointed at it, since that is when its
        // bytes are read.
        qvtest::writeFile(file, c.bytes);
        setStoreFile(file);
        // Scrambled again for each case, so no default can be left over from the case before.
        scramble(ed);
        mymod::LoadEditorSettings(&ed);
        EXPECT_DOUBLE_EQ(ed.fontSize(), 11.25) << c.what;
        EXPECT_EQ(ed.fontName(), "Courier New") << c.what;
        EXPECT_EQ(ed.color(14), c.comment) << c.what;
    }
}
