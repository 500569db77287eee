// Tree control over QTreeWidget.
//
// Each node owns one item of a QTreeWidgetItem subclass that answers the view's
// data queries from the node itself (label, kind image, drop highlight), so an
// item stores nothing of its own. Siblings are also linked in the nodes, which
// keeps next/previous O(1) on very wide trees. Subtrees are dismantled bottom
// up without recursion, which keeps very deep trees off the stack.
#include "platform/tree/treectl.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace qv::tree {

namespace {
constexpr int kItemType = QTreeWidgetItem::UserType + 101;

int vbButtons(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton)
        r |= 1;
    if (b & Qt::RightButton)
        r |= 2;
    if (b & Qt::MiddleButton)
        r |= 4;
    return r;
}

int vbShift(Qt::KeyboardModifiers m)
{
    int r = 0;
    if (m & Qt::ShiftModifier)
        r |= 1;
    if (m & Qt::ControlModifier)
        r |= 2;
    if (m & Qt::AltModifier)
        r |= 4;
    return r;
}
}  // namespace

class TreeItem : public QTreeWidgetItem {
public:
    TreeItem() : QTreeWidgetItem(kItemType) { node.m_item = this; }
    TreeNode node;  // the node lives in its item

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
                return node.m_text;
            case Qt::DecorationRole: {
                const auto& icons = node.m_tree->m_icons;
                const int i = isSelected() ? node.m_selImage : node.m_image;
                if (i >= 1 && i <= int(icons.size()))
                    return icons[size_t(i - 1)];
                return {};
            }
            case Qt::BackgroundRole:
                if (node.m_tree->m_drop == &node)
                    return node.m_tree->m_view->palette().brush(QPalette::Highlight);
                return {};
            case Qt::ForegroundRole:
                if (node.m_tree->m_drop == &node)
                    return node.m_tree->m_view->palette().brush(QPalette::HighlightedText);
                return {};
            default:
                break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }
    void changed() { emitDataChanged(); }
};

class TreeWidget : public QTreeWidget {
public:
    explicit TreeWidget(TreeControl* c) : QTreeWidget(c), ctl(c) {}
    TreeControl* ctl;
    bool suppressClick = false;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QTreeWidget::mousePressEvent(e);
        ctl->viewMousePress(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!ctl->viewMouseMove(e))
            QTreeWidget::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (ctl->viewMouseRelease(e)) {
            setState(NoState);
            e->accept();
            return;
        }
        QTreeWidget::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QTreeWidget::mouseDoubleClickEvent(e);
        emit ctl->dblClick();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (ctl->m_dragging && e->key() == Qt::Key_Escape) {
            ctl->endDrag();
            e->accept();
            return;
        }
        QTreeWidget::keyPressEvent(e);
        const QString t = e->text();
        if (!t.isEmpty()) {
            e->accept();
            emit ctl->keyPress(int(t.at(0).unicode()));
        }
    }
};

static inline TreeNode* nodeOf(QTreeWidgetItem* it)
{
    return it ? &static_cast<TreeItem*>(it)->node : nullptr;
}

static inline void touch(TreeNode* n)
{
    if (n && n->item())
        static_cast<TreeItem*>(n->item())->changed();
}

// Items of a subtree, every parent before its children.
static void collect(QTreeWidgetItem* top, std::vector<QTreeWidgetItem*>& out)
{
    const size_t start = out.size();
    out.push_back(top);
    for (size_t i = start; i < out.size(); ++i) {
        QTreeWidgetItem* it = out[i];
        const int n = it->childCount();
        for (int c = 0; c < n; ++c)
            out.push_back(it->child(c));
    }
}

// ---- key index ----

static inline uint keyHash(const QString& k) { return uint(qHash(k, 0)); }

TreeNode* TreeControl::KeyIndex::find(const QString& key) const
{
    if (table.empty())
        return nullptr;
    const uint h = keyHash(key);
    const size_t mask = table.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
        const Slot& s = table[i];
        if (!s.node)
            return nullptr;
        if (s.hash == h && s.node->m_key == key)
            return s.node;
    }
}

void TreeControl::KeyIndex::insert(TreeNode* n)
{
    if ((size + 1) * 2 > table.size()) {
        std::vector<Slot> old(std::max<size_t>(64, table.size() * 2), Slot{nullptr, 0});
        old.swap(table);
        const size_t mask = table.size() - 1;
        for (const Slot& o : old) {
            if (!o.node)
                continue;
            size_t i = o.hash & mask;
            while (table[i].node)
                i = (i + 1) & mask;
            table[i] = o;
        }
    }
    const uint h = keyHash(n->m_key);
    const size_t mask = table.size() - 1;
    size_t i = h & mask;
    while (table[i].node)
        i = (i + 1) & mask;
    table[i] = Slot{n, h};
    ++size;
}

