// The "Attribute Name and Value" dialog: adds a row to the Node Properties attribute
// list or changes its selected row, after trying the name and value on a scratch document.
#pragma once

#include "dialogs/dialoghost.h"
#include "dialogs/twipsdialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Propfrm;

class attpropfrm : public qv::dialogs::TwipsDialog, public SymbolTarget {
    Q_OBJECT
public:
    explicit attpropfrm(Propfrm* owner);

    QLabel* Label1 = nullptr;
    QLineEdit* txtname = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtvalue = nullptr;
    QPushButton* cmdsynbols = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdcancel = nullptr;
    QCheckBox* Check1 = nullptr;  // holds the mode, out of sight

    // 1 adds a new row, 0 changes the selected row.
    int addmode() const;
    void setAddmode(int mode);

    bool attrexst(const QString& name) const;
    void cmdOK_Click();
    void cmdcancel_Click();
    void cmdsynbols_Click();

    bool insertSymbols(int code, const QString& text) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool probe(const QString& name, const QString& value);
    Propfrm* m_list;
};
