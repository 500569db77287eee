// The "Node Properties" dialog: an element's name and ordered attributes, a processing
// instruction's target and data, or the content of a comment, CDATA section or text node,
// written back into the DOM by OK.
#pragma once

#include <QString>

#include "dialogs/dialoghost.h"
#include "dialogs/twipsdialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::dom { class Node; }
namespace qv::editor { class CodeMax; }
namespace qv::dialogs { class KeyStateBar; }

class Propfrm : public qv::dialogs::TwipsDialog, public SymbolTarget {
    Q_OBJECT
public:
    // Creates the dialog and runs its load step; the opener then calls openFor.
    Propfrm(QWidget* owner, NodeHost& host);
    ~Propfrm() override;

    // Edit Node: the dialog for a tree node of that kind image (1 element, 2 processing
    // instruction, 3 comment, 4 CDATA section, 5 text) whose DOM node is node (GetNodepar's
    // answer, possibly none), shown modal over owner. True when OK wrote the edit; label
    // then holds the tree node's new text. Other kinds open nothing.
    static bool editNode(QWidget* owner, NodeHost& host, int kind, qv::dom::Node* node, QString* label);

    // The opening contract: the kind's frame is made visible and the caption set.
    void openFor(int kind, qv::dom::Node* node);

    // --- controls (objectName = the name) -----------------------------------------
    QPushButton* cmdsynbols = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    qv::dialogs::KeyStateBar* StatusBar1 = nullptr;
    QGroupBox* frameelname = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* elname = nullptr;
    QGroupBox* Frame1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* cmdadd = nullptr;
    QPushButton* cmdmodify = nullptr;
    QPushButton* cmdremove = nullptr;
    QPushButton* cmdconvert = nullptr;
    QPushButton* cmdatup = nullptr;
    QPushButton* cmdatdown = nullptr;
    QGroupBox* frameprocall = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtprocall = nullptr;
    QLabel* Label3 = nullptr;
    qv::editor::CodeMax* txtdata = nullptr;
    QGroupBox* framecomment = nullptr;
    qv::editor::CodeMax* comentbox = nullptr;
    QGroupBox* framecdta = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* Combo1 = nullptr;
    qv::editor::CodeMax* cdatbox = nullptr;
    QGroupBox* frametext = nullptr;
    qv::editor::CodeMax* textbx = nullptr;

    // --- state ----------------------------------------------------------------------
    qv::dom::Node* curnode = nullptr;
    bool infoloaded = false;
    int kind() const { return m_kind; }
    // After a successful OK: the tree node's new text.
    QString newLabel() const { return m_label; }

    // --- procedures -------------------------------------------------------------------
    void Form_Load();
    void lodinfo();
    void Form_Resize();
    void Combo1_Click();
    void cmdsynbols_Click();
    void OKButton_Click();
    void CancelButton_Click();

    // The attribute list.
    void cmdadd_Click();
    void cmdmodify_Click();
    void cmdremove_Click();
    void cmdconvert_Click();
    void cmdatup_Click();
    void cmdatdown_Click();
    void ListView1_ItemClick(QTreeWidgetItem* row);
    void ListView1_DblClick();
    // Row r (from 1) and its texts; the selected row's number, 0 when none.
    int rowCount() const;
    int selectedRow() const;
    QTreeWidgetItem* row(int r) const;
    QTreeWidgetItem* appendRow(const QString& name, const QString& value);

    bool insertSymbols(int code, const QString& text) override;

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    QGroupBox* visibleFrame() const;
    void setSymbolsByFocus(QObject* focused);
    void swapRows(int i, int j);
    bool okElement();
    bool okProcessingInstruction();
    bool okCharacterData();
    void refuse(const QString& why);
    NodeHost& m_host;
    int m_kind = 0;
    QString m_label;
};
