/*
 * Assembles the main window around one document shown in three views: the tree, the text editor
 * and a browser preview. The constructor creates the controls first, then the helper objects
 * DocumentCore, XmlTree, XmlEditor and TidyRun, and after them the menus, the main toolbar and the
 * signal connections. Many menu items and toolbar buttons forward to those helpers, while the
 * window itself handles the change of view, the help pages and the layout. It also keeps track of
 * the assigned-file preview window and ends the program from closeEvent.
 */
#include "mainwindow/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/document.h"
#include "core/icons.h"
#include "core/mymod.h"
#include "editor/settingsstore.h"
#include "tree/xmltree.h"
#include "dialogs/propfrm.h"
#include "dialogs/qiktagfrm.h"
#include "mainwindow/frmabout.h"
#include "mainwindow/frmprview.h"
#include "mainwindow/toolbar.h"
#include "core/twips.h"
#include "platform/dom/xmldom.h"
#include "platform/browser/webbrowser.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

namespace {

// Quick Tags' view of the window: the tree, the text editor and the view shown.
class QuickTagsOnFrame : public QuickTagHost {
public:
    // Keeps a reference to the window, so the host must not outlive it.
    explicit QuickTagsOnFrame(mainfrm& w) : m_w(w) {}
    std::unique_ptr<qv::dom::Node> elemeditor(const QString& name) override { return m_w.tree().elemeditor(name); }
    QString nametree(const QString& markup) override { return XmlTree::nametree(markup); }
    int tabIndex() const override { return m_w.tabIndex(); }
    qv::tree::TreeControl* treeView() override
    {
        m_w.tree().fixLabels();  // Quick Tags changes the tree and the DOM
        return m_w.TreeView1;
    }
    qv::dom::Node* GetNodepar(qv::tree::TreeNode* node) override { return m_w.tree().GetNodepar(node); }
    QString trekey() override { return m_w.tree().trekey(); }
    qv::editor::CodeMax* textEditor() override { return m_w.CodeMax1; }
private:
    mainfrm& m_w;
};

}  // namespace

// ---------------------------------------------------------------------------
ViewTabs::ViewTabs(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget(this))
{
    setObjectName("SSTab1");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_tabs);
    // Qt reports the new index alone, so the last one is remembered here. It is updated before the
    // signal goes out, so a handler that switches again gets the right previous page: 0 to 1 emits
    // switched(0), and a further change to 2 emits switched(1).
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int now) {
        const int prev = m_last;
        m_last = now;
        emit switched(prev);
    });
}

int ViewTabs::currentIndex() const { return m_tabs->currentIndex(); }
void ViewTabs::setCurrentIndex(int i) { m_tabs->setCurrentIndex(i); }
QWidget* ViewTabs::page(int i) const { return m_tabs->widget(i); }

// ---------------------------------------------------------------------------
namespace {

// One row of a menu: "-" is a separator (named when the row has a name); a row with
// a submenu field opens that submenu, and the rows after it up to "<" go into it.
struct MenuRow {
    const char* name;
    const char* caption;
    QAction* mainfrm::*item = nullptr;
    // When set, the row makes a menu, stores it in this member and does not look at item.
    QMenu* mainfrm::*submenu = nullptr;
};

// The name goes on the menu and on its menuAction, the action that stands for it in the bar or
// parent menu, so a lookup by object name can find either.
QMenu* namedMenu(QMenu* menu, const char* name)
{
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    return menu;
}

// The stack holds the menus being filled, the innermost last. In the Tools table, mnumacrop pushes
// Macro and runmac pushes Run Macro; the first "<" returns to Macro and the second to Tools, so
// macln1 lands in Tools. There must be no more "<" rows than submenus opened, or the stack runs
// empty and back() is undefined.
void addRows(mainfrm* w, QMenu* menu, std::initializer_list<MenuRow> rows)
{
    std::vector<QMenu*> open{menu};
    for (const MenuRow& r : rows) {
        QMenu* into = open.back();
        const QString caption = QString::fromUtf8(r.caption);
        if (caption == "<") {
            open.pop_back();
        } else if (caption == "-") {
            QAction* a = into->addSeparator();
            if (r.name)
                a->setObjectName(QString::fromLatin1(r.name));
        } else if (r.submenu) {
            QMenu* sub = namedMenu(into->addMenu(caption), r.name);
            w->*r.submenu = sub;
            open.push_back(sub);
        } else {
            QAction* a = into->addAction(caption);
            a->setObjectName(QString::fromLatin1(r.name));
            if (r.item)
                w->*r.item = a;
        }
    }
}

// A group of items told apart by index; "-" is a separator.
std::vector<QAction*> group(QMenu* menu, const QString& name, const QStringList& captions, int first = 0)
{
    // Null entries fill the places below first, so that vector index, object name and item number
    // agree. The macros use first = 1: mac[0] is null and mac[1] is "Macro 1", named mac_1.
    std::vector<QAction*> out(size_t(first), nullptr);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = captions[i] == "-" ? menu->addSeparator() : menu->addAction(captions[i]);
        // Separators get a number and a place too. Adding or removing one shifts the items after
        // it, and with them the numbers that the click handlers and kCommandPlaces use.
        a->setObjectName(name + "_" + QString::number(i + first));
        out.push_back(a);
    }
    return out;
}

