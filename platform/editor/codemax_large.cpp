// Large texts: very long lines laid out a character at a time, and QScintilla's
// accessibility layer kept quiet while no accessibility client listens.
#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <vector>

#include "platform/editor/codemax_p.h"

namespace qv::editor {

using B = QsciScintillaBase;

namespace detail {

namespace {

// Every editor widget, so that a change of the accessibility state reaches them all.
std::vector<Sci*>& editors()
{
    static std::vector<Sci*> all;
    return all;
}

bool a11yActive = false;

// The modification notices asked of Scintilla while no client listens: only the one
// before each change. On every notice after a change, QScintilla's accessibility layer
// converts the inserted or removed text to a QString and counts the characters from the
// start of the text to the change, with nobody to tell.
constexpr unsigned long kQuietNotices = B::SC_MOD_BEFOREINSERT | B::SC_MOD_BEFOREDELETE;

// While no client listens an editor gets a plain accessible interface: QScintilla's own
// counts the characters from the start of the text to the caret on every update of the
// view.
QAccessibleInterface* quietInterface(const QString& key, QObject* object)
{
    // Asked for every object, some of them half built or half gone: compare names and
    // addresses only, never look into the object.
    if (a11yActive || key != QLatin1String("QsciScintilla"))
        return nullptr;
    for (Sci* sci : editors())
        if (static_cast<QObject*>(sci) == object)
            return new QAccessibleWidget(sci, QAccessible::EditableText);
    return nullptr;
}

class ActivationWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active == a11yActive)
            return;
        a11yActive = active;
        for (Sci* sci : editors())
            sci->followAccessibility(active);
    }
};

void watchAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    a11yActive = QAccessible::isActive();
    // The factory installed last is asked first: this one comes after QScintilla's own,
    // which the first scintilla widget built installs.
    QAccessible::installFactory(quietInterface);
    // Qt keeps the observer to the end of the process, so it is never deleted.
    QAccessible::installActivationObserver(new ActivationWatch);
}

}  // namespace

Sci::Sci(QWidget* parent) : QsciScintilla(parent)
{
    // QScintilla works out the caret's column on every update of the view, counting from
    // the start of the line, for a signal the control does not use.
    QObject::disconnect(this, SIGNAL(SCN_UPDATEUI(int)), this, SLOT(handleUpdateUI(int)));
    watchAccessibility();
    editors().push_back(this);
    SendScintilla(SCI_SETMODEVENTMASK, a11yActive ? (unsigned long)SC_MODEVENTMASKALL : kQuietNotices);
}

Sci::~Sci()
{
    std::erase(editors(), this);
}

void Sci::followAccessibility(bool active)
{
    SendScintilla(SCI_SETMODEVENTMASK, active ? (unsigned long)SC_MODEVENTMASKALL : kQuietNotices);
    // An interface made for the other state goes; the next one asked for fits this one.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(this);
    if (iface && (iface->textInterface() != nullptr) != active)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Scintilla measures a line in runs of one style, cut into pieces of about a hundred
// bytes, each laid out by Qt's text engine: a line of 50 MB takes half a minute, and it is
// measured again for the caret, for every paint and after every change. Characters
// measured one at a time come from Scintilla's cache of measured pieces instead, so on a
// long line style 0 and its twin, which looks the same, alternate from one character to
// the next. The lexer would overwrite those styles, so it pauses while a long line exists.
// A line of more than kShownChars characters shows its start and its end (see there).

// Whether one of the lines [from, to) is longer than kLongLine. Lines that together hold
// no more than that are passed over at once: a text of short lines costs a few look-ups,
// not one per line.
bool CodeMax::Impl::hasLongLine(long from, long to) const
{
    if (to <= from)
        return false;
    if (send(B::SCI_POSITIONFROMLINE, to) - send(B::SCI_POSITIONFROMLINE, from) <= detail::kLongLine)
        return false;
    if (to - from == 1)
        return true;
    const long mid = from + (to - from) / 2;
    return hasLongLine(from, mid) || hasLongLine(mid, to);
}

void CodeMax::Impl::styleLongLines(long from, long to)
{
    if (to <= from)
        return;
    const long start = send(B::SCI_POSITIONFROMLINE, from);
    if (send(B::SCI_POSITIONFROMLINE, to) - start <= detail::kLongLine)
        return;
    if (to - from > 1) {
        const long mid = from + (to - from) / 2;
        styleLongLines(from, mid);
        styleLongLines(mid, to);
        return;
    }
    const long length = send(B::SCI_GETLINEENDPOSITION, from) - start;
    const auto* text = reinterpret_cast<const unsigned char*>(send(B::SCI_GETRANGEPOINTER, start, length));
    if (!text)
        return;
    auto isLead = [](unsigned char c) { return (c & 0xC0) != 0x80; };
    const long chars = long(std::count_if(text, text + length, isLead));
    // The characters [hideFrom, hideTo) are not shown.
    const long hideFrom = chars > detail::kShownChars ? detail::kShownChars / 2 : chars;
    const long hideTo = chars > detail::kShownChars ? chars - detail::kShownChars / 2 : chars;
    // Every byte of a character takes the character's style.
    QByteArray styles(length, Qt::Uninitialized);
    char* out = styles.data();
    char style = char(detail::kTwinStyle);
    for (long i = 0, n = -1; i < length; ++i) {
        if (isLead(text[i])) {
            ++n;
            if (n >= hideFrom && n < hideTo)
                style = char(detail::kHiddenStyle);
            else
                style = style == 0 ? char(detail::kTwinStyle) : char(0);
        }
        out[i] = style;
    }
    send(B::SCI_STARTSTYLING, start);
    sendText(B::SCI_SETSTYLINGEX, length, styles.constData());
}

// After a change somewhere in [from, to]: a long line that appears pauses the colouring,
// the last one to go resumes it, and the long lines changed get their styles again when
// asked to (restyle).
void CodeMax::Impl::updateLongLines(long from, long to, bool restyle)
{
    if (from < 0)
        return;
    const long lines = send(B::SCI_GETLINECOUNT);
    const long first = send(B::SCI_LINEFROMPOSITION, from);
    const long last = send(B::SCI_LINEFROMPOSITION, to) + 1;
    if (!longLines) {
        if (!hasLongLine(first, last))
            return;
        longLines = true;
        pauseLexer(true);
        send(B::SCI_CLEARDOCUMENTSTYLE);
        styleLongLines(0, lines);
        return;
    }
    if (!hasLongLine(0, lines)) {
        longLines = false;
        send(B::SCI_CLEARDOCUMENTSTYLE);
        pauseLexer(false);
        return;
    }
    if (restyle)
        styleLongLines(first, last);
}

}  // namespace qv::editor
