// The editor control: text, selection, caret, highlighted line, undo, clipboard,
// files, properties and notifications.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>
#include <sys/stat.h>

#include <functional>
#include <type_traits>

#include "platform/editor/codemax.h"

using qv::editor::CodeMax;
using qv::editor::Position;
using qv::editor::Range;
using B = QsciScintillaBase;

namespace {
// Compares the ends as given, so direction counts: {2, 1, 0, 3} and {0, 3, 2, 1} span the same
// text but are not the same range.
bool sameRange(const Range& a, const Range& b)
{
    return a.startLine == b.startLine && a.startCol == b.startCol && a.endLine == b.endLine &&
           a.endCol == b.endCol;
}
// Asks the Scintilla control directly, so a test can check what really reached it instead of what
// CodeMax's own getters remember.
long sci(CodeMax& ed, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return ed.scintilla()->SendScintilla(msg, w, l);
}
// A literal's every character, NULs included.
template <std::size_t N>
QString all(const char (&s)[N])
{
    // N counts the literal's closing NUL, hence N - 1: "a\0b" has N = 4 and gives 3 characters.
    // Passing the length keeps the text from ending at the first NUL.
    return QString::fromUtf8(s, N - 1);
}
// The undecoded counterpart of all(), for file contents and UTF-8 comparisons where NULs and
// invalid bytes must survive.
template <std::size_t N>
QByteArray bytes(const char (&s)[N])
{
    return QByteArray(s, N - 1);
}
}  // namespace

TEST(CodeMaxText, SetTextReplacesAllAndStartsAFreshUndoRecord)
{
    CodeMax ed;
    EXPECT_EQ(ed.lineCount(), 1) << "an empty text has one line";
    // Gives the second setText a former text that undo could wrongly bring back.
    ed.setText("first");
    ed.setText("a\r\nb\r\nc");
    EXPECT_EQ(ed.text(), "a\r\nb\r\nc");
    EXPECT_EQ(ed.lineCount(), 3);
    EXPECT_FALSE(ed.canUndo()) << "the system's text is not undone into the former one";
}

TEST(CodeMaxText, SetSelTextReplacesOrInsertsAndLeavesItSelected)
{
    CodeMax ed;
    ed.setText("hello world");
    // Columns are half-open: 6 to 11 covers the five characters of "world".
    ed.setSel(Range{0, 6, 0, 11});
    ed.setSelText("there");
    EXPECT_EQ(ed.text(), "hello there");
    EXPECT_EQ(ed.selText(), "there");

    // No selection: inserted at the caret, still selected; multi-byte text counts characters.
    ed.setText("éé x");
    // Each é takes two bytes in UTF-8, so column 2 lies at byte 4. Mixing up bytes and columns
    // would insert between the two letters.
    ed.setCaretPos(0, 2);
    ed.setSelText("ü\nz");
    EXPECT_EQ(ed.text(), "ééü\nz x");
    EXPECT_EQ(ed.selText(), "ü\nz");
    EXPECT_TRUE(sameRange(ed.getSel(true), Range{0, 2, 1, 1}));

    // One undo step takes the whole replacement back.
    ed.setText("abc def");
    ed.setSel(Range{0, 0, 0, 3});
    ed.setSelText("XYZW");
    // The replacement both deletes and inserts, so the two must be grouped as one undo step.
    // Nothing is left to undo afterwards because setText had emptied the record.
    ed.undo();
    EXPECT_EQ(ed.text(), "abc def");
    EXPECT_FALSE(ed.canUndo());
}

TEST(CodeMaxText, EveryCharacterIsKeptNulIncluded)
{
    CodeMax ed;
    const QString t = all("<r>before\0after\r\n\0\0tail</r>");
    ed.setText(t);
    EXPECT_EQ(ed.text(), t);
    EXPECT_EQ(ed.lineCount(), 2);

    ed.setSel(Range{0, 9, 1, 3});  // from the first NUL to past the two on line 1
    EXPECT_EQ(ed.selText(), all("\0after\r\n\0\0t"));

    ed.setSelText(all("x\0y"));
    EXPECT_EQ(ed.text(), all("<r>beforex\0yail</r>"));
    EXPECT_EQ(ed.selText(), all("x\0y")) << "the inserted text stays selected";
    ed.undo();
    EXPECT_EQ(ed.text(), t);
}

