// The option table and the option-file lines, without the dialog.
#include <gtest/gtest.h>

#include <QSet>

#include "tidy/optionlines.h"
#include "tidy/tidyoptions.h"

namespace {

// The position of a row in kExpected is its row number, so the order is part of the test: doctype
// is entry 40, wrap is entry 62 and output-file is entry 77. A tab of -1 goes with shown() being
// false, and a kind of -1 with editable() being false.
struct Row {
    const char* name;
    // An empty string is a real default, as for alt-text, and is compared like the others.
    const char* def;
    int tab;  // -1: in no tab
    int kind; // -1: not editable
};

// The table as the option dialog must show it.
const Row kExpected[78] = {
    {"add-xml-decl", "no", 0, 8}, {"add-xml-space", "no", 0, 8}, {"assume-xml-procins", "no", 0, 8},
    {"bare", "no", 0, 8}, {"break-before-br", "no", 0, 8}, {"clean", "no", 0, 8},
    {"drop-empty-paras", "yes", 0, 8}, {"drop-font-tags", "no", 0, 8},
    {"drop-proprietary-attributes", "no", 0, 8}, {"enclose-block-text", "no", 0, 8},
    {"enclose-text", "no", 0, 8}, {"escape-cdata", "no", 0, 8}, {"fix-backslash", "yes", 0, 8},
    {"fix-bad-comments", "yes", 0, 8}, {"fix-uri", "yes", 0, 8}, {"hide-comments", "no", 0, 8},
    {"hide-endtags", "no", 0, 8}, {"indent-cdata", "no", 0, 8}, {"input-xml", "no", 0, -1},
    {"join-classes", "no", 0, 8}, {"join-styles", "yes", 0, 8}, {"logical-emphasis", "no", 0, 8},
    {"lower-literals", "yes", 0, 8}, {"merge-divs", "yes", 0, 8}, {"ncr", "yes", 0, 8},
    {"numeric-entities", "no", 0, 8}, {"output-html", "no", 0, -1}, {"output-xhtml", "no", 0, -1},
    {"output-xml", "no", 0, -1}, {"punctuation-wrap", "no", 0, 8}, {"quote-ampersand", "yes", 0, 8},
    {"quote-marks", "no", 0, 8}, {"quote-nbsp", "yes", 0, 8}, {"replace-color", "no", 0, 8},
    {"show-body-only", "no", 0, 8}, {"split", "no", 0, 8}, {"uppercase-attributes", "no", 0, 8},
    {"uppercase-tags", "no", 0, 8}, {"vertical-space", "no", 0, 8}, {"word-2000", "no", 0, 8},
    {"doctype", "auto", 0, 1}, {"repeated-attributes", "keep-last", 0, 3}, {"alt-text", "", 0, 6},
    {"new-blocklevel-tags", "", 0, 7}, {"new-empty-tags", "", 0, 7}, {"new-inline-tags", "", 0, 7},
    {"new-pre-tags", "", 0, 7}, {"show-warnings", "yes", 3, 8}, {"show-errors", "6", 3, 5},
    {"error-file", "", 3, 6}, {"indent", "no", 1, 0}, {"indent-attributes", "no", 1, 8},
    {"literal-attributes", "no", 1, 8}, {"markup", "yes", 1, 8}, {"wrap-asp", "yes", 1, 8},
    {"wrap-attributes", "no", 1, 8}, {"wrap-jste", "yes", 1, 8}, {"wrap-php", "yes", 1, 8},
    {"wrap-script-literals", "no", 1, 8}, {"wrap-sections", "yes", 1, 8}, {"indent-spaces", "2", 1, 5},
    {"tab-size", "8", 1, 5}, {"wrap", "68", 1, 5}, {"output-bom", "auto", 2, 0}, {"ascii-chars", "yes", 2, 8},
    {"char-encoding", "ascii", 2, 2}, {"input-encoding", "latin1", 2, 2}, {"output-encoding", "ascii", 2, 2},
    {"newline", "CRLF", 2, 4}, {"language", "", 2, 6}, {"force-output", "no", 4, -1}, {"gnu-emacs", "no", 4, 8},
    {"keep-time", "no", 4, 8}, {"quiet", "no", 4, 8}, {"tidy-mark", "yes", 4, -1}, {"write-back", "no", 4, 8},
    {"gnu-emacs-file", "", 4, 6}, {"output-file", "", -1, -1},
};

}  // namespace

