// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* owner);
    QLabel* Label3 = nullptr;  // cycling caption
    QLabel* Label2 = nullptr;  // the maker's address
    QPushButton* cmdOK = nullptr;
    QTimer* Timer1 = nullptr;
    void Timer1_Timer();
    void Label2_Click();
    void cmdOK_Click();
    // The maker's web address: a setting, with a reserved example domain by default.
    static QString makerAddress();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

