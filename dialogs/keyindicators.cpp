// Reading the keyboard's lock indicators from the X server; apart from the rest, since
// the X headers define names that Qt's event code uses.
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#ifdef QV_HAVE_X11
#include <X11/XKBlib.h>
#endif

namespace qv::dialogs {

bool readIndicators(bool& caps, bool& num)
{
#ifdef QV_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* dpy = x11 ? x11->display() : nullptr;
    if (!dpy)
        return false;
    auto named = [dpy](const char* name, bool& on) {
        Bool state = False;
        if (XkbGetNamedIndicator(dpy, XInternAtom(dpy, name, False), nullptr, &state, nullptr, nullptr))
            on = state;
    };
    named("Caps Lock", caps);
    named("Num Lock", num);
    return true;
#else
    Q_UNUSED(caps);
    Q_UNUSED(num);
    return false;
#endif
}

}  // namespace qv::dialogs
