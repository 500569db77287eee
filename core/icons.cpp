#include "core/icons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace qv::icons {

namespace {

QPixmap glyph(const QString& text, const QColor& fg, const QColor& bg, bool round = false)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(bg.darker(140));
    p.setBrush(bg);
    if (round)
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    else
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = QApplication::font();
    f.setPixelSize(text.size() > 2 ? 7 : (text.size() > 1 ? 9 : 11));
    f.setBold(true);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, text);
    return pm;
}

QPixmap arrow(qreal angle, const QColor& c)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(8, 8);
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(0, -7);
    path.lineTo(6, 0);
    path.lineTo(2, 0);
    path.lineTo(2, 7);
    path.lineTo(-2, 7);
    path.lineTo(-2, 0);
    path.lineTo(-6, 0);
    path.closeSubpath();
    p.setPen(c.darker(150));
    p.setBrush(c);
    p.drawPath(path);
    return pm;
}

QIcon std(QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp); }

}  // namespace

QIcon forKey(const QString& key)
{
    static QHash<QString, QIcon> cache;
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    const QColor blue(40, 90, 200), green(30, 140, 60), grey(110, 110, 110), orange(210, 120, 20),
        purple(120, 60, 170), red(190, 40, 40);
    QIcon icon;
    if (key == "New1") icon = std(QStyle::SP_FileIcon);
    else if (key == "Open1") icon = std(QStyle::SP_DialogOpenButton);
    else if (key == "Save1") icon = std(QStyle::SP_DialogSaveButton);
    else if (key == "normal") icon = glyph("T", Qt::white, green);
    else if (key == "xnlm") icon = glyph("</>", Qt::white, blue);
    else if (key == "preview") icon = glyph("P", Qt::white, orange);
    else if (key == "asign") icon = glyph("A", Qt::white, purple);
    else if (key == "back") icon = std(QStyle::SP_ArrowBack);
    else if (key == "forward") icon = std(QStyle::SP_ArrowForward);
    else if (key == "refreash") icon = std(QStyle::SP_BrowserReload);
    else if (key == "undo") icon = arrow(-90, blue);
    else if (key == "redo") icon = arrow(90, blue);
    else if (key == "cut") icon = glyph("X", Qt::white, red);
    else if (key == "copy" ) icon = glyph("C", Qt::white, grey);
    else if (key == "paste") icon = glyph("V", Qt::white, grey);
    else if (key == "delete" || key == "Delete1") icon = std(QStyle::SP_TrashIcon);
    else if (key == "prop") icon = glyph("S", Qt::white, grey, true);
    else if (key == "find") icon = glyph("F", Qt::white, blue, true);
    else if (key == "findnext") icon = glyph("F>", Qt::white, blue, true);
    else if (key == "findprev") icon = glyph("<F", Qt::white, blue, true);
    else if (key == "tabl") icon = glyph("->", Qt::white, green);
    else if (key == "tabr") icon = glyph("<-", Qt::white, green);
    else if (key == "tbmark") icon = glyph("B", Qt::white, orange);
    else if (key == "nbmark") icon = glyph("B>", Qt::white, orange);
    else if (key == "pbmark") icon = glyph("<B", Qt::white, orange);
    else if (key == "cbmark") icon = glyph("B0", Qt::white, orange);
    else if (key == "pline") icon = glyph("<L", Qt::white, purple);
    else if (key == "nline") icon = glyph("L>", Qt::white, purple);
    else if (key == "expand") icon = glyph("+", Qt::white, green);
    else if (key == "contract") icon = glyph("-", Qt::white, green);
    else if (key == "smartselect") icon = glyph("S", Qt::white, green);
    else if (key == "up") icon = arrow(0, green);
    else if (key == "down") icon = arrow(180, green);
    else if (key == "left") icon = arrow(-90, green);
    else if (key == "right") icon = arrow(90, green);
    else if (key == "element") icon = glyph("E", Qt::white, blue);
    else if (key == "text") icon = glyph("T", Qt::white, grey);
    else if (key == "comment") icon = glyph("!", Qt::white, green);
    else if (key == "cdata") icon = glyph("CD", Qt::white, orange);
    else if (key == "pi") icon = glyph("?", Qt::white, purple);
    else if (key == "elementtoattribute") icon = glyph("E=", Qt::white, blue);
    else if (key == "tooleditnode") icon = glyph("ED", Qt::white, blue);
    else icon = glyph("?", Qt::white, grey);
    cache.insert(key, icon);
    return icon;
}

std::vector<QIcon> nodeKinds()
{
    return {QIcon(glyph("E", Qt::white, QColor(40, 90, 200))),
            QIcon(glyph("?", Qt::white, QColor(120, 60, 170))),
            QIcon(glyph("!", Qt::white, QColor(30, 140, 60))),
            QIcon(glyph("CD", Qt::white, QColor(210, 120, 20))),
            QIcon(glyph("T", Qt::black, QColor(235, 235, 235)))};
}

QPixmap logo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, QColor(40, 90, 200));
    g.setColorAt(1, QColor(20, 40, 110));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 8.0, size / 8.0);
    QFont f = QApplication::font();
    f.setPixelSize(size / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, "</Q>");
    return pm;
}

}  // namespace qv::icons
