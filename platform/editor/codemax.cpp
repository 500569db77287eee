// The editor control's core: text, selection and caret, files, the command table,
// undo and the clipboard, and the view.
#include "platform/editor/codemax.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <Qsci/qscimacro.h>
#include <algorithm>
#include <cstring>

#include "platform/dom/xmldom.h"
#include "platform/editor/codemax_p.h"
#include "platform/editor/editordialogs.h"

namespace qv::editor {

using B = QsciScintillaBase;
using detail::kTabWidth;

int detail::promptAnswer = -1;

namespace {

// Only a regular file is read: a folder, a FIFO or a device is refused.
bool readFile(const QString& path, QByteArray& out)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    out = f.readAll();
    return f.error() == QFileDevice::NoError;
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

// The most pixels a view property adds above or below each line.
constexpr int kMaxLineSpacing = 100;

}  // namespace

QByteArray detail::Sci::clipboardBytes(bool& rectangular) const
{
    rectangular = false;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !canInsertFromMimeData(data))
        return QByteArray();
    return fromMimeData(data, rectangular);
}

// ---------------------------------------------------------------------------
void CodeMax::Impl::checkSel()
{
    if (busy)
        return;
    const long a = send(B::SCI_GETANCHOR);
    const long c = send(B::SCI_GETCURRENTPOS);
    if (a != lastAnchor || c != lastCaret) {
        lastAnchor = a;
        lastCaret = c;
        emit q->selChange();
    }
    const bool canUndo = sci->isUndoAvailable(), canRedo = sci->isRedoAvailable();
    if (canUndo != lastCanUndo || canRedo != lastCanRedo) {
        lastCanUndo = canUndo;
        lastCanRedo = canRedo;
        emit q->undoStateChange();
    }
}

// Scintilla counts characters one by one; over ASCII, which a long line usually is,
// bytes are characters.
bool CodeMax::Impl::ascii(long from, long len) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(send(B::SCI_GETRANGEPOINTER, from, len));
    if (!p)
        return false;
    unsigned char any = 0;
    for (long i = 0; i < len; ++i)
        any |= p[i];
    return any < 0x80;
}

long CodeMax::Impl::posOf(int line, int col) const
{
    const int lines = int(send(B::SCI_GETLINECOUNT));
    line = std::clamp(line, 0, lines - 1);
    const long start = send(B::SCI_POSITIONFROMLINE, line);
    const long end = send(B::SCI_GETLINEENDPOSITION, line);
    if (col <= 0)
        return start;
    const long span = std::min<long>(col, end - start);
    if (ascii(start, span))
        return start + span;
    const long p = send(B::SCI_POSITIONRELATIVE, start, col);
    return (p <= start || p > end) ? end : p;
}

Position CodeMax::Impl::lineColOf(long pos) const
{
    Position p;
    p.line = int(send(B::SCI_LINEFROMPOSITION, pos));
    const long start = send(B::SCI_POSITIONFROMLINE, p.line);
    p.col = int(ascii(start, pos - start) ? pos - start : send(B::SCI_COUNTCHARACTERS, start, pos));
    return p;
}

QByteArray CodeMax::Impl::rangeBytes(long from, long to) const
{
    if (to <= from)
        return QByteArray();
    const auto* p = reinterpret_cast<const char*>(send(B::SCI_GETRANGEPOINTER, from, to - from));
    return p ? QByteArray(p, to - from) : QByteArray();
}

QByteArray CodeMax::Impl::selectionBytes() const
{
    if (send(B::SCI_GETSELECTIONS) == 1)
        return rangeBytes(send(B::SCI_GETSELECTIONSTART), send(B::SCI_GETSELECTIONEND));
    // Several ranges (a rectangle) come back joined as Scintilla joins them, a NUL as a blank.
    const long n = send(B::SCI_GETSELTEXT);
    if (n <= 0)
        return QByteArray();
    QByteArray buf(n + 1, '\x01');
    sendBuf(B::SCI_GETSELTEXT, 0, buf.data());
    // The length reported counts the terminating NUL in some Scintilla versions only.
    buf.truncate(buf.at(qsizetype(n)) == '\0' ? n : n - 1);
    return buf;
}

long CodeMax::Impl::insertBytes(long pos, const QByteArray& bytes)
{
    send(B::SCI_SETTARGETRANGE, pos, pos);
    sendText(B::SCI_REPLACETARGET, bytes.size(), bytes.constData());
    return pos + bytes.size();
}