// One toolbar button: an empty key is a gap.
struct ButtonRow {
    // Must not be null: addButtons reads its first character to tell a gap.
    const char* key;
    const char* tooltip = "";
    bool enabled = true;
    bool checkable = false;
};

void addButtons(qv::KeyedToolBar* bar, std::initializer_list<ButtonRow> rows)
{
    for (const ButtonRow& r : rows) {
        if (!*r.key)
            bar->addGap();
        else
            bar->addButton(r.key, QString::fromUtf8(r.tooltip), qv::icons::forKey(r.key), r.enabled,
                           r.checkable);
    }
    // A bar placed by hand on a page is in no layout, so nothing else would fit its size to its
    // buttons.
    bar->adjustSize();
}

}  // namespace

mainfrm::mainfrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("mainfrm");
    setWindowTitle(mymod::kAppTitle);
    setWindowIcon(QIcon(qv::icons::logo(64)));
    // The controls come first because XmlTree and XmlEditor are handed pointers to them. The
    // helpers come before the connections, which keep raw pointers to them, and buildMenus before
    // connectMenus and connectTree, which read the action members. connectTree can precede
    // buildToolbars since Toolbar2 and Toolbar5 are made in buildPages.
    buildPages();
    m_core = std::make_unique<DocumentCore>(*this);
    m_tree = std::make_unique<XmlTree>(TreeView1, TreeView2, List1, this);
    m_editor = std::make_unique<XmlEditor>(CodeMax1, *this);
    m_tidy = std::make_unique<TidyRun>(*this);
    buildMenus();
    connectMenus();
    connectTree();
    buildToolbars();
    connectEditor();
    // The first size, no larger than the screen it opens on (at any scale).
    QSize first(900, 650);
    // boundedTo takes the smaller value in each direction: 800 by 600 available gives 760 by 570,
    // while 1920 by 1080 keeps 900 by 650.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        first = first.boundedTo(screen->availableGeometry().size() * 0.95);
    resize(first);
    // No toggle of Qt's own for the toolbar: hiding it would bypass the layout.
    setContextMenuPolicy(Qt::NoContextMenu);
}

mainfrm::~mainfrm()
{
    // The preview window has no owner; it goes with the document it shows.
    closeAssignedPreview();
    // close() leaves the deletion to the event loop, which may not run again, so it is done here.
    // The unloaded handler has by now moved an open window from m_prview to m_closedPrview;
    // deleting a null pointer does nothing. This body runs before m_core is destroyed, and the
    // preview holds a reference to that object.
    delete m_closedPrview.data();
    delete m_prview.data();
}

