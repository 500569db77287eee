// Source editor control over QScintilla: text, selection, caret, highlighted
// line, command numbers, undo and clipboard, colours, fonts, options, hot keys
// and keystroke macros. The text holds every character, NUL included.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QsciScintilla;

namespace qv::editor {

// Lines and columns count from 0.
struct Range {
    int startLine = 0;
    int startCol = 0;
    int endLine = 0;
    int endCol = 0;
};

struct Position {
    int line = 0;
    int col = 0;
};

struct HotKey {
    int Modifiers1 = 0;
    QString VirtKey1;
    int Modifiers2 = 0;
    QString VirtKey2;
    bool operator==(const HotKey&) const = default;
};

// Command numbers of the editor's undo and clipboard operations, so that hot keys can
// run them like any other command.
constexpr int kCmdUndo = 225;
constexpr int kCmdRedo = 226;
constexpr int kCmdCut = 227;
constexpr int kCmdCopy = 228;
constexpr int kCmdPaste = 229;

// Process-wide hot-key table shared by every editor. It starts with the editor's own
// hot keys (defaults()), one for each command that has any.
class HotKeyTable {
public:
    static HotKeyTable& instance();
    static std::vector<std::pair<int, HotKey>> defaults();
    int count(int cmd) const;
    HotKey item(int cmd, int n) const;      // n from 0
    void registerHotKey(int cmd, const HotKey& key);  // keeps a copy
    void unregisterHotKey(const HotKey& key);
    void clear();
    // Back to the hot keys the table starts with.
    void restoreDefaults() { setEntries(defaults()); }
    // The whole table in command order, each command's keys in registration order
    // (the options dialog edits it as one).
    const std::vector<std::pair<int, HotKey>>& entries() const { return m_keys; }
    void setEntries(const std::vector<std::pair<int, HotKey>>& keys);
    // The command a key stroke triggers, or 0. Modifier bits: 1 Ctrl, 2 Alt, 4 Shift.
    int commandFor(int modifiers, const QString& virtKey) const;
private:
    HotKeyTable() { restoreDefaults(); }
    std::vector<std::pair<int, HotKey>> m_keys;
};

// Process-wide store of ten keystroke macros (slots 0-9).
class MacroStore {
public:
    static MacroStore& instance();
    QByteArray get(int slot) const;          // empty when the slot holds none
    bool set(int slot, const QByteArray& bytes);  // false for a slot outside 0-9
    void clear();
private:
    QByteArray m_slots[10];
};

// Everything the options dialog shows; also what its test seam edits.
struct EditorSettings {
    int colors[31] = {};
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int styles[12] = {};
    bool selBounds = false;
    bool leftMargin = false;
    bool lineToolTips = false;
    bool lineNumbering = false;
    int lineNumberStart = 1;
    int lineNumberStyle = 1;
    std::vector<std::pair<int, HotKey>> hotKeys;  // the shared hot-key table
    bool operator==(const EditorSettings&) const = default;
};

// What a scripted find or replace dialog answers.
struct FindAnswer {
    enum Action { FindNext, FindPrevious, Replace, ReplaceAll, Cancel };
    QString what;
    QString with;
    bool matchCase = false;
    bool wholeWord = false;
    bool regExp = false;
    Action action = FindNext;
};

class CodeMax : public QWidget {
    Q_OBJECT
public:
    explicit CodeMax(QWidget* parent = nullptr);
    ~CodeMax() override;

    QsciScintilla* scintilla() const { return m_sci; }

    QString text() const;
    void setText(const QString& t);
    // The text as UTF-8 bytes, and set from them, with no conversion on the way: bytes
    // go in and come out as they are, NULs included. Setting starts a fresh undo record.
    QByteArray textUtf8() const;
    void setTextUtf8(const QByteArray& bytes);
    // The text's bytes where they lie, valid until the text next changes.
    QByteArrayView utf8View() const;

    // Replaces the text by one written in pieces, with the end state of setTextUtf8 on the
    // whole: the start that the old and the new text share stays as it is, and no text goes
    // into the undo record (emptied when the text changed). Nothing else may change the text
    // while a Rewrite is open. expectedSize, when known, is about the new text's length.
    class Rewrite {
    public:
        explicit Rewrite(CodeMax& editor, qsizetype expectedSize = 0);
        ~Rewrite();
        Rewrite(const Rewrite&) = delete;
        Rewrite& operator=(const Rewrite&) = delete;
        void append(QByteArrayView piece);
        // Ends the writing (the destructor does when it was not called); true when the text
        // changed.
        bool finish();

