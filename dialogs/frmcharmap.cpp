/*
 * Shows the Windows-1252 characters 32 to 255 in a grid, collects chosen ones in an edit box and
 * hands them to the dialog that asked. CharGrid and Magnifier pass their events to the form, which
 * does the work. DrawChar paints one cell on the scratch image picTemp, copyCell puts it into the
 * grid's pixmap, and paintEvent shows that. SelIndex counts from 1, with 0 for no selection.
 * CursorOn is false exactly while the form has an override cursor pushed, so each push is matched
 * by one restore.
 */
#include "dialogs/frmcharmap.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
// The table's 224 characters fill exactly 7 rows of 32, and the row and key arithmetic below
// relies on there being no partly filled row.
constexpr int kColumns = 32;
}

namespace qv::dialogs {

namespace {

// Shared by all the forms; while it is empty, beep() uses the application's own sound.
std::function<void()> g_beep;

// Windows-1252 codes 128 to 159; the five it leaves undefined stand as the C1 controls.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};



}  // namespace

int shiftState(Qt::KeyboardModifiers m)
{
    // The bits add up: Shift with Ctrl gives 3. picCharacterMap_KeyDown tests the bit of value 2
    // for Ctrl.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {}

void PictureBox::cls(const QColor& background)
{
    // The pixmap is sized in device pixels but drawn on in logical ones: at a ratio of 1.5, an
    // area 100 wide gets 150 device pixels.
    const qreal dpr = devicePixelRatioF();
    image = QPixmap(contentsRect().size() * dpr);
    image.setDevicePixelRatio(dpr);
    image.fill(background);
}

void PictureBox::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (image.isNull())
        return;
    QPainter p(this);
    p.setClipRect(contentsRect());
    p.drawPixmap(contentsRect().topLeft(), image);
}

CharGrid::CharGrid(frmCharacterMap* form, QWidget* parent) : PictureBox(parent), m_form(form)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setLineWidth(2);
}

QPoint CharGrid::clientPos(const QMouseEvent* e) const
{
    // Cells are counted from inside the frame, so the frame's offset is taken off. The result can
    // be negative when a drag leaves the grid to the left or above.
    return e->position().toPoint() - contentsRect().topLeft();
}

void CharGrid::keyPressEvent(QKeyEvent* e)
{
    // Enter belongs to the form's Insert.
    if (!m_form || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->ignore();
        return;
    }
    // Navigation keys are tried first; what they don't claim is treated as typing if it has text.
    // Keys with neither are ignored here and so go on to the parent.
    if (m_form->picCharacterMap_KeyDown(e->key(), shiftState(e->modifiers())))
        return;
    if (!e->text().isEmpty()) {
        m_form->picCharacterMap_KeyPress(e->text());
        return;
    }
    e->ignore();
}

void CharGrid::mousePressEvent(QMouseEvent* e)
{
    if (!m_form)
        return;
    m_form->picCharacterMap_MouseDown(e->button(), shiftState(e->modifiers()), clientPos(e),
                                      e->globalPosition().toPoint());
}

void CharGrid::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_form)
        return;
    // A move event has no single button that caused it, so the set of buttons held down is passed
    // instead.
    m_form->picCharacterMap_MouseMove(e->buttons(), shiftState(e->modifiers()), clientPos(e),
                                      e->globalPosition().toPoint());
}

void CharGrid::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_form)
        return;
    m_form->picCharacterMap_MouseUp(e->button(), shiftState(e->modifiers()), clientPos(e));
}

void CharGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (m_form && e->button() == Qt::LeftButton)
        m_form->picCharacterMap_DblClick();
}

void CharGrid::focusInEvent(QFocusEvent* e)
{
    PictureBox::focusInEvent(e);
    if (m_form)
        m_form->picCharacterMap_GotFocus();
}

void CharGrid::focusOutEvent(QFocusEvent* e)
{
    PictureBox::focusOutEvent(e);
    if (m_form)
        m_form->picCharacterMap_LostFocus();
}

Magnifier::Magnifier(frmCharacterMap* form, QWidget* parent) : PictureBox(parent), m_form(form)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void Magnifier::resizeEvent(QResizeEvent* e)
{
    PictureBox::resizeEvent(e);
    if (m_form)
        m_form->picLarge_Resize();
}

}  // namespace qv::dialogs

using qv::dialogs::CharGrid;
using qv::dialogs::Magnifier;