TEST(TidyOptionTable, RowsNamesDefaultsTabsAndKinds)
{
    // This is an ASSERT because the loop below uses 78 as its bound for both tables; with another
    // row count the comparisons would no longer line up.
    ASSERT_EQ(TidyOptionTable::kRows, 78);
    for (int r = 0; r < 78; ++r) {
        const Row& e = kExpected[r];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(TidyOptionTable::name(r), e.name);
        EXPECT_EQ(TidyOptionTable::defaultValue(r), e.def);
        // The enum value is compared as a plain number, so renumbering EditKind breaks the table
        // even if the names stay the same.
        EXPECT_EQ(int(TidyOptionTable::kind(r)), e.kind);
        EXPECT_EQ(TidyOptionTable::editable(r), e.kind >= 0);
        EXPECT_EQ(TidyOptionTable::shown(r), e.tab >= 0);
        // Row 77 has tab -1 and skips these two checks, since it is listed in no tab. Its tabOf()
        // is checked after the loop.
        if (e.tab >= 0) {
            EXPECT_EQ(TidyOptionTable::tabOf(r), e.tab);
            EXPECT_TRUE(TidyOptionTable::rowsOfTab(e.tab).contains(r));
        }
        // The lookup must ignore case: "WRAP" gives row 62, just as "wrap" does.
        EXPECT_EQ(TidyOptionTable::rowOf(QString::fromLatin1(e.name).toUpper()), r) << "any case";
    }
    // The five sizes 47, 13, 7, 3 and 7 add up to 77, one less than the table, because output-file
    // is in no list.
    EXPECT_EQ(TidyOptionTable::rowsOfTab(0).size(), 47);
    EXPECT_EQ(TidyOptionTable::rowsOfTab(1).size(), 13);
    EXPECT_EQ(TidyOptionTable::rowsOfTab(2).size(), 7);
    EXPECT_EQ(TidyOptionTable::rowsOfTab(3).size(), 3);
    EXPECT_EQ(TidyOptionTable::rowsOfTab(4), (QList<int>{70, 71, 72, 73, 74, 75, 76}));
    // The dialog's search relies on this value too: a click on output-file in the result list goes
    // to tab 4, although no item can be selected there.
    EXPECT_EQ(TidyOptionTable::tabOf(77), 4) << "the rule; tab 4 shows no item for it";
    // The name is not trimmed: one trailing blank makes it unknown. An unknown name gives -1,
    // which is not a row, so callers have to check for it before using the result.
    EXPECT_EQ(TidyOptionTable::rowOf("indent "), -1);
    EXPECT_EQ(TidyOptionTable::rowOf(QString(100000, 'a')), -1);
    const QStringList captions{"Markup (HTML, XHTML, XML)", "Layout (Pretty Print)", "Character Encoding", "Warnings",
                               "Miscellaneous"};
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(TidyOptionTable::tabCaption(t), captions[t]);
}

TEST(TidyOptionTable, Descriptions)
{
    // These are merge-divs, punctuation-wrap, vertical-space and gnu-emacs-file. The dialog's
    // search for an empty text leaves out the same four and finds 78 - 4 = 74 options, so a
    // description added here changes that count as well.
    const QSet<int> without{23, 29, 38, 76};
    for (int r = 0; r < 78; ++r) {
        const QString d = TidyOptionTable::description(r);
        EXPECT_EQ(d.isEmpty(), without.contains(r)) << r;
        // This is only an upper limit. A longer text fails here, and the message names the option.
        EXPECT_LE(d.size(), 656) << TidyOptionTable::name(r).toStdString();
    }
    // The options this Tidy no longer knows say so.
    for (const char* gone : {"drop-font-tags", "hide-endtags", "split", "language"})
        EXPECT_TRUE(TidyOptionTable::description(TidyOptionTable::rowOf(gone)).contains("5.6 no longer knows"))
            << gone;
}