void mainfrm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("menubar");
    auto top = [bar](const char* name, const char* caption) { return namedMenu(bar->addMenu(caption), name); };
    using M = mainfrm;

    mnuFile = top("mnuFile", "&File");
    addRows(this, mnuFile, {{"mnuNew", "&New", &M::mnuNew}, {"mnuOpen", "&Open...", &M::mnuOpen},
                            {nullptr, "-"}, {"mnuSave", "&Save", &M::mnuSave},
                            {"mnuSaveas", "Save &As...", &M::mnuSaveas}, {nullptr, "-"},
                            {"mnuexit", "E&xit", &M::mnuexit}});

    mnueditnod1 = top("mnueditnod1", "&Edit Node");
    addRows(this, mnueditnod1, {{"mnueditnod", "&Edit Node", &M::mnueditnod}});
    // Kept out of the menu bar; popupNodeMenu opens it as a context menu.
    mnueditnod1->menuAction()->setVisible(false);

    mnuedittag = top("mnuedittag", "&Edit");
    addRows(this, mnuedittag,
            {{"mnueditnod4", "&Edit Node", &M::mnueditnod4}, {nullptr, "-"},
             {"mnucopytag", "&Copy", &M::mnucopytag}, {"mnupastetag", "&Paste", &M::mnupastetag},
             {"mnudeletetag", "&Delete", &M::mnudeletetag}, {nullptr, "-"},
             {"mnuexpand", "Expand", &M::mnuexpand}, {"mnucontract", "Collapse", &M::mnucontract},
             {"mnutagselectedonly", "Smart Select", &M::mnutagselectedonly}, {nullptr, "-"},
             {"mnumovetag", "Move Tag...", nullptr, &M::mnumovetag},
             {"mnumoveup", "Move Up", &M::mnumoveup}, {"mnumovedown", "Move Down", &M::mnumovedown},
             {"mnumoveleft", "Move Left", &M::mnumoveleft}, {"mnumoveright", "Move Right", &M::mnumoveright},
             {nullptr, "<"}, {nullptr, "-"},
             {"mnuconverttoattribute", "Convert to Attribute", &M::mnuconverttoattribute}});
    mnutagselectedonly->setCheckable(true);

    editcmx = top("editcmx", "&Edit");
    editcmxsub = group(editcmx, "editcmxsub",
                       {"&Undo", "&Redo", "-", "&Cut", "C&opy", "&Paste", "&Delete", "&Select All", "-",
                        "Increase Indent", "Decrease Indent", "Show &White Spaces"});
    // The submenu's own action takes place 12 in editcmxsub, after the entries 0 to 11, which
    // keeps the later numbers in step.
    mnuselcedMenu = namedMenu(editcmx->addMenu("Format Selection"), "editcmxsub_12");
    editcmxsub.push_back(mnuselcedMenu->menuAction());
    mnuselced = group(mnuselcedMenu, "mnuselced",
                      {"Upper Case Selection", "Lower Case Selection", "-", " Replaces tabs with spaces",
                       " Replace spaces with tabs"});
    // Numbered from 13 for the object names, so group returns 13 null entries first. The loop
    // drops them and appends the separator as 13 and Editor Options as 14.
    for (QAction* a : group(editcmx, "editcmxsub", {"-", "&Editor Options"}, 13))
        if (a)
            editcmxsub.push_back(a);
    editcmxsub[11]->setCheckable(true);

    searchcmx = top("searchcmx", "&Search");
    searchcmxsub = group(searchcmx, "searchcmxsub",
                         {"&Find", "Find &Next", "Find &Previous", "&Replace", "-", "&Goto Line...", "-",
                          "&Toggle Bookmark", "&Next Bookmark", "&Previous Bookmark", "&Clear Bookmarks", "-",
                          "Next &Line", "Previous L&ine", "-", "Count &All"});

    mnumacro = top("mnumacro", "&Tools");
    addRows(this, mnumacro,
            {{"mnuchlxmler", "Check for Errors", &M::mnuchlxmler}, {"mnulncn", "-"},
             {"mnucleancod", "Convert and Tidy", &M::mnucleancod},
             {"mnuCleaningOptions", "Convert and Tidy Options", &M::mnuCleaningOptions}, {"mnulnp1", "-"},
             {"mnumacrop", "Macro", nullptr, &M::mnumacrop}, {"createmac", "Create Macro", &M::createmac},
             {"savmac", "&Save Macro's", &M::savmac}, {"runmac", "Run Macro", nullptr, &M::runmac},
             {nullptr, "<"}, {nullptr, "<"}, {"macln1", "-"},
             {"mnuRepeatCount", "Repeat Count", &M::mnuRepeatCount}});
    mac = group(runmac, "mac",
                {"Macro 1", "Macro 2", "Macro 3", "Macro 4", "Macro 5", "Macro 6", "Macro 7", "Macro 8",
                 "Macro 9", "Macro 10"},
                1);

    mnuview = top("mnuview", "&View");
    addRows(this, mnuview,
            {{"mnunormalmod", "Normal Mode", &M::mnunormalmod}, {"mnuxmlmode", "XML Mode", &M::mnuxmlmode},
             {"mnupreview", "Preview", &M::mnupreview}, {nullptr, "-"},
             {"mnuAssignedfilePre", "Assigned file Preview", &M::mnuAssignedfilePre}});
    mnuAssignedfilePre->setCheckable(true);
    // Page 0 shows at the start, so its own command is off, like the "normal" button in
    // buildToolbars.
    mnunormalmod->setEnabled(false);

    mnuinsert = top("mnuinsert", "&Insert");
    addRows(this, mnuinsert,
            {{"mnuelement", "Element", &M::mnuelement}, {"mnutext", "Text", &M::mnutext}, {nullptr, "-"},
             {"mnucdata", "CDATA", &M::mnucdata}, {"mnucomment", "Comment", &M::mnucomment},
             {"mnupi", "Processing Instruction", &M::mnupi}, {nullptr, "-"},
             {"mnuQuicktag", "Quick Tags", &M::mnuQuicktag}});

    mnuhelp = top("mnuhelp", "&Help");
    addRows(this, mnuhelp,
            {{"mnucontenets", "&Contents...", &M::mnucontenets}, {"mnuindex", "&Index...", &M::mnuindex},
             {"mnuSearch", "Search...", &M::mnuSearch}, {nullptr, "-"},
             {"mnuabout", "&About - Quorvel XML Editor...", &M::mnuabout}});
}

