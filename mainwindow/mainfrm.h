// The main window: the frame around the tree, text and preview views. It builds the
// widgets, menus and toolbars, lays them out, and runs the view switch; the document,
// the tree and the text commands live in their own classes, which it holds.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/dochost.h"
#include "editor/xmleditor.h"
#include "tidy/tidyrun.h"
#include "tree/treehost.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QWidget;

class DocumentCore;
class XmlTree;
class frmprview;

namespace qv {
class KeyedToolBar;
namespace browser { class WebBrowser; }
namespace editor { class CodeMax; }
namespace tree { class TreeControl; }
}

// The view tab strip: raises the switch with the previous tab on every change,
// also when code sets the index; its tag holds the remembered edit view.
class ViewTabs;

class mainfrm : public QMainWindow, public DocumentHost, public EditorHost, public TidyHost, public TreeHost {
    Q_OBJECT
public:
    explicit mainfrm(QWidget* parent = nullptr);
    ~mainfrm() override;

    DocumentCore& core() { return *m_core; }
    XmlTree& tree() { return *m_tree; }
    XmlEditor& editor() { return *m_editor; }
    TidyRun& tidy() { return *m_tidy; }

    // --- controls -----------------------------------------------------------
    qv::KeyedToolBar* Toolbar1 = nullptr;   // main toolbar
    QWidget* Picture1 = nullptr;            // holds SSTab1
    ViewTabs* SSTab1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel1 = nullptr;         // the status bar's first panel
    qv::KeyedToolBar* Toolbar5 = nullptr;   // insert toolbar (tab 0)
    qv::KeyedToolBar* Toolbar2 = nullptr;   // tree toolbar (tab 0)
    qv::tree::TreeControl* TreeView1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;   // tab 1
    qv::editor::CodeMax* CodeMax1 = nullptr;
    qv::KeyedToolBar* tBar = nullptr;       // editor toolbar (tab 1)
    qv::KeyedToolBar* Toolbar3 = nullptr;   // preview toolbar (tab 2)
    qv::browser::WebBrowser* WebBrowser1 = nullptr;
    qv::tree::TreeControl* TreeView2 = nullptr;  // hidden copy buffer
    QListWidget* List1 = nullptr;                // hidden path list

    // --- menus (objectName = the item's name) -------------------------------
    QMenu* mnuFile = nullptr;
    QAction *mnuNew = nullptr, *mnuOpen = nullptr, *mnuSave = nullptr, *mnuSaveas = nullptr,
            *mnuexit = nullptr;
    QMenu* mnueditnod1 = nullptr;
    QAction* mnueditnod = nullptr;
    QMenu* mnuedittag = nullptr;
    QAction *mnueditnod4 = nullptr, *mnucopytag = nullptr, *mnupastetag = nullptr,
            *mnudeletetag = nullptr, *mnuexpand = nullptr, *mnucontract = nullptr,
            *mnutagselectedonly = nullptr, *mnuconverttoattribute = nullptr;
    QMenu* mnumovetag = nullptr;
    QAction *mnumoveup = nullptr, *mnumovedown = nullptr, *mnumoveleft = nullptr,
            *mnumoveright = nullptr;
    QMenu* editcmx = nullptr;
    std::vector<QAction*> editcmxsub;  // by index 0..14
    QMenu* mnuselcedMenu = nullptr;
    std::vector<QAction*> mnuselced;   // by index 0..4
    QMenu* searchcmx = nullptr;
    std::vector<QAction*> searchcmxsub;  // by index 0..15
    QMenu* mnumacro = nullptr;
    QAction *mnuchlxmler = nullptr, *mnucleancod = nullptr, *mnuCleaningOptions = nullptr,
            *createmac = nullptr, *savmac = nullptr, *mnuRepeatCount = nullptr;
    QMenu *mnumacrop = nullptr, *runmac = nullptr;
    std::vector<QAction*> mac;  // index 1..10 (0 unused)
    QMenu* mnuview = nullptr;
    QAction *mnunormalmod = nullptr, *mnuxmlmode = nullptr, *mnupreview = nullptr,
            *mnuAssignedfilePre = nullptr;
    QMenu* mnuinsert = nullptr;
    QAction *mnuelement = nullptr, *mnutext = nullptr, *mnucdata = nullptr,
            *mnucomment = nullptr, *mnupi = nullptr, *mnuQuicktag = nullptr;
    QMenu* mnuhelp = nullptr;
    QAction *mnucontenets = nullptr, *mnuindex = nullptr, *mnuSearch = nullptr,
            *mnuabout = nullptr;

