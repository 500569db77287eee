#include "platform/editor/codemax.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStringDecoder>
#include <QToolTip>
#include <QVBoxLayout>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qscimacro.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

#include "platform/editor/editordialogs.h"

namespace qv::editor {

// ---------------------------------------------------------------------------
// Hot keys and macros, shared by every editor.

HotKeyTable& HotKeyTable::instance()
{
    static HotKeyTable table;
    return table;
}

int HotKeyTable::count(int cmd) const
{
    return int(std::count_if(m_keys.begin(), m_keys.end(),
                             [cmd](const auto& e) { return e.first == cmd; }));
}

HotKey HotKeyTable::item(int cmd, int n) const
{
    for (const auto& e : m_keys)
        if (e.first == cmd && n-- == 0)
            return e.second;
    return HotKey{};
}

void HotKeyTable::registerHotKey(int cmd, const HotKey& key)
{
    if (key.VirtKey1.isEmpty())
        return;
    // One key stroke triggers one command: a key registered again moves to the new command.
    unregisterHotKey(key);
    m_keys.emplace_back(cmd, key);
}

void HotKeyTable::unregisterHotKey(const HotKey& key)
{
    std::erase_if(m_keys, [&](const auto& e) { return e.second == key; });
}

void HotKeyTable::clear()
{
    m_keys.clear();
}

void HotKeyTable::setEntries(const std::vector<std::pair<int, HotKey>>& keys)
{
    m_keys.clear();
    for (const auto& e : keys)
        registerHotKey(e.first, e.second);
}

int HotKeyTable::commandFor(int modifiers, const QString& virtKey) const
{
    for (const auto& e : m_keys)
        if (e.second.VirtKey2.isEmpty() && e.second.Modifiers1 == modifiers &&
            e.second.VirtKey1.compare(virtKey, Qt::CaseInsensitive) == 0)
            return e.first;
    return 0;
}

MacroStore& MacroStore::instance()
{
    static MacroStore store;
    return store;
}

QByteArray MacroStore::get(int slot) const
{
    return slot >= 0 && slot < 10 ? m_slots[slot] : QByteArray();
}

bool MacroStore::set(int slot, const QByteArray& bytes)
{
    if (slot < 0 || slot >= 10)
        return false;
    m_slots[slot] = bytes;
    return true;
}

void MacroStore::clear()
{
    for (QByteArray& b : m_slots)
        b.clear();
}

// ---------------------------------------------------------------------------
namespace {

int s_promptAnswer = -1;
std::optional<FindAnswer> s_findAnswer;
std::function<bool(EditorSettings&)> s_optionsAnswer;

// The last search, shared by all editors so Find Next works anywhere.
FindAnswer& lastSearch()
{
    static FindAnswer s;
    return s;
}

constexpr int kTabWidth = 4;
constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;
constexpr int kFoldMargin = 2;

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

QString decodeFile(const QByteArray& b)
{
    auto with = [&](QStringConverter::Encoding e, int skip) {
        QStringDecoder dec(e);
        return QString(dec(QByteArrayView(b).sliced(skip)));
    };
    if (b.startsWith("\xEF\xBB\xBF"))
        return with(QStringConverter::Utf8, 3);
    if (b.startsWith(QByteArray("\xFF\xFE\0\0", 4)))
        return with(QStringConverter::Utf32LE, 4);
    if (b.startsWith(QByteArray("\0\0\xFE\xFF", 4)))
        return with(QStringConverter::Utf32BE, 4);
    if (b.startsWith("\xFF\xFE"))
        return with(QStringConverter::Utf16LE, 2);
    if (b.startsWith("\xFE\xFF"))
        return with(QStringConverter::Utf16BE, 2);
    // UTF-16 XML without a byte-order mark starts with "<" and a zero byte.
    if (b.size() >= 4 && b[0] == '<' && b[1] == 0 && b[2] != 0)
        return with(QStringConverter::Utf16LE, 0);
    if (b.size() >= 4 && b[0] == 0 && b[1] == '<' && b[3] != 0)
        return with(QStringConverter::Utf16BE, 0);
    QStringDecoder utf8(QStringConverter::Utf8);
    QString s = utf8(b);
    if (!utf8.hasError())
        return s;
    return QString::fromLatin1(b);
}

bool readFile(const QString& path, QString& out)
{
    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    out = decodeFile(bytes);
    return true;
}

QString untabify(const QString& s, int col, int tw)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == '\t') {
            const int n = tw - col % tw;
            out += QString(n, ' ');
            col += n;
        } else {
            out += c;
            col = (c == '\n' || c == '\r') ? 0 : col + 1;
        }
    }
    return out;
}

// Runs of two or more blanks that reach a tab stop become tabs.
QString tabify(const QString& s, int col, int tw)
{
    QString out;
    out.reserve(s.size());
    int run = 0;
    for (QChar c : s) {
        if (c == ' ') {
            ++run;
            ++col;
            if (col % tw == 0) {
                out += run >= 2 ? QString('\t') : QString(run, ' ');
                run = 0;
            }
            continue;
        }
        out += QString(run, ' ');
        run = 0;
        out += c;
        if (c == '\t')
            col += tw - col % tw;
        else if (c == '\n' || c == '\r')
            col = 0;
        else
            ++col;
    }
    out += QString(run, ' ');
    return out;
}

