// Loading into the DOM, the parse-error message and the well-formedness check.
#include <gtest/gtest.h>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "core/document.h"
#include "tests/support/testutil.h"

// Each test starts from the start-up document: a root named "Element", shown as a single tree item
// with tab 0 in front. The recorder is built before the window, so it catches messages from the
// start on.
class Loading : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    mainfrm w;
    void SetUp() override { w.core().prelodr(QString()); }
};

TEST_F(Loading, MessageLayoutToTheCharacter)
{
    w.CodeMax1->setText("<a>\r\n<b>\r\n</a>");
    EXPECT_TRUE(w.core().xmlerr(true, false));
    ASSERT_EQ(msgs.shown.size(), 1u);
    const auto& m = msgs.shown[0];
    EXPECT_EQ(m.title, "Quorvel XML Editor");
    EXPECT_EQ(m.icon, qv::ui::Icon::Exclamation);
    EXPECT_EQ(m.buttons, qv::ui::Buttons::OK);
    // Reason, position and source text are taken from the parser's own error, so the test fixes
    // the layout of the message and not the parser's wording.
    const qv::dom::ParseError& e = w.core().chkdoc().parseError();
    EXPECT_EQ(e.line, 3);
    EXPECT_EQ(m.text, "Error!\r\n\r\nPossible Reason:  " + e.reason + "\r\nLine              :  3\r\n" +
                          "Line Position :  " + QString::number(e.linepos) + "\r\nSource Text :  " + e.srcText);
    const QStringList lines = m.text.split("\r\n");
    // The six lines are the heading, an empty one, the reason, the line, the position and the
    // source text.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[3].startsWith("Line" + QString(14, ' ') + ":  "));
}

TEST_F(Loading, ErrorMovesCaretAndHighlightsLine)
{
    w.CodeMax1->setText("<a>\n<b>\n</a>\n");
    EXPECT_TRUE(w.core().xmlerr(true, false));
    EXPECT_TRUE(w.core().xmlbad);
    EXPECT_EQ(w.CodeMax1->highlightedLine(), 2);
    EXPECT_EQ(w.CodeMax1->caretPos().line, 2);

    // Without the message the line is still marked.
    w.CodeMax1->setText("<a>\n</b>");
    msgs.shown.clear();
    EXPECT_TRUE(w.core().xmlerr(false, false));
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_EQ(w.CodeMax1->highlightedLine(), 1);
}

TEST_F(Loading, EmptyTextIsNotWellFormed)
{
    w.CodeMax1->setText(QString());
    EXPECT_TRUE(w.core().xmlerr(true, false));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("\r\nLine              :  0\r\nLine Position :  0\r\n"));
    EXPECT_EQ(w.CodeMax1->highlightedLine(), -1);
}

TEST_F(Loading, CheckForErrorsOnGoodText)
{
    // A bad text is checked first, without a message, to leave a highlight that the good check
    // must then clear.
    w.CodeMax1->setText("<a>\n</b>");
    w.core().xmlerr(false, false);
    ASSERT_EQ(w.CodeMax1->highlightedLine(), 1);
    w.CodeMax1->setText("<a/>");
    w.core().mnuchlxmler_Click();
    EXPECT_FALSE(w.core().xmlbad);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].text, "No Errors found");
    EXPECT_EQ(msgs.shown[0].icon, qv::ui::Icon::Exclamation);
    EXPECT_EQ(w.CodeMax1->highlightedLine(), -1);
    // The check never touches the shared DOM.
    EXPECT_EQ(mymod::xmldoc().documentElement()->nodeName(), "Element");
}

// The DOM is emptied by the failed load while the tree keeps its old item, so after a failure the
// two no longer match.
TEST_F(Loading, LoadXmlFailureLeavesViewAndTree)
{
    EXPECT_FALSE(w.core().LoadXml("<a>"));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.startsWith("Error!\r\n"));
    EXPECT_EQ(w.tabIndex(), 0);
    EXPECT_EQ(w.TreeView1->count(), 1);
    EXPECT_EQ(mymod::xmldoc().xml(), QString()) << "a failed load leaves the DOM empty";
}

TEST_F(Loading, FileThatDoesNotParseOpensInTheText)
{
    const QString f = scratch.path("bad.xml");
    qvtest::writeFile(f, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>caf\xe9\n<b></a>\n");
    EXPECT_FALSE(w.core().Loadpathxml(f));
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_TRUE(w.core().xmlbad);
    EXPECT_TRUE(w.CodeMax1->text().contains(QString::fromUtf8("café"))) << "shown in its declared encoding";
    EXPECT_EQ(w.CodeMax1->highlightedLine(), 2);
    EXPECT_EQ(msgs.shown.size(), 1u);
}

TEST_F(Loading, FileInAnotherEncodingLoads)
{
    const QString f = scratch.path("latin.xml");
    // The bytes E9 and FC are é and ü in Latin-1. One sits in an attribute and one in the content,
    // so both paths through the parser are checked.
    qvtest::writeFile(f, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a t=\"\xe9\">\xfc</a>\n");
    ASSERT_TRUE(w.core().Loadpathxml(f));
    qv::dom::Node* a = mymod::xmldoc().documentElement();
    EXPECT_EQ(a->text(), QString::fromUtf8("ü"));
    EXPECT_EQ(a->getAttribute("t"), QString::fromUtf8("é"));
    EXPECT_EQ(w.TreeView1->item(2)->text(), QString::fromUtf8("ü"));
}

TEST_F(Loading, MissingFileTakesTheFailureBranch)
{
    // This text is there to be lost: the failure branch moves to the text tab, which is filled
    // from the DOM.
    w.CodeMax1->setText("kept?");
    EXPECT_FALSE(w.core().Loadpathxml(scratch.path("none.xml")));
    EXPECT_EQ(w.tabIndex(), 1);
    EXPECT_TRUE(w.core().xmlbad);
    EXPECT_EQ(w.CodeMax1->text(), QString()) << "the switch left the empty DOM's text";
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("none.xml' could not be opened:\r\nNo such file or directory"))
        << msgs.shown[0].text.toStdString();
    // A folder says so too.
    msgs.shown.clear();
    // The path exists but can't be read as a document, so the message must differ from the one for
    // a missing file.
    EXPECT_FALSE(w.core().Loadpathxml(scratch.temp()));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(msgs.shown[0].text.contains("folder")) << msgs.shown[0].text.toStdString();
}