TEST(CodeMaxText, Utf8BytesGoInAndComeOutAsTheyAre)
{
    CodeMax ed;
    const QByteArray cases[] = {
        "",
        "<a>\xC3\xA9\xF0\x9D\x84\x9E</a>\r\nline\rtwo\n",  // e acute, a 4-byte character
        bytes("<r>a\0b\0</r>"),
        "bad \xFF\xC3( bytes",  // not UTF-8: kept byte for byte
    };
    for (const QByteArray& b : cases) {
        ed.setTextUtf8(b);
        EXPECT_EQ(ed.textUtf8(), b);
        // The two getters differ on invalid input: textUtf8 returns the stored bytes, while text
        // must agree with Qt's decoding, which puts replacement characters where bytes are bad.
        EXPECT_EQ(ed.text(), QString::fromUtf8(b));
    }
    ed.setText(all("x\0\u00e9"));
    EXPECT_EQ(ed.textUtf8(), bytes("x\0\xC3\xA9"));

    // Setting is a replacement by the system: a fresh undo record.
    QTest::keyClicks(ed.scintilla(), "z");
    ed.setTextUtf8("<new/>");
    EXPECT_FALSE(ed.canUndo());

    // Columns count characters as the caret moves over them, bad bytes one each.
    ed.setTextUtf8("a\xFF\xC3\xA9" "b");
    ed.setCaretPos(0, 3);
    EXPECT_EQ(ed.caretPos().col, 3);
    EXPECT_EQ(ed.selText(), "");
    ed.setSel(Range{0, 2, 0, 3});
    EXPECT_EQ(ed.selText(), QString::fromUtf8("\xC3\xA9"));
}