void CodeMax::Impl::replaceRange(long from, long to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    send(B::SCI_SETTARGETRANGE, from, to);
    sendText(B::SCI_REPLACETARGET, bytes.size(), bytes.constData());
    send(B::SCI_SETSEL, from, from + bytes.size());
}

void CodeMax::Impl::setBytes(const char* bytes, qsizetype size)
{
    const bool readOnly = sci->isReadOnly();
    sci->setReadOnly(false);
    // The old text and the new one stay out of the undo record: for a large text that
    // record would be a copy of each.
    send(B::SCI_SETUNDOCOLLECTION, 0);
    sendText(B::SCI_SETTEXT, 0, "");
    sendText(B::SCI_APPENDTEXT, long(size), bytes);
    send(B::SCI_EMPTYUNDOBUFFER);
    send(B::SCI_SETUNDOCOLLECTION, 1);
    sci->setReadOnly(readOnly);
    send(B::SCI_MARKERDELETEALL, CodeMax::kBookmarkMarker);
    placeHighlight();
}

void CodeMax::Impl::pasteBytes(const QByteArray& bytes)
{
    if (sci->isReadOnly())
        return;
    send(B::SCI_BEGINUNDOACTION);
    sendText(B::SCI_REPLACESEL, 0, "");
    const long end = insertBytes(send(B::SCI_GETCURRENTPOS), bytes);
    send(B::SCI_ENDUNDOACTION);
    send(B::SCI_GOTOPOS, end);
}

// Called before every insertion and removal, whoever makes it (the system, the user's
// keys, undo, a macro, a drop): the revision moves at once, the rest waits for the end
// of the operation, or for the event loop when no operation of ours is running.
void CodeMax::Impl::noteChange(bool insert, long pos, long len)
{
    ++revision;
    changed = true;
    if (!system)
        userChanged = true;
    // Keep one span over every changed place, moved along by this change.
    if (dirtyFrom >= 0) {
        if (insert) {
            if (dirtyFrom >= pos)
                dirtyFrom += len;
            if (dirtyTo >= pos)
                dirtyTo += len;
        } else {
            auto moved = [&](long x) { return x <= pos ? x : std::max(pos, x - len); };
            dirtyFrom = moved(dirtyFrom);
            dirtyTo = moved(dirtyTo);
        }
        dirtyFrom = std::min(dirtyFrom, pos);
        dirtyTo = std::max(dirtyTo, insert ? pos + len : pos);
    } else {
        dirtyFrom = pos;
        dirtyTo = insert ? pos + len : pos;
    }
    if (insert) {
        inserted += len;
    } else {
        const auto* p = reinterpret_cast<const char*>(send(B::SCI_GETRANGEPOINTER, pos, len));
        if (p && (memchr(p, '\n', size_t(len)) || memchr(p, '\r', size_t(len))))
            joined = true;
    }
    if (!busy && !flushQueued) {
        flushQueued = true;
        QTimer::singleShot(0, q, [this] {
            flushQueued = false;
            flushChanges();
            checkSel();
        });
    }
}

void CodeMax::Impl::flushChanges()
{
    if (!changed)
        return;
    const bool user = userChanged;
    // A few characters typed into a long line leave its styles alone (the new ones have
    // style 0; short runs of one style cost little): restyling the line would make
    // Scintilla measure it all again.
    constexpr long kFewBytes = 16;
    const bool restyle = joined || inserted > kFewBytes;
    const long from = dirtyFrom, to = dirtyTo;
    changed = userChanged = joined = false;
    inserted = 0;
    dirtyFrom = dirtyTo = -1;
    updateLongLines(from, to, restyle);
    if (send(B::SCI_GETLINECOUNT) != marginLines)
        applyMargins();
    if (user && q->m_highlight >= 0)
        emit q->highlightCleared();
}