void TreeControl::KeyIndex::erase(TreeNode* n)
{
    if (table.empty())
        return;
    const size_t mask = table.size() - 1;
    size_t i = keyHash(n->m_key) & mask;
    while (table[i].node != n) {
        if (!table[i].node)
            return;
        i = (i + 1) & mask;
    }
    // Backward-shift deletion keeps probe runs unbroken without tombstones.
    for (size_t j = i;;) {
        table[i].node = nullptr;
        for (;;) {
            j = (j + 1) & mask;
            if (!table[j].node) {
                --size;
                return;
            }
            const size_t k = table[j].hash & mask;
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays)
                break;
        }
        table[i] = table[j];
        i = j;
    }
}

void TreeControl::KeyIndex::clear()
{
    std::vector<Slot>().swap(table);
    size = 0;
}

// ---- TreeNode ----

void TreeNode::setKey(const QString& k)
{
    if (k == m_key)
        return;
    auto& keys = m_tree->m_byKey;
    if (!k.isEmpty() && keys.find(k))
        return;
    if (!m_key.isEmpty())
        keys.erase(this);
    m_key = k;
    if (!m_key.isEmpty())
        keys.insert(this);
}

QString TreeNode::text() const { return m_text; }

void TreeNode::setText(const QString& t)
{
    m_text = t;
    touch(this);
}

void TreeNode::setImage(int i)
{
    m_image = i;
    touch(this);
}

bool TreeNode::expanded() const
{
    return m_item->treeWidget() ? m_item->isExpanded() : m_wantExpanded;
}

void TreeNode::setExpanded(bool on)
{
    if (m_item->treeWidget()) {
        m_item->setExpanded(on);
        return;
    }
    if (on && !m_wantExpanded)
        m_tree->m_pendingExpand.push_back(this);
    m_wantExpanded = on;
}

bool TreeNode::selected() const
{
    if (m_item->treeWidget())
        return m_item->isSelected();
    return m_tree->m_pendingSelect == this;
}

void TreeNode::setSelected(bool on)
{
    QTreeWidget* view = m_item->treeWidget();
    if (!view) {
        if (on)
            m_tree->m_pendingSelect = this;
        else if (m_tree->m_pendingSelect == this)
            m_tree->m_pendingSelect = nullptr;
        return;
    }
    if (!on) {
        m_item->setSelected(false);
        return;
    }
    // Expand from the top down: each expansion then lays out one level only.
    std::vector<QTreeWidgetItem*> up;
    for (QTreeWidgetItem* p = m_item->parent(); p; p = p->parent())
        up.push_back(p);
    for (auto it = up.rbegin(); it != up.rend(); ++it)
        if (!(*it)->isExpanded())
            (*it)->setExpanded(true);
    view->setCurrentItem(m_item);
    m_item->setSelected(true);
    if (view->isVisible())
        view->scrollToItem(m_item);
}

TreeNode* TreeNode::parent() const { return nodeOf(m_item->parent()); }

TreeNode* TreeNode::child() const { return nodeOf(m_item->child(0)); }

int TreeNode::children() const { return m_item->childCount(); }

TreeNode* TreeNode::next() const { return m_next; }

TreeNode* TreeNode::previous() const { return m_prev; }

TreeNode* TreeNode::firstSibling() const { return m_tree->firstChildOf(parent()); }

TreeNode* TreeNode::lastSibling() const { return m_tree->lastChildOf(parent()); }

bool TreeNode::setParent(TreeNode* newParent)
{
    if (!newParent || newParent->m_tree != m_tree)
        return false;
    for (TreeNode* p = newParent; p; p = p->parent())
        if (p == this)
            return false;
    TreeControl* t = m_tree;
    if (parent() == newParent && !m_prev)
        return true;  // already its first child

    // Taking the item out of the view forgets expansion and selection below it.
    std::vector<QTreeWidgetItem*> sub;
    std::vector<TreeNode*> wasExpanded;
    TreeNode* sel = nullptr;
    if (m_item->treeWidget()) {
        collect(m_item, sub);
        for (QTreeWidgetItem* it : sub) {
            if (it->isExpanded())
                wasExpanded.push_back(nodeOf(it));
            if (it->isSelected())
                sel = nodeOf(it);
        }
    }
    t->unlink(this);
    t->link(this, newParent, nullptr, t->firstChildOf(newParent));
    for (TreeNode* n : wasExpanded)
        n->setExpanded(true);
    if (sel)
        sel->setSelected(true);
    return true;
}

