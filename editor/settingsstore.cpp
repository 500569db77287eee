// The editor settings store over the registry procedures.
#include "editor/settingsstore.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include <optional>

#include "core/mymod.h"
#include "platform/editor/codemax.h"

namespace mymod {

namespace {

using qv::editor::CodeMax;
using qv::editor::HotKey;
using qv::editor::HotKeyTable;
using qv::registry::HKEY_LOCAL_MACHINE;

const QString kBase = QStringLiteral("Software\\Quorvel\\Quorvel XML Editor\\cEdit\\");

// Relies on kBase ending in a backslash and adds one of its own, so "font" gives the path ending
// in cEdit\font\.
QString keyOf(const char* sub) { return kBase + QLatin1String(sub) + QLatin1Char('\\'); }

QString get(const char* sub, const QString& name, const QString& def)
{
    return RegGetString(HKEY_LOCAL_MACHINE, keyOf(sub), name, def);
}

void put(const char* sub, const QString& name, const QString& text)
{
    RegSaveString(HKEY_LOCAL_MACHINE, keyOf(sub), name, text);
}

// The colour table: value name, colour index, default, in load and save order.
struct ColorRow {
    // Loading and saving both walk this one table, so a row's name and index stay paired in the
    // two directions; renaming a value orphans what was stored under the old name.
    const char* name;
    int index;
    int def;
};
const ColorRow kColors[] = {
    {"comment", 14, 8421504}, {"bookmark", 2, -1},       {"bookmarkbk", 3, -1},
    {"commentbk", 15, -1},    {"divider", 28, -1},       {"highlight", 30, 65535},
    {"keyword", 8, 16711680}, {"keywordbk", 9, -1},      {"left", 1, 12632256},
    {"linenum", 26, 16777215}, {"linenumbk", 27, 12632256}, {"number", 6, 0},
    {"numberbk", 7, -1},      {"operator", 10, 16711680}, {"operatorbk", 11, -1},
    {"scope", 12, 16711680},  {"scopebk", 13, -1},       {"string", 16, 0},
    {"stringbk", 17, -1},     {"tagattrib", 24, 16711680}, {"tagattribbk", 25, -1},
    {"tagele", 22, 128},      {"tagelebk", 23, -1},      {"tagent", 20, 32768},
    {"tagentbk", 21, -1},     {"tagtxt", 18, 128},       {"tagtxtbk", 19, -1},
    {"text", 4, 0},           {"textbk", 5, -1},         {"vdivider", 29, -1},
    {"window", 0, -1},
};

// The sub-key of `lttips`, read and written alike, beside the other two switches.
constexpr const char* kTipsKey = "options";

// Both ends are included, and the load and save loops share them. The select-all command lies
// inside the range, so its stored keys are read before LoadHotKeys looks for a fallback.
constexpr int kFirstHotKeyCommand = 100;
constexpr int kLastHotKeyCommand = 241;
constexpr int kSelectAllCommand = 137;

// A decimal 32-bit integer, with an optional sign.
std::optional<int> toInt32(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // isDigit also accepts digits of other scripts, hence the test for ASCII. A sign passes only
    // as the first character; a lone "-" gets through here and fails in the conversion below.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!(t[i].isDigit() && t[i].unicode() < 128) && !(i == 0 && (t[i] == '-' || t[i] == '+')))
            return std::nullopt;
    bool ok = false;
    // Parsed in 64 bits so that 2147483648 converts and is then refused by the range test rather
    // than cut down to an int.
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

// A decimal number written with a point or a comma; nothing else (no exponent, no
// grouping), so that a value written under one locale reads under any other.
std::optional<double> toNumber(const QString& text)
{
    QString t = text.trimmed();
    qsizetype i = 0;
    if (t.startsWith('-') || t.startsWith('+'))
        i = 1;
    int digits = 0, separators = 0;
    for (qsizetype j = i; j < t.size(); ++j) {
        const QChar c = t[j];
        if (c.unicode() >= '0' && c.unicode() <= '9')
            ++digits;
        else if ((c == '.' || c == ',') && ++separators == 1)
            t[j] = '.';
        else
            return std::nullopt;
    }
    // Without a digit there is no number: "", "-" and "." all stop here, while ".5" goes on.
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Digits alone can still overflow a double, so a text of 400 nines is refused here.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// True, False (in any case) or a number, 0 being false.
std::optional<bool> toBool(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // Any nonzero number counts as true, so "-1" and "0,5" do, while "0.0" is false.
    if (const auto n = toNumber(t))
        return *n != 0;
    return std::nullopt;
}

QString boolText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

// Reads a value and applies it when it converts.
template <typename Convert, typename Apply>
void load(const char* sub, const QString& name, const QString& def, Convert convert, Apply apply)
{
    // The default passes through the same converter as stored text, so it has to be written in a
    // form that convert accepts.
    if (const auto v = convert(get(sub, name, def)))
        apply(*v);
}

}  // namespace

QString FontSizeText(double points)
{
    // The fixed four decimals guarantee a point, so stripping zeros cannot reach the whole part:
    // 10 goes "10.0000", "10.", "10", and 11.25 goes "11.2500", "11.25". The locale's separator
    // goes in last, since the trimming looks for a point.
    QString s = QString::number(std::round(points * 10000.0) / 10000.0, 'f', 4);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

void LoadEditorSettings(CodeMax* ed)
{
    // Without an editor the hot keys are not loaded either, although their table is a shared one.
    if (!ed)
        return;
    for (const ColorRow& c : kColors)
        load("colors", c.name, QString::number(c.def), toInt32, [&](int v) { ed->setColor(c.index, v); });

    load("options", "selbounds", "True", toBool, [&](bool v) { ed->setSelBounds(v); });
    load("options", "leftmargin", "True", toBool, [&](bool v) { ed->setLeftMargin(v); });
    load("data", "numbering", "True", toBool, [&](bool v) { ed->setLineNumbering(v); });
    load(kTipsKey, "lttips", "True", toBool, [&](bool v) { ed->setLineToolTips(v); });
    load("data", "numberingstyle", "1", toInt32, [&](int v) { ed->setLineNumberStyle(v); });
    load("data", "numberingstart", "1", toInt32, [&](int v) { ed->setLineNumberStart(v); });

    load("font", "bold", "0", toBool, [&](bool v) { ed->setFontBold(v); });
    load("font", "italic", "0", toBool, [&](bool v) { ed->setFontItalic(v); });
    // A size of zero or less converts but is not applied, so the editor keeps the size it has.
    load("font", "size", FontSizeText(11.25), toNumber, [&](double v) {
        if (v > 0)
            ed->setFontSize(v);
    });
    load("font", "strike", "0", toBool, [&](bool v) { ed->setFontStrike(v); });
    load("font", "under", "0", toBool, [&](bool v) { ed->setFontUnderline(v); });
    const QString name = get("font", "name", "Courier New");
    // The text "0" stands for no font name and leaves the editor's font name alone.
    if (name != QLatin1String("0"))
        ed->setFontName(name);

    for (int slot = 0; slot < 12; ++slot) {
        // Saved styles carry a trailing underscore, as in "2_", which toInt32 would refuse. It is
        // removed from a copy first, so "2_" and the plain default "0" both convert.
        const auto noMarks = [](QString t) { return toInt32(t.remove(QLatin1Char('_'))); };
        load("fontstyle", QString::number(slot) + '_', "0", noMarks, [&](int v) { ed->setFontStyle(slot, v); });
    }
    // These three always take the editor's own styles, whatever is stored.
    ed->setFontStyle(5, 2);
    ed->setFontStyle(6, 1);
    ed->setFontStyle(0, 1);

    LoadHotKeys();
}

void SaveEditorSettings(CodeMax* ed)
{
    if (!ed)
        return;
    // Colours are written as the plain decimal integers that toInt32 reads back.
    for (const ColorRow& c : kColors)
        put("colors", c.name, QString::number(ed->color(c.index)));

    put("options", "selbounds", boolText(ed->selBounds()));
    put("data", "numbering", boolText(ed->lineNumbering()));
    put(kTipsKey, "lttips", boolText(ed->lineToolTips()));
    put("data", "numberingstyle", QString::number(ed->lineNumberStyle()));
    put("data", "numberingstart", QString::number(ed->lineNumberStart()));
    put("options", "leftmargin", boolText(ed->leftMargin()));

    // The font switches are saved as True or False although their load defaults are "0"; toBool
    // takes both forms.
    put("font", "bold", boolText(ed->fontBold()));
    put("font", "italic", boolText(ed->fontItalic()));
    put("font", "size", FontSizeText(ed->fontSize()));
    put("font", "strike", boolText(ed->fontStrike()));
    put("font", "under", boolText(ed->fontUnderline()));
    put("font", "name", ed->fontName());

    // The underscore ends both the value name and its text: slot 11 with style 2 is stored as
    // "11_" holding "2_". Slots 0, 5 and 6 are written too, but loading overrides them with fixed
    // styles.
    for (int slot = 0; slot < 12; ++slot)
        put("fontstyle", QString::number(slot) + '_', QString::number(ed->fontStyle(slot)) + '_');

    SaveHotKeys();
}

// Replaces a command's hot keys in the shared table only when a usable entry is stored; otherwise
// the command keeps those it has.
void LoadHotKeys()
{
    HotKeyTable& table = HotKeyTable::instance();
    HotKey key;
    for (int cmd = kFirstHotKeyCommand; cmd <= kLastHotKeyCommand; ++cmd) {
        const QString n = QString::number(cmd);
        // The command number follows the name directly, so command 137 reads Modifiers1137 under
        // m1 and VirtKey2137 under v2.
        const QString m1 = get("m1", "Modifiers1" + n, QString());
        const QString m2 = get("m2", "Modifiers2" + n, QString());
        const QString v1 = get("v1", "VirtKey1" + n, QString());
        const QString v2 = get("v2", "VirtKey2" + n, QString());
        if (m1.isEmpty() && m2.isEmpty() && v1.isEmpty() && v2.isEmpty())
            continue;
        // Modifiers that are not numbers: the command keeps the hot keys it has.
        const auto mods1 = toInt32(m1), mods2 = toInt32(m2);
        // Both modifiers must convert, even for a hot key with one stroke, and an empty text does
        // not. The test comes before the removal below, so a bad entry cannot strip a command of
        // its keys.
        if (!mods1 || !mods2)
            continue;
        // Counts down so that removing an entry does not shift the ones still to be visited.
        for (int i = table.count(cmd) - 1; i >= 0; --i)
            table.unregisterHotKey(table.item(cmd, i));
        // The key object is reused between commands, so all four fields are set before each
        // registration.
        key.Modifiers1 = *mods1;
        key.Modifiers2 = *mods2;
        key.VirtKey1 = v1;
        key.VirtKey2 = v2;
        table.registerHotKey(cmd, key);
    }
    // Runs after the loop so that a stored or already registered hot key wins; the fallback is
    // added only when the command has none.
    if (table.count(kSelectAllCommand) == 0)
        table.registerHotKey(kSelectAllCommand, HotKey{1, QStringLiteral("L"), 0, QString()});
}

void SaveHotKeys()
{
    const HotKeyTable& table = HotKeyTable::instance();
    for (int cmd = kFirstHotKeyCommand; cmd <= kLastHotKeyCommand; ++cmd) {
        const QString n = QString::number(cmd);
        HotKey key;
        const bool has = table.count(cmd) > 0;
        // Item 0 may be read only when the count is above zero. Further hot keys of the command
        // are not written.
        if (has)
            key = table.item(cmd, 0);
        // A command without hot keys gets four empty texts, which overwrite older values and which
        // LoadHotKeys passes over. Otherwise both modifiers are written as numbers, as its check
        // requires.
        put("m1", "Modifiers1" + n, has ? QString::number(key.Modifiers1) : QString());
        put("m2", "Modifiers2" + n, has ? QString::number(key.Modifiers2) : QString());
        put("v1", "VirtKey1" + n, has ? key.VirtKey1 : QString());
        put("v2", "VirtKey2" + n, has ? key.VirtKey2 : QString());
    }
}

}  // namespace mymod
