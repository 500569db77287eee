// Colours, fonts and font styles of the editor, the XML colouring, and the settings
// that the options dialog edits.
#include <Qsci/qscilexerxml.h>
#include <cmath>

#include "platform/editor/codemax_p.h"
#include "platform/editor/editordialogs.h"

namespace qv::editor {

using B = QsciScintillaBase;

namespace {

// Empty in normal use. Once set, showOptions() calls it in place of the dialog, in every editor,
// and a false return drops its edits.
std::function<bool(EditorSettings&)> s_optionsAnswer;

// Colours drawn for an index holding -1; -2 means "the window colour".
constexpr int kDefaultColors[31] = {
    0xFFFFFF, 0xE0E0E0, 0x800000, 0xFFFF00, 0x000000, -2, 0x000000, -2, 0xFF0000, -2, 0xFF0000,
    -2,       0xFF0000, -2,       0x808080, -2,       0x000000, -2, 0x000080, -2, 0x008000, -2,
    0x000080, -2,       0xFF0000, -2,       0xFFFFFF, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0x00FFFF};

// Token classes of the XML lexer: colour pair, font-style slot, lexer styles.
struct TokenClass {
    int fg;
    int bk;
    int slot;
    std::initializer_list<int> styles;
};
// Slot numbers follow the order of the font styles, not that of the colour pairs: XMLStart takes
// colours 8 and 9 but slot 0, Tag takes 22 and 23 but slot 6. A lexer style left out here keeps
// what SCI_STYLECLEARALL gave it.
const TokenClass kTokenClasses[] = {
    {4, 5, 1, {QsciLexerHTML::Default, QsciLexerHTML::SGMLDefault, QsciLexerHTML::SGMLBlockDefault}},
    {6, 7, 2, {QsciLexerHTML::HTMLNumber}},
    {8, 9, 0, {QsciLexerHTML::XMLStart, QsciLexerHTML::XMLEnd, QsciLexerHTML::SGMLCommand}},
    {10, 11, 3, {QsciLexerHTML::XMLTagEnd, QsciLexerHTML::SGMLSpecial}},
    {12, 13, 4, {QsciLexerHTML::CDATA}},
    {14, 15, 5, {QsciLexerHTML::HTMLComment, QsciLexerHTML::SGMLComment,
                 QsciLexerHTML::SGMLParameterComment}},
    {16, 17, 7, {QsciLexerHTML::HTMLDoubleQuotedString, QsciLexerHTML::HTMLSingleQuotedString,
                 QsciLexerHTML::HTMLValue, QsciLexerHTML::SGMLParameter,
                 QsciLexerHTML::SGMLDoubleQuotedString, QsciLexerHTML::SGMLSingleQuotedString}},
    {18, 19, 8, {QsciLexerHTML::OtherInTag, QsciLexerHTML::SGMLError}},
    {20, 21, 9, {QsciLexerHTML::Entity, QsciLexerHTML::SGMLEntity}},
    {22, 23, 6, {QsciLexerHTML::Tag, QsciLexerHTML::UnknownTag}},
    {24, 25, 10, {QsciLexerHTML::Attribute, QsciLexerHTML::UnknownAttribute}},
};

}  // namespace

// Falls back in two steps: a stored value outside 0 to 0xFFFFFF gives way to the default, and a
// default of -2 to the window colour at index 0. With colors[5] = -1 and colors[0] = 0x202020,
// index 5 yields 0x202020. The recursion ends after one level because the default of index 0 is a
// real colour. The index is not checked and must be 0 to 30.
int shownColor(const int (&colors)[31], int index)
{
    int v = colors[index];
    if (v < 0 || v > 0xffffff)
        v = kDefaultColors[index];
    if (v == -2)
        v = shownColor(colors, 0);
    return v;
}

int CodeMax::Impl::resolved(int index) const
{
    return shownColor(opt.colors, index);
}

// A slot's bits are 1 bold, 2 italic and 4 underline, and they add to the editor-wide flags: a
// slot cannot switch off what opt.bold switches on. A negative slot means the editor-wide flags
// alone.
void CodeMax::Impl::styleFont(int style, int slot)
{
    const int st = slot >= 0 ? opt.styles[slot] : 0;
    const QByteArray face = opt.fontName.toUtf8();
    sendText(QsciScintillaBase::SCI_STYLESETFONT, style, face.constData());
    // Scintilla takes the fractional size in hundredths of a point, so 10.5 is sent as 1050.
    send(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, style,
         long(std::lround(opt.fontSize * double(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER))));
    send(QsciScintillaBase::SCI_STYLESETBOLD, style, opt.bold || (st & 1));
    send(QsciScintillaBase::SCI_STYLESETITALIC, style, opt.italic || (st & 2));
    send(QsciScintillaBase::SCI_STYLESETUNDERLINE, style, opt.underline || (st & 4));
}

void CodeMax::Impl::styleSet(int style, int fg, int bk, int slot)
{
    send(QsciScintillaBase::SCI_STYLESETFORE, style, resolved(fg));
    send(QsciScintillaBase::SCI_STYLESETBACK, style, resolved(bk));
    styleFont(style, slot);
}

// The lexer object outlives its use: applyLexer() detaches it but keeps it, so a non-null pointer
// alone does not mean that it is attached. A paused lexer still counts as lexing.
bool CodeMax::Impl::lexing() const
{
    return lexer && sci->lexer() == lexer;
}

// Applies colours, fonts and styles to every style in use.
void CodeMax::Impl::applyStyles()
{
    send(B::SCI_STYLESETFORE, B::STYLE_DEFAULT, resolved(4));
    send(B::SCI_STYLESETBACK, B::STYLE_DEFAULT, resolved(0));
    styleFont(B::STYLE_DEFAULT, 1);
    // Copies the default style over all the others, so the default must be complete before this
    // call, and each specific style, the invisible one included, must be set again after it.
    send(B::SCI_STYLECLEARALL);
    styleSet(0, 4, 5, 1);
    styleSet(detail::kTwinStyle, 4, 5, 1);
    styleSet(detail::kHiddenStyle, 4, 5, 1);
    send(B::SCI_STYLESETVISIBLE, detail::kHiddenStyle, 0);
    if (lexing())
        for (const TokenClass& t : kTokenClasses)
            for (int s : t.styles)
                styleSet(s, t.fg, t.bk, t.slot);
    styleSet(B::STYLE_LINENUMBER, 26, 27, 11);
    send(B::SCI_STYLESETFORE, B::STYLE_INDENTGUIDE, resolved(28));
    send(B::SCI_SETEDGECOLOUR, resolved(29));
    send(B::SCI_SETCARETFORE, resolved(4));
    send(B::SCI_MARKERSETFORE, CodeMax::kBookmarkMarker, resolved(2));
    send(B::SCI_MARKERSETBACK, CodeMax::kBookmarkMarker, resolved(3));
    send(B::SCI_MARKERSETBACK, CodeMax::kHighlightMarker, resolved(30));
    send(B::SCI_SETMARGINBACKN, detail::kSymbolMargin, resolved(1));
    marginDigits = 0;
    applyMargins();
}

void CodeMax::Impl::applyLexer()
{
    const bool want = q->m_colorSyntax &&
                      q->m_language.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0;
    if (want && !lexer)
        lexer = new QsciLexerXML(sci);
    if (want != lexing()) {
        // Attaching the lexer colours the whole text at once (QScintilla does so); the
        // editors set their language while still empty.
        sci->setLexer(want ? lexer : nullptr);
        if (want && longLines) {
            // pauseLexer() does nothing without an attached lexer, so it has to follow setLexer().
            pauseLexer(true);
            styleLongLines(0, send(B::SCI_GETLINECOUNT));
        }
    }
    // QScintilla sets styles of its own when a lexer comes or goes, so the editor's styles are put
    // on last.
    applyStyles();
    applyIdleStyling();
}

// The lexer stays attached while it pauses: Scintilla styles nothing, and the lexer
// comes back later without colouring the whole text at once.
void CodeMax::Impl::pauseLexer(bool pause)
{
    if (!lexing())
        return;
    if (pause) {
        send(B::SCI_SETLEXER, B::SCLEX_CONTAINER);
    } else {
        // A new lexer instance: give it the keywords and properties QScintilla gave the
        // first one.
        sendText(B::SCI_SETLEXERLANGUAGE, 0, lexer->lexer());
        constexpr int kKeywordSets = 9;  // Scintilla's sets 0-8
        for (int set = 0; set < kKeywordSets; ++set) {
            // QScintilla counts keyword sets from 1 and Scintilla from 0, so keywords(1) goes to
            // set 0 and keywords(9) to set 8. A null list is sent as an empty one.
            const char* words = lexer->keywords(set + 1);
            sendText(B::SCI_SETKEYWORDS, set, words ? words : "");
        }
        lexer->refreshProperties();
    }
    applyIdleStyling();
}

// Idle styling only while a lexer runs: with none, nothing would ever mark the text as
// styled and the idle work would never end.
void CodeMax::Impl::applyIdleStyling()
{
    // A paused lexer is still attached, so lexing() alone would keep idle styling on. longLines
    // must be up to date before the lexer is paused or resumed.
    const bool colouring = lexing() && !longLines;
    send(B::SCI_SETIDLESTYLING, colouring ? B::SC_IDLESTYLING_TOVISIBLE : B::SC_IDLESTYLING_NONE);
}

// Replaces all settings without emitting propsChange(); applyUser() adds the signal for the user's
// changes. s must not refer to opt itself, since opt.hotKeys is emptied before s.hotKeys is handed
// to the table.
void CodeMax::Impl::applySettings(const EditorSettings& s)
{
    opt = s;
    opt.hotKeys.clear();  // the shared table holds them
    HotKeyTable::instance().setEntries(s.hotKeys);
    send(QsciScintillaBase::SCI_SETSELEOLFILLED, opt.selBounds);
    applyStyles();
}

// A change the user made in the options dialog.
void CodeMax::Impl::applyUser(const EditorSettings& s)
{
    // Compares with settings() rather than opt, whose hotKeys are empty. An OK without changes
    // then emits nothing.
    if (s == q->settings())
        return;
    applySettings(s);
    emit q->propsChange();
}

// Returns true in every case, even before the user has answered: open() does not wait, and the
// result arrives through accepted.
bool CodeMax::Impl::showOptions()
{
    if (s_optionsAnswer) {
        EditorSettings s = q->settings();
        if (s_optionsAnswer(s))
            applyUser(s);
        return true;
    }
    auto* dlg = new OptionsDialog(q, q->settings());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // accepted is emitted while the dialog still exists, since WA_DeleteOnClose leaves the
    // deletion to the event loop.
    QObject::connect(dlg, &QDialog::accepted, q, [this, dlg] { applyUser(dlg->result()); });
    dlg->open();
    return true;
}

// ---------------------------------------------------------------------------
namespace {

// Colours and font styles are numbered slots; a number outside them is ignored.
template <int N>
int slotValue(const int (&values)[N], int index, int outside)
{
    return index >= 0 && index < N ? values[index] : outside;
}

template <int N>
bool setSlot(int (&values)[N], int index, int value)
{
    if (index < 0 || index >= N)
        return false;
    values[index] = value;
    return true;
}

}  // namespace

int CodeMax::color(int index) const
{
    return slotValue(d->opt.colors, index, -1);
}

void CodeMax::setColor(int index, int value)
{
    if (setSlot(d->opt.colors, index, value))
        d->applyStyles();
}

QString CodeMax::fontName() const { return d->opt.fontName; }
void CodeMax::setFontName(const QString& name)
{
    if (name.isEmpty())
        return;
    d->opt.fontName = name;
    d->applyStyles();
}
double CodeMax::fontSize() const { return d->opt.fontSize; }
void CodeMax::setFontSize(double pt)
{
    // Written as a negated test so that NaN is refused as well.
    if (!(pt > 0) || pt > 1000)
        return;
    d->opt.fontSize = pt;
    d->applyStyles();
}
bool CodeMax::fontBold() const { return d->opt.bold; }
void CodeMax::setFontBold(bool on) { d->opt.bold = on; d->applyStyles(); }
bool CodeMax::fontItalic() const { return d->opt.italic; }
void CodeMax::setFontItalic(bool on) { d->opt.italic = on; d->applyStyles(); }
bool CodeMax::fontUnderline() const { return d->opt.underline; }
void CodeMax::setFontUnderline(bool on) { d->opt.underline = on; d->applyStyles(); }
bool CodeMax::fontStrike() const { return d->opt.strike; }
void CodeMax::setFontStrike(bool on) { d->opt.strike = on; }

int CodeMax::fontStyle(int slot) const
{
    return slotValue(d->opt.styles, slot, 0);
}

void CodeMax::setFontStyle(int slot, int style)
{
    if (setSlot(d->opt.styles, slot, style))
        d->applyStyles();
}

bool CodeMax::selBounds() const { return d->opt.selBounds; }
void CodeMax::setSelBounds(bool on)
{
    d->opt.selBounds = on;
    d->send(QsciScintillaBase::SCI_SETSELEOLFILLED, on);
}

void CodeMax::setLanguage(const QString& name)
{
    m_language = name;
    d->applyLexer();
}

void CodeMax::setColorSyntax(bool on)
{
    m_colorSyntax = on;
    d->applyLexer();
}

void CodeMax::setOptionsAnswerForTests(std::function<bool(EditorSettings&)> answer)
{
    s_optionsAnswer = std::move(answer);
}

// Puts the shared hot keys back into the copy, so every editor reports the same keys.
EditorSettings CodeMax::settings() const
{
    EditorSettings s = d->opt;
    s.hotKeys = HotKeyTable::instance().entries();
    return s;
}

}  // namespace qv::editor