const QString& frmCharacterMap::CharTable()
{
    static const QString table = [] {
        QString t;
        // A character's index is its code minus 31: "A", code 65, is at offset 33 and index 34.
        // Code 128 takes the first entry of kHigh, the euro sign.
        for (int code = 32; code <= 255; ++code)
            t.append(code >= 128 && code < 160 ? QChar(qv::dialogs::kHigh[code - 128]) : QChar(char16_t(code)));
        return t;
    }();
    return table;
}

void frmCharacterMap::setBeepHandler(std::function<void()> handler) { qv::dialogs::g_beep = std::move(handler); }

void frmCharacterMap::beep()
{
    if (qv::dialogs::g_beep)
        qv::dialogs::g_beep();
    else
        QApplication::beep();
}

frmCharacterMap::frmCharacterMap(QWidget* owner, SymbolTarget* target)
    : TwipsDialog(owner, qv::dialogs::kFixedDialog),
      m_target(target)
{
    setObjectName("frmCharacterMap");
    setWindowTitle("Symbols");
    setClientTwips(6630, 3510);
    setFixedSize(size());
    const QFont sansSerif = [] {
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSizeF(8.25);
        return f;
    }();

    lblDescription[0] = control<QLabel>(this, "lblDescription0", 240, 165, 360, 210, "&Font:");
    cboFont = control<QComboBox>(this, "cboFont", 840, 120, 5655, 315);
    lblDescription[2] = control<QLabel>(this, "lblDescription2", 240, 570, 855, 210, "C&haracters:");
    picCharacterMap = control<CharGrid>(this, "picCharacterMap", 120, 840, 6330, 1875, this);
    picCharacterMap->setFont(sansSerif);
    Frame2 = control<QFrame>(this, "Frame2", 120, 2880, 6375, 30);
    Frame2->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    lblDescription[1] = control<QLabel>(this, "lblDescription1", 240, 3000, 1335, 450, "Ch&aracters to Copy:");
    lblDescription[1]->setWordWrap(true);
    lblDescription[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    txtChars = control<QLineEdit>(this, "txtChars", 1560, 3000, 2175, 375);
    txtChars->setFont(sansSerif);
    cmdInsert = control<QPushButton>(this, "cmdInsert", 3960, 2970, 1215, 375, "&Insert");
    cmdcancel = control<QPushButton>(this, "cmdcancel", 5280, 2970, 1215, 375, "Cancel");
    lblDescription[0]->setBuddy(cboFont);
    lblDescription[2]->setBuddy(picCharacterMap);
    lblDescription[1]->setBuddy(txtChars);
    for (int i : {0, 2})
        qv::dialogs::fitLabel(lblDescription[i]);

    picTempFont = sansSerif;
    picShadow = new QWidget(this);
    picShadow->setObjectName("picShadow");
    picShadow->setAutoFillBackground(true);
    {
        QPalette pal = picShadow->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Shadow));
        picShadow->setPalette(pal);
    }
    // This and the magnifier's start position lie beyond the client width of 6630 twips;
    // MoveMagnifier gives both their real place before showing them.
    picShadow->move(toPixelsX(6765), toPixelsY(2310));
    picShadow->hide();
    picLarge = new Magnifier(this, this);
    picLarge->setObjectName("picLarge");
    picLarge->move(toPixelsX(6720), toPixelsY(2250));
    picLarge->setFont(sansSerif);
    picLarge->hide();
    for (QWidget* w : {picShadow, static_cast<QWidget*>(picLarge)}) {
        w->setFocusPolicy(Qt::NoFocus);
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

    setTabOrder(cmdcancel, cmdInsert);
    setTabOrder(cmdInsert, cboFont);
    setTabOrder(cboFont, txtChars);
    setTabOrder(txtChars, picCharacterMap);
    connect(cboFont, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            cboFont_Click();
    });
    connect(cmdInsert, &QPushButton::clicked, this, [this] { cmdInsert_Click(); });
    connect(cmdcancel, &QPushButton::clicked, this, [this] { cmdcancel_Click(); });
    // Comes after the connections, because choosing Verdana in Form_Load relies on the combo box's
    // signal to run cboFont_Click.
    Form_Load();
    cmdcancel->setFocus();
}

frmCharacterMap::~frmCharacterMap()
{
    Form_Unload();
    // The child widgets are deleted by the base class destructor, after this form's own members
    // are gone. The ties back to the form are therefore cut here, while it is still whole.
    cboFont->disconnect(this);
    picCharacterMap->release();
    picLarge->release();
}

