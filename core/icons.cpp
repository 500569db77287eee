/*
 * Supplies the program's icons by string key, trying three sources in turn: the desktop's icon
 * theme, a drawing made here, and a plain grey tile. The drawings are functions that paint in 16 x
 * 16 units on whatever painter they get, and drawn() turns one into an icon with several pixel
 * sizes. Finished toolbar icons stay in a cache for the rest of the run. The node-kind images and
 * the logo use neither theme nor cache and are painted afresh on each call.
 */
#include "core/icons.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace qv::icons {

namespace {

// Standard actions come from the desktop's icon theme, by their standard names.
const QHash<QString, const char*>& themeNames()
{
    // A key missing here yields a null pointer from value(), which forKey() tests for. "normal",
    // "preview" and "tooleditnode" are also in ownFor(), whose drawing serves when the theme lacks
    // the name.
    static const QHash<QString, const char*> names{
        {"New1", "document-new"},         {"Open1", "document-open"},
        {"Save1", "document-save"},       {"back", "go-previous"},
        {"forward", "go-next"},           {"refreash", "view-refresh"},
        {"undo", "edit-undo"},            {"redo", "edit-redo"},
        {"cut", "edit-cut"},              {"copy", "edit-copy"},
        {"paste", "edit-paste"},          {"delete", "edit-delete"},
        {"Delete1", "edit-delete"},       {"prop", "configure"},
        {"find", "edit-find"},            {"findnext", "go-down-search"},
        {"findprev", "go-up-search"},     {"tabl", "format-indent-more"},
        {"tabr", "format-indent-less"},   {"tbmark", "bookmark-new"},
        {"nbmark", "go-down"},            {"pbmark", "go-up"},
        {"cbmark", "bookmark-remove"},    {"pline", "go-previous-view"},
        {"nline", "go-next-view"},        {"expand", "expand-all"},
        {"contract", "collapse-all"},     {"smartselect", "view-filter"},
        {"up", "arrow-up"},               {"down", "arrow-down"},
        {"left", "arrow-left"},           {"right", "arrow-right"},
        {"tooleditnode", "document-edit"}, {"normal", "view-list-tree"},
        {"preview", "document-preview"},
    };
    return names;
}

// Without a desktop session Qt knows no theme: take an installed one.
void chooseTheme()
{
    static bool chosen = false;
    if (chosen)
        return;
    // Set before the search, so a search that finds nothing is not repeated for every new key.
    chosen = true;
    // "hicolor" is the common fallback theme, so it counts as having none; any other name already
    // set is kept.
    if (!QIcon::themeName().isEmpty() && QIcon::themeName() != QLatin1String("hicolor"))
        return;
    // The search path outranks the theme: Adwaita in the first path wins over breeze in the
    // second. Within one path breeze is tried first. If neither is found, the theme name stays as
    // it was.
    for (const QString& base : QIcon::themeSearchPaths())
        for (const char* theme : {"breeze", "Adwaita"})
            if (QDir(base + "/" + theme).exists()) {
                QIcon::setThemeName(QString::fromLatin1(theme));
                return;
            }
}

using Painter = std::function<void(QPainter&)>;

// A picture of our own, drawn on a 16-unit grid at 1x and 2x so it stays sharp.
QIcon drawn(const Painter& paint)
{
    QIcon icon;
    // Gives pixmaps of 16, 32 and 48 pixels. The painter's scale lets the same drawing serve all
    // three: the point (8, 8) lands on pixel position (24, 24) at scale 3.
    for (int scale : {1, 2, 3}) {
        QPixmap pm(16 * scale, 16 * scale);
        // A new pixmap's contents are undefined, so it must be cleared before anything is drawn on
        // it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paint(p);
        // Painting has to be finished before the icon takes its copy of the pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// The half-unit offsets keep the edge crisp: a pen 1 wide centred on 1.5 covers exactly 1 to 2,
// and on the far side 14 to 15, leaving a clear margin of one unit. The pen and brush stay set
// afterwards, so callers choose their own before drawing on the tile.
void tile(QPainter& p, const QColor& c)
{
    p.setPen(QPen(c.darker(135), 1));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
}

// Round caps reach half the width past each end point, 0.8 units at the default 1.6, so strokes
// near an edge need that much room.
QPen stroke(const QColor& c, qreal w = 1.6)
{
    QPen pen(c, w);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

const QColor kElement(43, 103, 196), kPi(128, 74, 178), kComment(46, 140, 74), kCdata(214, 128, 32),
    kText(120, 120, 120), kView(43, 103, 196);

// The node kinds: element, processing instruction, comment, CDATA, text.
void element(QPainter& p)
{
    tile(p, kElement);
    p.setPen(stroke(Qt::white));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{6.5, 5}, {4, 8}, {6.5, 11}});
    p.drawPolyline(QPolygonF{{9.5, 5}, {12, 8}, {9.5, 11}});
}

void instruction(QPainter& p)
{
    tile(p, kPi);
    p.setPen(stroke(Qt::white));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{6, 5}, {3.5, 8}, {6, 11}});
    // The question mark is an open curve ending at y = 9.2 plus a filled dot centred at 11.4.
    // Since y grows downwards, the dot sits below the hook with a small gap.
    QPainterPath q;
    q.moveTo(8.2, 6.2);
    q.cubicTo(8.2, 4.2, 12.2, 4.2, 12.2, 6.2);
    q.cubicTo(12.2, 7.6, 10.2, 7.6, 10.2, 9.2);
    p.drawPath(q);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10.2, 11.4), 0.95, 0.95);
}