// The lambdas hold raw pointers to the helpers, so m_core and m_editor must not be replaced after
// this. With the window as context object, Qt drops the connections when it is destroyed.
void mainfrm::connectMenus()
{
    DocumentCore* doc = m_core.get();
    XmlEditor* ed = m_editor.get();
    auto on = [this](QAction* a, auto handler) { connect(a, &QAction::triggered, this, handler); };
    on(mnuNew, [doc] { doc->mnuNew_Click(); });
    on(mnuOpen, [doc] { doc->mnuOpen_Click(); });
    on(mnuSave, [doc] { doc->mnuSave_Click(); });
    on(mnuSaveas, [doc] { doc->mnuSaveas_Click(); });
    on(mnuexit, [doc] { doc->mnuexit_Click(); });
    on(mnuchlxmler, [doc] { doc->mnuchlxmler_Click(); });
    on(mnucleancod, [this] { m_tidy->mnucleancod_Click(); });
    on(mnuCleaningOptions, [this] { m_tidy->mnuCleaningOptions_Click(); });
    on(mnunormalmod, [this] { mnunormalmod_Click(); });
    on(mnuxmlmode, [this] { mnuxmlmode_Click(); });
    on(mnupreview, [this] { mnupreview_Click(); });
    on(mnuAssignedfilePre, [this] { mnuAssignedfilePre_Click(); });
    on(mnucontenets, [this] { mnucontenets_Click(); });
    on(mnuindex, [this] { mnuindex_Click(); });
    on(mnuSearch, [this] { mnuSearch_Click(); });
    on(mnuabout, [this] { mnuabout_Click(); });
    // The host is handed over by unique_ptr, so its ownership leaves this window here.
    on(mnuQuicktag, [this] { qiktagfrm::mnuQuicktag_Click(this, std::make_unique<QuickTagsOnFrame>(*this)); });
    on(createmac, [ed] { ed->createmac_Click(); });
    on(savmac, [ed] { ed->savmac_Click(); });
    on(mnuRepeatCount, [ed] { ed->mnuRepeatCount_Click(); });
    for (int k = 1; k <= 10; ++k)
        on(mac[size_t(k)], [ed, k] { ed->mac_Click(k); });
    // Entry 12 is skipped because it opens the Format Selection menu. For entry 11 Qt flips the
    // check mark before triggered is emitted; the lambda flips it back, so editcmxsub_Click(11)
    // starts from the state before the click, such as off when the user turns it on.
    for (int i = 0; i < int(editcmxsub.size()); ++i)
        if (editcmxsub[size_t(i)] && !editcmxsub[size_t(i)]->menu())
            on(editcmxsub[size_t(i)], [this, ed, i] {
                // Show White Spaces keeps its state in the check mark, which the handler sets.
                if (i == 11)
                    editcmxsub[11]->setChecked(!editcmxsub[11]->isChecked());
                ed->editcmxsub_Click(i);
            });
    for (int i = 0; i < int(mnuselced.size()); ++i)
        on(mnuselced[size_t(i)], [ed, i] { ed->mnuselced_Click(i); });
    for (int i = 0; i < int(searchcmxsub.size()); ++i)
        on(searchcmxsub[size_t(i)], [ed, i] { ed->searchcmxsub_Click(i); });
}

void mainfrm::buildToolbars()
{
    Toolbar1 = new qv::KeyedToolBar("Toolbar1", this);
    addButtons(Toolbar1, {{"New1", "New"}, {"Open1", "Open"}, {"Save1", "Save As...", false}, {""},
                          {"normal", "Normal Mode", false}, {"xnlm", "XML Mode"}, {"preview", "Preview"}, {""},
                          {"asign", "Assigned file Preview", true, true}});
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    connect(Toolbar1, &qv::KeyedToolBar::buttonClick, this, &mainfrm::Toolbar1_ButtonClick);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName("StatusBar1_Panel1");
    StatusBar1->addWidget(StatusPanel1, 1);
}