TEST(CodeMaxText, RevisionMovesOnEveryChangeOfTheTextOnly)
{
    // Pins the return type, so that narrowing the counter does not pass unnoticed through implicit
    // conversions.
    static_assert(std::is_same_v<decltype(std::declval<CodeMax>().revision()), quint64>);
    CodeMax ed;
    QTemporaryDir dir;
    QFile f(dir.filePath("in.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<in/>");
    f.close();

    // These run in order on one editor, each on the text the last one left, so they can't be
    // reordered freely: redo needs the undo before it, the upper case command and cut work on the
    // "three" that setSelText left selected, and paste puts back what cut took.
    const struct {
        const char* what;
        std::function<void()> act;
    } changes[] = {
        {"setText", [&] { ed.setText("<a>one two</a>"); }},
        {"setTextUtf8", [&] { ed.setTextUtf8("<a>one two</a>\r\n"); }},
        {"typing", [&] { ed.setCaretPos(0, 3); QTest::keyClicks(ed.scintilla(), "x"); }},
        {"backspace", [&] { QTest::keyClick(ed.scintilla(), Qt::Key_Backspace); }},
        {"undo", [&] { ed.undo(); }},
        {"redo", [&] { ed.redo(); }},
        {"setSelText", [&] { ed.setSel(Range{0, 3, 0, 6}); ed.setSelText("three"); }},
        {"upper case command", [&] { ed.executeCmd(125); }},
        {"cut", [&] { ed.cut(); }},
        {"paste", [&] { ed.paste(); }},
        {"delete command", [&] { ed.setSel(Range{0, 0, 0, 1}); ed.executeCmd(195); }},
        {"insertFile", [&] { ed.insertFile(f.fileName(), Position{0, 0}); }},
        {"openFile", [&] { ed.openFile(f.fileName()); }},
        {"setText to nothing", [&] { ed.setText(""); }},
    };
    for (const auto& c : changes) {
        const quint64 before = ed.revision();
        c.act();
        // The revision must grow, not just differ. By how much is left open, as one action may
        // make several changes to the text.
        EXPECT_GT(ed.revision(), before) << c.what;
    }

    // Nothing else moves it; each case starts from its own text.
    const struct {
        const char* what;
        const char* text;
        std::function<void()> act;
    } others[] = {
        {"caret and selection", "<a>\nb\n</a>",
         [&] { ed.setCaretPos(1, 1); ed.setSel(Range{0, 0, 1, 1}); ed.resetView(); }},
        {"copy", "<a/>", [&] { ed.setSel(Range{0, 0, 0, 2}); ed.copy(); }},
        {"colouring and painting", "<a>\nb\n</a>",
         [&] {
             ed.setLanguage("XML");
             ed.setColor(4, 0x123456);
             // Showing and repainting make the control style and draw the text, which must not be
             // mistaken for a change of it.
             ed.show();
             ed.scintilla()->viewport()->repaint();
         }},
        {"marks", "<a>\nb\n</a>", [&] { ed.setHighlightedLine(1); ed.executeCmd(204); }},
        {"typing into read-only text", "<a/>",
         [&] {
             ed.scintilla()->setReadOnly(true);
             QTest::keyClicks(ed.scintilla(), "q");
             // The editor is shared by all the cases, so the read-only state has to be lifted
             // again for the next one.
             ed.scintilla()->setReadOnly(false);
         }},
        {"nothing to undo or paste", "x",
         [&] {
             // With the clipboard empty and the undo record just emptied by setText, both calls
             // below have nothing to work on.
             QApplication::clipboard()->clear();
             ed.undo();
             ed.paste();
         }},
        {"setText of nothing to an empty text", "", [&] { ed.setText(""); }},
    };
    for (const auto& c : others) {
        // Set before the revision is read, so that this change is not counted against the action
        // under test.
        ed.setText(c.text);
        const quint64 before = ed.revision();
        c.act();
        // Lets queued work run first, so that a late change of the revision would still be seen.
        QApplication::processEvents();
        EXPECT_EQ(ed.revision(), before) << c.what;
    }
}

TEST(CodeMaxText, PasteKeepsTheClipboardTextExactly)
{
    CodeMax ed;
    // The clips hold a NUL, a tab and all three kinds of line end, mixed in the last one. A paste
    // that converted line ends or stopped at the NUL would alter them.
    const QString cases[] = {
        all("a\0b"),
        "<!-- one\r\n\ttwo -->\r\n<r/>",
        "lf\nonly\rcr\r\ncrlf",
    };
    for (const QString& clip : cases) {
        QApplication::clipboard()->setText(clip);
        ed.setText("[]");
        ed.setCaretPos(0, 1);
        ed.paste();
        EXPECT_EQ(ed.text(), "[" + clip + "]");
        EXPECT_EQ(ed.selText(), "") << "nothing is left selected";
        // Typing a character probes where the caret is: it must land between the pasted text and
        // the closing bracket.
        QTest::keyClicks(ed.scintilla(), "Z");
        EXPECT_EQ(ed.text(), "[" + clip + "Z]") << "the caret follows the pasted text";

        // The paste keys do the same; the selection is replaced; one undo step.
        ed.setText("[sel]");
        // Columns 1 to 4 cover "sel" without the brackets, so the result must equal that of the
        // paste at a bare caret.
        ed.setSel(Range{0, 1, 0, 4});
        QTest::keyClick(ed.scintilla(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(ed.text(), "[" + clip + "]");
        ed.undo();
        EXPECT_EQ(ed.text(), "[sel]");
    }

    // A paste keyed in while a macro records is part of the macro.
    QApplication::clipboard()->setText("p");
    ed.setText("");
    // Command 213 toggles recording: the first call starts it and the second ends it, with the
    // paste key in between.
    ed.executeCmd(213);
    QTest::keyClick(ed.scintilla(), Qt::Key_V, Qt::ControlModifier);
    ed.executeCmd(213);
    EXPECT_EQ(ed.text(), "p");
    CodeMax other;
    // Command 214 plays the macro in an editor that recorded nothing, which works because
    // recordings are held in a store shared by the editors.
    other.executeCmd(214);
    EXPECT_EQ(other.text(), "p");
    // The store outlives both editors, so it is emptied to keep the macro out of later tests.
    qv::editor::MacroStore::instance().clear();
}

TEST(CodeMaxText, CaretAndSelectionRanges)
{
    CodeMax ed;
    ed.setText("line0\nline1 long\nl2");
    ed.setCaretPos(1, 4);
    EXPECT_EQ(ed.caretPos().line, 1);
    EXPECT_EQ(ed.caretPos().col, 4);
    ed.setCaretPos(1, 999);  // past the line end: its end
    EXPECT_EQ(ed.caretPos().col, 10);
    ed.setCaretPos(50, 1);   // past the last line: the last line
    EXPECT_EQ(ed.caretPos().line, 2);

    const Range backwards{2, 1, 0, 3};  // anchor after the caret
    ed.setSel(backwards);
    EXPECT_TRUE(sameRange(ed.getSel(false), backwards));
    EXPECT_TRUE(sameRange(ed.getSel(true), Range{0, 3, 2, 1}));
    EXPECT_EQ(ed.caretPos().line, 0);
    EXPECT_EQ(ed.selText(), "e0\nline1 long\nl");
}

TEST(CodeMaxText, HighlightedLineMarksOneLine)
{
    CodeMax ed;
    ed.setText("a\nb\nc");
    // SCI_MARKERGET returns a bit mask of all the markers on a line, so the highlight's own bit is
    // picked out and other markers do not disturb the test.
    auto marked = [&](int line) {
        return (sci(ed, B::SCI_MARKERGET, line) & (1 << CodeMax::kHighlightMarker)) != 0;
    };
    ed.setHighlightedLine(1);
    EXPECT_EQ(ed.highlightedLine(), 1);
    EXPECT_TRUE(marked(1));
    ed.setHighlightedLine(2);
    EXPECT_FALSE(marked(1)) << "only one line is marked";
    EXPECT_TRUE(marked(2));
    ed.setHighlightedLine(-1);
    EXPECT_EQ(ed.highlightedLine(), -1);
    EXPECT_FALSE(marked(2));
    ed.setHighlightedLine(99);
    EXPECT_EQ(ed.highlightedLine(), -1) << "a line that does not exist is not marked";
}

TEST(CodeMaxText, UndoRedoAndCanStates)
{
    CodeMax ed;
    ed.setText("abc");
    EXPECT_FALSE(ed.canUndo());
    EXPECT_FALSE(ed.canRedo());
    EXPECT_FALSE(ed.canCut());
    EXPECT_FALSE(ed.canCopy());
    EXPECT_FALSE(ed.canDelete());
    ed.setSel(Range{0, 0, 0, 2});
    EXPECT_TRUE(ed.canCut());
    EXPECT_TRUE(ed.canCopy());
    EXPECT_TRUE(ed.canDelete());
    // Deleting needs a selection and writable text; the selection stays as it was, so the
    // read-only state alone turns canDelete off.
    ed.scintilla()->setReadOnly(true);
    EXPECT_FALSE(ed.canDelete());
    ed.scintilla()->setReadOnly(false);

    ed.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    EXPECT_TRUE(ed.canPaste());
    ed.cut();
    EXPECT_EQ(ed.text(), "c");
    EXPECT_TRUE(ed.canUndo());
    // Cutting "ab" left "c" with the caret before it. Moving the caret behind the c makes the
    // paste give "cab", which can be told from the starting "abc".
    ed.setCaretPos(0, 1);
    ed.paste();
    EXPECT_EQ(ed.text(), "cab");
    ed.undo();
    EXPECT_EQ(ed.text(), "c");
    EXPECT_TRUE(ed.canRedo());
    ed.redo();
    EXPECT_EQ(ed.text(), "cab");

    QApplication::clipboard()->clear();
    EXPECT_FALSE(ed.canPaste());
}

TEST(CodeMaxText, EmptyUndoBufferStopsUndoThere)
{
    CodeMax ed;
    // The signal is expected when canUndo or canRedo changes, not at each edit: one for the
    // replacement, one for emptying the record, one for the typed letter and one for undoing it.
    // setText("old") adds none, as there was nothing to undo before or after.
    QSignalSpy state(&ed, &CodeMax::undoStateChange);
    ed.setText("old");
    // Leaves the whole of "old" selected, so that setSelText replaces it all and the text becomes
    // just "new".
    ed.executeCmd(137);
    ed.setSelText("new");  // as the system replaces the text
    EXPECT_TRUE(ed.canUndo());
    EXPECT_EQ(state.count(), 1);
    ed.emptyUndoBuffer();
    EXPECT_FALSE(ed.canUndo());
    EXPECT_EQ(state.count(), 2) << "the undo state is reported as it changes";
    ed.undo();
    EXPECT_EQ(ed.text(), "new");

    ed.setCaretPos(0, 3);
    QTest::keyClicks(ed.scintilla(), "s");
    EXPECT_EQ(state.count(), 3);
    QTest::keyClick(ed.scintilla(), Qt::Key_Z, Qt::ControlModifier);
    // The first Ctrl+Z takes back the typed s. This one meets the emptied record, so it must
    // change nothing and send no further signal.
    QTest::keyClick(ed.scintilla(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ed.text(), "new") << "the user's Undo stops at the emptied record too";
    EXPECT_FALSE(ed.canUndo());
    EXPECT_TRUE(ed.canRedo());
    EXPECT_EQ(state.count(), 4);
}

// A text written in pieces over an old one ends as the new text whatever the two share;
// it is a change (revision, undo record emptied) exactly when the texts differ.
TEST(CodeMaxText, RewriteInPiecesEndsAsTheNewText)
{
    // The pairs cover growing and shrinking, equal texts, and a difference at the start, in the
    // middle or at the end. é and è are C3 A9 and C3 A8, so there the texts part inside a
    // character.
    const struct {
        QByteArray before, after;
    } cases[] = {
        {"", "<a/>"},        {"<a/>", ""},          {"<a/>", "<a/>"},          {"<a>x</a>", "<a>x</a>\r\n"},
        {"<a>x</a>\r\n", "<a>x</a>"}, {"<a>x</a>", "<a>y</a>"}, {"x<a/>", "y<a/>"}, {"caf\xC3\xA9", "caf\xC3\xA8!"},
    };
    for (const auto& c : cases) {
        // With no guess at the length, a guess too small and one too large.
        for (auto [piece, expected] : {std::pair{1, 0}, {2, 3}, {1, 1000}, {1000, 0}}) {
            SCOPED_TRACE(c.before.toStdString() + " -> " + c.after.toStdString() + " in " + std::to_string(piece) +
                         " expecting " + std::to_string(expected));
            CodeMax ed;
            // Typed over an empty text: an undo record to lose, or to keep.
            ed.setSelText(QString::fromUtf8(c.before));
            const bool couldUndo = ed.canUndo();
            const quint64 rev = ed.revision();
            QSignalSpy undoState(&ed, &CodeMax::undoStateChange);
            bool changed;
            {
                CodeMax::Rewrite rw(ed, expected);
                // A piece of 1 hands over multi-byte characters a byte at a time, while 1000 gives
                // the whole text at once. The last piece is cut to what remains, and an empty text
                // makes no append at all.
                for (qsizetype at = 0; at < c.after.size(); at += piece)
                    rw.append(QByteArrayView(c.after).sliced(at, std::min<qsizetype>(piece, c.after.size() - at)));
                changed = rw.finish();
            }
            EXPECT_EQ(ed.textUtf8(), c.after);
            EXPECT_EQ(changed, c.before != c.after);
            // The flag from finish, the revision and the undo record must agree: equal texts leave
            // all of them untouched, even though every byte was written again.
            EXPECT_EQ(ed.revision() != rev, changed);
            EXPECT_EQ(ed.canUndo(), changed ? false : couldUndo);
            // Emptying the record is reported once, and just when there was something in it: going
            // from "" to "<a/>" changes the text but sends nothing.
            EXPECT_EQ(undoState.count(), changed && couldUndo ? 1 : 0);
        }
    }
}

TEST(CodeMaxText, RewriteKeepsReadOnlyAndDropsBookmarksOnChange)
{
    CodeMax ed;
    ed.setText("<a>\r\n<b/>\r\n</a>");
    sci(ed, B::SCI_MARKERADD, 1, CodeMax::kBookmarkMarker);
    // The rewrite must get through although the user can't edit, and must leave the editor
    // read-only afterwards.
    ed.scintilla()->setReadOnly(true);
    {
        CodeMax::Rewrite rw(ed);
        rw.append("<a>\r\n<b/>\r\n</a>");
        EXPECT_FALSE(rw.finish());
    }
    EXPECT_NE(sci(ed, B::SCI_MARKERGET, 1) & (1 << CodeMax::kBookmarkMarker), 0) << "the same text: nothing lost";
    {
        // No finish() here: the destructor has to complete the rewrite, so the braces must close
        // before the text is checked.
        CodeMax::Rewrite rw(ed);
        rw.append("<a>\r\n<c/>\r\n</a>");
    }  // finished when it goes
    EXPECT_EQ(ed.text(), "<a>\r\n<c/>\r\n</a>");
    EXPECT_TRUE(ed.scintilla()->isReadOnly());
    EXPECT_EQ(sci(ed, B::SCI_MARKERGET, 1) & (1 << CodeMax::kBookmarkMarker), 0);
}

TEST(CodeMaxText, DisplayWhitespace)
{
    CodeMax ed;
    EXPECT_FALSE(ed.displayWhitespace());
    ed.setDisplayWhitespace(true);
    EXPECT_TRUE(ed.displayWhitespace());
    ed.setDisplayWhitespace(false);
    EXPECT_FALSE(ed.displayWhitespace());
}

TEST(CodeMaxFiles, OpenDecodesAndAMissingFileKeepsTheText)
{
    QTemporaryDir dir;
    // The file is closed when the local QFile goes out of scope, so its bytes are on disk before
    // the returned name is opened.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    CodeMax ed;
    // Each file needs its own decoding: a UTF-8 mark is dropped, FF FE announces little-endian
    // UTF-16, and a lone E9 before "<" is not valid UTF-8, so it is read as Latin-1. The zero
    // bytes of the UTF-16 file vanish in decoding, but the NUL in the last file is text and stays.
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf8.xml", "<a>\xC3\xA9</a>", QString::fromUtf8("<a>é</a>")},
        {"bom.xml", "\xEF\xBB\xBF<a/>", "<a/>"},
        {"latin1.xml", "<a>\xE9</a>", QString::fromUtf8("<a>é</a>")},
        {"utf16.xml", bytes("\xFF\xFE<\0a\0/\0>\0"), "<a/>"},
        {"nul.xml", bytes("<r>before\0after</r>\n"), all("<r>before\0after</r>\n")},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ed.openFile(write(c.name, c.bytes))) << c.name;
        EXPECT_EQ(ed.text(), c.text) << c.name;
    }

    ed.setText("keep me");
    EXPECT_FALSE(ed.openFile(dir.filePath("missing.xml")));
    // A directory exists but is no regular file, so it fails like the missing one and leaves the
    // text alone.
    EXPECT_FALSE(ed.openFile(dir.path()));
    EXPECT_EQ(ed.text(), "keep me");

    // Only a regular file is read: a FIFO would block the program.
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(ed.openFile(fifo));
    EXPECT_FALSE(ed.insertFile(fifo, Position{0, 0}));
    EXPECT_EQ(ed.text(), "keep me");

    const QString part = write("part.txt", bytes("X\0Y\n"));
    ed.setCaretPos(0, 7);
    ASSERT_TRUE(ed.insertFile(part, Position{0, 5}));
    EXPECT_EQ(ed.text(), all("keep X\0Y\nme"));
    EXPECT_EQ(ed.caretPos().line, 1) << "the caret keeps its place in the text";
    EXPECT_EQ(ed.caretPos().col, 2);
    EXPECT_EQ(ed.selText(), "");
    EXPECT_FALSE(ed.insertFile(dir.filePath("missing.txt"), Position{0, 0}));
    EXPECT_EQ(ed.text(), all("keep X\0Y\nme"));
}

TEST(CodeMaxProps, ColoursFontsAndStylesReachTheXmlStyles)
{
    CodeMax ed;
    ed.setLanguage("XML");
    // -1 stands for a colour that was not set.
    EXPECT_EQ(ed.color(14), -1);
    ed.setColor(14, 0x0000FF);  // comment: red in 0x00BBGGRR
    ed.setColor(22, 0x008000);  // element names
    EXPECT_EQ(ed.color(14), 0x0000FF);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETFORE, QsciLexerHTML::HTMLComment), 0x0000FF);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETFORE, QsciLexerHTML::Tag), 0x008000);

    ed.setFontSize(11.25);
    EXPECT_DOUBLE_EQ(ed.fontSize(), 11.25);
    // Scintilla counts fractional sizes in hundredths of a point, so 11.25 becomes 1125 and the
    // quarter point is not rounded away.
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETSIZEFRACTIONAL, QsciLexerHTML::Tag), 1125);
    ed.setFontName("Courier New");
    EXPECT_EQ(ed.fontName(), "Courier New");
    ed.setFontStyle(5, 2);  // comments italic
    EXPECT_EQ(ed.fontStyle(5), 2);
    EXPECT_TRUE(sci(ed, B::SCI_STYLEGETITALIC, QsciLexerHTML::HTMLComment));
    // Font styles apply per item: italic comments must not make the tags italic too.
    EXPECT_FALSE(sci(ed, B::SCI_STYLEGETITALIC, QsciLexerHTML::Tag));
    ed.setFontBold(true);
    EXPECT_TRUE(sci(ed, B::SCI_STYLEGETBOLD, QsciLexerHTML::Tag));
    ed.setFontStrike(true);
    EXPECT_TRUE(ed.fontStrike());
    ed.setFontStyle(3, 123456);  // any number is kept
    EXPECT_EQ(ed.fontStyle(3), 123456);

    // Without colouring every style shows as text.
    ed.setColorSyntax(false);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETFORE, QsciLexerHTML::HTMLComment), 0);
    // Turning colouring back on must restore the colour set earlier, so it has to be kept apart
    // from the control's styles, which were overwritten meanwhile.
    ed.setColorSyntax(true);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETFORE, QsciLexerHTML::HTMLComment), 0x0000FF);
}

