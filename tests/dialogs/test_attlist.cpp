// The attribute list of Node Properties and the Attribute Name and Value dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "dialogs/attpropfrm.h"
#include "dialogs/propfrm.h"
#include "tests/dialogs/dlgtest.h"
#include "tests/support/testutil.h"

namespace {

// Opens Node Properties on an element with three attributes and works it through real clicks. The
// attribute dialog is answered by scripts queued in modal, which must be queued before the click
// that opens it, and message boxes are recorded, so no test waits for a user. The rows are a
// working copy: the element changes only when OKButton is clicked. dlg is declared last and so is
// destroyed first, while the host it refers to still exists.
class AttList : public ::testing::Test {
protected:
    dlgtest::Host host;
    qvtest::MessageRecorder messages;
    dlgtest::ModalScript modal;
    std::unique_ptr<Propfrm> dlg;

    void SetUp() override
    {
        // A failed assertion here makes the test framework skip the test body, so no test runs
        // against a dialog that was not built.
        ASSERT_TRUE(host.load("<r a=\"1\" b=\"2\" c=\"3\"><k/></r>"));
        dlg = std::make_unique<Propfrm>(nullptr, host);
        dlg->openFor(1, mymod::xmldoc().documentElement());
        // The window has to be shown and active, since the tests rely on the rows' positions on
        // screen and on keyboard focus.
        dlgtest::showActive(dlg.get());
    }
    QStringList names() const
    {
        QStringList out;
        // Rows count from 1, so the last one is rowCount() itself.
        for (int r = 1; r <= dlg->rowCount(); ++r)
            out << dlg->row(r)->text(0);
        return out;
    }
    // Goes to the viewport because an item view gets its mouse events there, and visualItemRect is
    // given in the viewport's coordinates.
    void click(int r) { QTest::mouseClick(dlg->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(r)); }
    QPoint rowCentre(int r) const { return dlg->ListView1->visualItemRect(dlg->row(r)).center(); }
    // Enabled states of Modify..., Remove..., Remove All, Move UP, Move DOWN.
    std::vector<bool> buttons() const
    {
        return {dlg->cmdmodify->isEnabled(), dlg->cmdremove->isEnabled(), dlg->cmdconvert->isEnabled(),
                dlg->cmdatup->isEnabled(), dlg->cmdatdown->isEnabled()};
    }
    // A script for the attribute dialog: fills its boxes and clicks OK; the dialog is
    // kept in seen, its mode in mode.
    void answer(const QString& name, const QString& value, int* mode = nullptr, bool* stillOpen = nullptr)
    {
        // The step runs only when the dialog opens, after answer() has returned, so it captures by
        // copy. The variables behind mode and stillOpen must still exist by then.
        modal.steps.push_back([=](QDialog* d) {
            auto* a = static_cast<attpropfrm*>(d);
            dlgtest::showActive(a);
            if (mode)
                *mode = a->addmode();
            a->txtname->setText(name);
            a->txtvalue->setText(value);
            a->cmdOK->click();
            // A refused OK leaves the dialog visible. The step returns all the same, so the click
            // that opened the dialog comes back and the caller can look at the list.
            if (stillOpen)
                *stillOpen = a->isVisible();
            return a->result();
        });
    }
};

TEST_F(AttList, ItemClickEnablesTheRowButtons)
{
    using B = std::vector<bool>;
    // The parentheses make five entries of false; braces would be read as a list of two values.
    EXPECT_EQ(buttons(), B(5, false)) << "only Add... until a row is clicked";
    EXPECT_TRUE(dlg->cmdadd->isEnabled());
    click(1);
    // The first row cannot move up, and further down the last row cannot move down; the other
    // buttons need only a selected row.
    EXPECT_EQ(buttons(), (B{true, true, true, false, true}));
    click(2);
    EXPECT_EQ(buttons(), (B{true, true, true, true, true}));
    click(3);
    EXPECT_EQ(buttons(), (B{true, true, true, true, false}));
    // Move UP on row 2: the rows exchange contents and the selection follows.
    click(2);
    dlg->cmdatup->click();
    EXPECT_EQ(names(), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(dlg->row(1)->text(1), "2");
    EXPECT_EQ(dlg->selectedRow(), 1);
    EXPECT_EQ(buttons(), (B{true, true, true, false, true}));
    // Move DOWN on the second to last row lands on the last.
    click(2);
    dlg->cmdatdown->click();
    // Row 2 of b, a, c is a; moved down it changes places with c, which gives b, c, a.
    EXPECT_EQ(names(), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(dlg->selectedRow(), 3);
    EXPECT_EQ(buttons(), (B{true, true, true, true, false}));
    // Remove... takes the selected row; the row now in its place is selected.
    dlg->cmdremove->click();
    EXPECT_EQ(names(), (QStringList{"b", "c"}));
    // The last row was removed, so nothing took its place and the selection falls back to the new
    // last row, 2.
    EXPECT_EQ(dlg->selectedRow(), 2);
    // No click comes between the two: each removal leaves a row selected for the next one, until
    // the list is empty.
    dlg->cmdremove->click();
    dlg->cmdremove->click();
    EXPECT_EQ(dlg->rowCount(), 0);
    EXPECT_EQ(buttons(), B(5, false)) << "removing the only row";
    EXPECT_TRUE(dlg->cmdadd->isEnabled());
}

TEST_F(AttList, RemoveAllAndCancelLeaveTheElementAlone)
{
    // The whole document's text is kept, so a change anywhere in it would show after Cancel.
    const QString before = mymod::xmldoc().xml();
    click(2);
    dlg->cmdconvert->click();
    EXPECT_EQ(dlg->rowCount(), 0);
    EXPECT_EQ(buttons(), std::vector<bool>(5, false));
    EXPECT_TRUE(dlg->cmdadd->isEnabled());
    dlg->CancelButton->click();
    EXPECT_EQ(mymod::xmldoc().xml(), before);
}

TEST_F(AttList, AddAppendsAProbedRowAndSelectsIt)
{
    int mode = -1;
    answer("new", "", &mode);
    dlg->cmdadd->click();
    // The dialog is in mode 1 when it adds a row and in mode 0 when it modifies one.
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modal.shown, std::vector<QString>{"attpropfrm"});
    EXPECT_EQ(names(), (QStringList{"a", "b", "c", "new"}));
    EXPECT_EQ(dlg->row(4)->text(1), "") << "an empty value is a value";
    EXPECT_EQ(dlg->selectedRow(), 4);
    // The new row is the last one, so it can move up but not down.
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true, true, false}));
    dlg->OKButton->click();
    EXPECT_EQ(mymod::xmldoc().documentElement()->startTag(), "<r a=\"1\" b=\"2\" c=\"3\" new=\"\">");
}