void frmCharacterMap::FillFontList(QComboBox* box)
{
    // Filling the box would otherwise report index changes and redraw the grid for fonts nobody
    // chose.
    const QSignalBlocker quiet(box);
    box->clear();
    QStringList families = QFontDatabase::families();
    families.removeDuplicates();
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    box->addItems(families);
    // Adding to an empty box selects its first entry. Going back to -1 makes the next choice a
    // real change that signals, even if it is the first font.
    box->setCurrentIndex(-1);
}

void frmCharacterMap::Form_Load()
{
    FillFontList(cboFont);
    const int verdana = cboFont->findText(QStringLiteral("Verdana"), Qt::MatchFixedString);
    // Without Verdana no entry is chosen, and the grid and magnifier keep the font given in the
    // constructor.
    if (verdana >= 0)
        cboFont->setCurrentIndex(verdana);

    const QRect client = picCharacterMap->contentsRect();
    // Rounded in twips, then cut to whole pixels. A contents width of 418 pixels at 15 twips each
    // is 6270 twips; a 32nd rounds to 196, which is 13.07 pixels, so the cell is 13 wide.
    CellW = int(qRound(toTwipsX(client.width()) / kColumns) / twipsPerPixelX());
    const int rows = int(CharTable().size()) / kColumns;
    CellH = int(qRound(toTwipsY(client.height()) / rows) / twipsPerPixelY());
    CellWTw = PixToTwipsX(CellW);
    CellHTw = PixToTwipsY(CellH);

    const qreal dpr = picCharacterMap->devicePixelRatioF();
    // One pixel more than the cell each way, so that a cell's right and bottom lines fall on the
    // left and top lines of its neighbours.
    picTemp = QPixmap(QSize(CellW + 1, CellH + 1) * dpr);
    picTemp.setDevicePixelRatio(dpr);
    picTemp.fill(palette().color(QPalette::Base));

    QFont big = picLarge->font();
    // Font and box both grow threefold, so the enlarged character keeps its proportion to the
    // cell.
    big.setPointSizeF(picTempFont.pointSizeF() * 3);
    picLarge->setFont(big);
    picLarge->resize((CellW + 1) * 3, (CellH + 1) * 3);
    picLarge_Resize();  // a hidden box hears of its new size only when shown

    SelIndex = 0;
    DrawMap();
    CursorOn = true;
    // The shadow is raised first and the magnifier after it, which leaves both above the grid and
    // the magnifier on top.
    picShadow->raise();
    picLarge->raise();
    ClearDefButtons();
}

void frmCharacterMap::cboFont_Click()
{
    const QString family = cboFont->currentText();
    // Starts from the box's present font so that its size stays; only the family changes and the
    // styles are cleared.
    QFont f = txtChars->font();
    f.setFamily(family);
    f.setBold(false);
    f.setItalic(false);
    f.setStrikeOut(false);
    f.setUnderline(false);
    txtChars->setFont(f);
    for (QWidget* w : {static_cast<QWidget*>(picCharacterMap), static_cast<QWidget*>(picLarge)}) {
        QFont g = w->font();
        g.setFamily(family);
        w->setFont(g);
    }
    DrawMap();
}

void frmCharacterMap::picLarge_Resize() { picShadow->resize(picLarge->size()); }

float frmCharacterMap::PixToTwipsX(int count) const { return float(count * twipsPerPixelX()); }
float frmCharacterMap::PixToTwipsY(int count) const { return float(count * twipsPerPixelY()); }

void frmCharacterMap::ClearDefButtons()
{
    // With no default button left, QDialog has none to press on Enter; enterPressed carries out
    // the insertion.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setDefault(false);
        b->setAutoDefault(false);
    }
}

// --- drawing ------------------------------------------------------------------------------

