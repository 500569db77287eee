// Go to line, find and replace: the editor's search commands and their dialogs.
#include <QApplication>
#include <algorithm>

#include "platform/editor/codemax_p.h"
#include "platform/editor/editordialogs.h"

namespace qv::editor {

using B = QsciScintillaBase;

namespace {

// Carries out go to line, find and replace for one editor, with the last search shared by all of
// them. Dialog requests, Find Next and Find Previous end in runFind, which remembers the search,
// picks the action and reports the outcome. The work rests on Scintilla's target: a range is set,
// a search narrows it to the match, and replaceTarget rewrites whatever it then holds, so nothing
// may move the target in between. An answer held here makes showFind search at once instead of
// opening the dialog.
std::optional<FindAnswer> s_findAnswer;

// The last search, shared by all editors so Find Next works anywhere.
FindAnswer& lastSearch()
{
    static FindAnswer s;
    return s;
}

int searchFlags(const FindAnswer& s)
{
    // The C++11 flag only selects the regex engine and takes effect together with SCFIND_REGEXP,
    // so both are set.
    return (s.matchCase ? B::SCFIND_MATCHCASE : 0) | (s.wholeWord ? B::SCFIND_WHOLEWORD : 0) |
           (s.regExp ? B::SCFIND_REGEXP | B::SCFIND_CXX11REGEX : 0);
}

// The search text as a message quotes it: on one line, long ones shortened.
QString quoted(const QString& what)
{
    constexpr int kShown = 40;
    QString t = what;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.size() > kShown) {
        // Room is left for the ellipsis: 50 characters become 39 plus the ellipsis, 40 in all. If
        // the cut would split a surrogate pair, its first half is dropped too.
        qsizetype keep = kShown - 1;
        if (t[keep - 1].isHighSurrogate())
            --keep;
        t = t.left(keep) + QChar(0x2026);
    }
    return QLatin1Char('"') + t + QLatin1Char('"');
}

}  // namespace

void CodeMax::Impl::gotoLine(int line)
{
    const int lines = int(send(B::SCI_GETLINECOUNT));
    // A Scintilla document has at least one line, so the upper bound is never below 0 and the
    // clamp is valid even for an empty text.
    send(B::SCI_GOTOLINE, std::clamp(line, 0, lines - 1));
}

// Data from 0 is the line to go to; -1 asks the user for a line in the numbering's terms.
bool CodeMax::Impl::askGotoLine(int data)
{
    if (data >= 0) {
        gotoLine(data);
        return true;
    }
    if (detail::promptAnswer >= 0) {
        // The answer is a number as the margin shows it: with numbering from 10, 12 goes to line
        // index 2. gotoLine clamps what lies outside the text.
        gotoLine(detail::promptAnswer - opt.lineNumberStart);
        return true;
    }
    QPointer<CodeMax> self(q);
    const int lines = int(send(B::SCI_GETLINECOUNT));
    const int cur = int(send(B::SCI_LINEFROMPOSITION, send(B::SCI_GETCURRENTPOS)));
    askNumber(q, "Go To Line", "Line number:", cur + opt.lineNumberStart, opt.lineNumberStart,
              opt.lineNumberStart + lines - 1, [self, this](int v) {
                  // The editor may be gone by the time the answer comes, so self is tested before
                  // anything of this is touched. The Guard makes the jump an operation of its own,
                  // and the moved caret is reported when it ends.
                  if (self) {
                      Guard g(this);
                      gotoLine(v - opt.lineNumberStart);
                  }
              });
    return true;
}

// Searches from the selection in one direction, wrapping once around the text.
bool CodeMax::Impl::find(const FindAnswer& s, bool forward)
{
    if (s.what.isEmpty())
        return false;
    const QByteArray needle = s.what.toUtf8();
    send(B::SCI_SETSEARCHFLAGS, searchFlags(s));
    const long len = send(B::SCI_GETLENGTH);
    const long selStart = send(B::SCI_GETSELECTIONSTART);
    const long selEnd = send(B::SCI_GETSELECTIONEND);
    // Leaves the target on the match when it succeeds. A range whose start lies after its end is
    // searched backwards, which is how the Find Previous calls below work.
    auto search = [&](long from, long to) {
        send(B::SCI_SETTARGETRANGE, from, to);
        return sendText(B::SCI_SEARCHINTARGET, needle.size(), needle.constData());
    };
    long at;
    if (forward) {
        at = search(selEnd, len);
        // A pattern such as x* can match nothing right at the caret, and taking that match would
        // leave Find Next on the spot. The search is repeated one position further on, or wraps at
        // the end of the text.
        if (at >= 0 && send(B::SCI_GETTARGETEND) == at && at == selEnd)  // empty match
            at = selEnd < len ? search(selEnd + 1, len) : -1;
        // The wrapped search runs up to the end of the selection, so a sole match that is already
        // selected is found again rather than reported missing.
        if (at < 0)
            at = search(0, selEnd);
    } else {
        at = search(selStart, 0);
        if (at < 0)
            at = search(len, selStart);
    }
    if (at < 0)
        return false;
    // The target still holds the last search, the one that hit, so its end is the end of the
    // match. The caret goes there, with the anchor at the start.
    send(B::SCI_SETSEL, at, send(B::SCI_GETTARGETEND));
    return true;
}

// Find Next and Find Previous repeat the last search, or ask for one when there is none.
bool CodeMax::Impl::findAgain(bool forward)
{
    if (lastSearch().what.isEmpty())
        return showFind(false);
    // A copy changes only the action and keeps the text and options; runFind then stores it as the
    // last search.
    FindAnswer again = lastSearch();
    again.action = forward ? FindAnswer::FindNext : FindAnswer::FindPrevious;
    return runFind(again);
}