QString formatNumber(long n, int style)
{
    switch (style) {
    case 2: return QString::number(n, 16).toUpper();
    case 3: return QString::number(n, 8);
    case 4: return QString::number(n, 2);
    default: return QString::number(n);
    }
}

// The scintilla widget with the input hooks the control needs.
class Sci : public QsciScintilla {
public:
    using QsciScintilla::QsciScintilla;
    std::function<bool(QKeyEvent*)> keyHook;  // true: the key ran an editor command
    std::function<void(QMouseEvent*)> mouseHook;
    std::function<void()> focusHook;
    std::function<void()> afterInput;

protected:
    bool event(QEvent* e) override
    {
        // Hot keys win over application shortcuts while the editor has the focus.
        if (e->type() == QEvent::ShortcutOverride && keyHook) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int bits = modifierBits(k->modifiers());
            if (HotKeyTable::instance().commandFor(bits, keyName(k->key()))) {
                e->accept();
                return true;
            }
        }
        return QsciScintilla::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (keyHook && keyHook(e))
            e->accept();
        else
            QsciScintilla::keyPressEvent(e);
        if (afterInput)
            afterInput();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (mouseHook)
            mouseHook(e);
        QsciScintilla::mousePressEvent(e);
        if (afterInput)
            afterInput();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QsciScintilla::mouseReleaseEvent(e);
        if (afterInput)
            afterInput();
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QsciScintilla::focusInEvent(e);
        if (focusHook)
            focusHook();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
struct CodeMax::Impl {
    CodeMax* q;
    Sci* sci;
    QsciLexerXML* lexer = nullptr;
    int colors[31];
    QString fontName = QStringLiteral("Courier New");
    double fontSize = 11.25;
    bool bold = false, italic = false, underline = false, strike = false;
    int styles[12] = {};
    bool selBounds = true, leftMargin = true, lineToolTips = true, lineNumbering = true;
    int numberStart = 1, numberStyle = 1;
    int highlightHandle = -1;
    int busy = 0;      // inside an operation: the selection change is reported at its end
    int system = 0;    // text changes made by the system, not the user
    long lastAnchor = -1, lastCaret = -1;
    int marginDigits = 0;
    QsciMacro* recording = nullptr;
    QPointer<FindDialog> findDlg;
    int pendingMods = -1;  // first stroke of a two-stroke hot key
    QString pendingKey;

    struct Guard {
        Impl* d;
        bool sys;
        Guard(Impl* d, bool sys = false) : d(d), sys(sys)
        {
            ++d->busy;
            if (sys)
                ++d->system;
        }
        ~Guard()
        {
            if (sys)
                --d->system;
            if (--d->busy == 0)
                d->checkSel();
        }
    };

    long send(unsigned int msg, unsigned long w = 0, long l = 0) const
    {
        return sci->SendScintilla(msg, w, l);
    }
    long sendText(unsigned int msg, long w, const char* text) const
    {
        return sci->SendScintilla(msg, uintptr_t(w), text);
    }
    long sendBuf(unsigned int msg, long w, char* buf) const
    {
        return sci->SendScintilla(msg, (unsigned long)w, static_cast<void*>(buf));
    }

    void checkSel()
    {
        if (busy)
            return;
        const long a = send(QsciScintillaBase::SCI_GETANCHOR);
        const long c = send(QsciScintillaBase::SCI_GETCURRENTPOS);
        if (a != lastAnchor || c != lastCaret) {
            lastAnchor = a;
            lastCaret = c;
            emit q->selChange();
        }
    }

    // Positions from lines and columns (characters) and back; out-of-range values clamp.
    long posOf(int line, int col) const
    {
        const int lines = int(send(QsciScintillaBase::SCI_GETLINECOUNT));
        line = std::clamp(line, 0, lines - 1);
        const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long end = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
        if (col <= 0)
            return start;
        const long p = send(QsciScintillaBase::SCI_POSITIONRELATIVE, start, col);
        return (p <= start || p > end) ? end : p;
    }
    Position lineColOf(long pos) const
    {
        Position p;
        p.line = int(send(QsciScintillaBase::SCI_LINEFROMPOSITION, pos));
        const long start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, p.line);
        p.col = int(send(QsciScintillaBase::SCI_COUNTCHARACTERS, start, pos));
        return p;
    }

    int resolved(int index) const
    {
        int v = colors[index];
        if (v < 0 || v > 0xffffff)
            v = kDefaultColors[index];
        if (v == -2)
            v = resolved(0);
        return v;
    }

    void styleFont(int style, int slot)
    {
        const int st = slot >= 0 ? styles[slot] : 0;
        const QByteArray face = fontName.toUtf8();
        sendText(QsciScintillaBase::SCI_STYLESETFONT, style, face.constData());
        send(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, style,
             long(std::lround(fontSize * double(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER))));
        send(QsciScintillaBase::SCI_STYLESETBOLD, style, bold || (st & 1));
        send(QsciScintillaBase::SCI_STYLESETITALIC, style, italic || (st & 2));
        send(QsciScintillaBase::SCI_STYLESETUNDERLINE, style, underline || (st & 4));
    }
    void styleSet(int style, int fg, int bk, int slot)
    {
        send(QsciScintillaBase::SCI_STYLESETFORE, style, resolved(fg));
        send(QsciScintillaBase::SCI_STYLESETBACK, style, resolved(bk));
        styleFont(style, slot);
    }

