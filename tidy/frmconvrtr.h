// Convert and Tidy: converts the current text with Tidy into well-formed XML, HTML or
// XHTML, or transforms an XML document with an XSLT stylesheet (one of them the current
// text, the other a file) and cleans the result into HTML.
#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TidyRun;

class frmconvrtr : public QDialog {
    Q_OBJECT
public:
    frmconvrtr(TidyRun& run, QWidget* owner = nullptr);

    // --- controls (objectName = the name; groups as name_index) --------------
    QRadioButton* Option3 = nullptr;  // well-formed conversion
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;      // kind of the current code
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr;      // kind of the result
    QRadioButton* Option4 = nullptr;  // XML + XSL conversion
    std::array<QGroupBox*, 2> Frame3{};    // "XML is:", "XSL is:"
    QRadioButton* Option1 = nullptr;  // the XML is the current code
    QRadioButton* Option2 = nullptr;  // the XML is a file
    QLabel* Label3 = nullptr;         // where the stylesheet comes from
    std::array<QLineEdit*, 2> Text2{};     // the XML file, the stylesheet file
    std::array<QPushButton*, 2> Command1{};  // their browse buttons
    QPushButton* OKButton = nullptr;  // "Convert"
    QPushButton* CancelButton = nullptr;

    // The per-run option file: application folder + "/tdyex/default2.tidy".
    static QString optionFile();

    void Form_Load();
    void Option3_Click();  // also Option4's
    void Option1_Click();  // also Option2's
    void Command1_Click(int index);  // browse
    void OKButton_Click();
    void CancelButton_Click();
    // The well-formed conversion with the current choices; closes the dialog.
    void rnfrst();

private:
    void convertXmlXsl();
    bool writeOptionFile(const QString& lines);
    void tell(const QString& text);
    TidyRun& m_run;
};