// Whether the selection is exactly one match of the search.
bool CodeMax::Impl::selectionMatches(const FindAnswer& s)
{
    const long a = send(B::SCI_GETSELECTIONSTART), b = send(B::SCI_GETSELECTIONEND);
    if (a == b || s.what.isEmpty())
        return false;
    const QByteArray needle = s.what.toUtf8();
    send(B::SCI_SETTARGETRANGE, a, b);
    // Both ends must agree: with foobar selected, a search for foo starts at the right place but
    // ends too early, so it does not count.
    return sendText(B::SCI_SEARCHINTARGET, needle.size(), needle.constData()) == a &&
           send(B::SCI_GETTARGETEND) == b;
}

// Expects the target to hold a match and returns the position just behind the new text: a match at
// 10 replaced by xy gives 12. For a regular expression, Scintilla fills in the groups and returns
// the length of the result, which can differ from that of s.with.
long CodeMax::Impl::replaceTarget(const FindAnswer& s)
{
    const QByteArray with = s.with.toUtf8();
    const long start = send(B::SCI_GETTARGETSTART);
    const long n = sendText(s.regExp ? B::SCI_REPLACETARGETRE : B::SCI_REPLACETARGET, with.size(),
                            with.constData());
    return start + n;
}

// Replaces only when the selection is already a match; otherwise it just finds the next one, so
// the user sees a match before it is changed.
bool CodeMax::Impl::replaceOne(const FindAnswer& s)
{
    if (selectionMatches(s)) {  // leaves the target on the selection
        const long end = replaceTarget(s);
        // The caret goes behind the new text so that the search for the next match does not begin
        // inside it.
        send(B::SCI_SETSEL, end, end);
        find(s, true);
        // The replacement was made, so this is a success even when no further match follows.
        return true;
    }
    return find(s, true);
}

int CodeMax::Impl::replaceAll(const FindAnswer& s)
{
    if (s.what.isEmpty())
        return 0;
    const QByteArray needle = s.what.toUtf8();
    send(B::SCI_SETSEARCHFLAGS, searchFlags(s));
    int count = 0;
    long pos = 0;
    // All replacements form one undo step; the loop is left only by break, so the group is closed
    // on each way out.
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
        // Searching goes on behind the new text, so replacing a with aa in aba gives aabaa and a
        // count of 2 instead of finding its own output.
        pos = replaceTarget(s);
        if (empty)
            pos = send(B::SCI_POSITIONAFTER, pos) > pos ? send(B::SCI_POSITIONAFTER, pos) : len + 1;
        ++count;
    }
    send(B::SCI_ENDUNDOACTION);
    return count;
}

bool CodeMax::Impl::runFind(const FindAnswer& a)
{
    if (a.action == FindAnswer::Cancel)
        return false;
    // A cancelled dialog has returned above, so the last search survives it.
    lastSearch() = a;
    // Clears a warning left from before, which would otherwise be read below as the outcome of
    // this search.
    send(B::SCI_SETSTATUS, B::SC_STATUS_OK);
    bool found = false;
    QString result;
    switch (a.action) {
    case FindAnswer::FindNext: found = find(a, true); break;
    case FindAnswer::FindPrevious: found = find(a, false); break;
    case FindAnswer::Replace: found = replaceOne(a); break;
    case FindAnswer::ReplaceAll:
        if (const int n = replaceAll(a)) {
            found = true;
            result = n == 1 ? QStringLiteral("Replaced 1 occurrence.")
                            : QStringLiteral("Replaced %1 occurrences.").arg(n);
        }
        break;
    default: break;
    }
    // Scintilla reports a pattern it cannot compile as a search that found nothing.
    if (send(B::SCI_GETSTATUS) == B::SC_STATUS_WARNREGEX) {
        send(B::SCI_SETSTATUS, B::SC_STATUS_OK);
        // Tested before the plain miss, or a broken pattern would be reported as text that cannot
        // be found. An empty search text gets the beep but no message.
        result = QStringLiteral("The regular expression is not valid.");
    } else if (!found && !a.what.isEmpty()) {
        result = QStringLiteral("Cannot find %1.").arg(quoted(a.what));
    }
    // The dialog may never have been opened or may be gone; the QPointer is null then. After a
    // plain hit the result is an empty string.
    if (findDlg)
        findDlg->showResult(result);
    if (!found)
        QApplication::beep();
    return found;
}

bool CodeMax::Impl::showFind(bool replace)
{
    if (s_findAnswer) {
        Guard g(this);
        return runFind(*s_findAnswer);
    }
    // The dialog is made on first use and reused. If it has been destroyed, the QPointer is null
    // and a new one is made.
    if (!findDlg) {
        findDlg = new FindDialog(q);
        QObject::connect(findDlg, &FindDialog::requested, q, [this](const FindAnswer& a) {
            // A request from the dialog arrives outside any operation, so it opens its own Guard,
            // which reports changes and the new selection once the search is over.
            Guard g(this);
            runFind(a);
        });
    }
    FindAnswer start = lastSearch();
    const QString sel = q->selText();
    // A selection within one line becomes the text to look for; with none, or one that contains a
    // line feed, the last search text stays.
    if (!sel.isEmpty() && !sel.contains('\n'))
        start.what = sel;
    findDlg->load(start);
    findDlg->setReplaceMode(replace);
    findDlg->show();
    findDlg->raise();
    findDlg->activateWindow();
    return true;
}

// Applies to every editor at once; passing an empty optional brings the dialog back.
void CodeMax::setFindAnswerForTests(const std::optional<FindAnswer>& answer)
{
    s_findAnswer = answer;
}

}  // namespace qv::editor
