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

// The scintilla widget with the input hooks the control needs.
class Sci : public QsciScintilla {
public:
    using QsciScintilla::QsciScintilla;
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
    // Replaces [from, to) and leaves the new text selected; one undo step.
    void replaceRange(long from, long to, const QString& text);
    // The clipboard's text put in at the caret exactly as it is.
    void pasteText(const QString& text);

    // Text commands.
    bool convertTabs(bool toSpaces);
    void indentLines(bool more);
    bool run(int cmd, int data);

    // Colours, fonts, the lexer and the settings (codemax_styles.cpp).
    int resolved(int index) const;
    void styleFont(int style, int slot);
    void styleSet(int style, int fg, int bk, int slot);
    bool lexing() const;
    void applyStyles();
    void applyLexer();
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
