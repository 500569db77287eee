/*
 * Builds the editor's find and options dialogs, a number prompt, and the texts for commands and
 * hot keys. The find dialog does no searching: an action button packs the fields into a FindAnswer
 * and emits requested, and the receiver can report back through showResult(). The options dialog
 * edits its own copy of the settings. Colours, font name, size and hot keys change in that copy as
 * the user works, while the check boxes, font styles and line number fields are read when result()
 * is called. The caller takes result() once the dialog is accepted, so Cancel changes nothing.
 */
#include "platform/editor/editordialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::editor {

namespace {
// The position is both the colour index and the table row, so the order must match the indexes
// applyStyles() uses. From 2 to 27 a foreground is followed by its background.
const char* const kColorNames[31] = {
    "Window",           "Left margin",        "Bookmark",           "Bookmark background",
    "Text",             "Text background",    "Number",             "Number background",
    "Keyword",          "Keyword background", "Operator",           "Operator background",
    "CDATA section",    "CDATA background",   "Comment",            "Comment background",
    "String",           "String background",  "Tag text",           "Tag text background",
    "Entity",           "Entity background",  "Element name",       "Element background",
    "Attribute name",   "Attribute background", "Line numbers",     "Line number background",
    "Indent guides",    "Edge line",          "Highlighted line"};

// Numbered like EditorSettings::styles, in another order than the colours: Text is slot 1 here but
// colour 4 above.
const char* const kSlotNames[12] = {"Keyword",  "Text",     "Number",    "Operator",
                                    "CDATA",    "Comment",  "Element",   "String",
                                    "Tag text", "Entity",   "Attribute", "Line numbers"};

// The position is the sum of the style bits 1 bold, 2 italic and 4 underline, so entry 5 reads
// Bold Underline.
const char* const kStyleNames[8] = {"Normal",    "Bold",             "Italic",
                                    "Bold Italic", "Underline",      "Bold Underline",
                                    "Italic Underline", "Bold Italic Underline"};

// Red sits in the low byte, unlike in QRgb: 0x800000 is a dark blue with red 0, green 0 and blue
// 128.
QColor toQColor(int v)
{
    return QColor(v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff);
}

bool ownColor(int v)
{
    return v >= 0 && v <= 0xffffff;
}

// A square of the colour with a thin frame, drawn for every usual pixel ratio so that it
// stays sharp on scaled screens.
QIcon swatch(const QColor& c, int side)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        QPixmap pm(QSize(side, side) * ratio);
        // With the ratio set before painting, the painter works in logical units: for side 14 at
        // ratio 2 the pixmap has 28 pixels, yet the rectangles below still use 14.
        pm.setDevicePixelRatio(ratio);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.fillRect(QRectF(0, 0, side, side), QColor(0x60, 0x60, 0x60));
        p.fillRect(QRectF(1, 1, side - 2, side - 2), c);
        icon.addPixmap(pm);
    }
    return icon;
}

// A read-only list whose rows are one line high and whose columns show their texts
// whole: the table asks for the width its columns need.
QTableWidget* listTable(int rows, const QStringList& headers)
{
    auto* t = new QTableWidget(rows, int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideNone);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the width that fitColumns() reserves for it is in use whatever the number
    // of rows. With the horizontal bar off, columns wider than the table would be out of reach.
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return t;
}

