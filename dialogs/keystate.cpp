#include "dialogs/keystate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

namespace qv::dialogs {

// The lock indicators as the X server keeps them; false where it cannot tell.
bool readIndicators(bool& caps, bool& num);

namespace {
bool g_caps = false;
bool g_num = false;
bool g_insert = false;

QLabel* panel(QStatusBar* bar, const QString& text, const char* name)
{
    auto* l = new QLabel(text, bar);
    l->setObjectName(QLatin1String(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("CAPS")) + 12);
    bar->addPermanentWidget(l);
    return l;
}
}  // namespace

KeyStateBar::KeyStateBar(QWidget* parent) : QStatusBar(parent)
{
    capsPanel = panel(this, QStringLiteral("CAPS"), "sbrCaps");
    numPanel = panel(this, QStringLiteral("NUM"), "sbrNum");
    insPanel = panel(this, QStringLiteral("INS"), "sbrIns");
    qApp->installEventFilter(this);
    refresh();
}

KeyStateBar::~KeyStateBar()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyStateBar::capsLock() { return g_caps; }
bool KeyStateBar::numLock() { return g_num; }
bool KeyStateBar::insertOn() { return g_insert; }

void KeyStateBar::refresh()
{
    readIndicators(g_caps, g_num);
    capsPanel->setEnabled(g_caps);
    numPanel->setEnabled(g_num);
    insPanel->setEnabled(g_insert);
}

bool KeyStateBar::eventFilter(QObject* watched, QEvent* e)
{
    // Every key event reaches the application object once per widget it passes; act on
    // the first, the one sent to the focus widget's window.
    if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType()
        && static_cast<QWidget*>(watched) == QApplication::focusWidget()) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress && !k->isAutoRepeat()) {
            bool caps = g_caps, num = g_num;
            if (!readIndicators(caps, num)) {
                // No indicators to read: follow the lock keys themselves.
                if (k->key() == Qt::Key_CapsLock)
                    g_caps = !g_caps;
                if (k->key() == Qt::Key_NumLock)
                    g_num = !g_num;
            }
            if (k->key() == Qt::Key_Insert)
                g_insert = !g_insert;
        }
        refresh();
    }
    return QStatusBar::eventFilter(watched, e);
}

}  // namespace qv::dialogs
