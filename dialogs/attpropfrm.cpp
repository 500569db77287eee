/*
 * Lets the user enter an attribute's name and value and writes them to a row of the owner's list.
 * The mode kept in Check1 decides whether cmdOK_Click changes the selected row or appends one;
 * both ways go through probe first, and appending also asks attrexst for a duplicate. The Symbols
 * button opens a picker that writes back through insertSymbols, using the code left in symtarget.
 */
#include "dialogs/attpropfrm.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/mymod.h"
#include "dialogs/frmcharmap.h"
#include "dialogs/modal.h"
#include "dialogs/nodecheck.h"
#include "dialogs/propfrm.h"
#include "platform/dom/xmldom.h"
#include "platform/ui/ui.h"

attpropfrm::attpropfrm(Propfrm* owner)
    : TwipsDialog(owner, qv::dialogs::kFixedDialog),
      m_list(owner)
{
    setObjectName("attpropfrm");
    setWindowTitle("Attribute Name and Value");
    setClientTwips(4965, 1695);
    setFixedSize(size());

    Label1 = control<QLabel>(this, "Label1", 240, 240, 495, 255, "Name:");
    txtname = control<QLineEdit>(this, "txtname", 960, 120, 3855, 370);
    txtname->setToolTip("Enter Attribute Name, here:");
    Label2 = control<QLabel>(this, "Label2", 240, 720, 495, 255, "Value:");
    txtvalue = control<QLineEdit>(this, "txtvalue", 960, 600, 3855, 370);
    txtvalue->setToolTip("Enter Attribute Value, here:");
    for (QLabel* l : {Label1, Label2})
        qv::dialogs::fitLabel(l);
    cmdsynbols = control<QPushButton>(this, "cmdsynbols", 120, 1200, 1335, 375, "Symbols...");
    cmdsynbols->setEnabled(false);
    cmdOK = control<QPushButton>(this, "cmdOK", 2280, 1200, 1215, 375, "OK");
    cmdcancel = control<QPushButton>(this, "cmdcancel", 3600, 1200, 1215, 375, "Cancel");
    for (QPushButton* b : {cmdsynbols, cmdOK, cmdcancel})
        b->setAutoDefault(false);
    // Its top at 2520 twips lies below the client height of 1695, so the box is never in view, and
    // without a focus policy Tab can't reach it.
    Check1 = control<QCheckBox>(this, "Check1", 240, 2520, 615, 255);
    Check1->setFocusPolicy(Qt::NoFocus);

    setTabOrder(cmdcancel, cmdOK);
    setTabOrder(cmdOK, txtname);
    setTabOrder(txtname, txtvalue);
    setTabOrder(txtvalue, cmdsynbols);
    txtname->installEventFilter(this);
    txtvalue->installEventFilter(this);
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdcancel, &QPushButton::clicked, this, [this] { cmdcancel_Click(); });
    connect(cmdsynbols, &QPushButton::clicked, this, [this] { cmdsynbols_Click(); });
    cmdcancel->setFocus();
}

int attpropfrm::addmode() const { return Check1->isChecked() ? 1 : 0; }
// A mode other than 1 clears the box and so reads back as 0.
void attpropfrm::setAddmode(int mode) { Check1->setChecked(mode == 1); }

bool attpropfrm::attrexst(const QString& name) const
{
    // Rows count from 1. The comparison is exact, so "ID" and "id" are different names.
    for (int r = 1; r <= m_list->rowCount(); ++r)
        if (m_list->row(r)->text(0) == name)
            return true;
    return false;
}

// The name and value set as an attribute on the template's element, in a document of
// their own: whatever the DOM takes there is taken here.
bool attpropfrm::probe(const QString& name, const QString& value)
{
    qv::dom::Document AttrProbeDoc;
    AttrProbeDoc.loadXML(mymod::kTemplate);
    QString why = qv::dom::nameError(name);
    // The value is checked only once the name has passed, so the user sees one message at a time,
    // the name's first.
    if (why.isEmpty())
        why = qv::dialogs::attributeValueError(value);
    if (why.isEmpty()) {
        if (qv::dom::Node* e = AttrProbeDoc.child(1))
            e->setAttribute(name, value);
        return true;
    }
    qv::ui::msgBox(this, why, qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
    return false;
}

void attpropfrm::cmdOK_Click()
{
    const QString name = txtname->text();
    const QString value = txtvalue->text();
    // OK with an empty name ends the dialog as Cancel does, leaving the list as it was.
    if (name.isEmpty()) {
        reject();
        return;
    }
    if (addmode() == 0) {
        if (!probe(name, value))
            return;
        if (QTreeWidgetItem* r = m_list->row(m_list->selectedRow())) {
            r->setText(0, name);
            r->setText(1, value);
        }
    } else {
        if (attrexst(name)) {
            qv::ui::msgBox(this, "The Attribute Name \"" + name + "\" already exist!", qv::ui::Buttons::OK,
                           qv::ui::Icon::Exclamation, mymod::kAppTitle);
            txtname->setFocus();
            // Returning without accept or reject keeps the dialog open with the typed text, ready
            // for another name.
            return;
        }
        if (!probe(name, value))
            return;
        QTreeWidgetItem* r = m_list->appendRow(name, value);
        {
            // The list's signals are held back while the selection moves to the new row. The block
            // ends before ListView1_ItemClick, which then handles the finished selection in one
            // direct call.
            const QSignalBlocker quiet(m_list->ListView1);
            m_list->ListView1->clearSelection();
            m_list->ListView1->setCurrentItem(r);
            r->setSelected(true);
        }
        m_list->ListView1_ItemClick(r);
    }
    accept();
}

void attpropfrm::cmdcancel_Click() { reject(); }

bool attpropfrm::eventFilter(QObject* watched, QEvent* e)
{
    // Focus moving to the Symbols button itself changes nothing here, so the button stays enabled
    // while it is being clicked. The event is then passed on, so the boxes still receive it.
    if (e->type() == QEvent::FocusIn) {
        if (watched == txtvalue)
            cmdsynbols->setEnabled(true);
        else if (watched == txtname)
            cmdsynbols->setEnabled(false);
    }
    return TwipsDialog::eventFilter(watched, e);
}

void attpropfrm::cmdsynbols_Click()
{
    // Must be set before the picker runs, because the picker hands this code back to insertSymbols
    // when its Insert is used.
    symtarget = 0;
    frmCharacterMap picker(this, this);
    qv::dialogs::runModal(&picker);
}

bool attpropfrm::insertSymbols(int code, const QString& text)
{
    if (code != 0)
        return false;
    txtvalue->insert(text);
    return true;
}