void comment(QPainter& p)
{
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1.5, 2.5, 13, 9), 3, 3);
    QPainterPath tail;
    tail.moveTo(4.5, 11);
    tail.lineTo(3.5, 14.5);
    tail.lineTo(8, 11);
    // Uniting the shapes gives one outline with no line across the joint. The tail starts at y =
    // 11, inside the bubble that ends at 11.5, so the two overlap.
    bubble = bubble.united(tail);
    p.setPen(QPen(kComment.darker(135), 1));
    p.setBrush(kComment);
    p.drawPath(bubble);
    p.setPen(stroke(Qt::white, 1.4));
    p.drawLine(QPointF(4.5, 5.5), QPointF(11.5, 5.5));
    p.drawLine(QPointF(4.5, 8.5), QPointF(9.5, 8.5));
}

void cdata(QPainter& p)
{
    tile(p, kCdata);
    p.setPen(stroke(Qt::white));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{6.5, 4.5}, {4.5, 4.5}, {4.5, 11.5}, {6.5, 11.5}});
    p.drawPolyline(QPolygonF{{9.5, 4.5}, {11.5, 4.5}, {11.5, 11.5}, {9.5, 11.5}});
}

void text(QPainter& p)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(kText, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawPath(page);
    p.setPen(stroke(kText, 1.2));
    // The first line, at 5.5, stops at x = 9, while the three below it run to 10.5.
    for (qreal y : {5.5, 8.0, 10.5, 13.0})
        p.drawLine(QPointF(5.5, y), QPointF(y < 6 ? 9 : 10.5, y));
}

// The text view: angle brackets with a slash, on the view colour.
void xmlView(QPainter& p)
{
    tile(p, kView);
    p.setPen(stroke(Qt::white, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{5.5, 5}, {3.5, 8}, {5.5, 11}});
    p.drawPolyline(QPolygonF{{10.5, 5}, {12.5, 8}, {10.5, 11}});
    p.drawLine(QPointF(9, 4.5), QPointF(7, 11.5));
}

// The Assigned file Preview: a page with a link to another.
void assigned(QPainter& p)
{
    p.setPen(QPen(kText, 1));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(1.5, 1.5, 8, 10));
    // The second page is drawn later and filled, so it hides the corner of the first where they
    // overlap.
    p.setBrush(QColor(222, 234, 252));
    p.drawRect(QRectF(6.5, 4.5, 8, 10));
    p.setPen(stroke(kView, 1.5));
    p.drawLine(QPointF(8.5, 9.5), QPointF(12.5, 9.5));
    p.drawPolyline(QPolygonF{{10.8, 7.8}, {12.5, 9.5}, {10.8, 11.2}});
}

// Convert an element into an attribute: an element, an arrow, an equals sign.
void toAttribute(QPainter& p)
{
    p.setPen(QPen(kElement.darker(135), 1));
    p.setBrush(kElement);
    p.drawRoundedRect(QRectF(0.5, 4.5, 7, 7), 2, 2);
    p.setPen(stroke(kElement.darker(110), 1.4));
    p.drawLine(QPointF(9.5, 6.5), QPointF(15, 6.5));
    p.drawLine(QPointF(9.5, 9.5), QPointF(15, 9.5));
}

// Returns a null icon for a key without a drawing, which is how forKey() knows to go on to the
// grey tile.
QIcon ownFor(const QString& key)
{
    static const QHash<QString, void (*)(QPainter&)> own{
        {"element", element}, {"text", text}, {"comment", comment}, {"cdata", cdata},
        {"pi", instruction},  {"xnlm", xmlView}, {"asign", assigned},
        {"elementtoattribute", toAttribute}, {"normal", element}, {"preview", text},
        {"tooleditnode", text},
    };
    const auto it = own.find(key);
    return it == own.end() ? QIcon() : drawn(*it);
}

}  // namespace

QIcon forKey(const QString& key)
{
    static QHash<QString, QIcon> cache;
    if (auto it = cache.find(key); it != cache.end())
        return *it;
    // Must come before the first theme lookup below, as that lookup depends on the theme name.
    chooseTheme();
    QIcon icon;
    // The name is tested first, so no theme lookup is made for a key such as "pi", which goes
    // straight to its own drawing. A key such as "cut", which has no drawing, ends as the grey
    // tile if the theme lacks it.
    if (const char* name = themeNames().value(key); name && QIcon::hasThemeIcon(QString::fromLatin1(name)))
        icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (icon.isNull())
        icon = ownFor(key);
    if (icon.isNull())
        icon = drawn([](QPainter& p) { tile(p, kText); });
    // Whatever was found is kept, the grey tile included, so an unknown key is also resolved just
    // once.
    cache.insert(key, icon);
    return icon;
}

// The order is the contract: callers pick an image by index, so a new kind belongs at the end.
std::vector<QIcon> nodeKinds()
{
    return {drawn(element), drawn(instruction), drawn(comment), drawn(cdata), drawn(text)};
}

// Everything scales with the size: at 72 the corner radius is 9 and the letters are 24 pixels
// high. The font's integer division needs a size of at least 3, as Qt does not accept a pixel size
// of 0.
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
