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

#include "platform/editor/codemax.h"

using qv::editor::CodeMax;
using qv::editor::Position;
using qv::editor::Range;
using B = QsciScintillaBase;

namespace {
bool sameRange(const Range& a, const Range& b)
{
    return a.startLine == b.startLine && a.startCol == b.startCol && a.endLine == b.endLine &&
           a.endCol == b.endCol;
}
long sci(CodeMax& ed, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return ed.scintilla()->SendScintilla(msg, w, l);
}
}  // namespace

TEST(CodeMaxText, SetTextReplacesAllAndStartsAFreshUndoRecord)
{
    CodeMax ed;
    EXPECT_EQ(ed.lineCount(), 1) << "an empty text has one line";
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
    ed.setSel(Range{0, 6, 0, 11});
    ed.setSelText("there");
    EXPECT_EQ(ed.text(), "hello there");
    EXPECT_EQ(ed.selText(), "there");

    // No selection: inserted at the caret, still selected; multi-byte text counts characters.
    ed.setText("éé x");
    ed.setCaretPos(0, 2);
    ed.setSelText("ü\nz");
    EXPECT_EQ(ed.text(), "ééü\nz x");
    EXPECT_EQ(ed.selText(), "ü\nz");
    EXPECT_TRUE(sameRange(ed.getSel(true), Range{0, 2, 1, 1}));

    // One undo step takes the whole replacement back.
    ed.setText("abc def");
    ed.setSel(Range{0, 0, 0, 3});
    ed.setSelText("XYZW");
    ed.undo();
    EXPECT_EQ(ed.text(), "abc def");
    EXPECT_FALSE(ed.canUndo());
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
    ed.setSel(Range{0, 0, 0, 2});
    EXPECT_TRUE(ed.canCut());
    EXPECT_TRUE(ed.canCopy());

    ed.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "ab");
    EXPECT_TRUE(ed.canPaste());
    ed.cut();
    EXPECT_EQ(ed.text(), "c");
    EXPECT_TRUE(ed.canUndo());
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
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    CodeMax ed;
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"utf8.xml", "<a>\xC3\xA9</a>", QString::fromUtf8("<a>é</a>")},
        {"bom.xml", "\xEF\xBB\xBF<a/>", "<a/>"},
        {"latin1.xml", "<a>\xE9</a>", QString::fromUtf8("<a>é</a>")},
        {"utf16.xml", QByteArray("\xFF\xFE<\0a\0/\0>\0", 10), "<a/>"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ed.openFile(write(c.name, c.bytes))) << c.name;
        EXPECT_EQ(ed.text(), c.text) << c.name;
    }

    ed.setText("keep me");
    EXPECT_FALSE(ed.openFile(dir.filePath("missing.xml")));
    EXPECT_FALSE(ed.openFile(dir.path()));
    EXPECT_EQ(ed.text(), "keep me");

    const QString part = write("part.txt", "XY\n");
    ASSERT_TRUE(ed.insertFile(part, Position{0, 5}));
    EXPECT_EQ(ed.text(), "keep XY\nme");
    EXPECT_FALSE(ed.insertFile(dir.filePath("missing.txt"), Position{0, 0}));
    EXPECT_EQ(ed.text(), "keep XY\nme");
}

TEST(CodeMaxProps, ColoursFontsAndStylesReachTheXmlStyles)
{
    CodeMax ed;
    ed.setLanguage("XML");
    EXPECT_EQ(ed.color(14), -1);
    ed.setColor(14, 0x0000FF);  // comment: red in 0x00BBGGRR
    ed.setColor(22, 0x008000);  // element names
    EXPECT_EQ(ed.color(14), 0x0000FF);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETFORE, QsciLexerHTML::HTMLComment), 0x0000FF);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETFORE, QsciLexerHTML::Tag), 0x008000);

    ed.setFontSize(11.25);
    EXPECT_DOUBLE_EQ(ed.fontSize(), 11.25);
    EXPECT_EQ(sci(ed, B::SCI_STYLEGETSIZEFRACTIONAL, QsciLexerHTML::Tag), 1125);
    ed.setFontName("Courier New");
    EXPECT_EQ(ed.fontName(), "Courier New");
    ed.setFontStyle(5, 2);  // comments italic
    EXPECT_EQ(ed.fontStyle(5), 2);
    EXPECT_TRUE(sci(ed, B::SCI_STYLEGETITALIC, QsciLexerHTML::HTMLComment));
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
    EXPECT_EQ(sci(ed, B::SCI_GETMARGINWIDTHN, 1), 0);
    ed.setSelBounds(false);
    EXPECT_FALSE(ed.selBounds());
    ed.setLineToolTips(false);
    EXPECT_FALSE(ed.lineToolTips());
}

TEST(CodeMaxProps, ViewProperties)
{
    CodeMax ed;
    ed.resize(300, 120);
    QString t;
    for (int i = 0; i < 200; ++i)
        t += QString("line %1 ").arg(i) + QString(300, 'x') + "\n";
    ed.setText(t);
    ed.setViewProperty1(50);
    EXPECT_EQ(ed.viewProperty1(), 50);
    ed.setViewProperty2(40);
    EXPECT_EQ(ed.viewProperty2(), 40);
    ed.setViewProperty1(0);
    ed.setViewProperty2(0);
    EXPECT_EQ(ed.viewProperty1(), 0);
    EXPECT_EQ(ed.viewProperty2(), 0);
}

TEST(CodeMaxSignals, SelChangeOnEveryMoveAndNoPropsChangeFromCode)
{
    CodeMax ed;
    QSignalSpy sel(&ed, &CodeMax::selChange);
    QSignalSpy props(&ed, &CodeMax::propsChange);
    ed.setText("abc\ndef");
    ed.setCaretPos(1, 2);
    EXPECT_GE(sel.count(), 1);
    sel.clear();
    ed.setCaretPos(1, 2);
    EXPECT_EQ(sel.count(), 0) << "no change, no notification";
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
    EXPECT_EQ(props.count(), 0);
}

TEST(CodeMaxSignals, HighlightClearedOnTheUsersEditOnly)
{
    CodeMax ed;
    QSignalSpy cleared(&ed, &CodeMax::highlightCleared);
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
    EXPECT_EQ(mouse[0], (QList<QVariant>{2, 1, 60, 5}));
    EXPECT_EQ(mouse[1], (QList<QVariant>{4, 2, 61, 6}));

    QSignalSpy focus(&ed, &CodeMax::gotFocus);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(ed.scintilla(), &in);
    EXPECT_EQ(focus.count(), 1);
}