// Tabs to spaces or back, in the selection or, with none, in the whole text.
bool CodeMax::Impl::convertTabs(bool toSpaces)
{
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

void CodeMax::Impl::indentLines(bool more)
{
    const Range r = q->getSel(true);
    int last = r.endLine;
    if (last > r.startLine && r.endCol == 0)
        --last;
    send(B::SCI_BEGINUNDOACTION);
    for (int line = r.startLine; line <= last; ++line)
        more ? sci->indent(line) : sci->unindent(line);
    send(B::SCI_ENDUNDOACTION);
}

bool CodeMax::Impl::run(int cmd, int data)
{
    switch (cmd) {
    case 125: send(B::SCI_UPPERCASE); return true;
    case 147: send(B::SCI_LOWERCASE); return true;
    case 126: return convertTabs(true);
    case 130: return convertTabs(false);
    case 127: indentLines(false); return true;
    case 163: indentLines(true); return true;
    case 137: send(B::SCI_SELECTALL); return true;
    case 168: return askGotoLine(data);
    case 169: return showFind(true);
    case 178: return showFind(false);
    case 174: return findAgain(false);
    case 176: return findAgain(true);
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
    case 204: toggleBookmark(); return true;
    case 205: return gotoBookmark(false);
    case 206: return gotoBookmark(true);
    case 207: send(B::SCI_MARKERDELETEALL, CodeMax::kBookmarkMarker); return true;
    case 213: return toggleRecording();
    case 224: return showOptions();
    case kCmdUndo: q->undo(); return true;
    case kCmdRedo: q->redo(); return true;
    case kCmdCut: q->cut(); return true;
    case kCmdCopy: q->copy(); return true;
    case kCmdPaste:
        // While a macro records, Scintilla's own paste runs so that the macro holds the step.
        if (recording)
            sci->paste();
        else
            q->paste();
        return true;
    default:
        if (cmd >= 214 && cmd <= 223)
            return playMacro(cmd - 214);
        return false;
    }
}

// ---------------------------------------------------------------------------
CodeMax::CodeMax(QWidget* parent) : QWidget(parent), d(new Impl)
{
    d->q = this;
    auto* sci = new detail::Sci(this);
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
    d->send(B::SCI_SETSELEOLFILLED, d->opt.selBounds);
    d->send(B::SCI_MARKERDEFINE, kBookmarkMarker, B::SC_MARK_ROUNDRECT);
    d->send(B::SCI_MARKERDEFINE, kHighlightMarker, B::SC_MARK_BACKGROUND);
    d->send(B::SCI_SETMARGINTYPEN, detail::kSymbolMargin, B::SC_MARGIN_COLOUR);
    d->send(B::SCI_SETMARGINMASKN, detail::kSymbolMargin, 1L << kBookmarkMarker);
    d->send(B::SCI_SETMARGINMASKN, detail::kNumberMargin, 0);
    d->send(B::SCI_SETMARGINWIDTHN, detail::kFoldMargin, 0);
    d->send(B::SCI_SETMARGINMASKN, detail::kFoldMargin, 0);
    // The lines on screen keep their layout from one paint to the next; the lexer styles
    // what is shown, in slices between events (applyIdleStyling).
    d->send(B::SCI_SETLAYOUTCACHE, B::SC_CACHE_PAGE);
    d->applyStyles();
    d->applyIdleStyling();

    sci->keyHook = [this](QKeyEvent* e) {
        if (d->keyPressed(e))
            return true;
        // The paste keys that are no hot key paste as the paste command does.
        if (e->matches(QKeySequence::Paste)) {
            executeCmd(kCmdPaste);
            return true;
        }
        return false;
    };
    sci->mouseHook = [this](QMouseEvent* e) { d->mousePressed(e); };
    sci->focusHook = [this] { emit gotFocus(); };
    sci->afterInput = [this] {
        d->flushChanges();
        d->checkSel();
    };

    connect(sci, &QsciScintilla::selectionChanged, this, [this] { d->checkSel(); });
    // Only the notices sent before a change are asked for while no accessibility client
    // listens (see codemax_large.cpp); they come in either state.
    connect(sci, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int pos, int type, const char*, int len, int, int, int, int, int, int) {
                if (type & (B::SC_MOD_BEFOREINSERT | B::SC_MOD_BEFOREDELETE))
                    d->noteChange(type & B::SC_MOD_BEFOREINSERT, pos, len);
            });
    // With no lexer running Scintilla asks for styles on every paint after a change, and
    // each time drops what it knows of the lines' layout; the styles the text has are the
    // ones it keeps.
    connect(sci, &QsciScintillaBase::SCN_STYLENEEDED, this,
            [this](int pos) { d->send(B::SCI_STARTSTYLING, pos); });
    connect(sci, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        d->fillNumbers();
        d->checkSel();
    });
    connect(sci->verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int) {
        d->showLineTip();
    });
}

CodeMax::~CodeMax()
{
    auto* sci = static_cast<detail::Sci*>(m_sci);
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
    const long n = d->send(B::SCI_GETLENGTH);
    const auto* p = reinterpret_cast<const char*>(d->send(B::SCI_GETCHARACTERPOINTER));
    return p ? QString::fromUtf8(p, n) : QString();
}