TEST_F(AttList, AddRefusesEmptyDuplicateAndBadNames)
{
    struct Case {
        const char* name;
        const char* value;
        bool closes;
        const char* message;  // nullptr: none
    };
    // An empty name closes the dialog as if nothing had been entered, even with a value present.
    // The other cases keep it open with one message each, and no case adds a row.
    const Case cases[] = {
        {"", "whatever", true, nullptr},
        {"b", "x", false, "The Attribute Name \"b\" already exist!"},
        {"a b", "x", false, "This name may not contain the ' ' character: a b"},
        {"9a", "x", false, "This name may not begin with the '9' character: 9a"},
        {"ok", "bad\x02", false, "invalid character in attribute value"},
    };
    for (const Case& c : cases) {
        // The recorder goes on collecting through the loop; without this the count of one message
        // would fail from the second message on.
        messages.shown.clear();
        bool open = true;
        answer(c.name, c.value, nullptr, &open);
        dlg->cmdadd->click();
        EXPECT_EQ(open, !c.closes) << c.name;
        EXPECT_EQ(names(), (QStringList{"a", "b", "c"})) << c.name;
        if (c.message) {
            ASSERT_EQ(messages.shown.size(), 1u) << c.name;
            EXPECT_EQ(messages.shown[0].text, c.message);
            EXPECT_EQ(messages.shown[0].title, "Quorvel XML Editor");
            EXPECT_EQ(messages.shown[0].icon, qv::ui::Icon::Exclamation);
        } else {
            EXPECT_TRUE(messages.shown.empty());
        }
    }
}

TEST_F(AttList, DuplicateMessagePutsTheFocusInTheNameBox)
{
    // Written out instead of using answer(), because the focus has to be looked at while the
    // dialog is open.
    modal.steps.push_back([](QDialog* d) {
        auto* a = static_cast<attpropfrm*>(d);
        dlgtest::showActive(a);
        EXPECT_TRUE(a->cmdcancel->hasFocus());
        a->txtname->setText("a");
        // Moves the focus away first. A click made by the program does not move it, so finding it
        // in the name box afterwards is the work of the duplicate check.
        a->txtvalue->setFocus();
        a->cmdOK->click();
        EXPECT_TRUE(a->txtname->hasFocus());
        EXPECT_EQ(a->txtvalue->text(), "") << "the contents stay";
        a->cmdcancel->click();
        return a->result();
    });
    dlg->cmdadd->click();
    EXPECT_EQ(dlg->rowCount(), 3);
}

TEST_F(AttList, ModifyLoadsTheRowAndMayReuseAnotherRowsName)
{
    int mode = -1;
    QString seenName, seenValue;
    // Capturing by reference is fine here, as the step runs inside the click on cmdmodify below,
    // while the variables still exist.
    modal.steps.push_back([&](QDialog* d) {
        auto* a = static_cast<attpropfrm*>(d);
        mode = a->addmode();
        seenName = a->txtname->text();
        seenValue = a->txtvalue->text();
        a->txtvalue->setText("changed");
        a->cmdOK->click();
        return a->result();
    });
    click(2);
    dlg->cmdmodify->click();
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(seenName, "b");
    EXPECT_EQ(seenValue, "2");
    EXPECT_EQ(dlg->row(2)->text(1), "changed");
    // Renamed to the name of another row: accepted, the later row's value stands at OK.
    answer("a", "later");
    // No new click is needed, since row 2 is still selected after the first change.
    dlg->cmdmodify->click();
    EXPECT_EQ(names(), (QStringList{"a", "a", "c"}));
    dlg->OKButton->click();
    // The rows a=1, a=later, c=3 are applied in order, so the second a overwrites the first and
    // keeps its place. The former b is gone because no row has that name any more.
    EXPECT_EQ(mymod::xmldoc().documentElement()->startTag(), "<r a=\"later\" c=\"3\">");
}

