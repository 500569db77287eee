// The main window: the frame around the tree, text and preview views, and the
// one document it holds.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "editor/linehist.h"

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;

namespace qv {
class KeyedToolBar;
namespace browser { class WebBrowser; }
namespace dom { class Document; class Node; }
namespace editor { class CodeMax; }
namespace tree { class TreeControl; class TreeNode; }
}

// The view tab strip: raises the switch with the previous tab on every change,
// also when code sets the index; its tag holds the remembered edit view.
class ViewTabs;

class mainfrm : public QMainWindow {
    Q_OBJECT
public:
    explicit mainfrm(QWidget* parent = nullptr);
    ~mainfrm() override;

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

    // --- document state held by the window -----------------------------------
    QString savedxml;
    bool xmlbad = false;
    int keycount = 1;
    LineHistory lines;  // linehist / lineidx / cursel

    // --- start-up ----------------------------------------------------------
    void prelodr(const QString& commandLine);
    QString makefile();

    // --- loading and the well-formedness check -----------------------------
    bool Loadpathxml(const QString& path);
    bool LoadXml(const QString& text);
    void xmleror();
    // The whole tree from the DOM's document element, root expanded.
    void rebuildTree();
    bool xmlerr(bool showError, bool showSuccess);
    qv::dom::Document& chkdoc();

    // --- tree building and mapping -----------------------------------------
    void AddTreeNodes(qv::dom::Node* node, const QString& parentKey);
    QString trekey();
    static QString nametree(const QString& markup);
    static int GetNodeLevel(qv::tree::TreeNode* node);
    qv::dom::Node* GetNodepar(qv::tree::TreeNode* node);

    // --- document commands ---------------------------------------------------
    QString currentCopy() const;
    bool filchang();
    bool cndsavefunc(const QString& path);
    bool istmppath() const;
    void kiltmpfyl();
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveas_Click();
    // Save As; false when a save was tried and failed.
    bool saveAs();
    void mnuexit_Click();
    void setSaveEnabled(bool on);
    void setStatusPath();

    // --- frame -------------------------------------------------------------
    void Form_Resize();
    void tolbr(bool normalOn, bool xmlOn, bool previewOn);
    void shwmens();
    void Toolbar1_ButtonClick(const QString& key);
    void mnunormalmod_Click();
    void mnuxmlmode_Click();
    void mnupreview_Click();
    void mnucontenets_Click();
    void mnuindex_Click();
    void mnuSearch_Click();
    void mnuabout_Click();
    void mnuAssignedfilePre_Click();

    // --- view switch and preview ---------------------------------------------
    int tabIndex() const;
    void setTabIndex(int tab);  // runs the switch at once
    QString tag() const;
    void setTag(const QString& t);
    void SSTab1_Click(int previousTab);
    void Toolbar3_ButtonClick(const QString& key);
    QString previewCopyPath() const;

    // --- editor commands, line history, Count All ----------------------------
    void editcmxsub_Click(int index);
    void mnuselced_Click(int index);
    void searchcmxsub_Click(int index);
    void tBar_ButtonClick(const QString& key);
    void UndoRedoState();
    void EditCmdState();
    void CodeMax1_SelChange();
    void NextLine();
    void PrevLine();
    void ClearLineHist();
    void CountAll();
    void mnuchlxmler_Click();
    void createmac_Click();
    void mac_Click(int index);
    void mnuRepeatCount_Click();

    // Application-wide exit hook; tests replace it to observe the end of the program.
    static void (*exitProgram)(int code);

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildMenus();
    void buildToolbars();
    void buildPages();
    void connectEditor();
    std::unique_ptr<qv::dom::Document> m_chkdoc;
    bool m_closing = false;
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