TEST(TidyOptionTable, EditorItemsAndKeys)
{
    using T = QStringList;
    // QStringList compares in order, so the sequence matters as well as the words. The dialog's
    // drop-downs are expected to hold these same lists in the same sequence.
    EXPECT_EQ(TidyOptionTable::items(EditAutoYesNo), (T{"auto", "yes", "no"}));
    // The last entry, "(user)", is no doctype value of its own. The dialog selects it for a
    // doctype that is not in this list and then takes the value from a text box.
    EXPECT_EQ(TidyOptionTable::items(EditDoctype), (T{"auto", "omit", "strict", "loose", "transitional", "(user)"}));
    EXPECT_EQ(TidyOptionTable::items(EditEncoding),
              (T{"ascii", "latin0", "latin1", "raw", "utf8", "iso2022", "utf16le", "utf16be", "utf16", "mac",
                 "win1252", "ibm858", "big5", "shiftjis"}));
    EXPECT_EQ(TidyOptionTable::items(EditRepeatedAttributes), (T{"keep-first", "keep-last"}));
    EXPECT_EQ(TidyOptionTable::items(EditNewline), (T{"LF", "CRLF", "CR"}));
    EXPECT_EQ(TidyOptionTable::items(EditYesNo), (T{"yes", "no"}));
    // Values of these three kinds are typed by the user, so there is nothing to choose from.
    for (EditKind k : {EditNumber, EditText, EditTagList})
        EXPECT_TRUE(TidyOptionTable::items(k).isEmpty());

    EXPECT_EQ(OptionKey(40), "40_");
    EXPECT_EQ(OptionKey(0), "0_");
    // Underscores are skipped wherever they stand, so "4_0_" reads as 40. A key without a usable
    // number, or with one as large as 99999, gives 0. That is also the row of add-xml-decl, so the
    // result alone does not tell a bad key from the first row.
    const std::pair<const char*, int> keys[] = {{"40_", 40}, {"4_0_", 40}, {"77_", 77}, {"_", 0}, {"", 0},
                                                {"x_", 0},   {"99999_", 0}};
    for (const auto& [key, row] : keys)
        EXPECT_EQ(lstkey(key), row) << key;
}

TEST(TidyOptionLines, ReadsEveryNonEmptyLineWhole)
{
    TidyOptionLines l;
    // CR LF, a lone CR and a lone LF each end a line here, and empty lines are dropped. The text
    // after the final line end counts as an entry too.
    l.load("indent: auto\r\n\r\nnew-blocklevel-tags: a, b, c\rdoctype: \"-//A//B\"\n\n\nlast");
    EXPECT_EQ(l.texts(),
              (QStringList{"indent: auto", "new-blocklevel-tags: a, b, c", "doctype: \"-//A//B\"", "last"}));
    // The count of 0 also shows that load() replaces the four entries from before instead of
    // adding to them.
    l.load("\r\n\n\r");
    EXPECT_EQ(l.count(), 0);
    // Every line is written back in its own bytes, each ended by CR LF.
    const QByteArray odd = QByteArray("x\0y\xff\xfe: \x80", 9);
    // The length 9 takes in the literal's closing zero byte, so this line has zero bytes inside
    // and at its end, along with bytes that are not valid UTF-8. Decoding it to a QString and
    // encoding it again would change those bytes.
    l.load("a: 1\r\n" + odd + "\n\xC3\xA9: 2");
    EXPECT_EQ(l.joined(), "a: 1\r\n" + odd + "\r\n\xC3\xA9: 2\r\n");
    // Appended text is written as UTF-8: the euro sign becomes the three bytes E2 82 AC.
    l.append(QString::fromUtf8("wrap: \xE2\x82\xAC"));
    EXPECT_TRUE(l.joined().endsWith("wrap: \xE2\x82\xAC\r\n"));
}