TEST_F(AttList, DoubleClickModifiesWhenThereAreRows)
{
    // No script is queued, so the modal handler notes the dialog's name and answers Rejected.
    QTest::mouseDClick(dlg->ListView1->viewport(), Qt::LeftButton, {}, rowCentre(3));
    EXPECT_EQ(modal.shown, std::vector<QString>{"attpropfrm"});
    // Empties the list through the handler itself; the next double click then lands where a row
    // used to be.
    dlg->cmdconvert_Click();
    QTest::mouseDClick(dlg->ListView1->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(modal.shown.size(), 1u) << "no rows, no dialog";
}

TEST_F(AttList, ValuesKeepTheirCharactersThroughModifyAndOk)
{
    // Holds markup characters, both kinds of quote, a line break and a tab, which a value written
    // without escaping would break or lose.
    const QString value = QStringLiteral("a & <b> \"q\" 'x'\nline\ttab");
    answer("v", value);
    dlg->cmdadd->click();
    click(4);
    modal.steps.push_back([](QDialog* d) {
        auto* a = static_cast<attpropfrm*>(d);
        a->cmdOK->click();  // unchanged
        return a->result();
    });
    dlg->cmdmodify->click();
    dlg->OKButton->click();
    qv::dom::Node* r = mymod::xmldoc().documentElement();
    EXPECT_EQ(r->getAttribute("v"), value);
    qv::dom::Document back;
    ASSERT_TRUE(back.loadXML(mymod::xmldoc().xml()));
    // XML has a parser turn a raw line break or tab in an attribute into a blank, so the round
    // trip tests how the value is written and not only how it is held.
    EXPECT_EQ(back.documentElement()->getAttribute("v"), value);
}

TEST_F(AttList, SymbolsInsertIntoTheValueBoxOnly)
{
    modal.steps.push_back([this](QDialog* d) {
        auto* a = static_cast<attpropfrm*>(d);
        dlgtest::showActive(a);
        EXPECT_FALSE(a->cmdsynbols->isEnabled());
        a->txtvalue->setFocus();
        EXPECT_TRUE(a->cmdsynbols->isEnabled());
        a->txtname->setFocus();
        EXPECT_FALSE(a->cmdsynbols->isEnabled());
        a->txtvalue->setFocus();
        a->txtname->setText("n");
        a->txtvalue->setText("x--y");
        // Selects the two dashes of x--y, which the picked symbols must replace, leaving x and y
        // around them.
        a->txtvalue->setSelection(1, 2);
        // This step has already left the queue, and the picker opens while it is still running, so
        // the picker's script goes to the front to be the next one taken.
        modal.steps.push_front(dlgtest::pickSymbols(QString::fromUtf8("\xc2\xb1\xc2\xb5")));
        a->cmdsynbols->click();
        // Code 0 is the value box; the picker uses the code to choose where its text goes.
        EXPECT_EQ(symtarget, 0);
        EXPECT_EQ(a->txtname->text(), "n");
        EXPECT_EQ(a->txtvalue->text(), QString::fromUtf8("x\xc2\xb1\xc2\xb5y"));
        EXPECT_TRUE(a->isVisible());
        a->cmdOK->click();
        return a->result();
    });
    dlg->cmdadd->click();
    EXPECT_EQ(modal.shown, (std::vector<QString>{"attpropfrm", "frmCharacterMap"}));
    EXPECT_EQ(dlg->row(4)->text(1), QString::fromUtf8("x\xc2\xb1\xc2\xb5y"));
}

TEST_F(AttList, AttributeDialogLayout)
{
    attpropfrm a(dlg.get());
    EXPECT_EQ(a.windowTitle(), "Attribute Name and Value");
    EXPECT_EQ(a.minimumSize(), a.maximumSize()) << "fixed size";
    EXPECT_EQ(a.txtname->toolTip(), "Enter Attribute Name, here:");
    EXPECT_EQ(a.txtvalue->toolTip(), "Enter Attribute Value, here:");
    // The box keeps the mode but lies at or below the dialog's lower edge, so the fixed size keeps
    // it from ever being seen.
    EXPECT_GE(a.Check1->y(), a.height()) << "the mode box lies out of sight";
    // In a Qt dialog Enter presses a default or autoDefault button; with these flags off, Enter in
    // a text box does not set off OK.
    EXPECT_FALSE(a.cmdOK->isDefault() || a.cmdOK->autoDefault() || a.cmdcancel->autoDefault());
    // Tab order: Cancel, OK, name, value, Symbols.
    EXPECT_EQ(dlgtest::tabOrder(a.cmdcancel, 5), (QStringList{"cmdcancel", "cmdOK", "txtname", "txtvalue", "cmdsynbols"}));
}

}  // namespace