// Sizes the columns to their texts, the last one at least to sample's width (beside an
// icon when the table shows icons), and makes the table ask for that width.
void fitColumns(QTableWidget* t, const QString& sample)
{
    QHeaderView* h = t->horizontalHeader();
    // Stretching would fill the last column to the table's edge and hide the width its text needs,
    // so it is off while measuring and back on at the end. The rows must be filled before this
    // function is called.
    h->setStretchLastSection(false);
    t->resizeColumnsToContents();
    const QFontMetrics fm = t->fontMetrics();
    const int last = t->columnCount() - 1;
    const int icon = std::max(0, t->iconSize().width());
    int width = 0;
    for (int c = 0; c <= last; ++c) {
        int w = std::max(t->columnWidth(c), h->sectionSizeHint(c));
        if (c == last)
            w = std::max(w, fm.horizontalAdvance(sample) + icon + 3 * fm.averageCharWidth());
        // With a sample of 60 pixels, an icon of 14 and an average character of 7, the last column
        // gets at least 60 + 14 + 21 = 95, then 14 more as padding, 109 in all.
        w += 2 * fm.averageCharWidth();
        t->setColumnWidth(c, w);
        width += w;
    }
    h->setStretchLastSection(true);
    t->setMinimumWidth(width + t->verticalScrollBar()->sizeHint().width() + 2 * t->frameWidth());
}
}  // namespace

QString commandName(int cmd)
{
    switch (cmd) {
    case 125: return QStringLiteral("Upper case selection");
    case 126: return QStringLiteral("Replace tabs with spaces");
    case 127: return QStringLiteral("Decrease indent");
    case 130: return QStringLiteral("Replace spaces with tabs");
    case 137: return QStringLiteral("Select all");
    case 147: return QStringLiteral("Lower case selection");
    case 163: return QStringLiteral("Increase indent");
    case 168: return QStringLiteral("Go to line");
    case 169: return QStringLiteral("Replace");
    case 174: return QStringLiteral("Find previous");
    case 176: return QStringLiteral("Find next");
    case 178: return QStringLiteral("Find");
    case 187: return QStringLiteral("Repeat count");
    case 195: return QStringLiteral("Delete selection");
    case 201: return QStringLiteral("Caret one character right");
    case 203: return QStringLiteral("Caret to selection start");
    case 204: return QStringLiteral("Toggle bookmark");
    case 205: return QStringLiteral("Previous bookmark");
    case 206: return QStringLiteral("Next bookmark");
    case 207: return QStringLiteral("Clear bookmarks");
    case 213: return QStringLiteral("Record macro");
    case 224: return QStringLiteral("Editor options");
    case kCmdUndo: return QStringLiteral("Undo");
    case kCmdRedo: return QStringLiteral("Redo");
    case kCmdCut: return QStringLiteral("Cut");
    case kCmdCopy: return QStringLiteral("Copy");
    case kCmdPaste: return QStringLiteral("Paste");
    default:
        if (cmd >= 214 && cmd <= 223)
            return QStringLiteral("Play macro %1").arg(cmd - 213);
        return QString();
    }
}

// Ctrl+Shift becomes 1 + 4 = 5, and hotKeyText() reads the same bits. Other modifiers, such as
// Meta or the keypad flag, are dropped.
int modifierBits(Qt::KeyboardModifiers m)
{
    int bits = 0;
    if (m & Qt::ControlModifier)
        bits |= 1;
    if (m & Qt::AltModifier)
        bits |= 2;
    if (m & Qt::ShiftModifier)
        bits |= 4;
    return bits;
}

// Qt's codes for letters and digits equal their character codes, so Key_A converts straight to A.
// Other keys use the portable name, such as F5, which does not change with the user's language.
QString keyName(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return QString(QChar(qtKey));
    return QKeySequence(qtKey).toString(QKeySequence::PortableText);
}

// A second key makes a two-step sequence: modifiers 5 with K, then 1 with B, give "Ctrl+Shift+K,
// Ctrl+B". Without a first key the text is empty, whatever the second holds.
QString hotKeyText(const HotKey& k)
{
    auto one = [](int mods, const QString& key) {
        QString s;
        if (mods & 1)
            s += "Ctrl+";
        if (mods & 2)
            s += "Alt+";
        if (mods & 4)
            s += "Shift+";
        return s + key;
    };
    if (k.VirtKey1.isEmpty())
        return QString();
    QString s = one(k.Modifiers1, k.VirtKey1);
    if (!k.VirtKey2.isEmpty())
        s += ", " + one(k.Modifiers2, k.VirtKey2);
    return s;
}