    private:
        CodeMax& m_editor;
        const char* m_old = nullptr;  // the old text, while the new one still matches it
        qsizetype m_oldLen = 0;
        qsizetype m_matched = 0;
        qsizetype m_expected = 0;
        qsizetype m_length = 0;  // of the text once the old one is cut
        qsizetype m_room = 0;    // what the editor was asked to make room for
        std::vector<QByteArray> m_pending;
        qsizetype m_pendingBytes = 0;
        bool m_matching = true;
        bool m_changed = false;
        bool m_open = true;
        bool m_readOnly = false;
        void cutOld(qsizetype at, bool more);
    };

    // Moves on every change of the text, whoever makes it (typing, commands, setText,
    // paste, undo and redo), and on nothing else. Replacing a text, even by the same
    // text, is a change; setting an empty text over an empty one is none.
    quint64 revision() const;

    QString selText() const;
    // Replaces the selection (or inserts at the caret); the inserted text stays selected.
    void setSelText(const QString& t);

    void setCaretPos(int line, int col);
    Position caretPos() const;

    int highlightedLine() const { return m_highlight; }
    void setHighlightedLine(int line);  // -1 clears

    Range getSel(bool normalized) const;
    void setSel(const Range& r);
    int lineCount() const;

    bool openFile(const QString& path);
    bool insertFile(const QString& path, const Position& pos);

    // Runs an editor command by its number; data is used by 168 (-1 asks the user).
    bool executeCmd(int cmd, int data = 0);

    bool canUndo() const;
    bool canRedo() const;
    bool canCut() const;
    bool canCopy() const;
    bool canPaste() const;
    // Whether the delete command (195) has a selection to delete.
    bool canDelete() const;
    void undo();
    void redo();
    // Forgets the undo record: Undo cannot go back past this point.
    void emptyUndoBuffer();
    void cut();
    void copy();
    // Puts the clipboard's text in at the caret exactly as it is, line ends included.
    void paste();

    void setDisplayWhitespace(bool on);
    bool displayWhitespace() const;

    // Colours 0-30: Windows colour values 0x00BBGGRR, -1 for the default.
    int color(int index) const;
    void setColor(int index, int value);

    QString fontName() const;
    void setFontName(const QString& name);
    double fontSize() const;
    void setFontSize(double pt);
    bool fontBold() const;
    void setFontBold(bool on);
    bool fontItalic() const;
    void setFontItalic(bool on);
    bool fontUnderline() const;
    void setFontUnderline(bool on);
    bool fontStrike() const;
    void setFontStrike(bool on);

    // Font style slots 0-11.
    int fontStyle(int slot) const;
    void setFontStyle(int slot, int style);

    bool selBounds() const;
    void setSelBounds(bool on);
    bool leftMargin() const;
    void setLeftMargin(bool on);
    bool lineToolTips() const;
    void setLineToolTips(bool on);
    bool lineNumbering() const;
    void setLineNumbering(bool on);
    int lineNumberStart() const;
    void setLineNumberStart(int n);
    int lineNumberStyle() const;
    void setLineNumberStyle(int n);

    QString language() const { return m_language; }
    void setLanguage(const QString& name);  // "XML", "" for none
    bool colorSyntax() const { return m_colorSyntax; }
    void setColorSyntax(bool on);

    // The two view properties: extra pixels above (1) and below (2) every line, 0-100,
    // 0 by default. Setting them never scrolls the view.
    int viewProperty1() const;
    void setViewProperty1(int v);
    int viewProperty2() const;
    void setViewProperty2(int v);

    // Nothing selected, the caret at the start of the text and the view at its top left.
    void resetView();
    // Closes the editor's own dialogs (find, replace, prompts, options) that are open.
    void closeDialogs();

    // Scripting seams for tests: a line number to answer the go-to-line prompt,
    // and a count for the repeat-count prompt (-1 restores the real dialog).
    static void setPromptAnswerForTests(int value);
    // The answer of the find (178) and replace (169) dialogs; nullopt restores them.
    static void setFindAnswerForTests(const std::optional<FindAnswer>& answer);
    // Edits the settings in place of the options dialog (224): return true for OK.
    // An empty function restores the real dialog.
    static void setOptionsAnswerForTests(std::function<bool(EditorSettings&)> answer);

    EditorSettings settings() const;

    // Marker numbers of the bookmarks and of the highlighted line.
    static constexpr int kBookmarkMarker = 1;
    static constexpr int kHighlightMarker = 2;

signals:
    void selChange();
    void undoStateChange();     // canUndo() or canRedo() changed
    void propsChange();         // settings changed by the user only
    void highlightCleared();    // user activity that clears the highlighted line
    void mouseDown(int button, int shift, int x, int y);
    void gotFocus();

private:
    QsciScintilla* m_sci;
    int m_highlight = -1;
    QString m_language;
    bool m_colorSyntax = true;
    int m_repeat = 1;
    struct Impl;
    Impl* d;
};

}  // namespace qv::editor