void frmCharacterMap::DrawChar(QChar ch, bool selected, bool focus)
{
    // The font choice in Form_Load reaches this before picTemp exists. Those calls draw nothing,
    // and the DrawMap at the end of Form_Load fills the grid.
    if (picTemp.isNull())
        return;
    const QPalette& pal = palette();
    const int w = CellW + 1, h = CellH + 1;
    QFont f = picTempFont;
    f.setBold(false);
    f.setItalic(false);
    f.setStrikeOut(false);
    f.setUnderline(false);
    picTempFont = f;
    QPainter p(&picTemp);
    p.fillRect(QRect(0, 0, w, h), pal.color(selected ? QPalette::Highlight : QPalette::Base));
    p.setFont(f);
    p.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics fm = p.fontMetrics();
    const QString s(ch);
    // Centres the character: in a width of 14, one that is 7 wide starts at 7 - 3 = 4. Wider
    // characters may start left of the cell and are cut off by the image's edge.
    const int x = w / 2 - fm.horizontalAdvance(s) / 2;
    const int y = h / 2 - fm.height() / 2;
    // drawText expects the baseline, so the ascent is added to the top of the line.
    p.drawText(QPoint(x, y + fm.ascent()), s);
    p.setPen(QPen(pal.color(QPalette::WindowText), 1));
    // The half-pixel shift centres the pen on the outermost pixels: at a width of 14 the lines run
    // through 0.5 and 13.5, covering pixels 0 and 13.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    if (focus) {
        // The focus rectangle inverts what lies under its dots.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen dots(Qt::white, 1);
        dots.setDashPattern({1, 1});
        p.setPen(dots);
        p.drawRect(QRectF(1.5, 2.5, w - 3, h - 5));
    }
}

// Copies the scratch image to a cell: whole, or only the cell's own area, leaving the
// right and bottom frame lines to the neighbouring cells.
void frmCharacterMap::copyCell(int index, bool wholeImage)
{
    QPixmap& grid = picCharacterMap->image;
    if (grid.isNull() || picTemp.isNull())
        return;
    const qreal dpr = picTemp.devicePixelRatio();
    const int w = wholeImage ? CellW + 1 : CellW, h = wholeImage ? CellH + 1 : CellH;
    // copy() counts in device pixels, so the logical size is scaled first; the ratio is then set
    // on the piece to make it land at its logical size.
    QPixmap piece = picTemp.copy(QRect(0, 0, qRound(w * dpr), qRound(h * dpr)));
    piece.setDevicePixelRatio(dpr);
    QPainter p(&grid);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Index 34 gives 33, which is column 1 and row 1 counted from 0, so the piece lands one cell
    // right and one cell down.
    p.drawPixmap(QPoint(((index - 1) % kColumns) * CellW, ((index - 1) / kColumns) * CellH), piece);
}

void frmCharacterMap::DrawMap()
{
    picCharacterMap->cls(palette().color(QPalette::Window));
    // Only the family follows the grid's font; the point size stays, as the magnifier's size was
    // worked out from it.
    picTempFont.setFamily(picCharacterMap->font().family());
    const QString& table = CharTable();
    for (int i = 1; i <= int(table.size()); ++i) {
        DrawChar(table[i - 1], i == SelIndex, GridFocus && i == SelIndex);
        copyCell(i, true);
    }
    picCharacterMap->refresh();
}

void frmCharacterMap::SelectChar(int index)
{
    const int n = int(CharTable().size());
    // Too large an index is brought down to the last character. One below 1 just blanks the
    // magnifier and leaves the grid and SelIndex alone.
    if (index > n)
        index = n;
    picLarge->cls(palette().color(QPalette::ToolTipBase));
    if (index >= 1) {
        QPainter p(&picLarge->image);
        p.setFont(picLarge->font());
        p.setPen(palette().color(QPalette::Text));
        const QFontMetrics fm = p.fontMetrics();
        const QString s(CharTable()[index - 1]);
        const QSize area = picLarge->contentsRect().size();
        p.drawText(QPoint(area.width() / 2 - fm.horizontalAdvance(s) / 2,
                          area.height() / 2 - fm.height() / 2 + fm.ascent()),
                   s);
    }
    picLarge->refresh();
    if (index < 1)
        return;
    // The old cell is redrawn plain before the new one is highlighted. When both are the same cell
    // the highlight wins, so calling this with SelIndex refreshes the focus marks.
    if (SelIndex >= 1) {
        DrawChar(CharTable()[SelIndex - 1], false, false);
        copyCell(SelIndex, false);
    }
    DrawChar(CharTable()[index - 1], true, GridFocus);
    copyCell(index, false);
    picCharacterMap->refresh();
    // Changed last, since the steps above need the old index to find the cell to clear.
    SelIndex = index;
}

void frmCharacterMap::MoveMagnifier(int index)
{
    const int n = int(CharTable().size());
    if (index > n)
        index = n;
    int r = index / kColumns + 1;
    int c = index % kColumns;
    // An exact multiple of 32 belongs to the end of the row before: index 32 first gives row 2,
    // column 0 and is corrected to row 1, column 32. Index 33 is row 2, column 1 as it stands.
    if (c == 0) {
        c = kColumns;
        --r;
    }
    // Takes the middle of the cell and moves back by half the magnifier, which centres it over the
    // character.
    const int left = picCharacterMap->x() + c * CellW - CellW / 2 - picLarge->width() / 2;
    const int top = picCharacterMap->y() + r * CellH - CellH / 2 - picLarge->height() / 2;
    picLarge->move(left, top);
    picShadow->move(left + 2, top + 3);
    ShowMagnifier(true);
}