// Fixes where the controls stand, while Form_Resize later gives the main control of the shown page
// its size. The tree, editor and browser are moved down by the height of the bar above them.
void mainfrm::buildPages()
{
    auto* central = new QWidget(this);
    central->setObjectName("central");
    setCentralWidget(central);
    Picture1 = new QWidget(central);
    Picture1->setObjectName("Picture1");
    Picture1->move(qv::toPixels(this, 60), 0);
    SSTab1 = new ViewTabs(Picture1);
    SSTab1->move(0, qv::toPixels(this, 60));

    // Tab 0: insert toolbar, tree toolbar, tree.
    auto* page0 = new QWidget;
    page0->setObjectName("SSTab1_page0");
    Toolbar5 = new qv::KeyedToolBar("Toolbar5", page0);
    addButtons(Toolbar5, {{"element", "Element"}, {"text", "Text..."}, {"comment", "Comment..."},
                          {"cdata", "CDATA"}, {"pi", "Processing Instruction..."}, {""},
                          {"elementtoattribute", "Convert an \"Element\" in to an \"Attribute\""}, {""},
                          {"tooleditnode", "Edit Node"}});
    Toolbar2 = new qv::KeyedToolBar("Toolbar2", page0);
    addButtons(Toolbar2, {{""}, {"expand", "Expand"}, {"contract", "Collapse"},
                          {"smartselect", "Close ALL Tags, and only open selected Tag", true, true}, {""},
                          {"up", "Move UP"}, {"down", "Move DOWN"}, {"left", "Move LEFT"},
                          {"right", "Move RIGHT"}, {""}, {"copy", "Copy"}, {"paste", "Paste", false},
                          {"Delete1", "Delete"}, {""}});
    // The insert bar and the tree bar share one row, 8 pixels apart; the tree starts below the
    // higher of the two.
    Toolbar2->move(Toolbar5->sizeHint().width() + 8, 0);
    TreeView1 = new qv::tree::TreeControl(page0);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setImages(qv::icons::nodeKinds());
    const int barH = std::max(Toolbar5->sizeHint().height(), Toolbar2->sizeHint().height());
    TreeView1->move(0, barH);

    // Tab 1: progress bar, editor, editor toolbar.
    auto* page1 = new QWidget;
    page1->setObjectName("SSTab1_page1");
    tBar = new qv::KeyedToolBar("tBar", page1);
    addButtons(tBar, {{""}, {"undo", "Undo", false}, {"redo", "Redo", false}, {""},
                      {"cut", "Cut Selected Text", false}, {"copy", "Copy Selected Text", false},
                      {"paste", "Paste Clipboard Contents", false}, {"delete", "Delete Selected Text", false},
                      {""}, {"prop", "Settings"}, {""}, {"find", "Find"}, {"findnext", "Find Next"},
                      {"findprev", "Find Previous"}, {""}, {"tabl", "Tab Right"}, {"tabr", "Tab Left"}, {""},
                      {"tbmark", "Toggle Bookmark"}, {"nbmark", "Next Bookmark"},
                      {"pbmark", "Previous Bookmark"}, {"cbmark", "Clear Bookmarks"}, {""},
                      {"pline", "Previous Line", false}, {"nline", "Next Line", false}});
    CodeMax1 = new qv::editor::CodeMax(page1);
    CodeMax1->setObjectName("CodeMax1");
    CodeMax1->setLanguage("XML");
    CodeMax1->setFontName("Courier New");
    CodeMax1->move(0, tBar->sizeHint().height());
    // Created after CodeMax1 on the same page and so stacked above it, which lets it show over the
    // middle of the editor.
    ProgressBar1 = new QProgressBar(page1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setVisible(false);
    ProgressBar1->resize(200, 18);

    // Tab 2: preview toolbar, browser.
    auto* page2 = new QWidget;
    page2->setObjectName("SSTab1_page2");
    Toolbar3 = new qv::KeyedToolBar("Toolbar3", page2);
    addButtons(Toolbar3, {{""}, {"back", "Go Back"}, {"forward", "Go Forward"}, {""}, {"refreash", "Refresh"}});
    WebBrowser1 = new qv::browser::WebBrowser(page2);
    WebBrowser1->setObjectName("WebBrowser1");
    WebBrowser1->move(0, Toolbar3->sizeHint().height());

    QTabWidget* tabs = SSTab1->tabs();
    // ViewTabs already listens to this widget. Without the block, the first page added would
    // become current and be reported as a switch.
    tabs->blockSignals(true);
    tabs->addTab(page0, "Normal        ");
    tabs->addTab(page1, "XML        ");
    tabs->addTab(page2, "Preview        ");
    tabs->setCurrentIndex(0);
    tabs->blockSignals(false);
    SSTab1->Tag = "0";
    connect(SSTab1, &ViewTabs::switched, this, &mainfrm::SSTab1_Click);
    connect(Toolbar3, &qv::KeyedToolBar::buttonClick, this, &mainfrm::Toolbar3_ButtonClick);

    // Hidden controls.
    TreeView2 = new qv::tree::TreeControl(this);
    TreeView2->setObjectName("TreeView2");
    TreeView2->setImages(qv::icons::nodeKinds());
    TreeView2->hide();
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    List1->hide();
}

void mainfrm::connectEditor()
{
    XmlEditor* ed = m_editor.get();
    connect(tBar, &qv::KeyedToolBar::buttonClick, this, [ed](const QString& key) { ed->tBar_ButtonClick(key); });
    connect(CodeMax1, &qv::editor::CodeMax::selChange, this, [ed] { ed->CodeMax1_SelChange(); });
    connect(CodeMax1, &qv::editor::CodeMax::undoStateChange, this, [ed] { ed->UndoRedoState(); });
    // Only the user's changes are stored; the preview window's editor never is.
    connect(CodeMax1, &qv::editor::CodeMax::propsChange, this, [this] { mymod::SaveEditorSettings(CodeMax1); });
    connect(CodeMax1, &qv::editor::CodeMax::highlightCleared, this,
            [this] { CodeMax1->setHighlightedLine(-1); });
    // Button 2 opens the text Edit menu as a context menu. The position is relative to the editor
    // and popup wants screen coordinates, hence mapToGlobal.
    connect(CodeMax1, &qv::editor::CodeMax::mouseDown, this, [this](int button, int, int x, int y) {
        if (button == 2)
            editcmx->popup(CodeMax1->mapToGlobal(QPoint(x, y)));
    });
}

// ---------------------------------------------------------------------------
void mainfrm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The bars have their real heights only once the window is laid out for showing.
    Form_Resize();
}

void mainfrm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    Form_Resize();
}

