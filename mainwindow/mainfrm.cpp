#include "mainwindow/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/mymod.h"
#include "mainwindow/frmabout.h"
#include "mainwindow/icons.h"
#include "mainwindow/toolbar.h"
#include "mainwindow/twips.h"
#include "platform/dom/xmldom.h"
#include "platform/browser/webbrowser.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"

void (*mainfrm::exitProgram)(int) = [](int code) { QCoreApplication::exit(code); };

// ---------------------------------------------------------------------------
ViewTabs::ViewTabs(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget(this))
{
    setObjectName("SSTab1");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_tabs);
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

QAction* item(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

QAction* gap(QMenu* menu)
{
    return menu->addSeparator();
}

QMenu* topMenu(QMenuBar* bar, const char* name, const QString& caption)
{
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setObjectName(QString::fromLatin1(name));
    return m;
}

// A group of items told apart by index; "-" is a separator.
std::vector<QAction*> group(QMenu* menu, const QString& name, const QStringList& captions, int first = 0)
{
    std::vector<QAction*> out(size_t(first), nullptr);
    for (int i = 0; i < captions.size(); ++i) {
        QAction* a = captions[i] == "-" ? menu->addSeparator() : menu->addAction(captions[i]);
        a->setObjectName(name + "_" + QString::number(i + first));
        out.push_back(a);
    }
    return out;
}

}  // namespace

mainfrm::mainfrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("mainfrm");
    setWindowTitle(mymod::kAppTitle);
    setWindowIcon(QIcon(qv::icons::logo(64)));
    buildPages();
    buildMenus();
    buildToolbars();
    connectEditor();
    resize(900, 650);
}

mainfrm::~mainfrm() = default;