void frmCharacterMap::ShowMagnifier(bool visible)
{
    picShadow->setVisible(visible);
    picLarge->setVisible(visible);
}

void frmCharacterMap::funcSelect()
{
    // Goes in at the caret of txtChars, replacing selected text; with nothing chosen yet there is
    // nothing to insert.
    if (SelIndex >= 1)
        txtChars->insert(QString(CharTable()[SelIndex - 1]));
}

// --- keyboard ---------------------------------------------------------------------------------

bool frmCharacterMap::picCharacterMap_KeyDown(int key, int shift)
{
    const bool ctrl = shift & 2;
    const int n = int(CharTable().size());
    const int S = SelIndex;
    const int c = S % kColumns;
    const int col = c == 0 ? kColumns : c;  // the last column counts as 32
    int target = 0;
    bool allowed = false;
    switch (key) {
    case Qt::Key_Left:
        target = S - (ctrl ? 2 : 1);
        allowed = target >= 1;
        break;
    case Qt::Key_Right:
        target = S + (ctrl ? 2 : 1);
        allowed = target <= n;
        break;
    case Qt::Key_Up:
        // Ctrl+Up goes to the first row of the same column: from 70, which is column 6, to 6.
        target = ctrl ? col : S - kColumns;
        allowed = ctrl ? target != S : S > kColumns;
        break;
    case Qt::Key_Down:
        // Ctrl+Down goes to the last row of the same column: from 70 to 224 - (32 - 6) = 198.
        // Plain Down is allowed up to 192, the end of the last row but one.
        target = ctrl ? n - (kColumns - col) : S + kColumns;
        allowed = ctrl ? target != S : S < n - kColumns + 1;
        break;
    case Qt::Key_PageUp:
        target = S - 2 * kColumns;
        allowed = S > 2 * kColumns;
        break;
    case Qt::Key_PageDown:
        target = S + 2 * kColumns;
        // Allows up to 160, from where two rows down is 224, the last character.
        allowed = S < n - 2 * kColumns + 1;
        break;
    case Qt::Key_Home:
        // From 70 Home goes back 5 to 65. From 64, the end of its row, the remainder is 0 and the
        // step is 31, to 33.
        target = ctrl ? 1 : (c == 0 ? S - (kColumns - 1) : S - (c - 1));
        allowed = ctrl ? S != 1 : (c != 1 && S != 0);
        break;
    case Qt::Key_End:
        // From 70 this adds 26 and reaches 96. A remainder of 0 means the row's end is already
        // reached, or nothing is selected, so the move is refused.
        target = ctrl ? n : S + (kColumns - c);
        allowed = ctrl ? S != n : c != 0;
        break;
    default:
        return false;
    }
    if (allowed)
        SelectChar(target);
    else
        beep();
    // A refused move also shows the magnifier, at the unchanged selection, and still counts as
    // handled so that the key isn't taken for typing.
    MoveMagnifier(SelIndex);
    return true;
}

void frmCharacterMap::picCharacterMap_KeyPress(const QString& typed)
{
    // A character missing from the table gives -1 + 1 = 0, the same as input of more than one
    // unit, and both end in the beep below.
    const int i = typed.size() == 1 ? int(CharTable().indexOf(typed[0])) + 1 : 0;
    if (i >= 1) {
        SelectChar(i);
        MoveMagnifier(i);
        funcSelect();
    } else {
        ShowMagnifier(false);
        beep();
    }
}

// --- mouse ------------------------------------------------------------------------------------

void frmCharacterMap::moveStep(QPoint pos)
{
    // Guards the divisions below against a cell size of zero.
    if (CellW <= 0 || CellH <= 0)
        return;
    const int rows = int(CharTable().size()) / kColumns;
    // With cells 13 wide, x = 30 gives 30 / 13 + 1 = 3. Negative positions need their own case,
    // since -20 / 13 + 1 would be 0. Past the far edge the last column is used, so a drag outside
    // still selects.
    const int col = pos.x() < 0 ? 1 : qMin(pos.x() / CellW + 1, kColumns);
    const int row = pos.y() < 0 ? 1 : qMin(pos.y() / CellH + 1, rows);
    const int index = col + (row - 1) * kColumns;
    // Moves within the same cell cost no redraw.
    if (index != SelIndex) {
        MoveMagnifier(index);
        SelectChar(index);
    }
}