TEST(CodeMaxProps, LineNumberingOptions)
{
    CodeMax ed;
    ed.setText("a\nb\nc");
    EXPECT_TRUE(ed.lineNumbering());
    EXPECT_GT(sci(ed, B::SCI_GETMARGINWIDTHN, 0), 0);
    ed.setLineNumbering(false);
    EXPECT_EQ(sci(ed, B::SCI_GETMARGINWIDTHN, 0), 0);
    ed.setLineNumbering(true);

    // Reads the label drawn in the margin, as the numbers are margin text here. Scintilla returns
    // the length and adds no terminator, so the buffer is cut to that length.
    auto label = [&](int line) {
        QByteArray buf(64, '\0');
        const long n = ed.scintilla()->SendScintilla(B::SCI_MARGINGETTEXT, (unsigned long)line,
                                                     static_cast<void*>(buf.data()));
        return QString::fromUtf8(buf.left(int(n)));
    };
    ed.setLineNumberStart(10);
    ed.setLineNumberStyle(2);  // hexadecimal
    EXPECT_EQ(ed.lineNumberStart(), 10);
    EXPECT_EQ(ed.lineNumberStyle(), 2);
    EXPECT_EQ(label(0), "A");
    EXPECT_EQ(label(2), "C");

    ed.setLeftMargin(false);
    EXPECT_FALSE(ed.leftMargin());
    // Margin 0 holds the line numbers and margin 1 the left margin, so each can be hidden without
    // the other.
    EXPECT_EQ(sci(ed, B::SCI_GETMARGINWIDTHN, 1), 0);
    ed.setSelBounds(false);
    EXPECT_FALSE(ed.selBounds());
    ed.setLineToolTips(false);
    EXPECT_FALSE(ed.lineToolTips());
}