void mainfrm::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("menubar");

    mnuFile = topMenu(bar, "mnuFile", "&File");
    mnuNew = item(mnuFile, "mnuNew", "&New");
    mnuOpen = item(mnuFile, "mnuOpen", "&Open...");
    gap(mnuFile);
    mnuSave = item(mnuFile, "mnuSave", "&Save");
    mnuSaveas = item(mnuFile, "mnuSaveas", "Save &As...");
    gap(mnuFile);
    mnuexit = item(mnuFile, "mnuexit", "E&xit");

    mnueditnod1 = topMenu(bar, "mnueditnod1", "&Edit Node");
    mnueditnod = item(mnueditnod1, "mnueditnod", "&Edit Node");
    mnueditnod1->menuAction()->setVisible(false);

    mnuedittag = topMenu(bar, "mnuedittag", "&Edit");
    mnueditnod4 = item(mnuedittag, "mnueditnod4", "&Edit Node");
    gap(mnuedittag);
    mnucopytag = item(mnuedittag, "mnucopytag", "&Copy");
    mnupastetag = item(mnuedittag, "mnupastetag", "&Paste");
    mnudeletetag = item(mnuedittag, "mnudeletetag", "&Delete");
    gap(mnuedittag);
    mnuexpand = item(mnuedittag, "mnuexpand", "Expand");
    mnucontract = item(mnuedittag, "mnucontract", "Collapse");
    mnutagselectedonly = item(mnuedittag, "mnutagselectedonly", "Smart Select");
    mnutagselectedonly->setCheckable(true);
    gap(mnuedittag);
    mnumovetag = mnuedittag->addMenu("Move Tag...");
    mnumovetag->setObjectName("mnumovetag");
    mnumovetag->menuAction()->setObjectName("mnumovetag");
    mnumoveup = item(mnumovetag, "mnumoveup", "Move Up");
    mnumovedown = item(mnumovetag, "mnumovedown", "Move Down");
    mnumoveleft = item(mnumovetag, "mnumoveleft", "Move Left");
    mnumoveright = item(mnumovetag, "mnumoveright", "Move Right");
    gap(mnuedittag);
    mnuconverttoattribute = item(mnuedittag, "mnuconverttoattribute", "Convert to Attribute");

    editcmx = topMenu(bar, "editcmx", "&Edit");
    editcmxsub = group(editcmx, "editcmxsub",
                       {"&Undo", "&Redo", "-", "&Cut", "C&opy", "&Paste", "&Delete", "&Select All", "-",
                        "Increase Indent", "Decrease Indent", "Show &White Spaces"});
    mnuselcedMenu = editcmx->addMenu("Format Selection");
    mnuselcedMenu->setObjectName("editcmxsub_12");
    mnuselcedMenu->menuAction()->setObjectName("editcmxsub_12");
    editcmxsub.push_back(mnuselcedMenu->menuAction());
    mnuselced = group(mnuselcedMenu, "mnuselced",
                      {"Upper Case Selection", "Lower Case Selection", "-", " Replaces tabs with spaces",
                       " Replace spaces with tabs"});
    for (QAction* a : group(editcmx, "editcmxsub", {"-", "&Editor Options"}, 13))
        if (a)
            editcmxsub.push_back(a);
    editcmxsub[11]->setCheckable(true);

    searchcmx = topMenu(bar, "searchcmx", "&Search");
    searchcmxsub = group(searchcmx, "searchcmxsub",
                         {"&Find", "Find &Next", "Find &Previous", "&Replace", "-", "&Goto Line...", "-",
                          "&Toggle Bookmark", "&Next Bookmark", "&Previous Bookmark", "&Clear Bookmarks", "-",
                          "Next &Line", "Previous L&ine", "-", "Count &All"});

    mnumacro = topMenu(bar, "mnumacro", "&Tools");
    mnuchlxmler = item(mnumacro, "mnuchlxmler", "Check for Errors");
    gap(mnumacro)->setObjectName("mnulncn");
    mnucleancod = item(mnumacro, "mnucleancod", "Convert and Tidy");
    mnuCleaningOptions = item(mnumacro, "mnuCleaningOptions", "Convert and Tidy Options");
    gap(mnumacro)->setObjectName("mnulnp1");
    mnumacrop = mnumacro->addMenu("Macro");
    mnumacrop->setObjectName("mnumacrop");
    mnumacrop->menuAction()->setObjectName("mnumacrop");
    createmac = item(mnumacrop, "createmac", "Create Macro");
    savmac = item(mnumacrop, "savmac", "&Save Macro's");
    runmac = mnumacrop->addMenu("Run Macro");
    runmac->setObjectName("runmac");
    runmac->menuAction()->setObjectName("runmac");
    mac = group(runmac, "mac",
                {"Macro 1", "Macro 2", "Macro 3", "Macro 4", "Macro 5", "Macro 6", "Macro 7", "Macro 8",
                 "Macro 9", "Macro 10"},
                1);
    gap(mnumacro)->setObjectName("macln1");
    mnuRepeatCount = item(mnumacro, "mnuRepeatCount", "Repeat Count");

    mnuview = topMenu(bar, "mnuview", "&View");
    mnunormalmod = item(mnuview, "mnunormalmod", "Normal Mode");
    mnuxmlmode = item(mnuview, "mnuxmlmode", "XML Mode");
    mnupreview = item(mnuview, "mnupreview", "Preview");
    gap(mnuview);
    mnuAssignedfilePre = item(mnuview, "mnuAssignedfilePre", "Assigned file Preview");
    mnuAssignedfilePre->setCheckable(true);
    mnunormalmod->setEnabled(false);

    mnuinsert = topMenu(bar, "mnuinsert", "&Insert");
    mnuelement = item(mnuinsert, "mnuelement", "Element");
    mnutext = item(mnuinsert, "mnutext", "Text");
    gap(mnuinsert);
    mnucdata = item(mnuinsert, "mnucdata", "CDATA");
    mnucomment = item(mnuinsert, "mnucomment", "Comment");
    mnupi = item(mnuinsert, "mnupi", "Processing Instruction");
    gap(mnuinsert);
    mnuQuicktag = item(mnuinsert, "mnuQuicktag", "Quick Tags");

    mnuhelp = topMenu(bar, "mnuhelp", "&Help");
    mnucontenets = item(mnuhelp, "mnucontenets", "&Contents...");
    mnuindex = item(mnuhelp, "mnuindex", "&Index...");
    mnuSearch = item(mnuhelp, "mnuSearch", "Search...");
    gap(mnuhelp);
    mnuabout = item(mnuhelp, "mnuabout", "&About - Quorvel XML Editor...");

    // Handlers.
    connect(mnuNew, &QAction::triggered, this, &mainfrm::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &mainfrm::mnuOpen_Click);
    connect(mnuSave, &QAction::triggered, this, &mainfrm::mnuSave_Click);
    connect(mnuSaveas, &QAction::triggered, this, &mainfrm::mnuSaveas_Click);
    connect(mnuexit, &QAction::triggered, this, &mainfrm::mnuexit_Click);
    connect(mnunormalmod, &QAction::triggered, this, &mainfrm::mnunormalmod_Click);
    connect(mnuxmlmode, &QAction::triggered, this, &mainfrm::mnuxmlmode_Click);
    connect(mnupreview, &QAction::triggered, this, &mainfrm::mnupreview_Click);
    connect(mnucontenets, &QAction::triggered, this, &mainfrm::mnucontenets_Click);
    connect(mnuindex, &QAction::triggered, this, &mainfrm::mnuindex_Click);
    connect(mnuSearch, &QAction::triggered, this, &mainfrm::mnuSearch_Click);
    connect(mnuabout, &QAction::triggered, this, &mainfrm::mnuabout_Click);
    connect(mnuchlxmler, &QAction::triggered, this, &mainfrm::mnuchlxmler_Click);
    connect(createmac, &QAction::triggered, this, &mainfrm::createmac_Click);
    connect(mnuRepeatCount, &QAction::triggered, this, &mainfrm::mnuRepeatCount_Click);
    for (int k = 1; k <= 10; ++k)
        connect(mac[size_t(k)], &QAction::triggered, this, [this, k] { mac_Click(k); });
    connect(mnuAssignedfilePre, &QAction::triggered, this, &mainfrm::mnuAssignedfilePre_Click);
    for (int i = 0; i < int(editcmxsub.size()); ++i)
        if (editcmxsub[size_t(i)] && !editcmxsub[size_t(i)]->menu())
            connect(editcmxsub[size_t(i)], &QAction::triggered, this, [this, i] {
                // Show White Spaces keeps its state in the check mark, which the handler sets.
                if (i == 11)
                    editcmxsub[11]->setChecked(!editcmxsub[11]->isChecked());
                editcmxsub_Click(i);
            });
    for (int i = 0; i < int(mnuselced.size()); ++i)
        connect(mnuselced[size_t(i)], &QAction::triggered, this, [this, i] { mnuselced_Click(i); });
    for (int i = 0; i < int(searchcmxsub.size()); ++i)
        connect(searchcmxsub[size_t(i)], &QAction::triggered, this, [this, i] { searchcmxsub_Click(i); });
}