// Returns at once; done runs later, and only if the user accepts, so after a cancel the caller
// hears nothing. What done refers to must live as long as the dialog can stay open.
void askNumber(QWidget* parent, const QString& title, const QString& label, int value, int min,
               int max, std::function<void(int)> done)
{
    auto* dlg = new QInputDialog(parent);
    dlg->setObjectName("NumberPrompt");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(title);
    dlg->setLabelText(label);
    dlg->setInputMode(QInputDialog::IntInput);
    // The range goes first because the input clamps a value to the range it has at that moment.
    dlg->setIntRange(min, max);
    dlg->setIntValue(value);
    QObject::connect(dlg, &QInputDialog::intValueSelected, dlg, [done](int v) { done(v); });
    dlg->open();
}

// ---------------------------------------------------------------------------
FindDialog::FindDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("FindDialog");
    auto* grid = new QGridLayout(this);
    m_what = new QLineEdit;
    m_what->setObjectName("findWhat");
    m_with = new QLineEdit;
    m_with->setObjectName("replaceWith");
    auto* withLabel = new QLabel("Replace with:");
    m_withLabel = withLabel;
    grid->addWidget(new QLabel("Find what:"), 0, 0);
    grid->addWidget(m_what, 0, 1);
    grid->addWidget(withLabel, 1, 0);
    grid->addWidget(m_with, 1, 1);
    m_case = new QCheckBox("Match case");
    m_word = new QCheckBox("Match whole word only");
    m_regExp = new QCheckBox("Regular expression");
    grid->addWidget(m_case, 2, 1);
    grid->addWidget(m_word, 3, 1);
    grid->addWidget(m_regExp, 4, 1);
    m_status = new QLabel;
    m_status->setObjectName("findStatus");
    // Plain text keeps a message that quotes markup, such as a searched tag, from being rendered
    // as rich text.
    m_status->setTextFormat(Qt::PlainText);
    grid->addWidget(m_status, 5, 0, 1, 3);

    auto* buttons = new QVBoxLayout;
    auto add = [&](const QString& caption, FindAnswer::Action a) {
        auto* b = new QPushButton(caption);
        buttons->addWidget(b);
        // The fields are read at the moment of the click, and the dialog stays open for the next
        // search. The action is captured by value because the connection outlives this
        // constructor.
        connect(b, &QPushButton::clicked, this, [this, a] { emit requested(answer(a)); });
        return b;
    };
    add("Find &Next", FindAnswer::FindNext)->setDefault(true);
    add("Find &Previous", FindAnswer::FindPrevious);
    m_replace = add("&Replace", FindAnswer::Replace);
    m_replaceAll = add("Replace &All", FindAnswer::ReplaceAll);
    auto* close = new QPushButton("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);
    setReplaceMode(false);
}

// Only hides the replace controls: their text stays, and answer() still passes it on in find mode.
void FindDialog::setReplaceMode(bool on)
{
    setWindowTitle(on ? "Replace" : "Find");
    m_with->setVisible(on);
    m_withLabel->setVisible(on);
    m_replace->setVisible(on);
    m_replaceAll->setVisible(on);
}

// Ignores a.action. Selecting the whole search text lets the user type over it, and the old status
// is cleared because it belonged to an earlier search.
void FindDialog::load(const FindAnswer& a)
{
    m_what->setText(a.what);
    m_with->setText(a.with);
    m_case->setChecked(a.matchCase);
    m_word->setChecked(a.wholeWord);
    m_regExp->setChecked(a.regExp);
    m_what->selectAll();
    showResult(QString());
}

void FindDialog::showResult(const QString& text)
{
    m_status->setText(text);
}

// Nothing is checked here: the search text may be empty and the expression malformed, so the
// receiver of requested has to deal with both.
FindAnswer FindDialog::answer(FindAnswer::Action action) const
{
    FindAnswer a;
    a.what = m_what->text();
    a.with = m_with->text();
    a.matchCase = m_case->isChecked();
    a.wholeWord = m_word->isChecked();
    a.regExp = m_regExp->isChecked();
    a.action = action;
    return a;
}