TEST(CodeMaxProps, NumberMarginFollowsTheLinesTypedAndUndone)
{
    CodeMax ed;
    ed.setText("1\n2\n3\n4\n5\n6\n7\n8\n9");
    const long narrow = sci(ed, B::SCI_GETMARGINWIDTHN, 0);
    // The end of the ninth line, so that Return makes the tenth and the widest number grows from
    // one digit to two.
    ed.setCaretPos(8, 1);
    QTest::keyClick(ed.scintilla(), Qt::Key_Return);
    EXPECT_GT(sci(ed, B::SCI_GETMARGINWIDTHN, 0), narrow) << "line 10 needs a second digit";
    ed.undo();
    EXPECT_EQ(sci(ed, B::SCI_GETMARGINWIDTHN, 0), narrow);
}

// A long text in an editor shown at a small size, scrolled down and to the right.
class CodeMaxView : public ::testing::Test {
protected:
    CodeMax ed;
    void SetUp() override
    {
        QString t;
        // 200 lines of over 300 characters overflow a 300 by 120 window both ways, so the view can
        // scroll down and to the right.
        for (int i = 0; i < 200; ++i)
            t += QString("line %1 ").arg(i) + QString(300, 'x') + "\r\n";
        ed.setText(t);
        ed.resize(300, 120);
        ed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
        // A caret this far into the text forces the view to scroll. The assertions after it make
        // sure it did, as otherwise the tests on kept or reset offsets would hold trivially.
        ed.setSel(Range{120, 250, 121, 260});
        ASSERT_GT(firstLine(), 0);
        ASSERT_GT(xOffset(), 0);
    }
    long firstLine() { return sci(ed, B::SCI_GETFIRSTVISIBLELINE); }
    long xOffset() { return sci(ed, B::SCI_GETXOFFSET); }
    bool caretLineShown()
    {
        const long line = ed.caretPos().line;
        return line >= firstLine() && line < firstLine() + sci(ed, B::SCI_LINESONSCREEN);
    }
};