    bool lexing() const { return lexer && sci->lexer() == lexer; }

    // Applies colours, fonts and styles to every style in use.
    void applyStyles()
    {
        using B = QsciScintillaBase;
        send(B::SCI_STYLESETFORE, B::STYLE_DEFAULT, resolved(4));
        send(B::SCI_STYLESETBACK, B::STYLE_DEFAULT, resolved(0));
        styleFont(B::STYLE_DEFAULT, 1);
        send(B::SCI_STYLECLEARALL);
        styleSet(0, 4, 5, 1);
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
        send(B::SCI_SETMARGINBACKN, kSymbolMargin, resolved(1));
        marginDigits = 0;
        applyMargins();
    }

    bool customNumbers() const { return numberStart != 1 || (numberStyle >= 2 && numberStyle <= 4); }

    void applyMargins()
    {
        using B = QsciScintillaBase;
        send(B::SCI_SETMARGINWIDTHN, kSymbolMargin, leftMargin ? 16 : 0);
        send(B::SCI_SETMARGINTYPEN, kNumberMargin,
             customNumbers() ? B::SC_MARGIN_RTEXT : B::SC_MARGIN_NUMBER);
        if (!lineNumbering) {
            send(B::SCI_SETMARGINWIDTHN, kNumberMargin, 0);
            marginDigits = 0;
            return;
        }
        const long lines = send(B::SCI_GETLINECOUNT);
        const QString widest = formatNumber(numberStart + lines - 1, numberStyle);
        const QString first = formatNumber(numberStart, numberStyle);
        const int digits = int(std::max(widest.size(), first.size()));
        if (digits != marginDigits) {
            marginDigits = digits;
            sci->setMarginWidth(kNumberMargin, QString(digits + 1, '0'));
        }
        fillNumbers();
    }

    // Line labels of a numbering that Scintilla cannot draw itself, for the lines on screen.
    void fillNumbers()
    {
        using B = QsciScintillaBase;
        if (!lineNumbering || !customNumbers())
            return;
        const long lines = send(B::SCI_GETLINECOUNT);
        const long top = send(B::SCI_DOCLINEFROMVISIBLE, send(B::SCI_GETFIRSTVISIBLELINE));
        const long shown = std::max<long>(send(B::SCI_LINESONSCREEN), 1) + 2;
        for (long line = top; line < lines && line < top + shown; ++line) {
            const QByteArray want = formatNumber(numberStart + line, numberStyle).toUtf8();
            const long len = send(B::SCI_MARGINGETTEXT, line, 0);
            QByteArray have(int(len), '\0');
            if (len > 0)
                sendBuf(B::SCI_MARGINGETTEXT, line, have.data());
            if (have != want) {
                sendText(B::SCI_MARGINSETTEXT, line, want.constData());
                send(B::SCI_MARGINSETSTYLE, line, B::STYLE_LINENUMBER);
            }
        }
    }

    void applyLexer()
    {
        const bool want = q->m_colorSyntax &&
                          q->m_language.compare(QLatin1String("XML"), Qt::CaseInsensitive) == 0;
        if (want && !lexer)
            lexer = new QsciLexerXML(sci);
        if (want != lexing())
            sci->setLexer(want ? lexer : nullptr);
        applyStyles();
    }

    void placeHighlight()
    {
        if (highlightHandle >= 0)
            send(QsciScintillaBase::SCI_MARKERDELETEHANDLE, highlightHandle);
        highlightHandle = -1;
        const int line = q->m_highlight;
        if (line >= 0 && line < send(QsciScintillaBase::SCI_GETLINECOUNT))
            highlightHandle =
                int(send(QsciScintillaBase::SCI_MARKERADD, line, CodeMax::kHighlightMarker));
    }

    // Replaces [from, to) and leaves the new text selected; one undo step.
    void replaceRange(long from, long to, const QString& text)
    {
        using B = QsciScintillaBase;
        const QByteArray bytes = text.toUtf8();
        send(B::SCI_SETTARGETRANGE, from, to);
        sendText(B::SCI_REPLACETARGET, bytes.size(), bytes.constData());
        send(B::SCI_SETSEL, from, from + bytes.size());
    }

    QString rangeText(long from, long to) const
    {
        QByteArray buf(int(to - from), '\0');
        if (to > from) {
            send(QsciScintillaBase::SCI_SETTARGETRANGE, from, to);
            sendBuf(QsciScintillaBase::SCI_GETTARGETTEXT, 0, buf.data());
        }
        return QString::fromUtf8(buf);
    }

    // Tabs to spaces or back, in the selection or, with none, in the whole text.
    bool convertTabs(bool toSpaces)
    {
        using B = QsciScintillaBase;
        long from = send(B::SCI_GETSELECTIONSTART), to = send(B::SCI_GETSELECTIONEND);
        const bool whole = from == to;
        const Position caret = lineColOf(send(B::SCI_GETCURRENTPOS));
        if (whole) {
            from = 0;
            to = send(B::SCI_GETLENGTH);
        }
        const QString old = rangeText(from, to);
        const int col = int(send(B::SCI_GETCOLUMN, from));
        const QString now = toSpaces ? untabify(old, col, kTabWidth) : tabify(old, col, kTabWidth);
        if (now == old)
            return true;
        send(B::SCI_BEGINUNDOACTION);
        replaceRange(from, to, now);
        send(B::SCI_ENDUNDOACTION);
        if (whole)
            send(B::SCI_GOTOPOS, posOf(caret.line, caret.col));
        return true;
    }

