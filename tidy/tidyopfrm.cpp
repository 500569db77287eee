/*
 * Builds the options dialog, fills its lists from the option file and writes the file back. The
 * constructor creates and connects the controls, then Form_Load gives each shown option an item
 * with its default and lets the file's lines override it. From then on two states run side by
 * side: the items hold the values on show, OptionLines the lines to be saved. An edit has to
 * change both, because saving reads the lines alone. Load Default writes the file at once, while
 * single edits wait for OK.
 */
#include "tidy/tidyopfrm.h"

#include "core/twips.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include "core/icons.h"
#include "core/mymod.h"
#include "platform/files/files.h"
#include "platform/ui/ui.h"
#include "tidy/spincontrol.h"

namespace {

// The whole value sits under this role in column 1; Qt::UserRole in column 0 holds the option's
// key.
constexpr int kValueRole = Qt::UserRole + 1;
// A longer value is shown cut short in its list; the item keeps it whole.
constexpr qsizetype kShownValue = 1000;

int px(const QWidget* w, double twips) { return tidyopfrm::px(w, twips); }

void place(QWidget* w, double left, double top, double width, double height)
{
    // A top-level widget has no parent to scale by and uses itself.
    const QWidget* ref = w->parentWidget() ? w->parentWidget() : w;
    w->setGeometry(px(ref, left), px(ref, top), px(ref, width), px(ref, height));
}

// The tab-relative positions of the Edit button and the list.
constexpr double kEditLeft = 120, kEditTop = 840, kEditSize = 330;
// The Edit button ends at 840 + 330 = 1170, so the list starts 30 twips below it.
constexpr double kListLeft = 120, kListTop = 1200, kListWidth = 7095, kListHeight = 2775;

// Tabs of one width that share the tab control's width; a caption that does not fit
// goes on two lines, so that every tab shows in full.
class WrappedTabBar : public QTabBar {
public:
    explicit WrappedTabBar(int width) : m_width(width)
    {
        setUsesScrollButtons(false);
        setExpanding(false);
        setElideMode(Qt::ElideNone);
        setDrawBase(true);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        Q_UNUSED(index);
        // The lower bound of 1 avoids a division by zero while there are no tabs. The remainder is
        // dropped, so the tabs together are not wider than m_width: 488 pixels over 5 tabs give 97
        // each and leave 3 unused.
        const int w = m_width / std::max(1, count());
        return {w, 2 * fontMetrics().lineSpacing() + 10};
    }
    // The same as the normal size, so that the bar does not squeeze a tab below its share of the
    // width.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        const int current = currentIndex();
        // The current tab last, so that it lies over its neighbours.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < count(); ++i) {
                // The first pass skips the current tab and the second draws it alone: with tab 2
                // current, tabs 0, 1, 3 and on come first.
                if ((i == current) != (pass == 1))
                    continue;
                QStyleOptionTab opt;
                initStyleOption(&opt, i);
                const QString caption = opt.text;
                opt.text.clear();
                // This element is the tab without its label; the caption is drawn separately
                // because it has to wrap.
                p.drawControl(QStyle::CE_TabBarTabShape, opt);
                p.setPen(opt.palette.color(isTabEnabled(i) ? QPalette::Active : QPalette::Disabled,
                                           QPalette::WindowText));
                p.drawText(opt.rect.adjusted(4, 3, -4, -1), Qt::AlignCenter | Qt::TextWordWrap, caption);
            }
    }

private:
    int m_width;
};

class OptionTabs : public QTabWidget {
public:
    // setTabBar is protected in QTabWidget, hence this class. It has to run before the first page
    // is added.
    OptionTabs(int width, QWidget* parent) : QTabWidget(parent) { setTabBar(new WrappedTabBar(width)); }
};

// Each entry must read "name: value" and name a shown option: Command2_Click passes the result of
// itemOf straight to setValue, which needs an item.
const char* const kBuiltInDefaults[] = {"indent: auto", "indent-spaces: 5", "force-output: yes", "tidy-mark: no"};

}  // namespace