bool frmCharacterMap::CursorOverWnd(const QWidget* window, QPoint global) const
{
    return window && QApplication::widgetAt(global) == window;
}

bool frmCharacterMap::CursorInRect(const QRect& screenRect, QPoint global)
{
    // QRect's right() is the last pixel inside, so the + 1 lets the edge itself count: a rectangle
    // from 100 with width 50 accepts x up to 150.
    return global.x() >= screenRect.left() && global.x() <= screenRect.right() + 1 && global.y() >= screenRect.top()
        && global.y() <= screenRect.bottom() + 1;
}

void frmCharacterMap::pointerRule(QPoint global)
{
    const QRect gridOnScreen(picCharacterMap->mapToGlobal(QPoint(0, 0)), picCharacterMap->size());
    // The magnifier covers the cell it enlarges and is then the widget found under the pointer. It
    // counts as the grid only where it lies over the grid's own rectangle.
    const bool over = CursorOverWnd(picCharacterMap, global)
                      || (CursorOverWnd(picLarge, global) && CursorInRect(gridOnScreen, global));
    if (over && CursorOn) {
        // Override cursors stack, so without the CursorOn test repeated moves would push several
        // and one restore would not bring the pointer back.
        QApplication::setOverrideCursor(Qt::BlankCursor);
        CursorOn = false;
    } else if (!over && !CursorOn) {
        QApplication::restoreOverrideCursor();
        CursorOn = true;
    }
}

void frmCharacterMap::picCharacterMap_MouseMove(Qt::MouseButtons buttons, int, QPoint pos, QPoint global)
{
    if (!(buttons & Qt::LeftButton))
        return;
    moveStep(pos);
    pointerRule(global);
}

void frmCharacterMap::picCharacterMap_MouseDown(Qt::MouseButton button, int shift, QPoint pos, QPoint global)
{
    if (button != Qt::LeftButton)
        return;
    // A press is handled as a first drag step, which selects the cell and hides the pointer.
    picCharacterMap_MouseMove(Qt::LeftButton, shift, pos, global);
    // Needed when the pressed cell is already selected, because moveStep then does nothing and
    // leaves the magnifier hidden.
    ShowMagnifier(true);
}

void frmCharacterMap::picCharacterMap_MouseUp(Qt::MouseButton button, int, QPoint)
{
    // Releasing any button brings the pointer back, while the magnifier goes only with the left
    // one.
    if (!CursorOn) {
        QApplication::restoreOverrideCursor();
        CursorOn = true;
    }
    if (button == Qt::LeftButton)
        ShowMagnifier(false);
}

// The first press of the double click has already selected the cell, so the position isn't needed.
void frmCharacterMap::picCharacterMap_DblClick() { funcSelect(); }

// --- focus --------------------------------------------------------------------------------------

void frmCharacterMap::picCharacterMap_GotFocus()
{
    if (!GridFocus) {
        GridFocus = true;
        // Selects the same character again to redraw its cell with the focus marks; GridFocus must
        // be set first, as SelectChar reads it.
        SelectChar(SelIndex);
    }
}

void frmCharacterMap::picCharacterMap_LostFocus()
{
    if (GridFocus) {
        GridFocus = false;
        SelectChar(SelIndex);
        ShowMagnifier(false);
    }
}

// --- Insert, Cancel, closing ---------------------------------------------------------------------

void frmCharacterMap::cmdInsert_Click()
{
    // Only what is in the edit box is sent: a character merely highlighted in the grid is not. An
    // empty box still closes the form as accepted.
    const QString chars = txtChars->text();
    if (!chars.isEmpty() && m_target)
        m_target->insertSymbols(symtarget, chars);
    accept();
}

void frmCharacterMap::cmdcancel_Click() { reject(); }

void frmCharacterMap::enterPressed() { cmdInsert_Click(); }

void frmCharacterMap::done(int r)
{
    // QDialog's accept and reject both end in done, so restoring the pointer here covers either
    // way of closing.
    Form_Unload();
    TwipsDialog::done(r);
}

void frmCharacterMap::Form_Unload()
{
    // A pointer hidden by a drag that the closing cut short is shown again.
    if (!CursorOn) {
        QApplication::restoreOverrideCursor();
        CursorOn = true;
    }
}