// Sizes are worked out in twips and set in pixels, from the outer container inwards, because the
// later steps read the size just set. The toolbar and status bar must exist by now. Just the page
// that shows is laid out, so another page needs a new call once it is chosen.
void mainfrm::Form_Resize()
{
    if (isMinimized())
        return;
    const double tpp = qv::twipsPerPixel(this);
    // Rounds to the nearest pixel. At 15 twips per pixel, a frame 900 pixels wide gives Picture1
    // (13500 - 120) / 15 = 892, and then SSTab1 (13380 - 35) / 15 = 889.7, so 890.
    auto px = [tpp](double tw) { return int(tw / tpp + 0.5); };
    auto tw = [tpp](int p) { return p * tpp; };
    // A size that comes out negative is refused; the control keeps its size.
    auto setW = [](QWidget* w, int v) { if (v >= 0) w->resize(v, w->height()); };
    auto setH = [](QWidget* w, int v) { if (v >= 0) w->resize(w->width(), v); };

    // A hidden bar takes no room and counts as zero. With a window height of 650 pixels, a menu
    // bar of 22, a toolbar of 40 and a status bar of 22, Picture1 gets 566 pixels.
    const double toolH = tw(Toolbar1->isHidden() ? 0 : Toolbar1->height());
    const double statusH = tw(StatusBar1->isHidden() ? 0 : StatusBar1->height());
    const double menuH = tw(menuBar()->isHidden() ? 0 : menuBar()->height());
    const double clientH = tw(height()) - menuH;
    setW(Picture1, px(tw(frameGeometry().width()) - 120));
    setH(Picture1, px(clientH - (statusH + toolH)));
    setW(SSTab1, px(tw(Picture1->width()) - 35));
    setH(SSTab1, px(tw(Picture1->height()) - 120));

    const double tabW = tw(SSTab1->width()), tabH = tw(SSTab1->height());
    auto sizeMain = [&](QWidget* w) {
        setH(w, px(tabH - 700));
        // Never wider than its page, whose frame the tab strip's margin does not count.
        const QWidget* page = w->parentWidget();
        // A page that is not visible may not have its real width yet, so the computed width stands
        // alone then. If the tab gives 888 and the visible page has 880 pixels, with the control
        // at x = 0, the control gets 880.
        const int room = page && page->isVisible() ? page->width() - w->x() : px(tabW - 35);
        setW(w, std::min(px(tabW - 35), room));
    };
    switch (SSTab1->currentIndex()) {
    case 0:
        sizeMain(TreeView1);
        break;
    case 1: {
        sizeMain(CodeMax1);
        if (CodeMax1->viewProperty1() != 0)
            CodeMax1->setViewProperty1(0);
        if (CodeMax1->viewProperty2() != 0)
            CodeMax1->setViewProperty2(0);
        const int oldW = ProgressBar1->width();
        const int w = CodeMax1->width() / 2;
        ProgressBar1->setGeometry(CodeMax1->width() / 2 - oldW / 2,
                                  CodeMax1->height() / 2 - ProgressBar1->height() / 2, w,
                                  ProgressBar1->height());
        break;
    }
    case 2:
        sizeMain(WebBrowser1);
        break;
    default:
        break;
    }
}

// Keeps a menu item and its button in the same state. A null item, a null bar or a key for which
// button() returns null is skipped, so a command that has just one of the two can use it as well.
void mainfrm::enableTogether(QAction* item, qv::KeyedToolBar* bar, const QString& key, bool on)
{
    if (item)
        item->setEnabled(on);
    if (QAction* b = bar ? bar->button(key) : nullptr)
        b->setEnabled(on);
}

// The three flags are for the Normal, XML and Preview commands. The click handlers turn off the
// one for the view now shown, so tolbr(true, false, true) belongs to XML mode.
void mainfrm::tolbr(bool normalOn, bool xmlOn, bool previewOn)
{
    enableTogether(mnunormalmod, Toolbar1, "normal", normalOn);
    enableTogether(mnuxmlmode, Toolbar1, "xnlm", xmlOn);
    enableTogether(mnupreview, Toolbar1, "preview", previewOn);
}

// Two menus are captioned Edit, one for the tree and one for the text; page 0 and page 1 each show
// their own. On page 2 all the menus handled here are hidden.
void mainfrm::shwmens()
{
    const int tab = SSTab1->currentIndex();
    mnuedittag->menuAction()->setVisible(tab == 0);
    editcmx->menuAction()->setVisible(tab == 1);
    searchcmx->menuAction()->setVisible(tab == 1);
    mnumacro->menuAction()->setVisible(tab == 1);
    mnuinsert->menuAction()->setVisible(tab == 0 || tab == 1);
}

// The keys are those given in buildToolbars and are compared exactly, case included; an unknown
// key does nothing.
void mainfrm::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("New1"))
        m_core->mnuNew_Click();
    else if (key == QLatin1String("Open1"))
        m_core->mnuOpen_Click();
    else if (key == QLatin1String("Save1"))
        m_core->mnuSave_Click();
    else if (key == QLatin1String("normal"))
        mnunormalmod_Click();
    else if (key == QLatin1String("xnlm"))
        mnuxmlmode_Click();
    else if (key == QLatin1String("preview"))
        mnupreview_Click();
    else if (key == QLatin1String("asign"))
        mnuAssignedfilePre_Click();
}

// The handlers of a page change run before setTabIndex returns, and one of them may switch
// elsewhere. The index is therefore read again: if it is not 0, the commands are set as for XML
// mode.
void mainfrm::mnunormalmod_Click()
{
    setTabIndex(0);
    if (tabIndex() == 0)
        tolbr(false, true, true);
    else
        tolbr(true, false, true);
}

void mainfrm::mnuxmlmode_Click()
{
    setTabIndex(1);
    tolbr(true, false, true);
}

void mainfrm::mnupreview_Click()
{
    setTabIndex(2);
    tolbr(true, true, false);
}