void CodeMax::setText(const QString& t)
{
    Impl::Guard g(d, true);
    const QByteArray bytes = t.toUtf8();
    d->setBytes(bytes.constData(), bytes.size());
}

QByteArray CodeMax::textUtf8() const
{
    const long n = d->send(B::SCI_GETLENGTH);
    const auto* p = reinterpret_cast<const char*>(d->send(B::SCI_GETCHARACTERPOINTER));
    return p ? QByteArray(p, n) : QByteArray();
}

void CodeMax::setTextUtf8(const QByteArray& bytes)
{
    Impl::Guard g(d, true);
    d->setBytes(bytes.constData(), bytes.size());
}

QByteArrayView CodeMax::utf8View() const
{
    const long n = d->send(B::SCI_GETLENGTH);
    const auto* p = reinterpret_cast<const char*>(d->send(B::SCI_GETCHARACTERPOINTER));
    return p ? QByteArrayView(p, n) : QByteArrayView();
}

CodeMax::Rewrite::Rewrite(CodeMax& editor, qsizetype expectedSize) : m_editor(editor), m_expected(expectedSize)
{
    Impl* d = editor.d;
    ++d->busy;
    ++d->system;
    m_readOnly = d->sci->isReadOnly();
    d->sci->setReadOnly(false);
    d->send(B::SCI_SETUNDOCOLLECTION, 0);
    const QByteArrayView old = editor.utf8View();
    m_old = old.data();
    m_oldLen = old.size();
}

CodeMax::Rewrite::~Rewrite()
{
    if (m_open)
        finish();
}

namespace {
// Room to ask for the given length: a little to spare, so that the last piece does not make
// the editor grow its buffers once more.
long withSpare(qsizetype n) { return long(n + n / 64 + 65536); }
}  // namespace

void CodeMax::Rewrite::cutOld(qsizetype at, bool more)
{
    m_matching = false;
    m_old = nullptr;
    if (at < m_oldLen) {
        m_editor.d->send(B::SCI_DELETERANGE, at, long(m_oldLen - at));
        m_changed = true;
    }
    m_length = at;
    // Room for the whole new text at once: growing step by step would copy the text several
    // times over.
    if (more && m_expected > at) {
        m_room = withSpare(m_expected);
        m_editor.d->send(B::SCI_ALLOCATE, m_room);
    }
}

void CodeMax::Rewrite::append(QByteArrayView piece)
{
    if (!m_open || piece.isEmpty())
        return;
    if (m_matching) {
        const qsizetype room = std::min(piece.size(), m_oldLen - m_matched);
        const char* from = m_old + m_matched;
        const qsizetype same = std::mismatch(from, from + room, piece.data()).first - from;
        m_matched += same;
        if (same == piece.size())
            return;
        cutOld(m_matched, true);
        piece = piece.sliced(same);
    }
    m_changed = true;
    if (m_pending.empty() && m_length + piece.size() < m_room) {
        m_editor.d->sendText(B::SCI_APPENDTEXT, long(piece.size()), piece.data());
        m_length += piece.size();
    } else {
        // More than the room made: the rest waits, so that the editor grows once, at the end.
        m_pending.emplace_back(piece.data(), piece.size());
        m_pendingBytes += piece.size();
    }
}

bool CodeMax::Rewrite::finish()
{
    if (!m_open)
        return m_changed;
    m_open = false;
    if (m_matching)
        cutOld(m_matched, false);  // an old text longer than the new one loses its end
    Impl* d = m_editor.d;
    if (!m_pending.empty()) {
        d->send(B::SCI_ALLOCATE, withSpare(m_length + m_pendingBytes));
        for (QByteArray& piece : m_pending) {
            d->sendText(B::SCI_APPENDTEXT, long(piece.size()), piece.constData());
            piece = QByteArray();
        }
        m_pending.clear();
    }
    if (m_changed) {
        d->send(B::SCI_EMPTYUNDOBUFFER);
        d->send(B::SCI_MARKERDELETEALL, CodeMax::kBookmarkMarker);
    }
    d->send(B::SCI_SETUNDOCOLLECTION, 1);
    d->sci->setReadOnly(m_readOnly);
    if (m_changed)
        d->placeHighlight();
    --d->system;
    if (--d->busy == 0) {
        d->flushChanges();
        d->checkSel();
    }
    return m_changed;
}

quint64 CodeMax::revision() const
{
    return d->revision;
}

QString CodeMax::selText() const
{
    return QString::fromUtf8(d->selectionBytes());
}

