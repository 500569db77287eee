// Twips (1440 per logical inch) and pixels, from the widget's screen.
#pragma once

#include <QWidget>

namespace qv {

inline double twipsPerPixel(const QWidget* w)
{
    const int dpi = w ? w->logicalDpiX() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}
inline double twipsPerPixelY(const QWidget* w)
{
    const int dpi = w ? w->logicalDpiY() : 96;
    return 1440.0 / (dpi > 0 ? dpi : 96);
}
inline float toTwips(const QWidget* w, int px) { return float(px * twipsPerPixel(w)); }
inline int toPixels(const QWidget* w, double tw) { return int(tw / twipsPerPixel(w) + 0.5); }

}  // namespace qv