// The page is a file name below Help/Quorvel in the program folder. When shellOpen returns false
// the user is told the full path.
void mainfrm::openHelp(const QString& page)
{
    const QString path = mymod::appFolder() + "/Help/Quorvel/" + page;
    if (!qv::ui::shellOpen(this, path, mymod::appFolder()))
        qv::ui::msgBox(this, "The help page '" + path + "' could not be opened: no program on this desktop opens it.",
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
}

void mainfrm::mnucontenets_Click() { openHelp("Quorvel.htm"); }
void mainfrm::mnuindex_Click() { openHelp("opens_index_first.htm"); }
void mainfrm::mnuSearch_Click() { openHelp("opens_search_first.htm"); }

void mainfrm::mnuabout_Click()
{
    frmAbout box(this);
    box.exec();
}

// Works as a switch between open and closed. On a first click m_prview is null, so a window is
// created and shown. On the next, close() reaches the preview's Form_Unload, whose unloaded signal
// moves the pointer to m_closedPrview and clears m_prview, so the click after that opens a new
// window.
void mainfrm::mnuAssignedfilePre_Click()
{
    // The check mark shows whether the window is open (a click has already flipped it).
    if (m_prview) {
        setAssignedMark(false);
        m_prview->close();
        return;
    }
    // A window closed since is deleted once control returns to the event loop; not later
    // than now, since its browser must not outlive us.
    delete m_closedPrview.data();
    setAssignedMark(true);
    frmprview* window = new frmprview(*m_core);
    m_prview = window;
    // Also runs when the user closes the window directly, which keeps marks and pointers in step
    // on that path. m_prview is cleared just when it still names this window, so the pointer to a
    // newer one is not lost.
    connect(window, &frmprview::unloaded, this, [this, window] {
        m_closedPrview = window;
        if (m_prview == window)
            m_prview = nullptr;
        setAssignedMark(false);
    });
    window->show();
}

frmprview* mainfrm::prview() const { return m_prview.data(); }

// A click flips the mark of the control clicked, so menu item and button are both set outright.
// setChecked makes a QAction emit toggled, not triggered, so the menu connection does not run the
// click handler again.
void mainfrm::setAssignedMark(bool on)
{
    mnuAssignedfilePre->setChecked(on);
    if (QAction* b = Toolbar1->button("asign"))
        b->setChecked(on);
}

void mainfrm::closeAssignedPreview()
{
    if (m_prview)
        m_prview->close();
}

int mainfrm::tabIndex() const { return SSTab1->currentIndex(); }
void mainfrm::setTabIndex(int tab) { SSTab1->setCurrentIndex(tab); }
QString mainfrm::tag() const { return SSTab1->Tag; }
void mainfrm::setTag(const QString& t) { SSTab1->Tag = t; }

// ---------------------------------------------------------------------------
void mainfrm::rebuildTree() { m_tree->rebuildTree(); }
void mainfrm::setBrowserSilent() { WebBrowser1->setSilent(true); }
void mainfrm::setSaveEnabled(bool on) { enableTogether(mnuSave, Toolbar1, "Save1", on); }
void mainfrm::setTreePasteEnabled(bool on) { enableTogether(mnupastetag, Toolbar2, "paste", on); }
void mainfrm::loadEditorSettings() { mymod::LoadEditorSettings(CodeMax1); }
void mainfrm::LoadMacros() { XmlEditor::LoadMacros(); }
void mainfrm::resetTreeKeys() { m_tree->keycount = 1; }
void mainfrm::setStatusText(const QString& text) { StatusPanel1->setText(text); }
// Goes through closeEvent, so closeDocument can still keep the window open.
void mainfrm::closeWindow() { close(); }

// The event is refused at the start, so Qt does not close the window itself. If closeDocument
// returns false the window stays open; if it returns true, the program ends through exitProgram.
void mainfrm::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (m_core->closeDocument())
        mymod::exitProgram(0);
}

// ---------------------------------------------------------------------------
namespace {
// Ties an editor command to its menu entries by position, so the numbers must follow the lists in
// buildMenus, separators counted: Cut is 3 because Undo, Redo and a separator come before it, and
// Next Line is 12 in the Search menu.
struct CommandPlace {
    EditorCommand cmd;
    int editItem;    // index in editcmxsub, or -1
    int searchItem;  // index in searchcmxsub, or -1 (both -1: the button alone)
    const char* key;  // editor toolbar button
};
const CommandPlace kCommandPlaces[] = {
    {EditorCommand::Undo, 0, -1, "undo"},         {EditorCommand::Redo, 1, -1, "redo"},
    {EditorCommand::Cut, 3, -1, "cut"},           {EditorCommand::Copy, 4, -1, "copy"},
    {EditorCommand::Paste, 5, -1, "paste"},       {EditorCommand::Delete, -1, -1, "delete"},
    {EditorCommand::NextLine, -1, 12, "nline"},   {EditorCommand::PrevLine, -1, 13, "pline"},
    {EditorCommand::ShowWhitespace, 11, -1, ""},
};
}  // namespace

// Next Line, for example, has editItem -1 and searchItem 12, so searchcmxsub[12] and the nline
// button change together. A command without a row in the table is ignored.
void mainfrm::setCommandEnabled(EditorCommand cmd, bool on)
{
    for (const CommandPlace& p : kCommandPlaces)
        if (p.cmd == cmd) {
            QAction* item = p.editItem >= 0     ? editcmxsub[size_t(p.editItem)]
                            : p.searchItem >= 0 ? searchcmxsub[size_t(p.searchItem)]
                                                : nullptr;
            enableTogether(item, tBar, QString::fromLatin1(p.key), on);
        }
}