    // --- frame -------------------------------------------------------------
    void Form_Resize();
    void tolbr(bool normalOn, bool xmlOn, bool previewOn);
    void shwmens() override;
    void Toolbar1_ButtonClick(const QString& key);
    // The tree toolbar and the insert toolbar: the tree command with that exact key.
    void Toolbar2_ButtonClick(const QString& key);
    void Toolbar5_ButtonClick(const QString& key);
    void mnunormalmod_Click();
    void mnuxmlmode_Click();
    void mnupreview_Click();
    void mnucontenets_Click();
    void mnuindex_Click();
    void mnuSearch_Click();
    void mnuabout_Click();
    void mnuAssignedfilePre_Click();
    // The Assigned file Preview window while it is open, else nullptr.
    frmprview* prview() const;
    // A menu item and its toolbar button, enabled together.
    static void enableTogether(QAction* item, qv::KeyedToolBar* bar, const QString& key, bool on);

    // --- view switch and preview ---------------------------------------------
    int tabIndex() const override;
    void setTabIndex(int tab) override;  // runs the switch at once
    QString tag() const override;
    void setTag(const QString& t) override;
    void SSTab1_Click(int previousTab);
    void Toolbar3_ButtonClick(const QString& key);

    // --- what the document core asks of the window ------------------------------
    QWidget* hostWindow() override { return this; }
    qv::editor::CodeMax* hostEditor() override { return CodeMax1; }
    void rebuildTree() override;
    void setBrowserSilent() override;
    void setSaveEnabled(bool on) override;
    void setTreePasteEnabled(bool on) override;
    void loadEditorSettings() override;
    void LoadMacros() override;
    void resetTreeKeys() override;
    void closeAssignedPreview() override;
    void setStatusText(const QString& text) override;
    void closeWindow() override;

    // --- what the Tidy run asks of the window ------------------------------------
    QProgressBar* tidyProgressBar() override { return ProgressBar1; }

    // --- what the text commands ask of the window -------------------------------
    void setCommandEnabled(EditorCommand cmd, bool on) override;
    bool commandChecked(EditorCommand cmd) const override;
    void setCommandChecked(EditorCommand cmd, bool on) override;

    // --- what the tree commands ask of the window --------------------------------
    void showSmartSelect(bool on) override;
    void popupNodeMenu() override;
    bool LoadXml(const QString& text) override;
    bool editNode(int kind, qv::dom::Node* node, QString* label) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void openHelp(const QString& page);
    void buildMenus();
    void connectMenus();
    void connectTree();
    void buildToolbars();
    void buildPages();
    void connectEditor();
    std::unique_ptr<DocumentCore> m_core;
    std::unique_ptr<XmlTree> m_tree;
    std::unique_ptr<XmlEditor> m_editor;
    std::unique_ptr<TidyRun> m_tidy;
    QPointer<frmprview> m_prview;        // the Assigned file Preview while it is open
    QPointer<frmprview> m_closedPrview;  // one closed, until it is deleted
    void setAssignedMark(bool on);
};

class ViewTabs : public QWidget {
    Q_OBJECT
public:
    explicit ViewTabs(QWidget* parent = nullptr);
    QTabWidget* tabs() const { return m_tabs; }
    int currentIndex() const;
    void setCurrentIndex(int i);
    QWidget* page(int i) const;
    QString Tag;
signals:
    void switched(int previousTab);
private:
    QTabWidget* m_tabs;
    int m_last = 0;
};
