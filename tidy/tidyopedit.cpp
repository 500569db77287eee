// The options dialog's editor panel (one editor per kind of option) and its search.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>

#include "core/icons.h"
#include "core/mymod.h"
#include "platform/ui/ui.h"
#include "tidy/spincontrol.h"
#include "tidy/tidyopfrm.h"

namespace {

int px(const QWidget* w, double twips) { return tidyopfrm::px(w, twips); }

template <typename W>
W* made(W* w, const char* name, QWidget* parent, double left, double top, double width, double height)
{
    w->setObjectName(QString::fromLatin1(name));
    // The parent comes first because the font, and with it the size hint used below, is inherited
    // from it.
    w->setParent(parent);
    // A control is never drawn lower than its font needs.
    const int h = std::max(px(parent, height), w->sizeHint().height());
    w->setGeometry(px(parent, left), px(parent, top), px(parent, width), h);
    return w;
}

QComboBox* dropDown(const char* name, QWidget* parent, EditKind kind, double left, double top)
{
    auto* c = made(new QComboBox, name, parent, left, top, 2055, 315);
    c->addItems(TidyOptionTable::items(kind));
    c->setCurrentIndex(-1);  // nothing chosen until an option is edited
    c->hide();
    return c;
}

// Whether the number box's text reads as a number: a sign, digits with a decimal
// point, an exponent, blanks around them.
bool readsAsNumber(const QString& t)
{
    // At least one digit is needed: "12", "1.", ".5" and "1e3" pass, while an empty text, "-" and
    // "." do not.
    static const QRegularExpression number(QStringLiteral("^ *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)? *$"));
    return number.match(t).hasMatch();
}

}  // namespace

// Stacks the editors for the different kinds at one place in Frame1 and leaves them hidden.
// Command1_Click shows the one that fits the option after hidcomb has hidden the rest. Frame2 and
// Frame3 each group an editor of two parts, so hiding the frame hides both.
void tidyopfrm::buildEditorPanel()
{
    Frame1 = made(new QGroupBox("Edit"), "Frame1", this, 1920, 1920, 3975, 1815);
    Frame1->setAutoFillBackground(true);  // it lies over the lists
    Label1 = made(new QLabel("Current:"), "Label1", Frame1, 240, 360, 735, 195);
    Label1->adjustSize();
    Command3 = made(new QPushButton("OK"), "Command3", Frame1, 2520, 840, 1215, 375);
    Command4 = made(new QPushButton("Cancel"), "Command4", Frame1, 2520, 1260, 1215, 375);
    Command3->setAutoDefault(false);
    Command4->setAutoDefault(false);

    Combo1 = dropDown("Combo1", Frame1, EditAutoYesNo, 240, 840);
    Frame2 = made(new QWidget, "Frame2", Frame1, 240, 840, 2175, 855);
    Combo5 = dropDown("Combo5", Frame2, EditDoctype, 0, 0);
    // dropDown hides what it makes; this list is to appear and vanish with Frame2 alone.
    Combo5->show();
    Text2 = made(new QLineEdit, "Text2", Frame2, 0, 360, 2055, 375);
    Text2->setEnabled(false);
    Combo2 = dropDown("Combo2", Frame1, EditEncoding, 240, 840);
    Combo3 = dropDown("Combo3", Frame1, EditRepeatedAttributes, 240, 840);
    Combo4 = dropDown("Combo4", Frame1, EditNewline, 240, 840);
    Frame3 = made(new QWidget, "Frame3", Frame1, 240, 840, 2175, 495);
    Text5 = made(new QLineEdit, "Text5", Frame3, 0, 0, 1815, 375);
    VScroll1 = made(new SpinControl(0, 32767), "VScroll1", Frame3, 1800, 0, 255, 375);
    // made may have raised Text5 to the height its font needs, so the arrows are given that height
    // too.
    VScroll1->resize(VScroll1->width(), Text5->height());
    Text3 = made(new QLineEdit, "Text3", Frame1, 240, 840, 2055, 375);
    Text4 = made(new QLineEdit, "Text4", Frame1, 240, 840, 2055, 375);
    Combo6 = dropDown("Combo6", Frame1, EditYesNo, 240, 840);
    hidcomb();
    Frame1->hide();
    Frame1->raise();
}

void tidyopfrm::buildSearchPanel()
{
    // Beyond the right edge until "Show search" widens the window.
    Frame4 = made(new QGroupBox("Find What:"), "Frame4", this, 7560, 240, 2415, 5055);
    Text6 = made(new QLineEdit, "Text6", Frame4, 120, 360, 1695, 375);
    cmdfind = made(new QToolButton, "cmdfind", Frame4, 1920, 360, 375, 375);
    cmdfind->setIcon(qv::icons::forKey("find"));
    cmdfind->setToolTip("Click here to search");
    cmdfind->setEnabled(false);
    List5 = made(new QListWidget, "List5", Frame4, 120, 960, 2175, 3960);
}