tidyopfrm::tidyopfrm(QWidget* owner) : QDialog(owner)
{
    setObjectName("tidyopfrm");
    setWindowTitle("Convert and Tidy Options");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    // Set before the controls are built, because the editor and search panels take minimum heights
    // from size hints, which depend on the font.
    setFont(f);
    setFixedSize(px(this, 7545), px(this, 5880));
    buildControls();
    buildEditorPanel();
    buildSearchPanel();
    connectControls();
    Form_Load();
}

int tidyopfrm::px(const QWidget* w, double twips) { return qv::toPixels(w, twips); }

QString tidyopfrm::optionFile() { return mymod::appFolder() + QStringLiteral("/tdyex/default.tidy"); }

void tidyopfrm::buildControls()
{
    SSTab1 = new OptionTabs(px(this, 7335) - 4, this);
    SSTab1->setObjectName("SSTab1");
    place(SSTab1, 120, 240, 7335, 4095);
    for (int t = 0; t < TidyOptionTable::kTabs; ++t) {
        auto* page = new QWidget;
        page->setObjectName("SSTab1_page" + QString::number(t));
        auto* edit = new QToolButton(page);
        edit->setObjectName("Command1_" + QString::number(t));
        edit->setIcon(qv::icons::forKey("tooleditnode"));
        edit->setToolTip(t == 0 || t == 4 ? "Edit Options" : "Edit Browser Type");
        Command1[size_t(t)] = edit;
        auto* list = new QTreeWidget(page);
        list->setObjectName("ListView1_" + QString::number(t));
        list->setColumnCount(2);
        list->setHeaderLabels({"Option", "Value"});
        list->setRootIsDecorated(false);
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setTextElideMode(Qt::ElideRight);
        list->header()->setSectionsMovable(false);
        // Both columns take half of the list's width, whatever its size.
        list->header()->setSectionResizeMode(QHeaderView::Stretch);
        ListView1[size_t(t)] = list;
        SSTab1->addTab(page, TidyOptionTable::tabCaption(t));
    }
    SSTab1->setCurrentIndex(0);

    Check1 = new QToolButton(this);
    Check1->setObjectName("Check1");
    Check1->setCheckable(true);
    Check1->setIcon(qv::icons::forKey("find"));
    Check1->setToolTip("Show search");
    // Sits 30 twips right of the Edit button, which in the dialog's coordinates starts at 120 +
    // 120 = 240, ends at 570 and has its top at 240 + 840 = 1080.
    place(Check1, 600, 1080, 330, 330);

    Text1 = new QTextEdit(this);
    Text1->setObjectName("Text1");
    Text1->setReadOnly(true);
    Text1->setAcceptRichText(false);
    place(Text1, 120, 4440, 7335, 855);

    auto button = [this](const char* name, const char* caption, double left, double width) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);  // Enter belongs to the search box, never to OK
        place(b, left, 5400, width, 375);
        return b;
    };
    Command2 = button("Command2", "Load Default", 120, 1575);
    OKButton = button("OKButton", "OK", 4920, 1215);
    CancelButton = button("CancelButton", "Cancel", 6240, 1215);
}

void tidyopfrm::placeTabControls()
{
    // The Edit button and the list sit at fixed places of the tab control; a page
    // starts below the tab strip, so the places are taken from the tab control's corner.
    for (int t = 0; t < TidyOptionTable::kTabs; ++t) {
        QWidget* page = SSTab1->widget(t);
        // With 15 twips to a pixel, the Edit button belongs 56 pixels below the tab control's top;
        // on a page that starts 40 pixels down, it is put at 16.
        const QPoint off = page->mapTo(SSTab1, QPoint(0, 0));
        auto at = [&](QWidget* w, double left, double top, double width, double height) {
            w->setGeometry(px(this, left) - off.x(), px(this, top) - off.y(), px(this, width), px(this, height));
        };
        at(Command1[size_t(t)], kEditLeft, kEditTop, kEditSize, kEditSize);
        at(ListView1[size_t(t)], kListLeft, kListTop, kListWidth, kListHeight);
    }
    // Check1 belongs to the dialog and not to a page, so it must lie above SSTab1 to be seen.
    Check1->raise();
}