// Show White Spaces is the one command whose check mark is read here; for others the answer is
// false.
bool mainfrm::commandChecked(EditorCommand cmd) const
{
    return cmd == EditorCommand::ShowWhitespace && editcmxsub[11]->isChecked();
}

void mainfrm::setCommandChecked(EditorCommand cmd, bool on)
{
    if (cmd == EditorCommand::ShowWhitespace)
        editcmxsub[11]->setChecked(on);
}

// ---------------------------------------------------------------------------
namespace {
// A tree command: its menu item, its button (toolbar and key) and its operation.
struct TreeCommand {
    // Pointers to members let one static table serve whichever window is passed in; the action
    // itself is looked up at the time of use.
    QAction* mainfrm::*item;
    qv::KeyedToolBar* mainfrm::*bar;
    const char* key;
    void (XmlTree::*run)();
};
using M = mainfrm;
// One row serves both ways in: connectTree joins the menu item to the operation, and runTreeButton
// finds the operation by bar and key. The keys must match those in buildPages exactly, as in
// Delete1. The popup menu's Edit Node has a null bar and so no button.
const TreeCommand kTreeCommands[] = {
    {&M::mnuexpand, &M::Toolbar2, "expand", &XmlTree::mnuexpand_Click},
    {&M::mnucontract, &M::Toolbar2, "contract", &XmlTree::mnucontract_Click},
    {&M::mnutagselectedonly, &M::Toolbar2, "smartselect", &XmlTree::mnutagselectedonly_Click},
    {&M::mnumoveup, &M::Toolbar2, "up", &XmlTree::mnumoveup_Click},
    {&M::mnumovedown, &M::Toolbar2, "down", &XmlTree::mnumovedown_Click},
    {&M::mnumoveleft, &M::Toolbar2, "left", &XmlTree::mnumoveleft_Click},
    {&M::mnumoveright, &M::Toolbar2, "right", &XmlTree::mnumoveright_Click},
    {&M::mnucopytag, &M::Toolbar2, "copy", &XmlTree::mnucopytag_Click},
    {&M::mnupastetag, &M::Toolbar2, "paste", &XmlTree::mnupastetag_Click},
    {&M::mnudeletetag, &M::Toolbar2, "Delete1", &XmlTree::mnudeletetag_Click},
    {&M::mnuelement, &M::Toolbar5, "element", &XmlTree::mnuelement_Click},
    {&M::mnutext, &M::Toolbar5, "text", &XmlTree::mnutext_Click},
    {&M::mnucomment, &M::Toolbar5, "comment", &XmlTree::mnucomment_Click},
    {&M::mnucdata, &M::Toolbar5, "cdata", &XmlTree::mnucdata_Click},
    {&M::mnupi, &M::Toolbar5, "pi", &XmlTree::mnupi_Click},
    {&M::mnuconverttoattribute, &M::Toolbar5, "elementtoattribute", &XmlTree::mnuconverttoattribute_Click},
    {&M::mnueditnod4, &M::Toolbar5, "tooleditnode", &XmlTree::mnueditnod4_Click},
    {&M::mnueditnod, nullptr, "", &XmlTree::mnueditnod_Click},
};

// The bar is compared as well as the key, so equal keys on two toolbars would stay apart. A key
// without a row does nothing.
void runTreeButton(mainfrm* w, qv::KeyedToolBar* mainfrm::*bar, const QString& key)
{
    for (const TreeCommand& c : kTreeCommands)
        if (c.bar == bar && key == QLatin1String(c.key)) {
            (w->tree().*c.run)();
            return;
        }
}
}  // namespace

// Reads the action members, so buildMenus must have run before, and m_tree must stay the same
// object afterwards because the lambdas keep its raw pointer.
void mainfrm::connectTree()
{
    XmlTree* t = m_tree.get();
    for (const TreeCommand& c : kTreeCommands)
        connect(this->*c.item, &QAction::triggered, this, [t, run = c.run] { (t->*run)(); });
    connect(Toolbar2, &qv::KeyedToolBar::buttonClick, this, &mainfrm::Toolbar2_ButtonClick);
    connect(Toolbar5, &qv::KeyedToolBar::buttonClick, this, &mainfrm::Toolbar5_ButtonClick);
}

void mainfrm::Toolbar2_ButtonClick(const QString& key) { runTreeButton(this, &mainfrm::Toolbar2, key); }
void mainfrm::Toolbar5_ButtonClick(const QString& key) { runTreeButton(this, &mainfrm::Toolbar5, key); }

// Menu item and button are both set, so they agree whichever of them was clicked.
void mainfrm::showSmartSelect(bool on)
{
    mnutagselectedonly->setChecked(on);
    if (QAction* b = Toolbar2->button("smartselect"))
        b->setChecked(on);
}

// popup() returns at once; the chosen command arrives later through the connection made in
// connectTree.
void mainfrm::popupNodeMenu() { mnueditnod1->popup(QCursor::pos()); }

bool mainfrm::LoadXml(const QString& text) { return m_core->LoadXml(text); }

bool mainfrm::editNode(int kind, qv::dom::Node* node, QString* label)
{
    // The host lives for this call alone, so Propfrm must not keep a reference to it.
    QuickTagsOnFrame host(*this);
    return Propfrm::editNode(this, host, kind, node, label);
}