// Null means that the kind has no plain list: doctype, number, text and tag list are handled by
// branches of their own, so callers test the result.
QComboBox* tidyopfrm::comboOf(int kind) const
{
    switch (kind) {
    case EditAutoYesNo: return Combo1;
    case EditEncoding: return Combo2;
    case EditRepeatedAttributes: return Combo3;
    case EditNewline: return Combo4;
    case EditYesNo: return Combo6;
    default: return nullptr;
    }
}

void tidyopfrm::hidcomb()
{
    for (QWidget* w : std::initializer_list<QWidget*>{Combo1, Frame2, Combo2, Combo3, Combo4, Frame3, Text3, Text4, Combo6})
        w->hide();
}

// Opens the editor for the option selected on the given tab; the Edit button and a double click
// both come here. When nothing is selected or the option is not editable, it returns before
// touching the panel, so an editor already open stays as it was.
void tidyopfrm::Command1_Click(int index)
{
    if (index < 0 || index >= TidyOptionTable::kTabs)
        return;
    const QList<QTreeWidgetItem*> selected = ListView1[size_t(index)]->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.front();
    const int row = lstkey(item->data(0, Qt::UserRole).toString());
    if (!TidyOptionTable::editable(row))
        return;
    // Command3_Click writes to this item, so moving the selection while the panel is open does not
    // redirect the edit.
    CurItem = item;
    hidcomb();
    Frame1->show();
    Frame1->raise();
    Frame1->setTitle("Edit " + item->text(0));

    const EditKind kind = TidyOptionTable::kind(row);
    const QString value = valueOf(item);
    auto current = [this](const QString& text) {
        Label1->setText("Current: " + text);
        Label1->adjustSize();
    };
    if (QComboBox* combo = comboOf(kind)) {
        const int at = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            combo->setCurrentIndex(at);
        combo->show();
        combo->setFocus();
        current(combo->currentText());
    } else if (kind == EditDoctype) {
        Frame2->show();
        Combo5->setFocus();
        comfive(item);
    } else if (kind == EditNumber) {
        Frame3->show();
        Text5->setText(value);
        Text5->setFocus();
        // setText runs Text5_Change, which may replace a text that is not a number, so the label
        // is taken from the box and not from value.
        current(Text5->text());
    } else {
        QLineEdit* box = kind == EditTagList ? Text4 : Text3;
        box->setText(value);
        box->show();
        box->setFocus();
        current(box->text());
    }
    EditMode = kind;
}

void tidyopfrm::comfive(QTreeWidgetItem* item)
{
    const QString value = valueOf(item);
    const int at = Combo5->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) {
        Combo5->setCurrentIndex(at);
        // Setting the index sends no signal when it was already the current one, so Text2 is
        // brought up to date by hand.
        Combo5_Click();
        Label1->setText("Current: " + Combo5->currentText());
    } else {
        Combo5->setCurrentIndex(5);  // "(user)"
        Combo5_Click();
        Text2->setText(value);
        Label1->setText("Current: " + Text2->text());
    }
    Label1->adjustSize();
}

// Item 5 stands for free text. comfive and Command3_Click use the same index, so the order of the
// list cannot change without all three.
void tidyopfrm::Combo5_Click() { Text2->setEnabled(Combo5->currentIndex() == 5); }

QString tidyopfrm::oneLine(const QString& value)
{
    // A line break would start a line of its own in the option file: another option.
    QString v = value;
    // One blank replaces one character: a pasted CR LF becomes two blanks, and a tab becomes one.
    for (QChar& c : v)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x85 || c.unicode() == 0x2028 ||
            c.unicode() == 0x2029)
            c = QLatin1Char(' ');
    return v;
}

QString tidyopfrm::normaliseTags(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char(' '));
    // Runs of blanks must shrink to one before the next step, or each blank would become a
    // separator. "a,b  c" turns into "a b c" here and then into "a, b, c".
    while (t.contains(QLatin1String("  ")))
        t.replace(QLatin1String("  "), QLatin1String(" "));
    t.replace(QLatin1Char(' '), QLatin1String(", "));
    // A blank at the end has become ", " by now, so two characters go: "a, b, " ends as "a, b".
    if (t.endsWith(QLatin1Char(' ')))
        t.chop(2);
    return t;
}