    void indentLines(bool more)
    {
        const Range r = q->getSel(true);
        int last = r.endLine;
        if (last > r.startLine && r.endCol == 0)
            --last;
        send(QsciScintillaBase::SCI_BEGINUNDOACTION);
        for (int line = r.startLine; line <= last; ++line)
            more ? sci->indent(line) : sci->unindent(line);
        send(QsciScintillaBase::SCI_ENDUNDOACTION);
    }

    bool gotoBookmark(bool next)
    {
        using B = QsciScintillaBase;
        const long mask = 1L << CodeMax::kBookmarkMarker;
        const long line = send(B::SCI_LINEFROMPOSITION, send(B::SCI_GETCURRENTPOS));
        long to;
        if (next) {
            to = send(B::SCI_MARKERNEXT, line + 1, mask);
            if (to < 0)
                to = send(B::SCI_MARKERNEXT, 0, mask);
        } else {
            to = line > 0 ? send(B::SCI_MARKERPREVIOUS, line - 1, mask) : -1;
            if (to < 0)
                to = send(B::SCI_MARKERPREVIOUS, send(B::SCI_GETLINECOUNT) - 1, mask);
        }
        if (to < 0)
            return false;
        send(B::SCI_GOTOLINE, to);
        return true;
    }

    void gotoLine(int line)
    {
        const int lines = int(send(QsciScintillaBase::SCI_GETLINECOUNT));
        send(QsciScintillaBase::SCI_GOTOLINE, std::clamp(line, 0, lines - 1));
    }

    // Searches from the selection in one direction, wrapping once around the text.
    bool find(const FindAnswer& s, bool forward)
    {
        using B = QsciScintillaBase;
        if (s.what.isEmpty())
            return false;
        const QByteArray needle = s.what.toUtf8();
        int flags = 0;
        if (s.matchCase)
            flags |= B::SCFIND_MATCHCASE;
        if (s.wholeWord)
            flags |= B::SCFIND_WHOLEWORD;
        if (s.regExp)
            flags |= B::SCFIND_REGEXP | B::SCFIND_CXX11REGEX;
        send(B::SCI_SETSEARCHFLAGS, flags);
        const long len = send(B::SCI_GETLENGTH);
        const long selStart = send(B::SCI_GETSELECTIONSTART);
        const long selEnd = send(B::SCI_GETSELECTIONEND);
        auto search = [&](long from, long to) {
            send(B::SCI_SETTARGETRANGE, from, to);
            return sendText(B::SCI_SEARCHINTARGET, needle.size(), needle.constData());
        };
        long at;
        if (forward) {
            at = search(selEnd, len);
            if (at >= 0 && send(B::SCI_GETTARGETEND) == at && at == selEnd)  // empty match
                at = selEnd < len ? search(selEnd + 1, len) : -1;
            if (at < 0)
                at = search(0, selEnd);
        } else {
            at = search(selStart, 0);
            if (at < 0)
                at = search(len, selStart);
        }
        if (at < 0)
            return false;
        send(B::SCI_SETSEL, at, send(B::SCI_GETTARGETEND));
        return true;
    }

    // Whether the selection is exactly one match of the search.
    bool selectionMatches(const FindAnswer& s)
    {
        using B = QsciScintillaBase;
        const long a = send(B::SCI_GETSELECTIONSTART), b = send(B::SCI_GETSELECTIONEND);
        if (a == b || s.what.isEmpty())
            return false;
        const QByteArray needle = s.what.toUtf8();
        send(B::SCI_SETTARGETRANGE, a, b);
        return sendText(B::SCI_SEARCHINTARGET, needle.size(), needle.constData()) == a &&
               send(B::SCI_GETTARGETEND) == b;
    }

    long replaceTarget(const FindAnswer& s)
    {
        using B = QsciScintillaBase;
        const QByteArray with = s.with.toUtf8();
        const long start = send(B::SCI_GETTARGETSTART);
        const long n = sendText(s.regExp ? B::SCI_REPLACETARGETRE : B::SCI_REPLACETARGET,
                                 with.size(), with.constData());
        return start + n;
    }

    bool replaceOne(const FindAnswer& s)
    {
        using B = QsciScintillaBase;
        if (selectionMatches(s)) {  // leaves the target on the selection
            const long end = replaceTarget(s);
            send(B::SCI_SETSEL, end, end);
            find(s, true);
            return true;
        }
        return find(s, true);
    }

    int replaceAll(const FindAnswer& s)
    {
        using B = QsciScintillaBase;
        if (s.what.isEmpty())
            return 0;
        const QByteArray needle = s.what.toUtf8();
        int flags = (s.matchCase ? B::SCFIND_MATCHCASE : 0) | (s.wholeWord ? B::SCFIND_WHOLEWORD : 0) |
                    (s.regExp ? B::SCFIND_REGEXP | B::SCFIND_CXX11REGEX : 0);
        send(B::SCI_SETSEARCHFLAGS, flags);
        int count = 0;
        long pos = 0;
        send(B::SCI_BEGINUNDOACTION);
        for (;;) {
            const long len = send(B::SCI_GETLENGTH);
            if (pos > len)
                break;
            send(B::SCI_SETTARGETRANGE, pos, len);
            const long at = sendText(B::SCI_SEARCHINTARGET, needle.size(), needle.constData());
            if (at < 0)
                break;
            const bool empty = send(B::SCI_GETTARGETEND) == at;
            pos = replaceTarget(s);
            if (empty)
                pos = send(B::SCI_POSITIONAFTER, pos) > pos ? send(B::SCI_POSITIONAFTER, pos) : len + 1;
            ++count;
        }
        send(B::SCI_ENDUNDOACTION);
        return count;
    }

