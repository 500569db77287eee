// The Symbols picker driven by real key and mouse events on its grid.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "dialogs/frmcharmap.h"
#include "tests/dialogs/dlgtest.h"

namespace {

// Stand-in boxes of the two kinds the picker writes into.
class Boxes : public SymbolTarget {
public:
    QLineEdit value;
    qv::editor::CodeMax data;
    // Both boxes replace their selection, or insert at the caret if there is none. False tells the
    // picker that no box has this code.
    bool insertSymbols(int code, const QString& text) override
    {
        if (code == 0)
            value.insert(text);
        else if (code == 1)
            data.setSelText(text);
        else
            return false;
        return true;
    }
};

// Shows a picker that writes into two boxes of the test's own and sends its grid real events. The
// beep counter and the boxes are declared before the picker, so they outlive it.
class CharMap : public ::testing::Test {
protected:
    dlgtest::BeepRecorder beeps;
    Boxes boxes;
    std::unique_ptr<frmCharacterMap> map;
    QWidget* grid = nullptr;

    void SetUp() override
    {
        map = std::make_unique<frmCharacterMap>(nullptr, &boxes);
        dlgtest::showActive(map.get());
        grid = map->picCharacterMap;
        // The focus would otherwise start elsewhere, and the grid draws its selected cell
        // differently with and without it.
        grid->setFocus();
    }
    void TearDown() override
    {
        // The picker goes first, so that it can still give back the pointer itself. The loop then
        // clears what is left on the application's stack of cursors, or one test's hidden pointer
        // would spoil the next.
        map.reset();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
    void key(int k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(grid, Qt::Key(k), m); }
    void type(const QString& text)
    {
        // The event carries text but no key code, so the picker has to go by the character typed.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(grid, &press);
    }
    // The centre of cell i, in the grid widget's own coordinates.
    QPoint cell(int i) const
    {
        const QPoint client = map->picCharacterMap->contentsRect().topLeft();
        // Cells count from 1, row by row. For cell 40, 39 % 32 gives 7 and 39 / 32 gives 1, so it
        // is the eighth column of the second row.
        return client + QPoint(((i - 1) % 32) * map->CellW + map->CellW / 2, ((i - 1) / 32) * map->CellH + map->CellH / 2);
    }
    // b is the button that changed and held the ones down afterwards, as Qt reports them: a move
    // has no changed button, and a release no longer holds its own.
    void mouse(QEvent::Type t, QPoint pos, Qt::MouseButton b, Qt::MouseButtons held)
    {
        QMouseEvent e(t, pos, grid->mapToGlobal(pos), b, held, Qt::NoModifier);
        QApplication::sendEvent(grid, &e);
    }
    bool pointerHidden() const
    {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BlankCursor;
    }
    // Where the magnifier stands for a cell: centred on it, from the grid's outer edge.
    QPoint magnifierAt(int i) const
    {
        // Here row and column count from 1. Cell 40 gives row 2, column 8; cell 64 first gives row
        // 3, column 0, which the correction turns into row 2, column 32. Index 0 comes out as row
        // 0, column 32, half a cell above the grid.
        int r = i / 32 + 1, c = i % 32;
        if (c == 0) {
            c = 32;
            --r;
        }
        const QWidget* g = map->picCharacterMap;
        return {g->x() + c * map->CellW - map->CellW / 2 - map->picLarge->width() / 2,
                g->y() + r * map->CellH - map->CellH / 2 - map->picLarge->height() / 2};
    }
};

TEST(CharTable, HoldsTheWindows1252CharactersOfCodes32To255)
{
    const QString& t = frmCharacterMap::CharTable();
    // Codes 32 to 255 make 224 characters, and a code's place in the table is the code less 32.
    ASSERT_EQ(t.size(), 224);
    EXPECT_EQ(t[0], QChar(' '));
    EXPECT_EQ(t[223], QChar(0xFF));
    EXPECT_EQ(t[0x80 - 32], QChar(0x20AC));
    EXPECT_EQ(t[0x9F - 32], QChar(0x0178));
    // Windows-1252 assigns no character to these five codes, so the table holds the control
    // characters of the same number.
    for (int code : {129, 141, 143, 144, 157})
        EXPECT_EQ(t[code - 32], QChar(char16_t(code))) << code;
    for (int code = 160; code <= 255; ++code)
        EXPECT_EQ(t[code - 32], QChar(char16_t(code)));
}

TEST_F(CharMap, OpensWithNothingSelectedAndSizedCells)
{
    EXPECT_EQ(map->windowTitle(), "Symbols");
    // Index 0 means that no cell is selected; the cells run from 1 to 224.
    EXPECT_EQ(map->SelIndex, 0);
    EXPECT_TRUE(map->CursorOn);
    EXPECT_FALSE(map->picLarge->isVisible());
    EXPECT_TRUE(map->txtChars->text().isEmpty());
    // The cells fill the grid's client area, 32 across and 7 down.
    const QRect client = map->picCharacterMap->contentsRect();
    EXPECT_LE(32 * map->CellW, client.width());
    // Together with the line above this fixes the width: 32 cells fit, and one more would not, so
    // no wider whole number of pixels is possible.
    EXPECT_GT(33 * map->CellW, client.width());
    EXPECT_LE(7 * map->CellH, client.height());
    // The pixmap is measured in device pixels, so it is divided by the ratio before it is
    // compared. It is one pixel larger than a cell each way, and the magnifier is three times
    // that.
    EXPECT_EQ(map->picTemp.size() / map->picTemp.devicePixelRatio(), QSize(map->CellW + 1, map->CellH + 1));
    EXPECT_EQ(map->picLarge->size(), QSize(3 * (map->CellW + 1), 3 * (map->CellH + 1)));
    EXPECT_EQ(map->picShadow->size(), map->picLarge->size());
    EXPECT_FALSE(map->cmdInsert->isDefault());
    EXPECT_EQ(dlgtest::tabOrder(map->cmdcancel, 5),
              (QStringList{"cmdcancel", "cmdInsert", "cboFont", "txtChars", "picCharacterMap"}));
    const bool verdana = QFontDatabase::families().contains("Verdana", Qt::CaseInsensitive);
    // The font list opens on Verdana where it is installed and otherwise has no current entry, so
    // the test holds on either system.
    EXPECT_EQ(map->cboFont->currentIndex() >= 0, verdana);
    // Insert with an empty box writes nothing and closes.
    boxes.value.setText("keep");
    symtarget = 0;
    map->cmdInsert->click();
    EXPECT_EQ(boxes.value.text(), "keep");
    EXPECT_EQ(map->result(), QDialog::Accepted);
}

TEST_F(CharMap, NavigationKeysMoveOrBeep)
{
    struct Case {
        int from;
        int key;
        bool ctrl;
        int to;  // 0: a beep, the selection stays
    };
    // Left and Right step by 1, or by 2 with Ctrl; Up and Down by a row of 32; Page Up and Page
    // Down by 64. Home and End go to the ends of the row, or of the table with Ctrl, and Ctrl with
    // Up or Down goes to the first or last row in the same column: 40 goes to 8 or to 192 + 8 =
    // 200. A target outside 1 to 224 is refused, not cut to the edge: 193 + 32 = 225 beeps. A key
    // that would stay on its own cell beeps too, as End does on 64.
    const Case cases[] = {
        // From nothing selected.
        {0, Qt::Key_Right, false, 1},   {0, Qt::Key_Right, true, 2},    {0, Qt::Key_Down, false, 32},
        {0, Qt::Key_PageDown, false, 64}, {0, Qt::Key_Up, true, 32},    {0, Qt::Key_Down, true, 224},
        {0, Qt::Key_Home, true, 1},     {0, Qt::Key_End, true, 224},    {0, Qt::Key_Left, false, 0},
        {0, Qt::Key_Up, false, 0},      {0, Qt::Key_PageUp, false, 0},  {0, Qt::Key_Home, false, 0},
        {0, Qt::Key_End, false, 0},
        // Cell 1.
        {1, Qt::Key_Left, false, 0},    {1, Qt::Key_Home, false, 0},    {1, Qt::Key_Home, true, 0},
        {1, Qt::Key_Up, false, 0},      {1, Qt::Key_PageUp, false, 0},  {1, Qt::Key_Up, true, 0},
        {1, Qt::Key_Left, true, 0},
        // Cell 224.
        {224, Qt::Key_Right, false, 0}, {224, Qt::Key_End, false, 0},   {224, Qt::Key_End, true, 0},
        {224, Qt::Key_Down, false, 0},  {224, Qt::Key_PageDown, false, 0}, {224, Qt::Key_Down, true, 0},
        {223, Qt::Key_Right, true, 0},  {223, Qt::Key_Right, false, 224},
        // Cell 40: row 2, column 8.
        {40, Qt::Key_Home, false, 33},  {40, Qt::Key_End, false, 64},   {40, Qt::Key_Up, true, 8},
        {40, Qt::Key_Down, true, 200},  {40, Qt::Key_PageUp, false, 0}, {40, Qt::Key_PageDown, false, 104},
        {40, Qt::Key_PageDown, true, 104}, {40, Qt::Key_Up, false, 8},  {40, Qt::Key_Down, false, 72},
        {40, Qt::Key_Left, true, 38},
        {193, Qt::Key_Down, false, 0},  {192, Qt::Key_Down, false, 224}, {161, Qt::Key_PageDown, false, 0},
        {65, Qt::Key_PageUp, false, 1}, {64, Qt::Key_Home, false, 33},  {64, Qt::Key_End, false, 0},
    };
    for (const Case& c : cases) {
        map->SelectChar(c.from);
        // Set directly as well, so that each case starts from exactly this index, 0 included,
        // whatever SelectChar makes of it.
        map->SelIndex = c.from;
        beeps.count = 0;
        key(c.key, c.ctrl ? Qt::ControlModifier : Qt::NoModifier);
        const int want = c.to ? c.to : c.from;
        EXPECT_EQ(map->SelIndex, want) << c.from << " key " << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(beeps.count, c.to ? 0 : 1) << c.from << " key " << c.key << " ctrl " << c.ctrl;
        // Moved or not, the magnifier shows at the selected cell.
        EXPECT_TRUE(map->picLarge->isVisible());
        EXPECT_EQ(map->picLarge->pos(), magnifierAt(want));
        EXPECT_EQ(map->picShadow->pos(), map->picLarge->pos() + QPoint(2, 3));
    }
    // Shift and Alt change nothing; other keys do nothing here.
    map->SelectChar(40);
    // The extra modifiers are ignored, so the step is 1 as for the plain key.
    key(Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(map->SelIndex, 41);
    beeps.count = 0;
    key(Qt::Key_F5);
    EXPECT_EQ(map->SelIndex, 41);
    EXPECT_EQ(beeps.count, 0);
}

TEST_F(CharMap, TypingSelectsAndCollectsOrBeeps)
{
    type(QString::fromUtf8("\xc3\xa9"));
    // Code 32 is cell 1, so a character's cell is its code less 31; 233 gives 202.
    EXPECT_EQ(map->SelIndex, 233 - 31);
    EXPECT_TRUE(map->picLarge->isVisible());
    EXPECT_EQ(map->picLarge->pos(), magnifierAt(233 - 31));
    EXPECT_EQ(map->txtChars->text(), QString::fromUtf8("\xc3\xa9"));
    type("E");
    EXPECT_EQ(map->SelIndex, 'E' - 31) << "case matters";
    EXPECT_EQ(beeps.count, 0);
    // Three control characters and one character that the table does not hold; all are refused
    // alike, with one beep and no text added.
    for (const QString& bad : {QString("\b"), QString("\x1b"), QString("\x01"), QString(QChar(0x4E2D))}) {
        beeps.count = 0;
        // Turned on before each try, so that finding it hidden afterwards is the work of the
        // refused character.
        map->ShowMagnifier(true);
        type(bad);
        EXPECT_EQ(beeps.count, 1);
        EXPECT_FALSE(map->picLarge->isVisible());
        EXPECT_FALSE(map->picShadow->isVisible());
        EXPECT_EQ(map->SelIndex, 'E' - 31);
    }
    EXPECT_EQ(map->txtChars->text(), QString::fromUtf8("\xc3\xa9") + "E");
    // Escape means nothing to the picker beyond the beep.
    EXPECT_TRUE(map->isVisible());
}

TEST_F(CharMap, DraggingSelectsHidesThePointerAndKeepsToTheEdges)
{
    mouse(QEvent::MouseButtonPress, cell(40), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(map->SelIndex, 40);
    EXPECT_TRUE(map->picLarge->isVisible());
    EXPECT_TRUE(pointerHidden()) << "the enlarged character stands where the pointer was";
    EXPECT_FALSE(map->CursorOn);
    // A drag is a move with the left button held; the event itself names no changed button.
    mouse(QEvent::MouseMove, cell(75), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(map->SelIndex, 75);
    EXPECT_EQ(map->picLarge->pos(), magnifierAt(75));
    // Beyond the right edge, then below the grid: the nearest edge cells.
    const QPoint farRight(grid->width() + 40, cell(75).y());
    mouse(QEvent::MouseMove, farRight, Qt::NoButton, Qt::LeftButton);
    // Cell 75 lies in the third row, cells 65 to 96, so the point to its right is held at 96.
    EXPECT_EQ(map->SelIndex, 96);
    EXPECT_FALSE(pointerHidden()) << "shown again outside the grid";
    mouse(QEvent::MouseMove, QPoint(-30, grid->height() + 30), Qt::NoButton, Qt::LeftButton);
    // Left of the grid and below it gives the first cell of the last row: 6 * 32 + 1 = 193.
    EXPECT_EQ(map->SelIndex, 193);
    mouse(QEvent::MouseMove, cell(100), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(pointerHidden());
    mouse(QEvent::MouseButtonRelease, cell(100), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(pointerHidden());
    EXPECT_TRUE(map->CursorOn);
    // Qt keeps override cursors on a stack, so each hiding needs exactly one restoring. The drag
    // hid the pointer twice, and nothing may be left over.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "hidden and shown in pairs";
    EXPECT_FALSE(map->picLarge->isVisible());
    EXPECT_EQ(map->SelIndex, 100);
    // Without the left button a move does nothing; another button selects nothing.
    mouse(QEvent::MouseMove, cell(5), Qt::NoButton, Qt::NoButton);
    mouse(QEvent::MouseButtonPress, cell(6), Qt::RightButton, Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, cell(6), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(map->SelIndex, 100);
}

TEST_F(CharMap, DoubleClickAddsTheCellOnce)
{
    // As the window system delivers it: press, release, double click, release.
    const QPoint a = cell('A' - 31);
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    // Qt sends the second press as a double click event, not as another press. The single clicks
    // only select; this event alone adds the character.
    mouse(QEvent::MouseButtonDblClick, a, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, a, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(map->txtChars->text(), "A");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CharMap, InsertReplacesTheTargetsSelectionAndCloses)
{
    boxes.value.setText("a--b");
    // Selects the two dashes, which the collected symbols are to replace.
    boxes.value.setSelection(1, 2);
    symtarget = 0;
    type(QString::fromUtf8("\xc2\xb1"));
    type(QString::fromUtf8("\xc2\xb5"));
    // Enter in the grid is Insert.
    key(Qt::Key_Return);
    // The literal is split before the b, which would otherwise be read as a further hex digit of
    // the escape.
    EXPECT_EQ(boxes.value.text(), QString::fromUtf8("a\xc2\xb1\xc2\xb5" "b"));
    EXPECT_EQ(map->result(), QDialog::Accepted);
    EXPECT_FALSE(map->isVisible());

    // Inserting closes a picker, so each of the following cases gets a new one.
    frmCharacterMap second(nullptr, &boxes);
    second.txtChars->setText("xy");
    boxes.data.setText("12");
    // Puts the caret after the first character of the first line, between 1 and 2.
    boxes.data.setCaretPos(0, 1);
    symtarget = 1;
    second.cmdInsert->click();
    EXPECT_EQ(boxes.data.text(), "1xy2");
    frmCharacterMap third(nullptr, &boxes);
    third.txtChars->setText("z");
    // No box answers to 7, so insertSymbols returns false and the text must not land in either
    // box.
    symtarget = 7;
    third.cmdInsert->click();
    EXPECT_EQ(boxes.data.text(), "1xy2") << "no box of that code";
    frmCharacterMap fourth(nullptr, &boxes);
    fourth.txtChars->setText("z");
    // The code is valid again, so it is Cancel alone that keeps the text out.
    symtarget = 1;
    fourth.cmdcancel->click();
    EXPECT_EQ(fourth.result(), QDialog::Rejected);
    EXPECT_EQ(boxes.data.text(), "1xy2");
}

TEST_F(CharMap, ChangingTheSelectionRedrawsOnlyTheTwoCells)
{
    map->SelectChar(40);
    // An image of its own, so the drawing that follows does not change it.
    const QImage before = map->picCharacterMap->image.toImage();
    map->SelectChar(41);
    const QImage after = map->picCharacterMap->image.toImage();
    const qreal dpr = map->picCharacterMap->image.devicePixelRatio();
    auto cellRect = [&](int i) {
        // The grid's pixmap is in device pixels, so the cell's place and size are multiplied by
        // the screen's ratio.
        return QRect(QPoint(((i - 1) % 32) * map->CellW, ((i - 1) / 32) * map->CellH) * dpr,
                     QSize(map->CellW, map->CellH) * dpr);
    };
    // The cells 40 and 41 are neighbours in one row, so the united rectangle covers just these
    // two; cells further apart would take in others between them.
    const QRect changed = cellRect(40).united(cellRect(41));
    int differentOutside = 0, differentInside = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                ++(changed.contains(x, y) ? differentInside : differentOutside);
    EXPECT_EQ(differentOutside, 0);
    EXPECT_GT(differentInside, 0);
    // The selected cell wears the highlight colour.
    EXPECT_EQ(QColor(after.pixel(cellRect(41).topLeft() + QPoint(3, 3))), map->palette().color(QPalette::Highlight));
}

TEST_F(CharMap, FocusDrawsTheFocusRectangleAndLosingItHidesTheMagnifier)
{
    map->SelectChar(10);
    // picTemp holds the selected cell as it was last drawn, here with the focus in the grid.
    const QImage focused = map->picTemp.toImage();
    map->cmdcancel->setFocus();
    EXPECT_FALSE(map->GridFocus);
    EXPECT_FALSE(map->picLarge->isVisible());
    EXPECT_NE(map->picTemp.toImage(), focused) << "the cell is drawn again without its focus rectangle";
    grid->setFocus();
    EXPECT_TRUE(map->GridFocus);
    // Regaining the focus must bring back the same picture, pixel for pixel.
    EXPECT_EQ(map->picTemp.toImage(), focused);
}

TEST_F(CharMap, AnotherFontRedrawsTheGridAndTheBoxKeepingTheSelection)
{
    // Changing the font needs at least two in the list.
    ASSERT_GE(map->cboFont->count(), 2);
    QStringList items;
    for (int i = 0; i < map->cboFont->count(); ++i)
        items << map->cboFont->itemText(i);
    QStringList sorted = items;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(items, sorted);
    // removeDuplicates returns how many entries it took out, so 0 means that each family is listed
    // once.
    EXPECT_EQ(items.removeDuplicates(), 0);
    map->SelectChar(50);
    const QString family = QFontDatabase::families().contains("DejaVu Serif") ? "DejaVu Serif" : items.last();
    // Made bold beforehand, so the check below shows that choosing a family sets a fresh font and
    // does not just change the old one's name.
    map->txtChars->setFont([&] { QFont f = map->txtChars->font(); f.setBold(true); return f; }());
    map->cboFont->setCurrentText(family);
    EXPECT_EQ(map->txtChars->font().family(), family);
    EXPECT_FALSE(map->txtChars->font().bold());
    EXPECT_EQ(map->picCharacterMap->font().family(), family);
    EXPECT_EQ(map->picLarge->font().family(), family);
    EXPECT_EQ(map->picTempFont.family(), family);
    EXPECT_EQ(map->SelIndex, 50);
}

TEST_F(CharMap, ClosingDuringADragShowsThePointerAgain)
{
    mouse(QEvent::MouseButtonPress, cell(3), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(pointerHidden());
    // Enter inserts and closes while the left button is still down. No release reaches the grid,
    // so closing itself has to restore the pointer, or it would stay hidden for the whole
    // application.
    key(Qt::Key_Return);
    EXPECT_FALSE(map->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