// Stores the edited value twice: in the list item for display and in OptionLines for the file,
// which OKButton_Click writes. When indent-spaces goes from 5 to 4, the line "indent-spaces: 5" is
// removed and "indent-spaces: 4" is appended, unless 4 is the default.
void tidyopfrm::Command3_Click()
{
    if (!CurItem)
        return;
    const QString name = CurItem->text(0);
    // Built before setValue overwrites the old value, since edit finds the line to remove by this
    // text.
    const QString oldLine = name + ": " + valueOf(CurItem);
    QString value;
    switch (EditMode) {
    case EditDoctype: value = Combo5->currentIndex() == 5 ? Text2->text() : Combo5->currentText(); break;
    case EditNumber: value = Text5->text(); break;
    case EditText: value = Text3->text(); break;
    // oneLine comes first so that pasted line breaks and tabs turn into blanks, which
    // normaliseTags then treats as separators.
    case EditTagList: value = normaliseTags(oneLine(Text4->text())); break;
    default: value = comboOf(EditMode) ? comboOf(EditMode)->currentText() : valueOf(CurItem); break;
    }
    value = oneLine(value);
    setValue(CurItem, value);
    const int row = lstkey(CurItem->data(0, Qt::UserRole).toString());
    OptionLines.edit(oldLine, name + ": " + value, value, TidyOptionTable::defaultValue(row));
    Frame1->hide();
    hidcomb();
}

void tidyopfrm::Command4_Click()
{
    Frame1->hide();
    hidcomb();
}

void tidyopfrm::Text5_Change()
{
    const QString t = Text5->text();
    // Replacing the text sends textChanged and so enters this method again, this time with plain
    // digits that pass the test.
    if (!readsAsNumber(t)) {
        Text5->setText(QString::number(VScroll1->value()));
        return;
    }
    // Halves go to the even neighbour.
    const double n = std::nearbyint(t.trimmed().toDouble());
    // nearbyint has turned 2.5 into 2 and 3.5 into 4. The range is tested on the double, because
    // converting one that int cannot hold, such as 1e20, is undefined.
    if (n >= 0 && n <= 32767)
        VScroll1->setValue(int(n));
}

void tidyopfrm::VScroll1_Change()
{
    const QString digits = QString::number(VScroll1->value());
    // Typing 12 sets the arrows to 12 and leads here with the text already matching. Writing it
    // again would move the cursor to the end and clear the undo history.
    if (Text5->text() != digits)
        Text5->setText(digits);
    Text5->setFocus();
}

void tidyopfrm::Check1_Click()
{
    // The search frame ends at 7560 + 2415 = 9975 twips; the wide window reaches 7545 + 2515 =
    // 10060, which leaves a margin of 85.
    const double twips = BaseWidth + (Check1->isChecked() ? 2415 + 100 : 0);
    setFixedWidth(px(this, twips));
}

void tidyopfrm::Text6_Change() { cmdfind->setEnabled(!Text6->text().isEmpty()); }

void tidyopfrm::cmdfind_Click()
{
    List5->clear();
    // Kept apart from Text6 because selitm marks this text later, when the box may already hold
    // another.
    FindText = Text6->text();
    for (int r = 0; r < TidyOptionTable::kRows; ++r) {
        const QString d = TidyOptionTable::description(r);
        if (!d.isEmpty() && d.contains(FindText, Qt::CaseInsensitive))
            List5->addItem(TidyOptionTable::name(r));
    }
    if (List5->count() == 0)
        qv::ui::msgBox(this, "Search text is not found!", qv::ui::Buttons::OK, qv::ui::Icon::Exclamation,
                       mymod::kAppTitle);
}

void tidyopfrm::List5_Click(QListWidgetItem* item)
{
    if (!item)
        return;
    const int row = TidyOptionTable::rowOf(item->text());
    selitm(TidyOptionTable::tabOf(row), row);
}

// A tab out of range changes nothing. An option that has no item on the tab still brings the tab
// forward and gives its list the focus.
void tidyopfrm::selitm(int tab, int row)
{
    if (tab < 0 || tab >= TidyOptionTable::kTabs)
        return;
    SSTab1->setCurrentIndex(tab);
    QTreeWidget* list = ListView1[size_t(tab)];
    QTreeWidgetItem* item = itemOf(row);
    if (item && item->treeWidget() == list) {
        ListView1_ItemClick(item);
        // Searched in the text on show, so that the position fits Text1's cursor;
        // ListView1_ItemClick must have filled Text1 before.
        const qsizetype at = Text1->toPlainText().indexOf(FindText, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            QTextCursor c = Text1->textCursor();
            c.setPosition(int(at));
            // The first setPosition sets the anchor and this one stretches the selection: a match
            // of 4 letters at 10 marks 10 to 14.
            c.setPosition(int(at + FindText.size()), QTextCursor::KeepAnchor);
            Text1->setTextCursor(c);
        }
        // Selecting the item would show its description again, losing the match.
        const QSignalBlocker quiet(list);
        list->setCurrentItem(item);
        item->setSelected(true);
        list->scrollToItem(item);
    }
    list->setFocus();
}