    bool runFind(const FindAnswer& a)
    {
        if (a.action == FindAnswer::Cancel)
            return false;
        lastSearch() = a;
        switch (a.action) {
        case FindAnswer::FindNext: return find(a, true);
        case FindAnswer::FindPrevious: return find(a, false);
        case FindAnswer::Replace: return replaceOne(a);
        case FindAnswer::ReplaceAll: return replaceAll(a) > 0;
        default: return false;
        }
    }

    bool showFind(bool replace)
    {
        if (s_findAnswer) {
            Guard g(this);
            return runFind(*s_findAnswer);
        }
        if (!findDlg) {
            findDlg = new FindDialog(q);
            QObject::connect(findDlg, &FindDialog::requested, q, [this](const FindAnswer& a) {
                Guard g(this);
                runFind(a);
            });
        }
        FindAnswer start = lastSearch();
        const QString sel = q->selText();
        if (!sel.isEmpty() && !sel.contains('\n'))
            start.what = sel;
        findDlg->load(start);
        findDlg->setReplaceMode(replace);
        findDlg->show();
        findDlg->raise();
        findDlg->activateWindow();
        return true;
    }

    // The first empty slot receives a recording; with all ten full, slot 0.
    static int recordingSlot()
    {
        for (int i = 0; i < 10; ++i)
            if (MacroStore::instance().get(i).isEmpty())
                return i;
        return 0;
    }

    bool toggleRecording()
    {
        if (!recording) {
            recording = new QsciMacro(sci);
            recording->startRecording();
            return true;
        }
        recording->endRecording();
        const QString text = recording->save();
        delete recording;
        recording = nullptr;
        if (!text.isEmpty())
            MacroStore::instance().set(recordingSlot(), text.toUtf8());
        return true;
    }

    bool playMacro(int slot)
    {
        const QByteArray bytes = MacroStore::instance().get(slot);
        if (bytes.isEmpty())
            return false;
        QsciMacro m(sci);
        if (!m.load(QString::fromUtf8(bytes)))
            return false;
        send(QsciScintillaBase::SCI_BEGINUNDOACTION);
        m.play();
        send(QsciScintillaBase::SCI_ENDUNDOACTION);
        return true;
    }

    void applySettings(const EditorSettings& s)
    {
        for (int i = 0; i < 31; ++i)
            colors[i] = s.colors[i];
        fontName = s.fontName;
        fontSize = s.fontSize;
        bold = s.bold;
        italic = s.italic;
        underline = s.underline;
        strike = s.strike;
        for (int i = 0; i < 12; ++i)
            styles[i] = s.styles[i];
        selBounds = s.selBounds;
        send(QsciScintillaBase::SCI_SETSELEOLFILLED, selBounds);
        leftMargin = s.leftMargin;
        lineToolTips = s.lineToolTips;
        lineNumbering = s.lineNumbering;
        numberStart = s.lineNumberStart;
        numberStyle = s.lineNumberStyle;
        HotKeyTable::instance().setEntries(s.hotKeys);
        applyStyles();
    }

    // A change the user made in the options dialog.
    void applyUser(const EditorSettings& s)
    {
        if (s == q->settings())
            return;
        applySettings(s);
        emit q->propsChange();
    }

