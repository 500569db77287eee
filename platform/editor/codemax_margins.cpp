// The editor's margins: line numbering in its styles, the bookmark margin, the
// highlighted line and the line tool tip shown while scrolling.
#include <QCursor>
#include <QToolTip>
#include <algorithm>

#include "platform/editor/codemax_p.h"

namespace qv::editor {

using B = QsciScintillaBase;
using detail::formatNumber;

// Sizes and labels the number margin, sets the bookmark and highlight markers and shows the line
// tip. The setters store their value in opt and call applyMargins, which works out the width and
// has fillNumbers write the labels Scintilla cannot draw itself. Width, labels and tip all take
// their text from formatNumber, so they agree. marginDigits remembers the digit count of the last
// width, and a setter that changes the numbering zeroes it to force a new measurement.
QString detail::formatNumber(long n, int style)
{
    // For 255 the styles give FF, 377, 11111111 and 255.
    switch (style) {
    case 2: return QString::number(n, 16).toUpper();
    case 3: return QString::number(n, 8);
    case 4: return QString::number(n, 2);
    default: return QString::number(n);
    }
}

bool CodeMax::Impl::customNumbers() const
{
    // Scintilla's own number margin counts from 1 in decimal, so anything else needs text labels.
    // A style outside 2 to 4 counts as decimal here just as in formatNumber.
    return opt.lineNumberStart != 1 || (opt.lineNumberStyle >= 2 && opt.lineNumberStyle <= 4);
}

void CodeMax::Impl::applyMargins()
{
    // Noted before the early return below, so the count is current even with numbering off.
    marginLines = send(B::SCI_GETLINECOUNT);
    send(B::SCI_SETMARGINWIDTHN, detail::kSymbolMargin, opt.leftMargin ? 16 : 0);
    send(B::SCI_SETMARGINTYPEN, detail::kNumberMargin,
         customNumbers() ? B::SC_MARGIN_RTEXT : B::SC_MARGIN_NUMBER);
    if (!opt.lineNumbering) {
        send(B::SCI_SETMARGINWIDTHN, detail::kNumberMargin, 0);
        // Forgetting the digits matters when numbering comes back: with the old count still
        // stored, the comparison below would skip setMarginWidth and the margin would stay at
        // width 0.
        marginDigits = 0;
        return;
    }
    const long lines = marginLines;
    const QString widest = formatNumber(opt.lineNumberStart + lines - 1, opt.lineNumberStyle);
    const QString first = formatNumber(opt.lineNumberStart, opt.lineNumberStyle);
    // The first label can be the wider one when numbering starts below zero: five lines from -10
    // run to -6, three characters against two.
    const int digits = int(std::max(widest.size(), first.size()));
    if (digits != marginDigits) {
        marginDigits = digits;
        // One digit more than needed leaves some room: 100 lines from 1 need three digits and are
        // measured as 0000.
        sci->setMarginWidth(detail::kNumberMargin, QString(digits + 1, '0'));
    }
    fillNumbers();
}

// Line labels of a numbering that Scintilla cannot draw itself, for the lines on screen.
void CodeMax::Impl::fillNumbers()
{
    if (!opt.lineNumbering || !customNumbers())
        return;
    const long lines = send(B::SCI_GETLINECOUNT);
    const long top = send(B::SCI_DOCLINEFROMVISIBLE, send(B::SCI_GETFIRSTVISIBLELINE));
    // Two lines more than the reported count cover rows cut off at the edge, and the minimum of 1
    // still labels something in a view with no height.
    const long shown = std::max<long>(send(B::SCI_LINESONSCREEN), 1) + 2;
    for (long line = top; line < lines && line < top + shown; ++line) {
        const QByteArray want = formatNumber(opt.lineNumberStart + line, opt.lineNumberStyle).toUtf8();
        // Without a buffer the message only returns the length, which sizes the buffer for the
        // second call.
        const long len = send(B::SCI_MARGINGETTEXT, line, 0);
        QByteArray have(int(len), '\0');
        if (len > 0)
            sendBuf(B::SCI_MARGINGETTEXT, line, have.data());
        // Only labels that differ are written, so scrolling over labelled lines costs reads alone.
        // After a line is inserted, the labels below it moved along with their lines and are
        // corrected here.
        if (have != want) {
            sendText(B::SCI_MARGINSETTEXT, line, want.constData());
            send(B::SCI_MARGINSETSTYLE, line, B::STYLE_LINENUMBER);
        }
    }
}

void CodeMax::Impl::placeHighlight()
{
    // The marker is removed by handle because it moves with its line when text above changes, and
    // the line number it was set on may no longer be right.
    if (highlightHandle >= 0)
        send(B::SCI_MARKERDELETEHANDLE, highlightHandle);
    highlightHandle = -1;
    const int line = q->m_highlight;
    if (line >= 0 && line < send(B::SCI_GETLINECOUNT))
        highlightHandle = int(send(B::SCI_MARKERADD, line, CodeMax::kHighlightMarker));
}

void CodeMax::Impl::toggleBookmark()
{
    const long line = send(B::SCI_LINEFROMPOSITION, send(B::SCI_GETCURRENTPOS));
    // SCI_MARKERGET returns one bit for each marker number, so other markers on the line do not
    // affect the test.
    if (send(B::SCI_MARKERGET, line) & (1L << CodeMax::kBookmarkMarker))
        send(B::SCI_MARKERDELETE, line, CodeMax::kBookmarkMarker);
    else
        send(B::SCI_MARKERADD, line, CodeMax::kBookmarkMarker);
}

bool CodeMax::Impl::gotoBookmark(bool next)
{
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

// While the scroll box is dragged, the tool tip names the top line.
void CodeMax::Impl::showLineTip()
{
    if (!opt.lineToolTips)
        return;
    const long top = send(B::SCI_DOCLINEFROMVISIBLE, send(B::SCI_GETFIRSTVISIBLELINE));
    QToolTip::showText(QCursor::pos(),
                       QString("Line %1").arg(formatNumber(opt.lineNumberStart + top, opt.lineNumberStyle)), sci);
}

// ---------------------------------------------------------------------------
void CodeMax::setHighlightedLine(int line)
{
    // Stored first because placeHighlight reads the line from m_highlight.
    m_highlight = line < 0 ? -1 : line;
    d->placeHighlight();
    if (d->highlightHandle < 0)
        m_highlight = -1;  // no such line: nothing is marked
}

bool CodeMax::leftMargin() const { return d->opt.leftMargin; }
// The number margin's width does not depend on this, so marginDigits is kept.
void CodeMax::setLeftMargin(bool on) { d->opt.leftMargin = on; d->applyMargins(); }
bool CodeMax::lineToolTips() const { return d->opt.lineToolTips; }
void CodeMax::setLineToolTips(bool on) { d->opt.lineToolTips = on; }
bool CodeMax::lineNumbering() const { return d->opt.lineNumbering; }
void CodeMax::setLineNumbering(bool on)
{
    d->opt.lineNumbering = on;
    d->marginDigits = 0;
    d->applyMargins();
}
int CodeMax::lineNumberStart() const { return d->opt.lineNumberStart; }
void CodeMax::setLineNumberStart(int n)
{
    d->opt.lineNumberStart = n;
    d->marginDigits = 0;
    d->applyMargins();
}
int CodeMax::lineNumberStyle() const { return d->opt.lineNumberStyle; }
void CodeMax::setLineNumberStyle(int n)
{
    d->opt.lineNumberStyle = n;
    d->marginDigits = 0;
    d->applyMargins();
}

}  // namespace qv::editor
