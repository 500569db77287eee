// Toolbar whose buttons are found and dispatched by key, with 1-based places
// that count separators.
#pragma once

#include <QIcon>
#include <QString>
#include <QToolBar>
#include <vector>

class QAction;

namespace qv {

class KeyedToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit KeyedToolBar(const QString& name, QWidget* parent = nullptr);

    QAction* addButton(const QString& key, const QString& tooltip, const QIcon& icon,
                       bool enabled = true, bool checkable = false);
    QAction* addGap();
    QAction* button(const QString& key) const;  // nullptr when no button has that key
    QAction* place(int n) const;                 // 1-based, separators included
    int places() const { return int(m_places.size()); }
    // Clicks the button as the user would (nothing when it is disabled).
    void click(const QString& key);

signals:
    void buttonClick(const QString& key);

private:
    std::vector<QAction*> m_places;
};

}  // namespace qv