// ---- TreeControl ----

TreeControl::TreeControl(QWidget* parent) : QWidget(parent), m_view(new TreeWidget(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_view->setColumnCount(1);
    m_view->setHeaderHidden(true);
    m_view->setSortingEnabled(false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    m_view->setDragEnabled(false);
    m_view->setAcceptDrops(false);
    m_view->setIconSize(QSize(16, 16));
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    m_view->setFont(f);
    m_view->viewport()->setMouseTracking(true);
    connect(m_view, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) {
        if (TreeNode* n = nodeFor(it))
            emit nodeClick(n);
    });
}

TreeControl::~TreeControl()
{
    // QTreeWidget deletes its items recursively; take them apart first.
    clear();
}

TreeNode* TreeControl::firstChildOf(TreeNode* parent) const
{
    return parent ? nodeOf(parent->m_item->child(0)) : m_firstRoot;
}

TreeNode* TreeControl::lastChildOf(TreeNode* parent) const
{
    if (!parent)
        return m_lastRoot;
    const int n = parent->m_item->childCount();
    return n ? nodeOf(parent->m_item->child(n - 1)) : nullptr;
}

static int rowIn(QTreeWidget* view, QTreeWidgetItem* parent, QTreeWidgetItem* it)
{
    if (it->treeWidget())
        return view->indexFromItem(it).row();
    return parent ? parent->indexOfChild(it) : -1;
}

void TreeControl::link(TreeNode* n, TreeNode* parent, TreeNode* prev, TreeNode* next)
{
    n->m_prev = prev;
    n->m_next = next;
    if (prev)
        prev->m_next = n;
    else if (!parent)
        m_firstRoot = n;
    if (next)
        next->m_prev = n;
    else if (!parent)
        m_lastRoot = n;

    QTreeWidgetItem* it = n->m_item;
    if (parent) {
        QTreeWidgetItem* p = parent->m_item;
        const int row = !next ? p->childCount() : !prev ? 0 : rowIn(m_view, p, next->m_item);
        p->insertChild(row, it);
        return;
    }
    // Root level. While building, new root-level items wait to be attached
    // at the end, after the ones already in the view.
    const bool nextPending = next && !next->m_item->treeWidget();
    if (m_building && (!next || nextPending)) {
        if (!next)
            m_pendingTop.push_back(it);
        else
            m_pendingTop.insert(std::find(m_pendingTop.begin(), m_pendingTop.end(), next->m_item), it);
        return;
    }
    const int row = !next ? m_view->topLevelItemCount() : !prev ? 0 : rowIn(m_view, nullptr, next->m_item);
    m_view->insertTopLevelItem(row, it);
}

void TreeControl::unlink(TreeNode* n)
{
    QTreeWidgetItem* it = n->m_item;
    QTreeWidgetItem* p = it->parent();
    if (n->m_prev)
        n->m_prev->m_next = n->m_next;
    else if (!p)
        m_firstRoot = n->m_next;
    if (n->m_next)
        n->m_next->m_prev = n->m_prev;
    else if (!p)
        m_lastRoot = n->m_prev;
    n->m_prev = n->m_next = nullptr;

    if (p) {
        p->takeChild(rowIn(m_view, p, it));
    } else if (it->treeWidget()) {
        m_view->takeTopLevelItem(rowIn(m_view, nullptr, it));
    } else {
        auto pos = std::find(m_pendingTop.begin(), m_pendingTop.end(), it);
        if (pos != m_pendingTop.end())
            m_pendingTop.erase(pos);
    }
}

// Deletes subtrees of items that are in no view, leaves first.
static void destroyItems(std::vector<QTreeWidgetItem*>& tops)
{
    std::vector<QTreeWidgetItem*> all;
    for (QTreeWidgetItem* top : tops)
        collect(top, all);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->childCount()) {
            const QList<QTreeWidgetItem*> kids = (*it)->takeChildren();
            qDeleteAll(kids);
        }
    }
    qDeleteAll(tops);
}

void TreeControl::destroyDetached(QTreeWidgetItem* top)
{
    std::vector<QTreeWidgetItem*> tops{top};
    destroyItems(tops);
}

void TreeControl::forget(TreeNode* n)
{
    if (!n->m_key.isEmpty())
        m_byKey.erase(n);
    if (m_drop == n)
        m_drop = nullptr;
    if (m_pendingSelect == n)
        m_pendingSelect = nullptr;
    if (n->m_wantExpanded)
        m_pendingExpand.erase(std::remove(m_pendingExpand.begin(), m_pendingExpand.end(), n),
                              m_pendingExpand.end());
}