// ---------------------------------------------------------------------------
OptionsDialog::OptionsDialog(QWidget* parent, const EditorSettings& s) : QDialog(parent), m_s(s)
{
    setObjectName("EditorOptionsDialog");
    setWindowTitle("Editor Options");
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    top->addWidget(tabs);

    // Colours.
    auto* colorPage = new QWidget;
    auto* colorBox = new QVBoxLayout(colorPage);
    m_colors = listTable(31, {"Item", "Colour"});
    m_colors->setObjectName("colorTable");
    const int side = fontMetrics().height() - 2;
    m_colors->setIconSize(QSize(side, side));
    // showColors() writes into existing items, so every row needs its cells before it is called.
    for (int i = 0; i < 31; ++i) {
        m_colors->setItem(i, 0, new QTableWidgetItem(kColorNames[i]));
        m_colors->setItem(i, 1, new QTableWidgetItem);
    }
    showColors();
    fitColumns(m_colors, "#DDDDDD");
    colorBox->addWidget(m_colors);
    auto* colorButtons = new QHBoxLayout;
    auto* change = new QPushButton("Change...");
    auto* deflt = new QPushButton("Default");
    colorButtons->addWidget(change);
    colorButtons->addWidget(deflt);
    colorButtons->addStretch();
    colorBox->addLayout(colorButtons);
    connect(change, &QPushButton::clicked, this, [this] {
        const int row = m_colors->currentRow();
        if (row < 0)
            return;
        const QColor start = toQColor(shownColor(m_s.colors, row));
        const QColor c = QColorDialog::getColor(start, this, kColorNames[row]);
        if (c.isValid()) {
            // The reverse of toQColor(): red 0x10, green 0x20 and blue 0x30 are stored as
            // 0x302010.
            m_s.colors[row] = c.red() | (c.green() << 8) | (c.blue() << 16);
            showColors();
        }
    });
    connect(deflt, &QPushButton::clicked, this, [this] {
        const int row = m_colors->currentRow();
        if (row >= 0) {
            // Storing -1 instead of the default's value lets an entry whose default is the window
            // colour keep following it.
            m_s.colors[row] = -1;
            showColors();
        }
    });
    tabs->addTab(colorPage, "Colours");

    // Font and styles.
    auto* fontPage = new QWidget;
    auto* fontForm = new QFormLayout(fontPage);
    m_font = new QFontComboBox;
    m_font->setEditable(true);
    m_font->setCurrentFont(QFont(s.fontName));
    // setCurrentFont() may settle on an installed font when the stored face is missing; the edit
    // text puts the stored name back.
    m_font->setEditText(s.fontName);
    m_size = new QDoubleSpinBox;
    m_size->setRange(1, 200);
    m_size->setDecimals(2);
    // The spin box clamps and rounds what it shows: a stored 300 appears as 200.00. It is filled
    // before valueChanged is connected, so m_s keeps 300 unless the user edits the size.
    m_size->setValue(s.fontSize);
    // Only what the user touches replaces the stored face name and size.
    connect(m_font, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { m_s.fontName = t; });
    connect(m_size, &QDoubleSpinBox::valueChanged, this, [this](double v) { m_s.fontSize = v; });
    m_bold = new QCheckBox("Bold");
    m_bold->setChecked(s.bold);
    m_italic = new QCheckBox("Italic");
    m_italic->setChecked(s.italic);
    m_under = new QCheckBox("Underline");
    m_under->setChecked(s.underline);
    m_strike = new QCheckBox("Strikeout");
    m_strike->setChecked(s.strike);
    fontForm->addRow("Font:", m_font);
    fontForm->addRow("Size:", m_size);
    auto* attrs = new QHBoxLayout;
    for (QCheckBox* c : {m_bold, m_italic, m_under, m_strike})
        attrs->addWidget(c);
    fontForm->addRow(attrs);
    // The twelve styles in two columns, so that the page is not taller than a small screen.
    auto* styles = new QGridLayout;
    styles->setColumnMinimumWidth(2, fontMetrics().averageCharWidth() * 2);
    for (int i = 0; i < 12; ++i) {
        m_styles[i] = new QComboBox;
        for (int st = 0; st < 8; ++st)
            m_styles[i]->addItem(kStyleNames[st], st);
        int at = m_styles[i]->findData(s.styles[i]);
        // A stored value outside 0 to 7 gets an entry of its own, so that result() returns it
        // unchanged instead of replacing it with Normal.
        if (at < 0) {
            m_styles[i]->addItem(QString("Style %1").arg(s.styles[i]), s.styles[i]);
            at = m_styles[i]->count() - 1;
        }
        m_styles[i]->setCurrentIndex(at);
        auto* label = new QLabel(QString(kSlotNames[i]) + ":");
        label->setBuddy(m_styles[i]);
        const int col = i < 6 ? 0 : 3;
        styles->addWidget(label, i % 6, col);
        styles->addWidget(m_styles[i], i % 6, col + 1);
    }
    fontForm->addRow(styles);
    tabs->addTab(fontPage, "Font");

    // Options.
    auto* optPage = new QWidget;
    auto* optForm = new QFormLayout(optPage);
    m_selBounds = new QCheckBox("Extend the selection to the end of the line");
    m_selBounds->setChecked(s.selBounds);
    m_leftMargin = new QCheckBox("Show the left margin");
    m_leftMargin->setChecked(s.leftMargin);
    m_tips = new QCheckBox("Show the line number while scrolling");
    m_tips->setChecked(s.lineToolTips);
    m_numbering = new QCheckBox("Show line numbers");
    m_numbering->setChecked(s.lineNumbering);
    m_numStart = new QSpinBox;
    m_numStart->setRange(-1000000000, 1000000000);
    m_numStart->setValue(s.lineNumberStart);
    m_numStyle = new QComboBox;
    // The item data holds the stored number, which starts at 1 while the list position starts at
    // 0; result() reads the data.
    m_numStyle->addItem("Decimal", 1);
    m_numStyle->addItem("Hexadecimal", 2);
    m_numStyle->addItem("Octal", 3);
    m_numStyle->addItem("Binary", 4);
    int at = m_numStyle->findData(s.lineNumberStyle);
    if (at < 0) {
        m_numStyle->addItem(QString("Style %1").arg(s.lineNumberStyle), s.lineNumberStyle);
        at = m_numStyle->count() - 1;
    }
    m_numStyle->setCurrentIndex(at);
    optForm->addRow(m_selBounds);
    optForm->addRow(m_leftMargin);
    optForm->addRow(m_tips);
    optForm->addRow(m_numbering);
    optForm->addRow("First line number:", m_numStart);
    optForm->addRow("Line number style:", m_numStyle);
    tabs->addTab(optPage, "Options");

    // Hot keys.
    auto* keyPage = new QWidget;
    auto* keyBox = new QVBoxLayout(keyPage);
    m_keys = listTable(0, {"Command", "Hot keys"});
    m_keys->setObjectName("keyTable");
    keyBox->addWidget(m_keys);
    auto* keyRow = new QHBoxLayout;
    m_keyEdit = new QKeySequenceEdit;
    m_keyEdit->setObjectName("keyEdit");
    auto* assign = new QPushButton("Assign");
    auto* remove = new QPushButton("Remove");
    keyRow->addWidget(m_keyEdit);
    keyRow->addWidget(assign);
    keyRow->addWidget(remove);
    keyBox->addLayout(keyRow);
    fillKeys();
    // The sample reserves room for a long key text, as keys may be assigned after the widths are
    // fixed.
    fitColumns(m_keys, "Ctrl+Alt+Shift+F12");
    connect(assign, &QPushButton::clicked, this, [this] {
        const int row = m_keys->currentRow();
        const QKeySequence seq = m_keyEdit->keySequence();
        if (row < 0 || seq.isEmpty())
            return;
        HotKey k;
        k.Modifiers1 = modifierBits(seq[0].keyboardModifiers());
        k.VirtKey1 = keyName(seq[0].key());
        if (seq.count() > 1) {
            k.Modifiers2 = modifierBits(seq[1].keyboardModifiers());
            k.VirtKey2 = keyName(seq[1].key());
        }
        // Rows skip commands without a name, so the number comes from the item's data, not from
        // the row.
        const int cmd = m_keys->item(row, 0)->data(Qt::UserRole).toInt();
        // The key replaces the command's own (only a command's first key is kept for the
        // next start) and leaves any other command it served.
        std::erase_if(m_s.hotKeys, [&](const auto& e) { return e.first == cmd || e.second == k; });
        m_s.hotKeys.emplace_back(cmd, k);
        fillKeys();
        // fillKeys() empties the table and with it the selection. The row number still fits,
        // because which commands are listed depends on their names, not on their keys.
        m_keys->selectRow(row);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_keys->currentRow();
        if (row < 0)
            return;
        const int cmd = m_keys->item(row, 0)->data(Qt::UserRole).toInt();
        std::erase_if(m_s.hotKeys, [&](const auto& e) { return e.first == cmd; });
        fillKeys();
        m_keys->selectRow(row);
    });
    tabs->addTab(keyPage, "Keyboard");

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(box);
}