TEST_F(CodeMaxView, ViewPropertiesSpaceTheLinesAndMoveNoView)
{
    EXPECT_EQ(ed.viewProperty1(), 0);
    EXPECT_EQ(ed.viewProperty2(), 0);
    const long height = sci(ed, B::SCI_TEXTHEIGHT);
    ed.setViewProperty1(3);
    ed.setViewProperty2(2);
    EXPECT_EQ(ed.viewProperty1(), 3);
    EXPECT_EQ(ed.viewProperty2(), 2);
    // Both properties add to the height of a line: 3 and 2 make it 5 pixels taller.
    EXPECT_EQ(sci(ed, B::SCI_TEXTHEIGHT), height + 5);

    // A layout: a new size, and the properties set back to 0.
    ed.resize(320, 140);
    QApplication::processEvents();
    // Taken after the resize has settled, so that the comparison below shows just the effect of
    // the two properties.
    const long top = firstLine(), x = xOffset();
    ASSERT_GT(top, 0);
    ed.setViewProperty1(0);
    ed.setViewProperty2(0);
    QApplication::processEvents();
    EXPECT_EQ(firstLine(), top) << "the layout keeps the scroll position";
    EXPECT_EQ(xOffset(), x);
    EXPECT_TRUE(caretLineShown());
    EXPECT_EQ(sci(ed, B::SCI_TEXTHEIGHT), height);

    // Values out of range are clamped, not refused: -4 becomes 0 and 1048576 becomes 100.
    ed.setViewProperty1(-4);
    ed.setViewProperty2(1 << 20);
    EXPECT_EQ(ed.viewProperty1(), 0);
    EXPECT_EQ(ed.viewProperty2(), 100);
    EXPECT_EQ(firstLine(), top);
}