// Closes the gaps left by removed nodes (index 0) from position `from` on.
void TreeControl::renumber(int from)
{
    size_t j = size_t(from);
    for (size_t i = size_t(from); i < m_nodes.size(); ++i) {
        TreeNode* n = m_nodes[i];
        if (n->m_index == 0)
            continue;
        m_nodes[j] = n;
        n->m_index = int(j) + 1;
        ++j;
    }
    m_nodes.resize(j);
}

TreeNode* TreeControl::add(TreeNode* relative, Relationship rel, const QString& key,
                           const QString& text, int image, int selectedImage)
{
    if (relative && relative->m_tree != this)
        return nullptr;
    if (!key.isEmpty() && m_byKey.find(key))
        return nullptr;
    TreeNode* parent = nullptr;
    TreeNode* prev = nullptr;
    TreeNode* next = nullptr;
    if (!relative) {
        prev = m_lastRoot;
    } else {
        switch (rel) {
        case tvwChild:
            parent = relative;
            prev = lastChildOf(relative);
            break;
        case tvwNext:
            parent = relative->parent();
            prev = relative;
            next = relative->m_next;
            break;
        case tvwPrevious:
            parent = relative->parent();
            prev = relative->m_prev;
            next = relative;
            break;
        case tvwFirst:
            parent = relative->parent();
            next = firstChildOf(parent);
            break;
        case tvwLast:
            parent = relative->parent();
            prev = lastChildOf(parent);
            break;
        default:
            return nullptr;
        }
    }
    auto* item = new TreeItem;
    TreeNode* n = &item->node;
    n->m_tree = this;
    n->m_key = key;
    n->m_text = text;
    n->m_image = image;
    n->m_selImage = selectedImage;
    link(n, parent, prev, next);
    m_nodes.push_back(n);
    n->m_index = int(m_nodes.size());
    if (!key.isEmpty())
        m_byKey.insert(n);
    return n;
}

TreeNode* TreeControl::add(const QString& relativeKey, Relationship rel, const QString& key,
                           const QString& text, int image, int selectedImage)
{
    TreeNode* relative = nullptr;
    if (!relativeKey.isEmpty()) {
        relative = item(relativeKey);
        if (!relative)
            return nullptr;
    }
    return add(relative, rel, key, text, image, selectedImage);
}

bool TreeControl::remove(int index) { return remove(item(index)); }

bool TreeControl::remove(const QString& key) { return remove(item(key)); }

bool TreeControl::remove(TreeNode* node)
{
    if (!node || node->m_tree != this)
        return false;
    std::vector<QTreeWidgetItem*> sub;
    collect(node->m_item, sub);
    unlink(node);  // one view update for the whole subtree
    int from = node->m_index - 1;
    for (QTreeWidgetItem* it : sub) {
        TreeNode* n = nodeOf(it);
        forget(n);
        from = std::min(from, n->m_index - 1);
        n->m_index = 0;
    }
    renumber(from);
    destroyDetached(node->m_item);  // deletes the nodes with their items
    return true;
}

void TreeControl::clear()
{
    endDrag();
    // No expanded indexes left for the model to walk while rows go.
    m_view->collapseAll();
    std::vector<QTreeWidgetItem*> loose;
    const int tops = m_view->topLevelItemCount();
    for (int i = 0; i < tops; ++i) {
        QTreeWidgetItem* top = m_view->topLevelItem(i);
        if (top->childCount()) {
            const QList<QTreeWidgetItem*> kids = top->takeChildren();
            loose.insert(loose.end(), kids.begin(), kids.end());
        }
    }
    m_view->clear();  // top-level items, childless by now
    loose.insert(loose.end(), m_pendingTop.begin(), m_pendingTop.end());
    m_pendingTop.clear();
    destroyItems(loose);
    m_nodes.clear();
    m_nodes.shrink_to_fit();
    m_byKey.clear();
    m_pendingExpand.clear();
    m_pendingSelect = nullptr;
    m_drop = nullptr;
    m_firstRoot = m_lastRoot = nullptr;
}

TreeNode* TreeControl::item(int index) const
{
    if (index < 1 || index > count())
        return nullptr;
    return m_nodes[size_t(index - 1)];
}

TreeNode* TreeControl::item(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    return m_byKey.find(key);
}

TreeNode* TreeControl::selectedItem() const
{
    if (m_pendingSelect)
        return m_pendingSelect;
    const QList<QTreeWidgetItem*> sel = m_view->selectedItems();
    return sel.isEmpty() ? nullptr : nodeFor(sel.first());
}

