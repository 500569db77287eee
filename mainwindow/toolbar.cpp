/*
 * Buttons and gaps go into one list in the order they are added, and that list serves lookup by
 * key and by position. A user's press and click() both end in the action's triggered signal, which
 * sends buttonClick with the key.
 */
#include "mainwindow/toolbar.h"

#include <QAction>

namespace qv {

KeyedToolBar::KeyedToolBar(const QString& name, QWidget* parent) : QToolBar(parent)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    // Compact, so a page's toolbar and its main control fit the tab strip's fixed margin.
    setStyleSheet("QToolBar { border: 0; padding: 0; spacing: 1px; }"
                  "QToolButton { padding: 0; margin: 0; border: 0; }"
                  // Without a border a pressed (checked) button needs a ground of its own.
                  "QToolButton:checked { background-color: palette(mid); border-radius: 2px; }");
    setFixedHeight(19);
}

QAction* KeyedToolBar::addButton(const QString& key, const QString& tooltip, const QIcon& icon,
                                 bool enabled, bool checkable)
{
    QAction* a = addAction(icon, tooltip);
    a->setObjectName(key);
    a->setData(key);
    a->setToolTip(tooltip);
    a->setEnabled(enabled);
    a->setCheckable(checkable);
    // The lambda holds its own copy of the key, so changing the action's data later affects
    // button() but not this signal.
    connect(a, &QAction::triggered, this, [this, key] { emit buttonClick(key); });
    m_places.push_back(a);
    return a;
}

QAction* KeyedToolBar::addGap()
{
    QAction* a = addSeparator();
    m_places.push_back(a);
    return a;
}

QAction* KeyedToolBar::button(const QString& key) const
{
    // Separators carry no key, so an empty key would match one if they weren't skipped. With
    // duplicate keys the first added wins.
    for (QAction* a : m_places)
        if (!a->isSeparator() && a->data().toString() == key)
            return a;
    return nullptr;
}

QAction* KeyedToolBar::place(int n) const
{
    // With three places, 1 to 3 are valid; 0 and 4 give nullptr.
    if (n < 1 || n > int(m_places.size()))
        return nullptr;
    return m_places[size_t(n - 1)];
}

void KeyedToolBar::click(const QString& key)
{
    // An unknown key does nothing. A checkable button flips its state before buttonClick goes out.
    if (QAction* a = button(key); a && a->isEnabled())
        a->trigger();
}

}  // namespace qv
