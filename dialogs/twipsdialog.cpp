/*
 * Base for dialogs laid out in twips: it converts positions and sizes to pixels at the widget's
 * resolution, sets the common form font and replaces QDialog's handling of Enter and Escape.
 */
#include "dialogs/twipsdialog.h"

#include "core/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace qv::dialogs {

QFont formFont()
{
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    return f;
}

void fitLabel(QLabel* l)
{
    // Only ever grows the label, so a text that needs less room keeps the size it was laid out
    // with.
    const QSize want = l->sizeHint();
    l->resize(qMax(l->width(), want.width()), qMax(l->height(), want.height()));
}

TwipsDialog::TwipsDialog(QWidget* owner, Qt::WindowFlags flags) : QDialog(owner, flags)
{
    setFont(formFont());
}

double TwipsDialog::twipsPerPixelX() const { return qv::twipsPerPixel(this); }
double TwipsDialog::twipsPerPixelY() const { return qv::twipsPerPixelY(this); }

// At 15 twips per pixel a width of 7335 becomes 489 pixels; rounding means that converting back
// can differ slightly.
int TwipsDialog::toPixelsX(double twips) const { return qRound(twips / twipsPerPixelX()); }
int TwipsDialog::toPixelsY(double twips) const { return qRound(twips / twipsPerPixelY()); }
double TwipsDialog::toTwipsX(int pixels) const { return pixels * twipsPerPixelX(); }
double TwipsDialog::toTwipsY(int pixels) const { return pixels * twipsPerPixelY(); }

void TwipsDialog::place(QWidget* w, double left, double top, double width, double height) const
{
    w->setGeometry(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
}

void TwipsDialog::setClientTwips(double width, double height)
{
    resize(toPixelsX(width), toPixelsY(height));
}

void TwipsDialog::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Accepted without action, since QDialog would otherwise reject the dialog.
    case Qt::Key_Escape:
        e->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter clicks the focused button rather than a default one; with focus elsewhere,
        // enterPressed decides.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isEnabled() && b->isVisible())
            b->click();
        else
            enterPressed();
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

}  // namespace qv::dialogs