void TreeControl::setSelectedItem(TreeNode* n)
{
    if (n && n->m_tree == this) {
        n->setSelected(true);
    } else if (!n) {
        m_pendingSelect = nullptr;
        m_view->clearSelection();
    }
}

TreeNode* TreeControl::nodeFor(QTreeWidgetItem* it) const
{
    if (!it || it->type() != kItemType)
        return nullptr;
    TreeNode* n = &static_cast<TreeItem*>(it)->node;
    return n->m_tree == this ? n : nullptr;
}

TreeNode* TreeControl::hitTest(int x, int y) const { return nodeFor(m_view->itemAt(x, y)); }

void TreeControl::setDropHighlight(TreeNode* n)
{
    if (n && n->m_tree != this)
        n = nullptr;
    if (n == m_drop)
        return;
    TreeNode* old = m_drop;
    m_drop = n;
    touch(old);
    touch(n);
}

QPixmap TreeControl::createDragImage(TreeNode* n) const
{
    if (!n || n->m_tree != this)
        return {};
    const QFontMetrics fm(m_view->font());
    const QString label = fm.elidedText(n->m_text.left(512).simplified(), Qt::ElideRight, 300);
    const int iconW = 16;
    const int h = std::max(iconW, fm.height()) + 2;
    const int w = iconW + 4 + fm.horizontalAdvance(label) + 4;
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const int img = n->m_image;
    if (img >= 1 && img <= int(m_icons.size()))
        m_icons[size_t(img - 1)].paint(&p, QRect(1, (h - iconW) / 2, iconW, iconW));
    p.setFont(m_view->font());
    p.setPen(m_view->palette().color(QPalette::Text));
    p.drawText(QRect(iconW + 4, 0, w - iconW - 4, h), Qt::AlignVCenter | Qt::AlignLeft, label);
    return pm;
}

void TreeControl::setImages(const std::vector<QIcon>& icons)
{
    m_icons = icons;
    m_view->viewport()->update();
}

void TreeControl::beginBuild() { ++m_building; }

void TreeControl::endBuild()
{
    if (m_building == 0 || --m_building > 0)
        return;
    if (!m_pendingTop.empty()) {
        const QList<QTreeWidgetItem*> tops(m_pendingTop.begin(), m_pendingTop.end());
        m_pendingTop.clear();
        m_view->addTopLevelItems(tops);  // one insertion for the whole build
    }
    const std::vector<TreeNode*> expand = std::move(m_pendingExpand);
    m_pendingExpand.clear();
    for (TreeNode* n : expand) {
        if (n->m_wantExpanded) {
            n->m_wantExpanded = false;
            if (n->m_item->treeWidget())
                n->m_item->setExpanded(true);
        }
    }
    if (TreeNode* s = m_pendingSelect) {
        m_pendingSelect = nullptr;
        s->setSelected(true);
    }
}

void TreeControl::setDragIcon(const QPixmap& icon)
{
    m_dragIcon = icon;
    if (m_dragging && !m_dragIcon.isNull())
        m_view->viewport()->setCursor(QCursor(m_dragIcon));
}

void TreeControl::beginDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    m_dragInside = false;
    if (!m_dragIcon.isNull())
        m_view->viewport()->setCursor(QCursor(m_dragIcon));
}

void TreeControl::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_dragInside = false;
    m_view->viewport()->unsetCursor();
}

void TreeControl::viewMousePress(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    emit mouseDown(vbButtons(e->button()), vbShift(e->modifiers()), p.x(), p.y());
}

bool TreeControl::viewMouseMove(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (!m_dragging) {
        emit mouseMove(vbButtons(e->buttons()), vbShift(e->modifiers()), p.x(), p.y());
        if (!m_dragging)
            return false;
    }
    // Drag states: 0 enter, 1 leave, 2 over.
    if (m_view->viewport()->rect().contains(p)) {
        const int state = m_dragInside ? 2 : 0;
        m_dragInside = true;
        emit dragOver(this, p.x(), p.y(), state);
    } else if (m_dragInside) {
        m_dragInside = false;
        emit dragOver(this, p.x(), p.y(), 1);
    }
    return true;
}

bool TreeControl::viewMouseRelease(QMouseEvent* e)
{
    if (!m_dragging)
        return false;
    const QPoint p = e->position().toPoint();
    const bool inside = m_view->viewport()->rect().contains(p);
    endDrag();
    if (inside)
        emit dragDrop(this, p.x(), p.y());
    return true;
}

bool TreeControl::eventFilter(QObject* o, QEvent* e) { return QWidget::eventFilter(o, e); }

}  // namespace qv::tree