    bool showOptions()
    {
        if (s_optionsAnswer) {
            EditorSettings s = q->settings();
            if (s_optionsAnswer(s))
                applyUser(s);
            return true;
        }
        auto* dlg = new OptionsDialog(q, q->settings());
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dlg, &QDialog::accepted, q, [this, dlg] { applyUser(dlg->result()); });
        dlg->open();
        return true;
    }

    bool keyPressed(QKeyEvent* e)
    {
        const int key = e->key();
        if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
            key == Qt::Key_Meta || key == Qt::Key_unknown || key == 0)
            return false;
        const int mods = modifierBits(e->modifiers());
        const QString name = keyName(key);
        const auto& keys = HotKeyTable::instance().entries();
        if (pendingMods >= 0) {
            const int pm = pendingMods;
            const QString pk = pendingKey;
            pendingMods = -1;
            for (const auto& [cmd, k] : keys)
                if (k.Modifiers1 == pm && k.VirtKey1.compare(pk, Qt::CaseInsensitive) == 0 &&
                    k.Modifiers2 == mods && !k.VirtKey2.isEmpty() &&
                    k.VirtKey2.compare(name, Qt::CaseInsensitive) == 0) {
                    q->executeCmd(cmd);
                    return true;
                }
        }
        if (const int cmd = HotKeyTable::instance().commandFor(mods, name)) {
            q->executeCmd(cmd);
            return true;
        }
        for (const auto& e2 : keys)
            if (e2.second.Modifiers1 == mods &&
                e2.second.VirtKey1.compare(name, Qt::CaseInsensitive) == 0 &&
                !e2.second.VirtKey2.isEmpty()) {
                pendingMods = mods;
                pendingKey = name;
                return true;
            }
        return false;
    }

    void mousePressed(QMouseEvent* e)
    {
        int button = 0;
        switch (e->button()) {
        case Qt::LeftButton: button = 1; break;
        case Qt::RightButton: button = 2; break;
        case Qt::MiddleButton: button = 4; break;
        default: return;
        }
        int shift = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (e->modifiers() & Qt::AltModifier)
            shift |= 4;
        const QPoint p = e->position().toPoint();
        emit q->mouseDown(button, shift, p.x(), p.y());
    }

    bool run(int cmd, int data)
    {
        using B = QsciScintillaBase;
        switch (cmd) {
        case 125: send(B::SCI_UPPERCASE); return true;
        case 147: send(B::SCI_LOWERCASE); return true;
        case 126: return convertTabs(true);
        case 130: return convertTabs(false);
        case 127: indentLines(false); return true;
        case 163: indentLines(true); return true;
        case 137: send(B::SCI_SELECTALL); return true;
        case 168:
            if (data >= 0) {
                gotoLine(data);
                return true;
            }
            if (s_promptAnswer >= 0) {
                gotoLine(s_promptAnswer - numberStart);
                return true;
            }
            {
                QPointer<CodeMax> self(q);
                const int lines = int(send(B::SCI_GETLINECOUNT));
                const int cur = int(send(B::SCI_LINEFROMPOSITION, send(B::SCI_GETCURRENTPOS)));
                askNumber(q, "Go To Line", "Line number:", cur + numberStart, numberStart,
                          numberStart + lines - 1, [self, this](int v) {
                              if (self) {
                                  Guard g(this);
                                  gotoLine(v - numberStart);
                              }
                          });
            }
            return true;
        case 169: return showFind(true);
        case 178: return showFind(false);
        case 174:
        case 176:
            if (lastSearch().what.isEmpty())
                return showFind(false);
            return find(lastSearch(), cmd == 176);
        case 195:
            if (send(B::SCI_GETSELECTIONSTART) == send(B::SCI_GETSELECTIONEND))
                return false;
            send(B::SCI_CLEAR);
            return true;
        case 201:
            if (send(B::SCI_GETSELECTIONSTART) == send(B::SCI_GETSELECTIONEND))
                send(B::SCI_CHARRIGHT);
            else
                send(B::SCI_GOTOPOS, send(B::SCI_POSITIONAFTER, send(B::SCI_GETCURRENTPOS)));
            return true;
        case 203: send(B::SCI_GOTOPOS, send(B::SCI_GETSELECTIONSTART)); return true;
        case 204: {
            const long line = send(B::SCI_LINEFROMPOSITION, send(B::SCI_GETCURRENTPOS));
            if (send(B::SCI_MARKERGET, line) & (1L << CodeMax::kBookmarkMarker))
                send(B::SCI_MARKERDELETE, line, CodeMax::kBookmarkMarker);
            else
                send(B::SCI_MARKERADD, line, CodeMax::kBookmarkMarker);
            return true;
        }
        case 205: return gotoBookmark(false);
        case 206: return gotoBookmark(true);
        case 207: send(B::SCI_MARKERDELETEALL, CodeMax::kBookmarkMarker); return true;
        case 213: return toggleRecording();
        case 224: return showOptions();
        default:
            if (cmd >= 214 && cmd <= 223)
                return playMacro(cmd - 214);
            return false;
        }
    }
};

// ---------------------------------------------------------------------------
CodeMax::CodeMax(QWidget* parent) : QWidget(parent), d(new Impl)
{
    using B = QsciScintillaBase;
    for (int& c : d->colors)
        c = -1;
    d->q = this;
    auto* sci = new Sci(this);
    m_sci = sci;
    d->sci = sci;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(sci);
    setFocusProxy(sci);

    sci->setUtf8(true);
    sci->setTabWidth(kTabWidth);
    sci->setIndentationsUseTabs(true);
    sci->setEolMode(QsciScintilla::EolWindows);
    // Pasted text keeps its own line ends: the view switch pastes the document's text.
    d->send(B::SCI_SETPASTECONVERTENDINGS, 0);
    d->send(B::SCI_USEPOPUP, B::SC_POPUP_NEVER);
    d->send(B::SCI_SETSELEOLFILLED, d->selBounds);
    d->send(B::SCI_MARKERDEFINE, kBookmarkMarker, B::SC_MARK_ROUNDRECT);
    d->send(B::SCI_MARKERDEFINE, kHighlightMarker, B::SC_MARK_BACKGROUND);
    d->send(B::SCI_SETMARGINTYPEN, kSymbolMargin, B::SC_MARGIN_COLOUR);
    d->send(B::SCI_SETMARGINMASKN, kSymbolMargin, 1L << kBookmarkMarker);
    d->send(B::SCI_SETMARGINMASKN, kNumberMargin, 0);
    d->send(B::SCI_SETMARGINWIDTHN, kFoldMargin, 0);
    d->send(B::SCI_SETMARGINMASKN, kFoldMargin, 0);
    d->applyStyles();

    sci->keyHook = [this](QKeyEvent* e) { return d->keyPressed(e); };
    sci->mouseHook = [this](QMouseEvent* e) { d->mousePressed(e); };
    sci->focusHook = [this] { emit gotFocus(); };
    sci->afterInput = [this] { d->checkSel(); };

    connect(sci, &QsciScintilla::selectionChanged, this, [this] { d->checkSel(); });
    connect(sci, &QsciScintilla::cursorPositionChanged, this, [this] { d->checkSel(); });
    connect(sci, &QsciScintilla::textChanged, this, [this] {
        if (!d->system && m_highlight >= 0)
            emit highlightCleared();
    });
    connect(sci, &QsciScintilla::linesChanged, this, [this] { d->applyMargins(); });
    connect(sci, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { d->fillNumbers(); });
    connect(sci->verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int) {
        if (!d->lineToolTips)
            return;
        const long top = d->send(B::SCI_DOCLINEFROMVISIBLE, d->send(B::SCI_GETFIRSTVISIBLELINE));
        QToolTip::showText(QCursor::pos(), QString("Line %1").arg(
                                               formatNumber(d->numberStart + top, d->numberStyle)),
                           m_sci);
    });
}

