// Inner parts of the editor control shared by its source files: the scintilla widget
// with its input hooks, and the control's private state and helpers.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/editor/codemax.h"

class QKeyEvent;
class QMouseEvent;
class QsciLexerXML;
class QsciMacro;

namespace qv::editor {

class FindDialog;

namespace detail {

constexpr int kTabWidth = 4;
constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;
constexpr int kFoldMargin = 2;

// Answer of the go-to-line and repeat-count prompts in tests; -1 shows the real prompt.
extern int promptAnswer;

// A line number as the numbering style writes it: 2 hexadecimal, 3 octal, 4 binary,
// anything else decimal.
QString formatNumber(long n, int style);

// Lines longer than this many bytes are laid out a character at a time (see
// codemax_large.cpp): measuring them as runs of text would take seconds per paint.
constexpr long kLongLine = 1L << 17;
// The style that alternates with style 0 on long lines; it looks exactly like style 0.
// Like kHiddenStyle it is one the XML lexer leaves unused, and below 128: Scintilla hands
// a style out as a signed char.
constexpr int kTwinStyle = 53;
// Scintilla keeps horizontal positions as floats: far along a line characters would stop
// advancing and pile up on one spot. A line shows this many characters, half from its
// start and half from its end; the middle is kept, in a style that is not drawn and
// takes no room.
constexpr long kShownChars = 1L << 22;
constexpr int kHiddenStyle = 54;

// The scintilla widget with the input hooks the control needs.
class Sci : public QsciScintilla {
public:
    explicit Sci(QWidget* parent);
    ~Sci() override;
    // Follows the accessibility state: the modification events, and the accessible
    // interface of the widget (see codemax_large.cpp).
    void followAccessibility(bool active);

    std::function<bool(QKeyEvent*)> keyHook;  // true: the key ran an editor command
    std::function<void(QMouseEvent*)> mouseHook;
    std::function<void()> focusHook;
    std::function<void()> afterInput;

    // The clipboard's text as a paste would take it, every byte kept; rectangular tells
    // whether it was copied as a rectangular block.
    QByteArray clipboardBytes(bool& rectangular) const;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
};

}  // namespace detail

struct CodeMax::Impl {
    CodeMax* q;
    detail::Sci* sci;
    QsciLexerXML* lexer = nullptr;
    EditorSettings opt = defaultSettings();  // the hot keys live in the shared table
    int extraAbove = 0, extraBelow = 0;  // the two view properties: pixels added to each line
    int highlightHandle = -1;
    int busy = 0;      // inside an operation: the selection change is reported at its end
    int system = 0;    // text changes made by the system, not the user
    long lastAnchor = -1, lastCaret = -1;
    bool lastCanUndo = false, lastCanRedo = false;
    int marginDigits = 0;
    long marginLines = 1;  // the line count the margins were last laid out for

    // Text changes (codemax.cpp): the revision moves on every one; the rest is handled
    // once the operation that made them is over.
    quint64 revision = 0;
    bool changed = false;      // changed since the last flush
    bool userChanged = false;  // ... by the user, not the system
    bool joined = false;       // ... and a line end was removed
    long inserted = 0;         // bytes inserted since the last flush
    long dirtyFrom = -1, dirtyTo = -1;  // span holding every changed place
    bool flushQueued = false;
    bool longLines = false;    // some line is longer than kLongLine
    QsciMacro* recording = nullptr;
    QPointer<FindDialog> findDlg;
    int pendingMods = -1;  // first stroke of a two-stroke hot key
    QString pendingKey;

    static EditorSettings defaultSettings()
    {
        EditorSettings s;
        std::fill(std::begin(s.colors), std::end(s.colors), -1);
        s.fontName = QStringLiteral("Courier New");
        s.fontSize = 11.25;
        s.selBounds = s.leftMargin = s.lineToolTips = s.lineNumbering = true;
        return s;
    }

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
            if (--d->busy == 0) {
                d->flushChanges();
                d->checkSel();
            }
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

    // Reports a moved selection or caret, and a change of the undo and redo states.
    void checkSel();

    // Positions from lines and columns (characters) and back; out-of-range values clamp.
    long posOf(int line, int col) const;
    Position lineColOf(long pos) const;

    // The text of [from, to) with every byte, NUL included.
    QByteArray rangeBytes(long from, long to) const;
    QString rangeText(long from, long to) const { return QString::fromUtf8(rangeBytes(from, to)); }
    QByteArray selectionBytes() const;
    // Inserts bytes at pos as they are (line ends and NULs kept); returns their end.
    long insertBytes(long pos, const QByteArray& bytes);
    // Replaces the whole text with bytes as they are; a fresh undo record.
    void setBytes(const char* bytes, qsizetype size);
    // Replaces [from, to) and leaves the new text selected; one undo step.
    void replaceRange(long from, long to, const QString& text);
    // The clipboard's text put in at the caret exactly as it is.
    void pasteBytes(const QByteArray& bytes);

    // A change about to be made at pos (length len); then, after the operation, the
    // margins, the long lines and the highlight notification.
    void noteChange(bool insert, long pos, long len);
    void flushChanges();

    // Text commands.
    bool convertTabs(bool toSpaces);
    void indentLines(bool more);
    bool run(int cmd, int data);

    // Long lines (codemax_large.cpp): colouring pauses while one exists, and every long
    // line alternates style 0 and its twin character by character.
    bool hasLongLine(long fromLine, long toLine) const;
    void styleLongLines(long fromLine, long toLine);
    void updateLongLines(long from, long to, bool restyle);
    // Whether [from, from + len) holds only ASCII: there characters and bytes agree.
    bool ascii(long from, long len) const;

    // Colours, fonts, the lexer and the settings (codemax_styles.cpp).
    int resolved(int index) const;
    void styleFont(int style, int slot);
    void styleSet(int style, int fg, int bk, int slot);
    bool lexing() const;
    void applyStyles();
    void applyLexer();
    void pauseLexer(bool pause);
    void applyIdleStyling();
    void applySettings(const EditorSettings& s);
    void applyUser(const EditorSettings& s);
    bool showOptions();

    // Margins, bookmarks and the highlighted line (codemax_margins.cpp).
    bool customNumbers() const;
    void applyMargins();
    void fillNumbers();
    void placeHighlight();
    void toggleBookmark();
    bool gotoBookmark(bool next);
    void showLineTip();

    // Go to line, find and replace (codemax_search.cpp).
    void gotoLine(int line);
    bool askGotoLine(int data);
    bool find(const FindAnswer& s, bool forward);
    bool findAgain(bool forward);
    bool selectionMatches(const FindAnswer& s);
    long replaceTarget(const FindAnswer& s);
    bool replaceOne(const FindAnswer& s);
    int replaceAll(const FindAnswer& s);
    bool runFind(const FindAnswer& a);
    bool showFind(bool replace);

    // Hot keys, keystroke macros and mouse input (codemax_keys.cpp).
    bool toggleRecording();
    bool playMacro(int slot);
    bool keyPressed(QKeyEvent* e);
    void mousePressed(QMouseEvent* e);
};

}  // namespace qv::editor
