// The Assigned file Preview window: the address of the document's preview copy and
// three tags that refer to it, an editor for another file that uses the document
// (its DTD, XSLT or CSS), and a browser showing a copy of that file.
#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;

class DocumentCore;

namespace qv {
class KeyedToolBar;
namespace browser { class WebBrowser; }
namespace editor { class CodeMax; }
}

class frmprview : public QWidget {
    Q_OBJECT
public:
    // The document is the one `core` holds; the window has no owner and deletes itself
    // when it closes.
    explicit frmprview(DocumentCore& core);
    ~frmprview() override;

    QWidget* Picture1 = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdcancel = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* Label2 = nullptr;
    QTextEdit* Text1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label3[3] = {};
    QTextEdit* RichTextBox1[3] = {};
    QLabel* Label1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;
    qv::editor::CodeMax* CodeMax1 = nullptr;
    qv::KeyedToolBar* Toolbar3 = nullptr;
    qv::browser::WebBrowser* WebBrowser1 = nullptr;

    // Names the assigned-file copy, prev.xml<asgnum> in the temporary folder.
    int asgnum = 0;
    QString assignedCopyPath() const;

    // The address under which a file in the browser reaches the preview copy.
    static QString documentAddress(const QString& curpath, int prvnum);

    // Writes the document's preview copy and the assigned-file copy and shows the
    // latter, when the Preview tab shows.
    void refrs();

    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void SSTab1_Click(int previousTab);
    void Command1_Click();
    void cmdcancel_Click();
    void Toolbar3_ButtonClick(const QString& key);

signals:
    // The window has closed: its copy is gone.
    void unloaded();

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildTabs();
    void showFailure(const QString& path, const QString& why);
    DocumentCore& m_core;
    int m_lastTab = 0;
    bool m_unloaded = false;
};