TEST_F(CodeMaxView, ResetViewGoesToTheStartWithNothingSelected)
{
    QSignalSpy sel(&ed, &CodeMax::selChange);
    ed.resetView();
    EXPECT_TRUE(sameRange(ed.getSel(false), Range{0, 0, 0, 0}));
    EXPECT_EQ(ed.selText(), "");
    EXPECT_EQ(firstLine(), 0);
    EXPECT_EQ(xOffset(), 0);
    // The caret, the anchor and the scroll position all move, yet listeners must hear of one
    // change.
    EXPECT_EQ(sel.count(), 1);
}

TEST(CodeMaxSignals, SelChangeOnEveryMoveAndNoPropsChangeFromCode)
{
    CodeMax ed;
    QSignalSpy sel(&ed, &CodeMax::selChange);
    QSignalSpy props(&ed, &CodeMax::propsChange);
    ed.setText("abc\ndef");
    ed.setCaretPos(1, 2);
    EXPECT_GE(sel.count(), 1);
    // The number of signals up to here is left open; clearing them lets the counts below be exact.
    sel.clear();
    ed.setCaretPos(1, 2);
    EXPECT_EQ(sel.count(), 0) << "no change, no notification";
    // Both ends of the selection move, but that is reported once.
    ed.setSel(Range{0, 0, 1, 1});
    EXPECT_EQ(sel.count(), 1);
    QTest::keyClick(ed.scintilla(), Qt::Key_Right);
    EXPECT_EQ(sel.count(), 2) << "a move by the user";

    ed.setColor(4, 0x123456);
    ed.setFontName("Monospace");
    ed.setFontSize(9.5);
    ed.setFontBold(true);
    ed.setFontStyle(0, 1);
    ed.setLineNumbering(false);
    ed.setLineNumberStart(0);
    ed.setSelBounds(false);
    ed.setLanguage("XML");
    ed.setColorSyntax(false);
    // Properties set by code must stay silent, so propsChange can't answer a program's own
    // settings.
    EXPECT_EQ(props.count(), 0);
}

