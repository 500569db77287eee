// A status bar whose panels show the state of Caps Lock, Num Lock and Insert.
#pragma once

#include <QStatusBar>

class QLabel;

namespace qv::dialogs {

class KeyStateBar : public QStatusBar {
    Q_OBJECT
public:
    explicit KeyStateBar(QWidget* parent = nullptr);
    ~KeyStateBar() override;

    QLabel* capsPanel = nullptr;
    QLabel* numPanel = nullptr;
    QLabel* insPanel = nullptr;

    // Reads the keyboard's lock states and shows them.
    void refresh();

    // The states as last read: a panel is enabled while its state is on.
    static bool capsLock();
    static bool numLock();
    // Insert toggles with every press of the Insert key the program sees.
    static bool insertOn();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

}  // namespace qv::dialogs
