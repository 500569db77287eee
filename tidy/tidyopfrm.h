// Convert and Tidy Options: the Tidy options in five category tabs with their values,
// the description of the option clicked last, an editor panel for one option, a search
// over the descriptions, "Load Default", and OK writing tdyex/default.tidy.
#pragma once

#include <QDialog>
#include <QString>
#include <array>

#include "tidy/optionlines.h"
#include "tidy/tidyoptions.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SpinControl;

class tidyopfrm : public QDialog {
    Q_OBJECT
public:
    explicit tidyopfrm(QWidget* owner = nullptr);

    // --- controls (objectName = the name; groups as name_index) --------------
    QTabWidget* SSTab1 = nullptr;
    std::array<QTreeWidget*, TidyOptionTable::kTabs> ListView1{};
    std::array<QToolButton*, TidyOptionTable::kTabs> Command1{};  // Edit buttons
    QTextEdit* Text1 = nullptr;      // description
    QToolButton* Check1 = nullptr;   // "Show search"
    QPushButton* Command2 = nullptr; // "Load Default"
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    // editor panel
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command3 = nullptr;  // OK
    QPushButton* Command4 = nullptr;  // Cancel
    QComboBox* Combo1 = nullptr;      // auto / yes / no
    QWidget* Frame2 = nullptr;        // doctype: Combo5 and the user box Text2
    QComboBox* Combo5 = nullptr;
    QLineEdit* Text2 = nullptr;
    QComboBox* Combo2 = nullptr;      // encodings
    QComboBox* Combo3 = nullptr;      // repeated attributes
    QComboBox* Combo4 = nullptr;      // newline
    QWidget* Frame3 = nullptr;        // number: Text5 and VScroll1
    QLineEdit* Text5 = nullptr;
    SpinControl* VScroll1 = nullptr;
    QLineEdit* Text3 = nullptr;       // text
    QLineEdit* Text4 = nullptr;       // tag list
    QComboBox* Combo6 = nullptr;      // yes / no
    // search panel
    QGroupBox* Frame4 = nullptr;
    QLineEdit* Text6 = nullptr;
    QToolButton* cmdfind = nullptr;
    QListWidget* List5 = nullptr;

    // --- state ---------------------------------------------------------------
    TidyOptionLines OptionLines;
    int EditMode = 0;
    QTreeWidgetItem* CurItem = nullptr;
    int BaseWidth = 0;  // twips, the client width at load (the border is fixed)
    QString FindText;

    // The option file: application folder + "/tdyex/default.tidy".
    static QString optionFile();
    // Larger files are not read: no option file is anywhere near this.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    // --- procedures ------------------------------------------------------------
    void Form_Load();
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void Command2_Click();  // Load Default
    void OKButton_Click();
    void CancelButton_Click();
    // editors and search
    void Command1_Click(int index);  // Edit
    void comfive(QTreeWidgetItem* item);
    void hidcomb();
    void Combo5_Click();
    void Command3_Click();  // the editor's OK
    void Command4_Click();  // the editor's Cancel
    void Text5_Change();
    void VScroll1_Change();
    void Check1_Click();
    void Text6_Change();
    void cmdfind_Click();
    void List5_Click(QListWidgetItem* item);
    void selitm(int tab, int row);

    // The list item of a shown row (nullptr for output-file), and the value it shows.
    QTreeWidgetItem* itemOf(int row) const;
    static QString valueOf(const QTreeWidgetItem* item);
    static void setValue(QTreeWidgetItem* item, const QString& value);

    // Pixels from twips at the widget's logical resolution.
    static int px(const QWidget* w, double twips);

    // "a, b" from "a b", "a,b", "p ,div" ...
    static QString normaliseTags(const QString& text);
    // A value as an option file can carry it: on one line, so that it cannot add options.
    static QString oneLine(const QString& value);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildControls();
    void buildEditorPanel();
    void buildSearchPanel();
    void placeTabControls();
    void connectControls();
    bool writeOptionFile(const QByteArray& bytes);
    QComboBox* comboOf(int kind) const;
    std::array<QTreeWidgetItem*, TidyOptionTable::kRows> m_items{};
};