// The text tells what is stored and the swatch what is drawn: Text background at -1 reads Default
// beside a square of the window colour. All rows are redone because a new window colour can change
// the swatches of others.
void OptionsDialog::showColors()
{
    const int side = m_colors->iconSize().height();
    for (int row = 0; row < 31; ++row) {
        const int v = m_s.colors[row];
        QTableWidgetItem* it = m_colors->item(row, 1);
        it->setText(ownColor(v) ? toQColor(v).name().toUpper() : QStringLiteral("Default"));
        it->setIcon(swatch(toQColor(shownColor(m_s.colors, row)), side));
    }
}

void OptionsDialog::fillKeys()
{
    m_keys->setRowCount(0);
    // A command outside 100 to 241 is not listed, though its keys stay in m_s.hotKeys and pass
    // through result().
    for (int cmd = 100; cmd <= 241; ++cmd) {
        const QString name = commandName(cmd);
        if (name.isEmpty())
            continue;
        QStringList keys;
        for (const auto& e : m_s.hotKeys)
            if (e.first == cmd)
                keys << hotKeyText(e.second);
        const int row = m_keys->rowCount();
        m_keys->insertRow(row);
        auto* item = new QTableWidgetItem(name);
        item->setData(Qt::UserRole, cmd);
        m_keys->setItem(row, 0, item);
        // Keys are joined with a semicolon because hotKeyText() already uses a comma between the
        // two steps of one key.
        m_keys->setItem(row, 1, new QTableWidgetItem(keys.join("; ")));
    }
}

// Hides QDialog::result(), which returns the dialog code. Starting from m_s carries over the
// colours, font name, size and hot keys, and the controls that write nothing while edited are read
// here.
EditorSettings OptionsDialog::result() const
{
    EditorSettings s = m_s;
    s.bold = m_bold->isChecked();
    s.italic = m_italic->isChecked();
    s.underline = m_under->isChecked();
    s.strike = m_strike->isChecked();
    for (int i = 0; i < 12; ++i)
        s.styles[i] = m_styles[i]->currentData().toInt();
    s.selBounds = m_selBounds->isChecked();
    s.leftMargin = m_leftMargin->isChecked();
    s.lineToolTips = m_tips->isChecked();
    s.lineNumbering = m_numbering->isChecked();
    s.lineNumberStart = m_numStart->value();
    s.lineNumberStyle = m_numStyle->currentData().toInt();
    return s;
}

}  // namespace qv::editor
