// The built-in table of the HTML Tidy options that the options dialog shows: names,
// defaults, descriptions, category tabs and editor kinds. Fixed data; rows 0 to 77.
#pragma once

#include <QString>
#include <QStringList>

// The editor an option is edited with; the number is the dialog's EditMode.
enum EditKind {
    EditAutoYesNo = 0,
    EditDoctype = 1,
    EditEncoding = 2,
    EditRepeatedAttributes = 3,
    EditNewline = 4,
    EditNumber = 5,
    EditText = 6,
    EditTagList = 7,
    EditYesNo = 8,
    EditNone = -1,  // cannot be edited
};

struct TidyOption {
    const char* name;
    const char* defaultValue;
    EditKind kind;
    const char* description;
};

namespace TidyOptionTable {

constexpr int kRows = 78;
constexpr int kTabs = 5;

// The row's data; r must lie in 0..77.
const TidyOption& row(int r);
QString name(int r);
QString defaultValue(int r);
QString description(int r);
EditKind kind(int r);
bool editable(int r);

// The row of a name, compared without regard to case; -1 when none matches.
int rowOf(const QString& name);
// The tab a row belongs to: 0-46 tab 0, 47-49 tab 3, 50-62 tab 1, 63-69 tab 2, else 4.
int tabOf(int r);
// True for the rows a tab shows (all but 77, output-file).
bool shown(int r);
// The rows a tab shows, in increasing order.
QList<int> rowsOfTab(int tab);
QString tabCaption(int tab);

// The items of a drop-down editor kind, in order (empty for the text and number kinds).
QStringList items(EditKind kind);

}  // namespace TidyOptionTable

// The key of a row's list item: "40_" for row 40.
QString OptionKey(int row);
// The row of a key: every "_" removed, the rest read as a 16-bit number; 0 when no number.
int lstkey(const QString& key);
