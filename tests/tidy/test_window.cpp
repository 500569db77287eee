// The Tidy commands of the main window's Tools menu, with the real runner and Tidy.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "core/document.h"
#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "tests/support/mainwindowtest.h"
#include "tests/tidy/tidytesthost.h"
#include "tidy/frmconvrtr.h"
#include "tidy/tidyopfrm.h"

namespace {

// Triggers mnuxmlmode after the base set-up, so each test starts from that mode with the window
// ready.
class Window : public qvtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        w.mnuxmlmode->trigger();
    }
    // Asks relative to the parent, so the answer does not depend on whether the main window itself
    // is on screen.
    bool barShown() const { return w.ProgressBar1->isVisibleTo(w.ProgressBar1->parentWidget()); }
};

}  // namespace

TEST_F(Window, ConvertAndTidyFromTheToolsMenu)
{
    // The p and br are left open on purpose, so that a br closed as XHTML wants it shows that the
    // text went through Tidy.
    w.CodeMax1->setText("<html><title>t</title><p>one<br>two");
    w.mnucleancod->trigger();
    // A QPointer turns null when the dialog is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<frmconvrtr> d = w.tidy().convertDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->parentWidget(), &w);
    d->Combo1->setCurrentText("html");
    d->Combo2->setCurrentText("Well-formed xhtml");
    d->OKButton->click();
    // No event loop has run since the click, so the run cannot have ended yet and the bar must
    // still show.
    EXPECT_TRUE(barShown());
    EXPECT_TRUE(w.tidy().Timer1->isActive());
    ASSERT_TRUE(tidytest::waitFor([&] { return !w.tidy().pending(); }));
    EXPECT_TRUE(w.CodeMax1->text().contains("<br />")) << w.CodeMax1->text().toStdString();
    EXPECT_FALSE(barShown());
    EXPECT_TRUE(msgs.shown.empty());
    EXPECT_TRUE(tidytest::waitFor([&] { return d.isNull(); })) << "discarded when it closes";
    // A new one each time.
    w.mnucleancod->trigger();
    EXPECT_TRUE(w.tidy().convertDialog());
    // The choice of html made above is not carried over; the new dialog starts at xml again.
    EXPECT_EQ(w.tidy().convertDialog()->Combo1->currentText(), "xml");
    w.tidy().convertDialog()->CancelButton->click();
}

TEST_F(Window, TheResultReplacesTheTextWhileTheTreeShows)
{
    w.CodeMax1->setText("<root><a>1</a></root>");
    w.mnucleancod->trigger();
    w.tidy().convertDialog()->OKButton->click();
    // Switches the view while the run is still pending, so the result arrives with the tree in
    // front.
    w.mnunormalmod->trigger();
    ASSERT_EQ(w.tabIndex(), 0);
    // Taken after the switch and before the result, so a later difference could only come from the
    // run.
    const QString tree = mymod::xmldoc().xml();
    ASSERT_TRUE(tidytest::waitFor([&] { return !w.tidy().pending(); }));
    // Tidy lays the text out anew, so it must differ while the element inside stays intact.
    EXPECT_NE(w.CodeMax1->text(), "<root><a>1</a></root>");
    EXPECT_TRUE(w.CodeMax1->text().contains("<a>1</a>"));
    EXPECT_EQ(mymod::xmldoc().xml(), tree) << "the view switch reconciles them later";
}

TEST_F(Window, ConvertAndTidyOptionsFromTheToolsMenu)
{
    w.mnuCleaningOptions->trigger();
    QPointer<tidyopfrm> d = w.tidy().optionsDialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(d->parentWidget(), &w);
    d->CancelButton->click();
    // Cancel must destroy this dialog too, and the wait leaves time for a deletion that happens in
    // the event loop.
    EXPECT_TRUE(tidytest::waitFor([&] { return d.isNull(); }));
}