TEST(TidyOptionLines, FindLooksFromTheSecondEntryAndIgnoresCase)
{
    TidyOptionLines l;
    l.load("indent: yes\r\nwrap: 72\r\nINDENT: YES\r\nindent: yes\r\n");
    // The entries are numbered from 0. Numbers 0, 2 and 3 all match, and the search order 1, 2, 3,
    // 0 meets number 2 first.
    EXPECT_EQ(l.find("indent: yes"), 2) << "second to last, then the first";
    EXPECT_EQ(l.find("WRAP: 72"), 1);
    EXPECT_EQ(l.find("wrap: 7"), -1) << "whole entries only";
    l.load("indent: yes\r\nwrap: 72\r\n");
    // Entry 0 is still found when no later entry matches, because it is looked at last.
    EXPECT_EQ(l.find("Indent: Yes"), 0);
    l.load("");
    // With no entries there is no first one to fall back on, and even an empty text gives -1.
    EXPECT_EQ(l.find(""), -1);
}

// edit() does nothing when the old and the new line are equal. Otherwise it removes the old line,
// as find() sees it, and appends the new one unless the value equals the default. Changing wrap
// from 72 to 80 therefore moves it behind indent, and changing it to 68 leaves no line.
TEST(TidyOptionLines, EditRule)
{
    struct Case {
        const char* before;
        const char* oldLine;
        const char* newLine;
        const char* value;
        const char* def;
        const char* after;
    } cases[] = {
        // A changed value moves its line to the end.
        {"wrap: 72\r\nindent: yes\r\n", "wrap: 72", "wrap: 80", "80", "68", "indent: yes\r\nwrap: 80\r\n"},
        // Back to the default: no line.
        {"indent: yes\r\nwrap: 72\r\n", "wrap: 72", "wrap: 68", "68", "68", "indent: yes\r\n"},
        // Unchanged: nothing, even where the line is missing or written otherwise.
        {"Wrap: 72\r\n", "wrap: 72", "wrap: 72", "72", "68", "Wrap: 72\r\n"},
        // A value the file did not carry gets a line.
        {"", "wrap: 68", "wrap: 72", "72", "68", "wrap: 72\r\n"},
        // The line found is removed whatever its case.
        {"WRAP: 72\r\n", "wrap: 72", "wrap: 90", "90", "68", "wrap: 90\r\n"},
        // Case counts for the comparisons with the old line and the default.
        {"indent: yes\r\n", "indent: yes", "indent: YES", "YES", "no", "indent: YES\r\n"},
    };
    for (const Case& c : cases) {
        TidyOptionLines l;
        l.load(c.before);
        l.edit(c.oldLine, c.newLine, c.value, c.def);
        EXPECT_EQ(l.joined(), c.after) << c.before << " / " << c.newLine;
    }
}

// parse() cuts at the first colon and skips exactly one character after it, whatever that is. So
// "indent:auto" gives "uto", "indent:x" gives an empty value, and "a: b: c" keeps its second colon
// in the value "b: c".
TEST(TidyOptionLines, ValueRule)
{
    struct Case {
        const char* entry;
        bool parsed;
        const char* name;
        const char* value;
    } cases[] = {
        {"indent: auto", true, "indent", "auto"}, {"indent:auto", true, "indent", "uto"},
        {"indent:", true, "indent", ""},          {"indent:x", true, "indent", ""},
        {"a: b: c", true, "a", "b: c"},          {"no colon", false, "", ""},
        {": x", true, "", "x"},
    };
    for (const Case& c : cases) {
        QString name, value;
        EXPECT_EQ(TidyOptionLines::parse(c.entry, &name, &value), c.parsed) << c.entry;
        // The name and value are checked only after a successful parse; for "no colon" nothing is
        // required of them.
        if (c.parsed) {
            EXPECT_EQ(name, c.name) << c.entry;
            EXPECT_EQ(value, c.value) << c.entry;
        }
    }
    // The name keeps the case it has in the line, so a caller has to compare it without regard to
    // case, as rowOf() does.
    EXPECT_EQ(TidyOptionLines::nameOf("Indent: yes"), "Indent");
    EXPECT_EQ(TidyOptionLines::nameOf(QByteArray(1000000, 'a') + ": x"), "") << "no name is that long";
}