void mainfrm::buildToolbars()
{
    Toolbar1 = new qv::KeyedToolBar("Toolbar1", this);
    using qv::icons::forKey;
    Toolbar1->addButton("New1", "New", forKey("New1"));
    Toolbar1->addButton("Open1", "Open", forKey("Open1"));
    Toolbar1->addButton("Save1", "Save As...", forKey("Save1"), false);
    Toolbar1->addGap();
    Toolbar1->addButton("normal", "Normal Mode", forKey("normal"), false);
    Toolbar1->addButton("xnlm", "XML Mode", forKey("xnlm"));
    Toolbar1->addButton("preview", "Preview", forKey("preview"));
    Toolbar1->addGap();
    Toolbar1->addButton("asign", "Assigned file Preview", forKey("asign"), true, true);
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    connect(Toolbar1, &qv::KeyedToolBar::buttonClick, this, &mainfrm::Toolbar1_ButtonClick);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName("StatusBar1_Panel1");
    StatusBar1->addWidget(StatusPanel1, 1);
}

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
    using qv::icons::forKey;

    // Tab 0: insert toolbar, tree toolbar, tree.
    auto* page0 = new QWidget;
    page0->setObjectName("SSTab1_page0");
    Toolbar5 = new qv::KeyedToolBar("Toolbar5", page0);
    for (auto [key, tip] : std::initializer_list<std::pair<const char*, const char*>>{
             {"element", "Element"}, {"text", "Text..."}, {"comment", "Comment..."}, {"cdata", "CDATA"},
             {"pi", "Processing Instruction..."}}) {
        Toolbar5->addButton(key, tip, forKey(key));
    }
    Toolbar5->addGap();
    Toolbar5->addButton("elementtoattribute", "Convert an \"Element\" in to an \"Attribute\"",
                        forKey("elementtoattribute"));
    Toolbar5->addGap();
    Toolbar5->addButton("tooleditnode", "Edit Node", forKey("tooleditnode"));
    Toolbar2 = new qv::KeyedToolBar("Toolbar2", page0);
    Toolbar2->addGap();
    Toolbar2->addButton("expand", "Expand", forKey("expand"));
    Toolbar2->addButton("contract", "Collapse", forKey("contract"));
    Toolbar2->addButton("smartselect", "Close ALL Tags, and only open selected Tag", forKey("smartselect"),
                        true, true);
    Toolbar2->addGap();
    Toolbar2->addButton("up", "Move UP", forKey("up"));
    Toolbar2->addButton("down", "Move DOWN", forKey("down"));
    Toolbar2->addButton("left", "Move LEFT", forKey("left"));
    Toolbar2->addButton("right", "Move RIGHT", forKey("right"));
    Toolbar2->addGap();
    Toolbar2->addButton("copy", "Copy", forKey("copy"));
    Toolbar2->addButton("paste", "Paste", forKey("paste"), false);
    Toolbar2->addButton("Delete1", "Delete", forKey("Delete1"));
    Toolbar2->addGap();
    Toolbar5->adjustSize();
    Toolbar2->adjustSize();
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
    tBar->addGap();
    tBar->addButton("undo", "Undo", forKey("undo"), false);
    tBar->addButton("redo", "Redo", forKey("redo"), false);
    tBar->addGap();
    tBar->addButton("cut", "Cut Selected Text", forKey("cut"), false);
    tBar->addButton("copy", "Copy Selected Text", forKey("copy"), false);
    tBar->addButton("paste", "Paste Clipboard Contents", forKey("paste"), false);
    tBar->addButton("delete", "Delete Selected Text", forKey("delete"), false);
    tBar->addGap();
    tBar->addButton("prop", "Settings", forKey("prop"));
    tBar->addGap();
    tBar->addButton("find", "Find", forKey("find"));
    tBar->addButton("findnext", "Find Next", forKey("findnext"));
    tBar->addButton("findprev", "Find Previous", forKey("findprev"));
    tBar->addGap();
    tBar->addButton("tabl", "Tab Right", forKey("tabl"));
    tBar->addButton("tabr", "Tab Left", forKey("tabr"));
    tBar->addGap();
    tBar->addButton("tbmark", "Toggle Bookmark", forKey("tbmark"));
    tBar->addButton("nbmark", "Next Bookmark", forKey("nbmark"));
    tBar->addButton("pbmark", "Previous Bookmark", forKey("pbmark"));
    tBar->addButton("cbmark", "Clear Bookmarks", forKey("cbmark"));
    tBar->addGap();
    tBar->addButton("pline", "Previous Line", forKey("pline"), false);
    tBar->addButton("nline", "Next Line", forKey("nline"), false);
    tBar->adjustSize();
    CodeMax1 = new qv::editor::CodeMax(page1);
    CodeMax1->setObjectName("CodeMax1");
    CodeMax1->setLanguage("XML");
    CodeMax1->setFontName("Courier New");
    CodeMax1->move(0, tBar->sizeHint().height());
    ProgressBar1 = new QProgressBar(page1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setVisible(false);
    ProgressBar1->resize(200, 18);

    // Tab 2: preview toolbar, browser.
    auto* page2 = new QWidget;
    page2->setObjectName("SSTab1_page2");
    Toolbar3 = new qv::KeyedToolBar("Toolbar3", page2);
    Toolbar3->addGap();
    Toolbar3->addButton("back", "Go Back", forKey("back"));
    Toolbar3->addButton("forward", "Go Forward", forKey("forward"));
    Toolbar3->addGap();
    Toolbar3->addButton("refreash", "Refresh", forKey("refreash"));
    Toolbar3->adjustSize();
    WebBrowser1 = new qv::browser::WebBrowser(page2);
    WebBrowser1->setObjectName("WebBrowser1");
    WebBrowser1->move(0, Toolbar3->sizeHint().height());

    QTabWidget* tabs = SSTab1->tabs();
    tabs->blockSignals(true);
    tabs->addTab(page0, "Normal        ");
    tabs->addTab(page1, "XML        ");
    tabs->addTab(page2, "Preview        ");
    tabs->setCurrentIndex(0);
    tabs->blockSignals(false);
    SSTab1->Tag = "0";
    connect(SSTab1, &ViewTabs::switched, this, &mainfrm::SSTab1_Click);
    connect(Toolbar3, &qv::KeyedToolBar::buttonClick, this, &mainfrm::Toolbar3_ButtonClick);
    connect(tBar, &qv::KeyedToolBar::buttonClick, this, &mainfrm::tBar_ButtonClick);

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
    connect(CodeMax1, &qv::editor::CodeMax::selChange, this, &mainfrm::CodeMax1_SelChange);
    connect(CodeMax1, &qv::editor::CodeMax::highlightCleared, this,
            [this] { CodeMax1->setHighlightedLine(-1); });
    connect(CodeMax1, &qv::editor::CodeMax::mouseDown, this, [this](int button, int, int, int) {
        if (button == 2)
            editcmx->popup(QCursor::pos());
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

void mainfrm::Form_Resize()
{
    if (isMinimized())
        return;
    const double tpp = qv::twipsPerPixel(this);
    auto px = [tpp](double tw) { return int(tw / tpp + 0.5); };
    auto tw = [tpp](int p) { return p * tpp; };
    // A size that comes out negative is refused; the control keeps its size.
    auto setW = [](QWidget* w, int v) { if (v >= 0) w->resize(v, w->height()); };
    auto setH = [](QWidget* w, int v) { if (v >= 0) w->resize(w->width(), v); };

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
        setW(w, px(tabW - 35));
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

void mainfrm::tolbr(bool normalOn, bool xmlOn, bool previewOn)
{
    mnunormalmod->setEnabled(normalOn);
    mnuxmlmode->setEnabled(xmlOn);
    mnupreview->setEnabled(previewOn);
    if (QAction* b = Toolbar1->button("normal"))
        b->setEnabled(normalOn);
    if (QAction* b = Toolbar1->button("xnlm"))
        b->setEnabled(xmlOn);
    if (QAction* b = Toolbar1->button("preview"))
        b->setEnabled(previewOn);
}

void mainfrm::shwmens()
{
    const int tab = SSTab1->currentIndex();
    mnuedittag->menuAction()->setVisible(tab == 0);
    editcmx->menuAction()->setVisible(tab == 1);
    searchcmx->menuAction()->setVisible(tab == 1);
    mnumacro->menuAction()->setVisible(tab == 1);
    mnuinsert->menuAction()->setVisible(tab == 0 || tab == 1);
}

void mainfrm::Toolbar1_ButtonClick(const QString& key)
{
    if (key == QLatin1String("New1"))
        mnuNew_Click();
    else if (key == QLatin1String("Open1"))
        mnuOpen_Click();
    else if (key == QLatin1String("Save1"))
        mnuSave_Click();
    else if (key == QLatin1String("normal"))
        mnunormalmod_Click();
    else if (key == QLatin1String("xnlm"))
        mnuxmlmode_Click();
    else if (key == QLatin1String("preview"))
        mnupreview_Click();
    else if (key == QLatin1String("asign"))
        mnuAssignedfilePre_Click();
}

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

void mainfrm::mnucontenets_Click()
{
    qv::ui::shellOpen(this, mymod::appFolder() + "/Help/Quorvel/Quorvel.htm", mymod::appFolder());
}

void mainfrm::mnuindex_Click()
{
    qv::ui::shellOpen(this, mymod::appFolder() + "/Help/Quorvel/opens_index_first.htm", mymod::appFolder());
}

void mainfrm::mnuSearch_Click()
{
    qv::ui::shellOpen(this, mymod::appFolder() + "/Help/Quorvel/opens_search_first.htm", mymod::appFolder());
}

void mainfrm::mnuabout_Click()
{
    frmAbout box(this);
    box.exec();
}

void mainfrm::mnuAssignedfilePre_Click()
{
    // The assigned-file preview window is not part of this build: nothing shows as open.
    mnuAssignedfilePre->setChecked(false);
    if (QAction* b = Toolbar1->button("asign"))
        b->setChecked(false);
}

int mainfrm::tabIndex() const { return SSTab1->currentIndex(); }
void mainfrm::setTabIndex(int tab) { SSTab1->setCurrentIndex(tab); }
QString mainfrm::tag() const { return SSTab1->Tag; }
void mainfrm::setTag(const QString& t) { SSTab1->Tag = t; }

void mainfrm::setSaveEnabled(bool on)
{
    mnuSave->setEnabled(on);
    if (QAction* b = Toolbar1->button("Save1"))
        b->setEnabled(on);
}

void mainfrm::setStatusPath()
{
    StatusPanel1->setText(mymod::kAppTitle + " - " + mymod::curpath);
}

QString mainfrm::previewCopyPath() const
{
    return mymod::curpath + QString::number(mymod::prvnum);
}

qv::dom::Document& mainfrm::chkdoc()
{
    if (!m_chkdoc)
        m_chkdoc = std::make_unique<qv::dom::Document>();
    return *m_chkdoc;
}