CodeMax::~CodeMax()
{
    auto* sci = static_cast<Sci*>(m_sci);
    sci->keyHook = nullptr;
    sci->mouseHook = nullptr;
    sci->focusHook = nullptr;
    sci->afterInput = nullptr;
    disconnect(sci, nullptr, this, nullptr);
    disconnect(sci->verticalScrollBar(), nullptr, this, nullptr);
    delete d->recording;
    delete d;
    d = nullptr;
}

QString CodeMax::text() const
{
    return m_sci->text();
}

void CodeMax::setText(const QString& t)
{
    Impl::Guard g(d, true);
    m_sci->setText(t);
    m_sci->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    d->send(QsciScintillaBase::SCI_MARKERDELETEALL, kBookmarkMarker);
    d->placeHighlight();
}

QString CodeMax::selText() const
{
    return m_sci->selectedText();
}

void CodeMax::setSelText(const QString& t)
{
    using B = QsciScintillaBase;
    Impl::Guard g(d, true);
    const long start = d->send(B::SCI_GETSELECTIONSTART);
    const QByteArray bytes = t.toUtf8();
    d->send(B::SCI_BEGINUNDOACTION);
    d->sendText(B::SCI_REPLACESEL, 0, bytes.constData());
    d->send(B::SCI_ENDUNDOACTION);
    d->send(B::SCI_SETSEL, start, start + bytes.size());
}

void CodeMax::setCaretPos(int line, int col)
{
    Impl::Guard g(d);
    d->send(QsciScintillaBase::SCI_GOTOPOS, d->posOf(line, col));
}

Position CodeMax::caretPos() const
{
    return d->lineColOf(d->send(QsciScintillaBase::SCI_GETCURRENTPOS));
}

void CodeMax::setHighlightedLine(int line)
{
    m_highlight = line < 0 ? -1 : line;
    d->placeHighlight();
    if (d->highlightHandle < 0)
        m_highlight = -1;  // no such line: nothing is marked
}

Range CodeMax::getSel(bool normalized) const
{
    long a = d->send(QsciScintillaBase::SCI_GETANCHOR);
    long c = d->send(QsciScintillaBase::SCI_GETCURRENTPOS);
    if (normalized && a > c)
        std::swap(a, c);
    const Position s = d->lineColOf(a), e = d->lineColOf(c);
    return Range{s.line, s.col, e.line, e.col};
}

void CodeMax::setSel(const Range& r)
{
    Impl::Guard g(d);
    d->send(QsciScintillaBase::SCI_SETSEL, d->posOf(r.startLine, r.startCol),
            d->posOf(r.endLine, r.endCol));
}

int CodeMax::lineCount() const
{
    return int(d->send(QsciScintillaBase::SCI_GETLINECOUNT));
}

bool CodeMax::openFile(const QString& path)
{
    QString t;
    if (!readFile(path, t))
        return false;
    setText(t);
    return true;
}

bool CodeMax::insertFile(const QString& path, const Position& pos)
{
    QString t;
    if (!readFile(path, t))
        return false;
    Impl::Guard g(d, true);
    const QByteArray bytes = t.toUtf8();
    d->sendText(QsciScintillaBase::SCI_INSERTTEXT, d->posOf(pos.line, pos.col), bytes.constData());
    return true;
}

bool CodeMax::executeCmd(int cmd, int data)
{
    Impl::Guard g(d);
    if (cmd == 187) {
        if (s_promptAnswer >= 0) {
            m_repeat = std::max(1, s_promptAnswer);
        } else {
            QPointer<CodeMax> self(this);
            askNumber(this, "Repeat Count", "Run the next command this many times:", 1, 1, 1000000,
                      [self](int v) {
                          if (self)
                              self->m_repeat = std::max(1, v);
                      });
        }
        return true;
    }
    int times = m_repeat;
    m_repeat = 1;
    // Dialog commands and recording run once whatever the count.
    if (cmd == 168 || cmd == 169 || cmd == 178 || cmd == 213 || cmd == 224)
        times = 1;
    bool ok = true;
    for (int i = 0; i < times; ++i)
        ok = d->run(cmd, data) && ok;
    return ok;
}

bool CodeMax::canUndo() const { return m_sci->isUndoAvailable(); }
bool CodeMax::canRedo() const { return m_sci->isRedoAvailable(); }
bool CodeMax::canCut() const { return m_sci->hasSelectedText() && !m_sci->isReadOnly(); }
bool CodeMax::canCopy() const { return m_sci->hasSelectedText(); }
bool CodeMax::canPaste() const
{
    return !m_sci->isReadOnly() && !QApplication::clipboard()->text().isEmpty();
}