void CodeMax::setSelText(const QString& t)
{
    Impl::Guard g(d, true);
    const QByteArray bytes = t.toUtf8();
    d->send(B::SCI_BEGINUNDOACTION);
    d->sendText(B::SCI_REPLACESEL, 0, "");
    const long start = d->send(B::SCI_GETCURRENTPOS);
    const long end = d->insertBytes(start, bytes);
    d->send(B::SCI_ENDUNDOACTION);
    d->send(B::SCI_SETSEL, start, end);
}

void CodeMax::setCaretPos(int line, int col)
{
    Impl::Guard g(d);
    d->send(B::SCI_GOTOPOS, d->posOf(line, col));
}

Position CodeMax::caretPos() const
{
    return d->lineColOf(d->send(B::SCI_GETCURRENTPOS));
}

Range CodeMax::getSel(bool normalized) const
{
    long a = d->send(B::SCI_GETANCHOR);
    long c = d->send(B::SCI_GETCURRENTPOS);
    if (normalized && a > c)
        std::swap(a, c);
    const Position s = d->lineColOf(a), e = d->lineColOf(c);
    return Range{s.line, s.col, e.line, e.col};
}

void CodeMax::setSel(const Range& r)
{
    Impl::Guard g(d);
    d->send(B::SCI_SETSEL, d->posOf(r.startLine, r.startCol), d->posOf(r.endLine, r.endCol));
}

int CodeMax::lineCount() const
{
    return int(d->send(B::SCI_GETLINECOUNT));
}

bool CodeMax::openFile(const QString& path)
{
    QByteArray bytes;
    if (!readFile(path, bytes))
        return false;
    setText(dom::decodeText(bytes));
    return true;
}

bool CodeMax::insertFile(const QString& path, const Position& pos)
{
    QByteArray bytes;
    if (!readFile(path, bytes))
        return false;
    Impl::Guard g(d, true);
    // As an insertion at a position: the caret keeps its place in the text, nothing selected.
    const long at = d->posOf(pos.line, pos.col);
    long caret = d->send(B::SCI_GETCURRENTPOS);
    const long end = d->insertBytes(at, dom::decodeText(bytes).toUtf8());
    if (caret > at)
        caret += end - at;
    d->send(B::SCI_SETEMPTYSELECTION, caret);
    return true;
}

bool CodeMax::executeCmd(int cmd, int data)
{
    Impl::Guard g(d);
    if (cmd == 187) {
        if (detail::promptAnswer >= 0) {
            m_repeat = std::max(1, detail::promptAnswer);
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
bool CodeMax::canDelete() const { return canCut(); }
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

void CodeMax::emptyUndoBuffer()
{
    Impl::Guard g(d);
    d->send(B::SCI_EMPTYUNDOBUFFER);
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
    bool rectangular = false;
    const QByteArray bytes = static_cast<detail::Sci*>(m_sci)->clipboardBytes(rectangular);
    if (rectangular)
        m_sci->paste();  // a block copied as a rectangle goes in as one
    else if (!bytes.isEmpty())
        d->pasteBytes(bytes);
}

void CodeMax::setDisplayWhitespace(bool on)
{
    m_sci->setWhitespaceVisibility(on ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
}

bool CodeMax::displayWhitespace() const
{
    return m_sci->whitespaceVisibility() != QsciScintilla::WsInvisible;
}

// The view properties space the lines out; they never scroll the view.
int CodeMax::viewProperty1() const { return d->extraAbove; }
void CodeMax::setViewProperty1(int v)
{
    d->extraAbove = std::clamp(v, 0, kMaxLineSpacing);
    d->send(B::SCI_SETEXTRAASCENT, d->extraAbove);
}
int CodeMax::viewProperty2() const { return d->extraBelow; }
void CodeMax::setViewProperty2(int v)
{
    d->extraBelow = std::clamp(v, 0, kMaxLineSpacing);
    d->send(B::SCI_SETEXTRADESCENT, d->extraBelow);
}

void CodeMax::resetView()
{
    Impl::Guard g(d);
    d->send(B::SCI_GOTOPOS, 0);
    d->send(B::SCI_SETFIRSTVISIBLELINE, 0);
    d->send(B::SCI_SETXOFFSET, 0);
}

void CodeMax::closeDialogs()
{
    for (QDialog* dlg : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dlg->isVisible())
            dlg->reject();
}

void CodeMax::setPromptAnswerForTests(int value)
{
    detail::promptAnswer = value < 0 ? -1 : value;
}

}  // namespace qv::editor
