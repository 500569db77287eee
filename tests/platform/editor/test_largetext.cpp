// The editor control on large texts: colouring in slices, very long lines, and the
// accessibility layer while no client listens.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/codemax.h"

using qv::editor::CodeMax;
using qv::editor::Range;
using B = QsciScintillaBase;

namespace {

long sci(CodeMax& ed, unsigned int msg, unsigned long w = 0, long l = 0)
{
    return ed.scintilla()->SendScintilla(msg, w, l);
}

int styleAt(CodeMax& ed, long pos)
{
    return int(sci(ed, B::SCI_GETSTYLEAT, pos));
}

// Whether two styles draw alike.
bool lookAlike(CodeMax& ed, int a, int b)
{
    for (unsigned int msg : {B::SCI_STYLEGETFORE, B::SCI_STYLEGETBACK, B::SCI_STYLEGETSIZEFRACTIONAL,
                             B::SCI_STYLEGETBOLD, B::SCI_STYLEGETITALIC, B::SCI_STYLEGETVISIBLE})
        if (sci(ed, msg, a) != sci(ed, msg, b))
            return false;
    return true;
}

// Runs the event loop until done() holds, for at most ten seconds.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

class LargeText : public ::testing::Test {
protected:
    CodeMax ed;
    void SetUp() override
    {
        ed.setLanguage("XML");
        ed.resize(400, 300);
        ed.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ed));
    }
    void paint() { ed.scintilla()->viewport()->repaint(); }
    bool colouring() { return sci(ed, B::SCI_GETLEXER) == QsciScintillaBase::SCLEX_XML; }
    // Line 1 is <a v="..."/> with n characters in the value.
    static QByteArray withLongLine(long n)
    {
        return "<r/>\r\n<a v=\"" + QByteArray(n, 'x') + "\"/>\r\n<b/>\r\n";
    }
    long lineStart(int line) { return sci(ed, B::SCI_POSITIONFROMLINE, line); }
};

}  // namespace

TEST_F(LargeText, ColouringStylesWhatIsShownInSlices)
{
    QByteArray text;
    for (int i = 0; i < 200000; ++i)
        text += "<r a=\"1\">t</r>\r\n";
    text += "<last/>";
    ed.setTextUtf8(text);
    const quint64 revision = ed.revision();
    ed.setCaretPos(200000, 0);
    paint();
    EXPECT_LT(sci(ed, B::SCI_GETENDSTYLED), text.size())
        << "the first paint at the end does not style the whole text";

    const long tag = text.size() - 5;  // the "last" of <last/>
    EXPECT_TRUE(waitFor([&] { return styleAt(ed, tag) == QsciLexerHTML::Tag; }))
        << "what is shown gets its colours between events";
    EXPECT_EQ(ed.revision(), revision) << "styling is no change of the text";
}

TEST_F(LargeText, LongLineAlternatesLookAlikeStylesAndPausesTheColouring)
{
    const QByteArray text = "<r/>\r\n<a v=\"" + QByteArray(300000, 'x') + "\xC3\xA9\xC3\xA9\"/>";
    ed.setTextUtf8(text);
    EXPECT_EQ(ed.textUtf8(), text);
    EXPECT_FALSE(colouring());
    EXPECT_EQ(ed.language(), "XML") << "the properties stay as set";
    EXPECT_TRUE(ed.colorSyntax());

    const long start = lineStart(1);
    const int a = styleAt(ed, start + 100), b = styleAt(ed, start + 101);
    EXPECT_NE(a, b) << "each character is measured alone";
    EXPECT_EQ(styleAt(ed, start + 102), a);
    EXPECT_TRUE(lookAlike(ed, a, b));
    EXPECT_EQ(styleAt(ed, 1), 0) << "short lines keep the plain style";
    const long e = start + 6 + 300000;  // the two bytes of the first e acute
    EXPECT_EQ(styleAt(ed, e), styleAt(ed, e + 1)) << "a character's bytes share one style";
    EXPECT_NE(styleAt(ed, e + 1), styleAt(ed, e + 2));

    // Typed characters go into the line; a larger insertion is styled like the rest.
    ed.setCaretPos(1, 10);
    QTest::keyClicks(ed.scintilla(), "z");
    ed.setSel(Range{1, 20, 1, 20});
    ed.setSelText(QString(1000, 'y'));
    paint();
    const long y = start + 20 + 500;
    EXPECT_NE(styleAt(ed, y), styleAt(ed, y + 1));
    EXPECT_EQ(ed.textUtf8().mid(start + 10, 1), "z");
    EXPECT_FALSE(colouring());

    // Without the long line the colours come back.
    ed.setSel(Range{1, 0, 1, 1 << 30});
    ed.setSelText("<b/>");
    EXPECT_TRUE(colouring());
    EXPECT_TRUE(waitFor([&] {
        paint();
        return styleAt(ed, lineStart(1) + 1) == QsciLexerHTML::Tag;  // the b of <b/>
    }));
}