TEST(CodeMaxSignals, HighlightClearedOnTheUsersEditOnly)
{
    CodeMax ed;
    QSignalSpy cleared(&ed, &CodeMax::highlightCleared);
    // The editor just reports the user's edit; removing the mark is up to whoever listens, and
    // this handler plays that part.
    QObject::connect(&ed, &CodeMax::highlightCleared, &ed, [&] { ed.setHighlightedLine(-1); });
    ed.setText("<a>\n<b>\n");
    ed.setHighlightedLine(1);
    ed.setSelText("x");
    ed.setText("<a>\n<b>\n");
    EXPECT_EQ(cleared.count(), 0) << "the system's changes keep the mark";
    EXPECT_EQ(ed.highlightedLine(), 1);
    QTest::keyClicks(ed.scintilla(), "z");
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(ed.highlightedLine(), -1);
}

TEST(CodeMaxSignals, MouseDownAndGotFocus)
{
    CodeMax ed;
    ed.resize(300, 200);
    ed.setText("abc");
    QSignalSpy mouse(&ed, &CodeMax::mouseDown);
    QTest::mousePress(ed.scintilla()->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(60, 5));
    QTest::mouseRelease(ed.scintilla()->viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(60, 5));
    QTest::mousePress(ed.scintilla()->viewport(), Qt::MiddleButton, Qt::ControlModifier, QPoint(61, 6));
    ASSERT_EQ(mouse.count(), 2);
    // The arguments are button, modifiers, x and y. Right with Shift gives 2 and 1, middle with
    // Ctrl gives 4 and 2, and the release in between adds no signal.
    EXPECT_EQ(mouse[0], (QList<QVariant>{2, 1, 60, 5}));
    EXPECT_EQ(mouse[1], (QList<QVariant>{4, 2, 61, 6}));

    QSignalSpy focus(&ed, &CodeMax::gotFocus);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    // Sent straight to the inner control, as this editor is not shown and could not get real focus
    // from the window system.
    QApplication::sendEvent(ed.scintilla(), &in);
    EXPECT_EQ(focus.count(), 1);
}