void CodeMax::undo()
{
    Impl::Guard g(d);
    m_sci->undo();
}

void CodeMax::redo()
{
    Impl::Guard g(d);
    m_sci->redo();
}

void CodeMax::cut()
{
    Impl::Guard g(d);
    m_sci->cut();
}

void CodeMax::copy()
{
    m_sci->copy();
}

void CodeMax::paste()
{
    Impl::Guard g(d);
    m_sci->paste();
}

void CodeMax::setDisplayWhitespace(bool on)
{
    m_sci->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
}

bool CodeMax::displayWhitespace() const
{
    return m_sci->whitespaceVisibility() != QsciScintilla::WsInvisible;
}

int CodeMax::color(int index) const
{
    return index >= 0 && index < 31 ? d->colors[index] : -1;
}

void CodeMax::setColor(int index, int value)
{
    if (index < 0 || index >= 31)
        return;
    d->colors[index] = value;
    d->applyStyles();
}

QString CodeMax::fontName() const { return d->fontName; }
void CodeMax::setFontName(const QString& name)
{
    if (name.isEmpty())
        return;
    d->fontName = name;
    d->applyStyles();
}
double CodeMax::fontSize() const { return d->fontSize; }
void CodeMax::setFontSize(double pt)
{
    if (!(pt > 0) || pt > 1000)
        return;
    d->fontSize = pt;
    d->applyStyles();
}
bool CodeMax::fontBold() const { return d->bold; }
void CodeMax::setFontBold(bool on) { d->bold = on; d->applyStyles(); }
bool CodeMax::fontItalic() const { return d->italic; }
void CodeMax::setFontItalic(bool on) { d->italic = on; d->applyStyles(); }
bool CodeMax::fontUnderline() const { return d->underline; }
void CodeMax::setFontUnderline(bool on) { d->underline = on; d->applyStyles(); }
bool CodeMax::fontStrike() const { return d->strike; }
void CodeMax::setFontStrike(bool on) { d->strike = on; }

int CodeMax::fontStyle(int slot) const
{
    return slot >= 0 && slot < 12 ? d->styles[slot] : 0;
}

void CodeMax::setFontStyle(int slot, int style)
{
    if (slot < 0 || slot >= 12)
        return;
    d->styles[slot] = style;
    d->applyStyles();
}

bool CodeMax::selBounds() const { return d->selBounds; }
void CodeMax::setSelBounds(bool on)
{
    d->selBounds = on;
    d->send(QsciScintillaBase::SCI_SETSELEOLFILLED, on);
}
bool CodeMax::leftMargin() const { return d->leftMargin; }
void CodeMax::setLeftMargin(bool on) { d->leftMargin = on; d->applyMargins(); }
bool CodeMax::lineToolTips() const { return d->lineToolTips; }
void CodeMax::setLineToolTips(bool on) { d->lineToolTips = on; }
bool CodeMax::lineNumbering() const { return d->lineNumbering; }
void CodeMax::setLineNumbering(bool on)
{
    d->lineNumbering = on;
    d->marginDigits = 0;
    d->applyMargins();
}
int CodeMax::lineNumberStart() const { return d->numberStart; }
void CodeMax::setLineNumberStart(int n)
{
    d->numberStart = n;
    d->marginDigits = 0;
    d->applyMargins();
}
int CodeMax::lineNumberStyle() const { return d->numberStyle; }
void CodeMax::setLineNumberStyle(int n)
{
    d->numberStyle = n;
    d->marginDigits = 0;
    d->applyMargins();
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

int CodeMax::viewProperty1() const
{
    return int(d->send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
}
void CodeMax::setViewProperty1(int v)
{
    d->send(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, std::max(0, v));
}
int CodeMax::viewProperty2() const
{
    return int(d->send(QsciScintillaBase::SCI_GETXOFFSET));
}
void CodeMax::setViewProperty2(int v)
{
    d->send(QsciScintillaBase::SCI_SETXOFFSET, std::max(0, v));
}

void CodeMax::setPromptAnswerForTests(int value)
{
    s_promptAnswer = value < 0 ? -1 : value;
}

void CodeMax::setFindAnswerForTests(const std::optional<FindAnswer>& answer)
{
    s_findAnswer = answer;
}

void CodeMax::setOptionsAnswerForTests(std::function<bool(EditorSettings&)> answer)
{
    s_optionsAnswer = std::move(answer);
}

EditorSettings CodeMax::settings() const
{
    EditorSettings s;
    for (int i = 0; i < 31; ++i)
        s.colors[i] = d->colors[i];
    s.fontName = d->fontName;
    s.fontSize = d->fontSize;
    s.bold = d->bold;
    s.italic = d->italic;
    s.underline = d->underline;
    s.strike = d->strike;
    for (int i = 0; i < 12; ++i)
        s.styles[i] = d->styles[i];
    s.selBounds = d->selBounds;
    s.leftMargin = d->leftMargin;
    s.lineToolTips = d->lineToolTips;
    s.lineNumbering = d->lineNumbering;
    s.lineNumberStart = d->numberStart;
    s.lineNumberStyle = d->numberStyle;
    s.hotKeys = HotKeyTable::instance().entries();
    return s;
}

}  // namespace qv::editor