TEST_F(LargeText, LinesJoinedIntoALongOneAndTextReplacedFollow)
{
    // Two lines of 100000 bytes each are short; joined, they make one long line.
    const QByteArray half(100000, 'x');
    ed.setTextUtf8("<a v=\"" + half + "\r\n" + half + "\"/>");
    EXPECT_TRUE(colouring());
    ed.setSel(Range{0, 100006, 1, 0});
    ed.executeCmd(195);
    ASSERT_EQ(ed.lineCount(), 1);
    EXPECT_FALSE(colouring());
    for (long p : {1000L, 150000L})
        EXPECT_NE(styleAt(ed, p), styleAt(ed, p + 1)) << p;
    ed.undo();
    EXPECT_TRUE(colouring());

    ed.setTextUtf8(withLongLine(200000));
    EXPECT_FALSE(colouring());
    ed.setText("<short/>");
    EXPECT_TRUE(colouring());
    EXPECT_EQ(styleAt(ed, 0), 0) << "no style of the long line is left";

    // A change made past the control's own operations (a drop, an input method) is seen
    // at once in the revision, and by the rest once the events run.
    const QByteArray line = withLongLine(200000);
    const quint64 revision = ed.revision();
    ed.scintilla()->SendScintilla(B::SCI_INSERTTEXT, 0UL, line.constData());
    EXPECT_GT(ed.revision(), revision);
    EXPECT_TRUE(waitFor([&] { return !colouring(); }));
}

TEST_F(LargeText, VeryLongLineShowsItsStartAndItsEnd)
{
    const long n = 5L << 20;
    ed.setTextUtf8(withLongLine(n));
    const long start = lineStart(1), end = sci(ed, B::SCI_GETLINEENDPOSITION, 1);
    auto shown = [&](long pos) { return sci(ed, B::SCI_STYLEGETVISIBLE, styleAt(ed, pos)) != 0; };
    EXPECT_TRUE(shown(start));
    EXPECT_TRUE(shown(start + 1000));
    EXPECT_FALSE(shown(start + n / 2)) << "the middle is kept but not drawn";
    EXPECT_TRUE(shown(end - 1)) << "the end of the line shows";
    EXPECT_TRUE(shown(end - 1000));
    EXPECT_EQ(ed.textUtf8().size(), n + 23);

    // The caret goes anywhere along it; columns are characters.
    ed.setCaretPos(1, 1 << 30);
    EXPECT_EQ(ed.caretPos().col, n + 9);
    paint();
    ed.setCaretPos(1, int(n / 2));
    EXPECT_EQ(ed.caretPos().col, n / 2);
    QTest::keyClicks(ed.scintilla(), "q");
    EXPECT_EQ(ed.textUtf8().at(start + n / 2), 'q');
}

TEST_F(LargeText, AccessibilityLayerFollowsTheClients)
{
    ed.setText(QString::fromUtf8("\xC3\xA9\nabc"));
    auto iface = [&] { return QAccessible::queryAccessibleInterface(ed.scintilla()); };
    ASSERT_NE(iface(), nullptr);
    EXPECT_EQ(iface()->textInterface(), nullptr) << "no client: a plain interface";
    // Nor does QScintilla hear of a change after it is made: it would convert the text
    // and count characters up to it for nobody.
    QSignalSpy heard(ed.scintilla(), &QsciScintilla::textChanged);
    QTest::keyClicks(ed.scintilla(), "a");
    EXPECT_EQ(heard.count(), 0);

    QAccessible::setActive(true);
    ASSERT_NE(iface()->textInterface(), nullptr) << "a client: the text is told";
    EXPECT_EQ(iface()->textInterface()->characterCount(), 6);
    QTest::keyClicks(ed.scintilla(), "b");
    EXPECT_EQ(heard.count(), 1);
    // Changes are still seen as such while the layer listens to every notice.
    QSignalSpy cleared(&ed, &CodeMax::highlightCleared);
    ed.setHighlightedLine(1);
    const quint64 revision = ed.revision();
    ed.setCaretPos(1, 3);
    QTest::keyClick(ed.scintilla(), Qt::Key_Return);
    EXPECT_GT(ed.revision(), revision);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(ed.lineCount(), 3);
    CodeMax other;
    EXPECT_NE(QAccessible::queryAccessibleInterface(other.scintilla())->textInterface(), nullptr);

    QAccessible::setActive(false);
    EXPECT_EQ(iface()->textInterface(), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(other.scintilla())->textInterface(), nullptr);
}
