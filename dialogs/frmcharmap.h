// The "Symbols" picker: the 224 characters of Windows-1252 codes 32 to 255 in a grid,
// in any installed font family, collected in a box and inserted into the box that
// symtarget names. The grid is drawn from prepared cell images; a magnifier with a drop
// shadow follows the selection.
#pragma once

#include <QFont>
#include <QFrame>
#include <QPixmap>
#include <functional>

#include "dialogs/dialoghost.h"
#include "dialogs/twipsdialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmCharacterMap;

namespace qv::dialogs {

// A picture box that keeps what is drawn into it: the image covers its client area and
// is shown until it is drawn again.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent);
    QPixmap image;
    // Clears the image to the box's background colour at the client area's size.
    void cls(const QColor& background);
    void refresh() { update(); }
protected:
    void paintEvent(QPaintEvent* e) override;
};

// The grid picCharacterMap: its keys, mouse and focus go to the picker's handlers.
class CharGrid : public PictureBox {
    Q_OBJECT
public:
    CharGrid(frmCharacterMap* form, QWidget* parent);
    // From here on its events reach no picker (the picker is going).
    void release() { m_form = nullptr; }
protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
private:
    QPoint clientPos(const QMouseEvent* e) const;
    frmCharacterMap* m_form;
};

// The magnifier picLarge; its size changes reach the picker.
class Magnifier : public PictureBox {
    Q_OBJECT
public:
    Magnifier(frmCharacterMap* form, QWidget* parent);
    void release() { m_form = nullptr; }
protected:
    void resizeEvent(QResizeEvent* e) override;
private:
    frmCharacterMap* m_form;
};

// The shift state the handlers take: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers m);

}  // namespace qv::dialogs

class frmCharacterMap : public qv::dialogs::TwipsDialog {
    Q_OBJECT
public:
    // Insert writes into target's box of code symtarget.
    frmCharacterMap(QWidget* owner, SymbolTarget* target);
    ~frmCharacterMap() override;

    // The characters of codes 32 to 255; index i (from 1) is code i + 31.
    static const QString& CharTable();

    // --- controls ---------------------------------------------------------------------
    QLabel* lblDescription[3] = {};
    QComboBox* cboFont = nullptr;
    qv::dialogs::CharGrid* picCharacterMap = nullptr;
    QFrame* Frame2 = nullptr;
    QLineEdit* txtChars = nullptr;
    QPushButton* cmdInsert = nullptr;
    QPushButton* cmdcancel = nullptr;
    QWidget* picShadow = nullptr;
    qv::dialogs::Magnifier* picLarge = nullptr;
    // The scratch cell image and its font.
    QPixmap picTemp;
    QFont picTempFont;

    // --- state ------------------------------------------------------------------------
    int CellW = 0, CellH = 0;
    float CellWTw = 0, CellHTw = 0;
    int SelIndex = 0;
    bool GridFocus = false;
    bool CursorOn = true;

    // --- procedures ---------------------------------------------------------------------
    void Form_Load();
    void cboFont_Click();
    // Shift state: 1 Shift, 2 Ctrl, 4 Alt. False for a key the navigation table lacks.
    bool picCharacterMap_KeyDown(int key, int shift);
    void picCharacterMap_KeyPress(const QString& typed);
    // Positions in pixels of the grid's client area; global is the pointer's on screen.
    void picCharacterMap_MouseDown(Qt::MouseButton button, int shift, QPoint pos, QPoint global);
    void picCharacterMap_MouseMove(Qt::MouseButtons buttons, int shift, QPoint pos, QPoint global);
    void picCharacterMap_MouseUp(Qt::MouseButton button, int shift, QPoint pos);
    void picCharacterMap_DblClick();
    void picCharacterMap_GotFocus();
    void picCharacterMap_LostFocus();
    void picLarge_Resize();
    void cmdInsert_Click();
    void cmdcancel_Click();
    void Form_Unload();

    void funcSelect();
    void DrawChar(QChar ch, bool selected, bool focus);
    void DrawMap();
    void SelectChar(int index);
    void MoveMagnifier(int index);
    void ShowMagnifier(bool visible);
    float PixToTwipsX(int count) const;
    float PixToTwipsY(int count) const;
    bool CursorOverWnd(const QWidget* window, QPoint global) const;
    static bool CursorInRect(const QRect& screenRect, QPoint global);
    void ClearDefButtons();

    // The installed font families into a box, once each.
    static void FillFontList(QComboBox* box);

    // Seam: the beep on input the grid cannot use (empty restores the system beep).
    static void setBeepHandler(std::function<void()> handler);

protected:
    void enterPressed() override;
    void done(int r) override;

private:
    void beep();
    void moveStep(QPoint pos);
    void pointerRule(QPoint global);
    void copyCell(int index, bool wholeImage);
    SymbolTarget* m_target;
};
