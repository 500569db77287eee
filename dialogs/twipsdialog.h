// The dialogs' common frame: controls placed in twips (1440 per logical inch), the
// Verdana 8.25 pt face, and the keys of a form without a cancel button: Escape means
// nothing, Enter clicks the focused button or runs the form's own Enter action.
#pragma once

#include <QDialog>

class QLabel;

namespace qv::dialogs {

// A fixed dialog border with a title and a close box only.
inline constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

class TwipsDialog : public QDialog {
    Q_OBJECT
public:
    TwipsDialog(QWidget* owner, Qt::WindowFlags flags);

    double twipsPerPixelX() const;
    double twipsPerPixelY() const;
    int toPixelsX(double twips) const;
    int toPixelsY(double twips) const;
    double toTwipsX(int pixels) const;
    double toTwipsY(int pixels) const;
    // Left, top, width and height in twips.
    void place(QWidget* w, double left, double top, double width, double height) const;
    void setClientTwips(double width, double height);
    // A control of the form: made with args (its parent last), named, placed in twips.
    template <typename W, typename... Args>
    W* control(QWidget* parent, const char* name, double left, double top, double width, double height,
               Args&&... args) const
    {
        auto* c = new W(std::forward<Args>(args)..., parent);
        c->setObjectName(QLatin1String(name));
        place(c, left, top, width, height);
        return c;
    }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // Enter where no button has the focus; nothing unless the form has a default action.
    virtual void enterPressed() {}
};

// A form's font: Verdana 8.25 pt.
QFont formFont();
// Grows a label placed by its design size to its text where the face needs more room.
void fitLabel(QLabel* label);

}  // namespace qv::dialogs