// The offset of a page depends on the laid-out tab strip, so the controls are placed here and not
// in buildControls. Placing them again at a later show does no harm, as the positions are worked
// out afresh from the constants.
void tidyopfrm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    placeTabControls();
}

void tidyopfrm::Form_Load()
{
    QPalette pal = Text1->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    Text1->setPalette(pal);
    // Check1_Click adds the search panel's width to this, so it is taken while the window is still
    // narrow. Adding 0.5 makes the cast round: 7544.6 becomes 7545.
    BaseWidth = int(qv::toTwips(this, width()) + 0.5);

    // The file's lines, whole; one that cannot be read leaves the built-in values.
    const QString path = optionFile();
    // Cleared first, so that a missing, oversized or unreadable file leaves no lines behind.
    OptionLines.clear();
    if (mymod::FileExists(path)) {
        QByteArray bytes;
        QString why;
        const qint64 size = QFileInfo(path).size();
        // Tested before reading, so that an oversized file is refused without being loaded. The
        // text in why also serves as the sign that there is something to report.
        if (size > kMaxFileSize)
            why = QStringLiteral("It is %1 bytes long, more than an option file can be.").arg(size);
        else if (qv::files::readFile(path, &bytes, &why))
            OptionLines.load(bytes);
        // The message belongs to the parent window, because this runs from the constructor, before
        // the dialog is on screen.
        if (!why.isEmpty())
            qv::ui::msgBox(parentWidget(),
                           "The option file '" + path + "' could not be read:\r\n" + why +
                               "\r\nThe options show their built-in values; OK would replace the file with them.",
                           qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
    }

    // Tab by tab, each in row order; output-file has no item.
    for (int t : {0, 3, 1, 2, 4}) {
        QTreeWidget* list = ListView1[size_t(t)];
        for (int r : TidyOptionTable::rowsOfTab(t)) {
            auto* item = new QTreeWidgetItem(list);
            item->setText(0, TidyOptionTable::name(r));
            // Handlers get from an item back to its table row by passing this key to lstkey.
            item->setData(0, Qt::UserRole, OptionKey(r));
            setValue(item, TidyOptionTable::defaultValue(r));
            m_items[size_t(r)] = item;
        }
    }

    // Each line naming a shown option sets its value; a later line wins.
    for (int i = 0; i < OptionLines.count(); ++i) {
        const int row = TidyOptionTable::rowOf(TidyOptionLines::nameOf(OptionLines.bytesAt(i)));
        QString name, value;
        // The row is tested first, so that a line is decoded whole only when it names a shown
        // option. Other lines stay in OptionLines and are written back on OK.
        if (TidyOptionTable::shown(row) && TidyOptionLines::parse(OptionLines.at(i), &name, &value))
            setValue(m_items[size_t(row)], value);
    }

    QTreeWidget* first = ListView1[0];
    first->setCurrentItem(first->topLevelItem(0));
    first->scrollToItem(first->topLevelItem(0));
    // Called directly because setCurrentItem sends no signal when the item is already current, and
    // the description would then stay empty.
    ListView1_ItemClick(first->topLevelItem(0));
}

QTreeWidgetItem* tidyopfrm::itemOf(int row) const
{
    // m_items is indexed only for rows that the table reports as shown; callers get null for the
    // others.
    return TidyOptionTable::shown(row) ? m_items[size_t(row)] : nullptr;
}

// Read from the role and not from the cell's text, which may be cut short. Command3_Click builds
// the old line from this, and a shortened value would not be found in OptionLines.
QString tidyopfrm::valueOf(const QTreeWidgetItem* item) { return item->data(1, kValueRole).toString(); }

void tidyopfrm::setValue(QTreeWidgetItem* item, const QString& value)
{
    item->setData(1, kValueRole, value);
    // A value of 1200 characters shows its first 1000 and an ellipsis.
    item->setText(1, value.size() > kShownValue ? value.left(kShownValue) + QChar(0x2026) : value);
}

void tidyopfrm::ListView1_ItemClick(QTreeWidgetItem* item)
{
    // currentItemChanged passes null when a list loses its current item.
    if (!item)
        return;
    Text1->setPlainText(TidyOptionTable::description(lstkey(item->data(0, Qt::UserRole).toString())));
}

bool tidyopfrm::writeOptionFile(const QByteArray& bytes)
{
    QString why;
    if (mymod::WriteBytesFile(optionFile(), bytes, &why))
        return true;
    qv::ui::msgBox(this, "The options could not be saved to '" + optionFile() + "':\r\n" + why,
                   qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
    return false;
}

// Drops every line, including those of options the dialog does not show, and writes the built-in
// ones to the file at once. Cancel afterwards does not bring the old file back.
void tidyopfrm::Command2_Click()
{
    OptionLines.clear();
    for (const char* line : kBuiltInDefaults)
        OptionLines.append(QString::fromLatin1(line));
    // The table's defaults go in first and the built-in lines on top; the other way round,
    // indent-spaces would lose its 5 again.
    for (int r = 0; r < TidyOptionTable::kRows; ++r)
        if (QTreeWidgetItem* item = itemOf(r))
            setValue(item, TidyOptionTable::defaultValue(r));
    for (const char* line : kBuiltInDefaults) {
        QString name, value;
        TidyOptionLines::parse(QString::fromLatin1(line), &name, &value);
        setValue(itemOf(TidyOptionTable::rowOf(name)), value);
    }
    writeOptionFile(OptionLines.joined());
}

// The dialog stays open when writing fails, so the edits are not lost. The blank line at the end
// does not pile up over repeated saves, since load drops empty lines.
void tidyopfrm::OKButton_Click()
{
    // The lines, each with its CR LF, and the one CR LF more that every text file gets.
    if (writeOptionFile(OptionLines.joined() + "\r\n"))
        accept();
}

void tidyopfrm::CancelButton_Click() { reject(); }

void tidyopfrm::connectControls()
{
    for (int t = 0; t < TidyOptionTable::kTabs; ++t) {
        QTreeWidget* list = ListView1[size_t(t)];
        // Both signals are needed: a click on the item that is already current changes nothing but
        // should show its description again, and moving by keyboard sends no click.
        connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { ListView1_ItemClick(it); });
        connect(list, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* it) { ListView1_ItemClick(it); });
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, t] { Command1_Click(t); });
        connect(Command1[size_t(t)], &QToolButton::clicked, this, [this, t] { Command1_Click(t); });
    }
    connect(Command2, &QPushButton::clicked, this, &tidyopfrm::Command2_Click);
    connect(OKButton, &QPushButton::clicked, this, &tidyopfrm::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &tidyopfrm::CancelButton_Click);
    connect(Command3, &QPushButton::clicked, this, &tidyopfrm::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &tidyopfrm::Command4_Click);
    connect(Combo5, &QComboBox::currentIndexChanged, this, &tidyopfrm::Combo5_Click);
    connect(Text5, &QLineEdit::textChanged, this, &tidyopfrm::Text5_Change);
    connect(VScroll1, &SpinControl::valueChanged, this, &tidyopfrm::VScroll1_Change);
    // clicked is sent after a checkable button has toggled, so Check1_Click reads the new state.
    connect(Check1, &QToolButton::clicked, this, &tidyopfrm::Check1_Click);
    connect(Text6, &QLineEdit::textChanged, this, &tidyopfrm::Text6_Change);
    connect(cmdfind, &QToolButton::clicked, this, &tidyopfrm::cmdfind_Click);
    connect(List5, &QListWidget::itemClicked, this, &tidyopfrm::List5_Click);
    connect(List5, &QListWidget::itemDoubleClicked, this, &tidyopfrm::List5_Click);
    Text6->installEventFilter(this);
}

// Makes Enter in the search box start the search. Returning true ends the key press here, so that
// neither the box nor the dialog acts on it; Key_Enter is the one on the keypad.
bool tidyopfrm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Text6 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdfind_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}
