// Tree control: a QTreeView over a model whose rows are the nodes.
//
// Nodes live in aligned chunks whose first slot names the owning control, so a
// node finds its tree without storing it. Each node keeps its children in an
// array and its own row among its siblings, which keeps the model's
// index/parent queries and next/previous O(1) on very wide trees. Subtrees are
// walked with explicit lists, never by recursion, which keeps very deep trees
// off the stack.
#include "platform/tree/treectl.h"

#include <QHeaderView>

#include <QAbstractItemModel>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace qv::tree {

namespace {

constexpr size_t kChunkBytes = size_t(1) << 18;
// The first slot of a chunk holds the owning control.
constexpr size_t kPerChunk = kChunkBytes / sizeof(TreeNode) - 1;
// The deepest level Expand opens.
constexpr int kDeepestOpen = 10000;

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

// "<decimal number without leading zeros><1..255 underscores>".
bool parseKey(const QString& k, quint32& num, quint8& under)
{
    const QChar* s = k.constData();
    const qsizetype n = k.size();
    qsizetype i = 0;
    quint64 v = 0;
    while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
        v = v * 10 + (s[i].unicode() - '0');
        if (v > 0xffffffffu)
            return false;
        ++i;
    }
    if (i == 0 || (i > 1 && s[0].unicode() == '0'))
        return false;
    const qsizetype u = n - i;
    if (u < 1 || u > 255)
        return false;
    for (; i < n; ++i)
        if (s[i].unicode() != '_')
            return false;
    num = quint32(v);
    under = quint8(u);
    return true;
}

inline quint64 packKey(quint32 num, quint8 under) { return quint64(num) | (quint64(under) << 32); }

}  // namespace

static_assert(sizeof(TreeNode) <= 48, "a node is meant to stay small");

class TreeModel final : public QAbstractItemModel {
public:
    explicit TreeModel(TreeControl* c) : QAbstractItemModel(c), ctl(c) {}
    TreeControl* ctl;

    TreeNode* nodeAt(const QModelIndex& i) const
    {
        return i.isValid() ? static_cast<TreeNode*>(i.internalPointer()) : &ctl->m_root;
    }
    QModelIndex indexOf(const TreeNode* n) const
    {
        if (!n || (n->m_flags & TreeNode::kRoot))
            return {};
        return createIndex(n->m_row, 0, const_cast<TreeNode*>(n));
    }
    void changed(const TreeNode* n)
    {
        ctl->flushBranch();
        const QModelIndex i = indexOf(n);
        emit dataChanged(i, i);
    }

    // A deferred node's rows count as always there: its children are made when asked for,
    // without telling the view.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        TreeNode* p = nodeAt(parent);
        ctl->makeChildren(p);
        if (column != 0 || row < 0 || row >= p->m_nKids)
            return {};
        return createIndex(row, 0, p->m_kids[row]);
    }
    QModelIndex parent(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return {};
        return indexOf(static_cast<TreeNode*>(i.internalPointer())->m_parent);
    }
    int rowCount(const QModelIndex& parent) const override
    {
        if (parent.column() > 0)
            return 0;
        TreeNode* p = nodeAt(parent);
        ctl->makeChildren(p);
        return p->m_nKids;
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    // The expand mark of a node whose children are not made yet makes none of them.
    bool hasChildren(const QModelIndex& parent) const override
    {
        if (parent.column() > 0)
            return false;
        const TreeNode* p = nodeAt(parent);
        return p->m_nKids > 0 || (p->m_flags & TreeNode::kDeferred);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        // A leaf tells the view so: the view then keeps no expansion record for it
        // (the node keeps its own, below), which makes expanding large trees cheaper.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const TreeNode* n = static_cast<const TreeNode*>(i.internalPointer());
        if (!n->m_nKids && !(n->m_flags & TreeNode::kDeferred))
            f |= Qt::ItemNeverHasChildren;
        return f;
    }
    QVariant data(const QModelIndex& i, int role) const override;

private:
    friend class TreeControl;
    friend class TreeNode;
};

class TreeViewWidget : public QTreeView {
public:
    explicit TreeViewWidget(TreeControl* c) : QTreeView(c), ctl(c) {}
    TreeControl* ctl;
    // Expansions made after this only store their state; one layout follows.
    void deferLayout() { scheduleDelayedItemsLayout(); }

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        QTreeView::mousePressEvent(e);
        ctl->viewMousePress(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!ctl->viewMouseMove(e))
            QTreeView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (ctl->viewMouseRelease(e)) {
            setState(NoState);
            e->accept();
            return;
        }
        QTreeView::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        QTreeView::mouseDoubleClickEvent(e);
        emit ctl->dblClick();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (ctl->m_dragging && e->key() == Qt::Key_Escape) {
            // A cancelled drag drops nowhere: no target stays marked.
            ctl->endDrag();
            ctl->setDropHighlight(nullptr);
            e->accept();
            return;
        }
        QTreeView::keyPressEvent(e);
        const QString t = e->text();
        if (!t.isEmpty()) {
            e->accept();
            emit ctl->keyPress(int(t.at(0).unicode()));
        }
    }
};

namespace {
// What a row shows of its text: line ends and tabs as blanks, and no more than a row can
// show (a label of millions of characters is laid out only as far as this).
constexpr qsizetype kShownChars = 2000;
QString shownText(const QString& text, bool oneLine)
{
    QString out = text.size() > kShownChars ? text.left(kShownChars) + QChar(0x2026) : text;
    if (oneLine)
        for (QChar& c : out)
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
                c = QLatin1Char(' ');
    return out;
}
}  // namespace

QVariant TreeModel::data(const QModelIndex& i, int role) const
{
    if (!i.isValid() || i.column() != 0)
        return {};
    const TreeNode* n = static_cast<const TreeNode*>(i.internalPointer());
    switch (role) {
    case Qt::DisplayRole:
        return shownText(n->text(), true);
    case Qt::ToolTipRole:
        // The whole label, as far as a tip can show it, with its own line ends.
    {
        const QString text = n->text();
        return text.isEmpty() ? QVariant() : QVariant(shownText(text, false));
    }
    case Qt::DecorationRole: {
        const auto& icons = ctl->m_icons;
        const bool sel = ctl->m_view->selectionModel()->isSelected(i);
        const int img = sel ? n->m_selImage : n->m_image;
        if (img >= 1 && img <= int(icons.size()))
            return icons[size_t(img - 1)];
        return {};
    }
    case Qt::BackgroundRole:
        if (ctl->m_drop == n)
            return ctl->m_view->palette().brush(QPalette::Highlight);
        return {};
    case Qt::ForegroundRole:
        if (ctl->m_drop == n)
            return ctl->m_view->palette().brush(QPalette::HighlightedText);
        return {};
    default:
        return {};
    }
}

// ---- key index ----

TreeNode* TreeControl::KeyIndex::find(const QString& key) const
{
    quint32 num;
    quint8 under;
    if (!parseKey(key, num, under))
        return byStr.value(key, nullptr);
    return findNum(num, under);
}

void TreeControl::KeyIndex::insert(TreeNode* n, const QString& key)
{
    quint32 num;
    quint8 under;
    if (parseKey(key, num, under))
        insertNum(n, num, under);
    else
        insertStr(n, key);
}

TreeNode* TreeControl::KeyIndex::findNum(quint32 num, quint8 under) const
{
    if (num >= base && num - base < dense.size()) {
        TreeNode* n = dense[num - base];
        if (n && n->m_under == under)
            return n;
    }
    return byNum.isEmpty() ? nullptr : byNum.value(packKey(num, under), nullptr);
}

void TreeControl::KeyIndex::insertStr(TreeNode* n, const QString& key)
{
    n->m_flags = quint8((n->m_flags & ~TreeNode::kNoKey) | TreeNode::kStrKey);
    byStr.insert(key, n);
    strOf.insert(n, key);
}

void TreeControl::KeyIndex::insertNum(TreeNode* n, quint32 num, quint8 under)
{
    n->m_flags &= quint8(~(TreeNode::kNoKey | TreeNode::kStrKey));
    n->m_keyNum = num;
    n->m_under = under;
    if (num >= base && num - base < dense.size()) {
        TreeNode*& slot = dense[num - base];
        if (!slot) {
            slot = n;
            ++denseLive;
            return;
        }
    } else if (num >= base && num - base == dense.size()) {
        dense.push_back(n);
        ++denseLive;
        return;
    } else if (denseLive <= 16) {
        // A new run starts (keys keep counting across rebuilds): the few
        // entries of the old one move to the hash.
        for (TreeNode* d : dense)
            if (d)
                byNum.insert(packKey(d->m_keyNum, d->m_under), d);
        dense.clear();
        base = num;
        dense.push_back(n);
        denseLive = 1;
        return;
    }
    byNum.insert(packKey(num, under), n);
}

bool TreeControl::KeyIndex::reserveRun(quint32 first, size_t n)
{
    if (!dense.empty() && first >= base && first - base == dense.size()) {
        dense.resize(dense.size() + n);
        return true;
    }
    if (denseLive > 16)
        return false;
    for (TreeNode* d : dense)
        if (d)
            byNum.insert(packKey(d->m_keyNum, d->m_under), d);
    dense.assign(n, nullptr);
    base = first;
    denseLive = 0;
    return true;
}

void TreeControl::KeyIndex::erase(TreeNode* n)
{
    if (n->m_flags & TreeNode::kNoKey)
        return;
    if (n->m_flags & TreeNode::kStrKey) {
        byStr.remove(strOf.take(n));
    } else {
        const quint32 num = n->m_keyNum;
        if (num >= base && num - base < dense.size() && dense[num - base] == n) {
            dense[num - base] = nullptr;
            if (--denseLive == 0)
                dense.clear();
        } else {
            byNum.remove(packKey(num, n->m_under));
        }
    }
    n->m_flags = quint8((n->m_flags & ~TreeNode::kStrKey) | TreeNode::kNoKey);
}

void TreeControl::KeyIndex::clear()
{
    std::vector<TreeNode*>().swap(dense);
    base = 0;
    denseLive = 0;
    byNum = {};
    byStr = {};
    strOf = {};
}

// ---- TreeNode ----

TreeNode::~TreeNode() { std::free(m_kids); }

TreeControl* TreeNode::tree() const
{
    return *reinterpret_cast<TreeControl* const*>(reinterpret_cast<uintptr_t>(this) &
                                                  ~uintptr_t(kChunkBytes - 1));
}

QModelIndex TreeNode::modelIndex() const { return tree()->m_model->indexOf(this); }

QString TreeNode::key() const
{
    if (m_flags & kNoKey)
        return QString();
    if (m_flags & kStrKey)
        return tree()->m_keys.strOf.value(this);
    return QString::number(m_keyNum) + QString(m_under, QLatin1Char('_'));
}

void TreeNode::setKey(const QString& k)
{
    if (k == key())
        return;
    tree()->makeAll();
    auto& keys = tree()->m_keys;
    if (!k.isEmpty() && keys.find(k))
        return;
    keys.erase(this);
    if (!k.isEmpty())
        keys.insert(this, k);
}

QString TreeControl::textOf(const TreeNode* n) const
{
    if (n->m_textLen == Texts::kLong)
        return m_texts.longs.value(n);
    if (n->m_textLen == 0)
        return QString();
    const QChar* p = m_texts.blocks[n->m_textAt >> Texts::kShift].get() + (n->m_textAt & (Texts::kBlockChars - 1));
    return QString(p, qsizetype(n->m_textLen));
}

void TreeControl::storeText(TreeNode* n, const QString& t)
{
    if (n->m_textLen == Texts::kLong)
        m_texts.longs.remove(n);
    n->m_textLen = 0;
    if (t.isEmpty())
        return;
    // Offsets are 32 bits: past 4096 blocks a label is kept by node as a long one.
    if (quint32(t.size()) > Texts::kShortest ||
        (m_texts.blocks.size() >= (size_t(1) << (32 - Texts::kShift)) &&
         m_texts.used + quint32(t.size()) > Texts::kBlockChars)) {
        m_texts.longs.insert(n, t);
        n->m_textLen = Texts::kLong;
        return;
    }
    if (m_texts.blocks.empty() || m_texts.used + quint32(t.size()) > Texts::kBlockChars) {
        m_texts.blocks.push_back(std::make_unique<QChar[]>(Texts::kBlockChars));
        m_texts.used = 0;
    }
    std::memcpy(m_texts.blocks.back().get() + m_texts.used, t.constData(), size_t(t.size()) * sizeof(QChar));
    n->m_textAt = (quint32(m_texts.blocks.size() - 1) << Texts::kShift) | m_texts.used;
    n->m_textLen = quint32(t.size());
    m_texts.used += quint32(t.size());
}

QString TreeNode::text() const
{
    if (!(m_flags & kLazyText))
        return tree()->textOf(this);
    const TreeControl* t = tree();
    return t->m_labelSource ? t->m_labelSource(this) : QString();
}

void TreeNode::setText(const QString& t)
{
    if (m_flags & kLazyText) {
        m_flags &= quint8(~kLazyText);
        --tree()->m_lazyLabels;
    }
    tree()->storeText(this, t);
    if (!tree()->m_building)
        tree()->m_model->changed(this);
}

void TreeNode::setImage(int i)
{
    m_image = qint16(i);
    if (!tree()->m_building)
        tree()->m_model->changed(this);
}

TreeNode* TreeNode::child() const
{
    if (m_flags & kDeferred)
        tree()->makeChildren(const_cast<TreeNode*>(this));
    return m_nKids ? m_kids[0] : nullptr;
}

int TreeNode::children() const
{
    if (m_flags & kDeferred)
        tree()->makeChildren(const_cast<TreeNode*>(this));
    return m_nKids;
}

TreeNode* TreeNode::next() const
{
    return m_row + 1 < m_parent->m_nKids ? m_parent->m_kids[m_row + 1] : nullptr;
}

bool TreeNode::expanded() const
{
    const TreeControl* t = tree();
    if (t->m_building || !m_nKids)
        return m_flags & kWantExpanded;
    return t->m_view->isExpanded(modelIndex());
}

void TreeNode::setExpanded(bool on)
{
    TreeControl* t = tree();
    t->flushBranch();
    if (on)
        t->makeChildren(this);
    // A leaf keeps its state itself: it shows once the leaf has children.
    if (t->m_building || !m_nKids) {
        m_flags = quint8(on ? (m_flags | kWantExpanded) : (m_flags & ~kWantExpanded));
        return;
    }
    t->m_view->setExpanded(modelIndex(), on);
}

bool TreeNode::selected() const
{
    const TreeControl* t = tree();
    if (t->m_building)
        return t->m_pendingSelect == this;
    return t->m_view->selectionModel()->isSelected(modelIndex());
}

void TreeNode::setSelected(bool on)
{
    TreeControl* t = tree();
    if (t->m_building) {
        if (on)
            t->m_pendingSelect = this;
        else if (t->m_pendingSelect == this)
            t->m_pendingSelect = nullptr;
        return;
    }
    t->flushBranch();
    QTreeView* view = t->m_view;
    const QModelIndex i = modelIndex();
    if (!on) {
        view->selectionModel()->select(i, QItemSelectionModel::Deselect);
        return;
    }
    t->expandAncestors(this);
    view->setCurrentIndex(i);
    view->selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
    if (view->isVisible())
        view->scrollTo(i);
}

bool TreeNode::setParent(TreeNode* newParent)
{
    TreeControl* t = tree();
    if (!newParent || newParent->tree() != t)
        return false;
    t->makeAll();
    for (const TreeNode* p = newParent; !(p->m_flags & kRoot); p = p->m_parent)
        if (p == this)
            return false;
    if (m_parent == newParent && m_row == 0)
        return true;  // already its first child
    // A move keeps the view's expansion and selection, which follow the rows.
    const bool notify = !t->m_building;
    t->flushBranch();
    if (notify && m_parent != newParent)
        t->leavingLastChild(m_parent);
    TreeNode* opening = notify ? t->opensWithChild(newParent) : nullptr;
    if (notify)
        t->m_model->beginMoveRows(t->m_model->indexOf(m_parent), m_row, m_row,
                                  t->m_model->indexOf(newParent), 0);
    t->takeKid(this);
    t->insertKid(newParent, 0, this);
    if (notify)
        t->m_model->endMoveRows();
    t->open(opening);
    return true;
}

// ---- TreeControl ----

TreeControl::TreeControl(QWidget* parent)
    : QWidget(parent), m_model(new TreeModel(this)), m_view(new TreeViewWidget(this))
{
    m_root.m_flags = TreeNode::kRoot | TreeNode::kNoKey;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_view->setModel(m_model);
    m_view->setHeaderHidden(true);
    m_view->setSortingEnabled(false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    m_view->setDragEnabled(false);
    m_view->setAcceptDrops(false);
    m_view->setIconSize(QSize(16, 16));
    // A long label gets a horizontal scroll bar, not an ellipsis.
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->header()->setStretchLastSection(false);
    m_view->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    m_view->setFont(f);
    m_view->viewport()->setMouseTracking(true);
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (TreeNode* n = nodeFor(i))
            emit nodeClick(n);
    });
}

TreeControl::~TreeControl()
{
    delete m_view;  // no view left to ask the model while the nodes go
    m_view = nullptr;
    m_keys.clear();
    freeAll();
}

QTreeView* TreeControl::widget() const { return m_view; }

TreeNode* TreeControl::newNode()
{
    void* at;
    if (m_freeList) {
        at = m_freeList;
        m_freeList = *reinterpret_cast<TreeNode**>(at);
    } else {
        if (m_bump == m_bumpEnd) {
            void* c = std::aligned_alloc(kChunkBytes, kChunkBytes);
            if (!c)
                throw std::bad_alloc();
            *static_cast<TreeControl**>(c) = this;
            m_chunks.push_back(c);
            m_bump = reinterpret_cast<TreeNode*>(static_cast<char*>(c) + sizeof(TreeNode));
            m_bumpEnd = m_bump + kPerChunk;
        }
        at = m_bump++;
    }
    return new (at) TreeNode;
}

void TreeControl::freeNode(TreeNode* n)
{
    if (n->m_textLen == Texts::kLong)
        m_texts.longs.remove(n);
    n->~TreeNode();
    *reinterpret_cast<TreeNode**>(static_cast<void*>(n)) = m_freeList;
    m_freeList = n;
}

void TreeControl::freeAll()
{
    for (TreeNode* n : m_nodes)
        if (n)
            n->~TreeNode();
    std::vector<TreeNode*>().swap(m_nodes);
    for (void* c : m_chunks)
        std::free(c);
    std::vector<void*>().swap(m_chunks);
    m_freeList = m_bump = m_bumpEnd = nullptr;
    m_texts = Texts{};
    m_lazyLabels = 0;
    m_deferTop = nullptr;
    m_deferred = 0;
    std::free(m_root.m_kids);
    m_root.m_kids = nullptr;
    m_root.m_nKids = 0;
    m_drop = nullptr;
    m_pendingSelect = nullptr;
    for (TreeNode** slot : m_tracked)
        *slot = nullptr;
}

void TreeControl::insertKid(TreeNode* parent, int row, TreeNode* n)
{
    const int cnt = parent->m_nKids;
    if ((cnt & (cnt - 1)) == 0) {  // 0 or a power of two: the array is full
        const size_t cap = cnt ? size_t(cnt) * 2 : 1;
        void* p = std::realloc(parent->m_kids, cap * sizeof(TreeNode*));
        if (!p)
            throw std::bad_alloc();
        parent->m_kids = static_cast<TreeNode**>(p);
    }
    TreeNode** kids = parent->m_kids;
    if (row < cnt) {
        std::memmove(kids + row + 1, kids + row, size_t(cnt - row) * sizeof(TreeNode*));
        for (int i = row + 1; i <= cnt; ++i)
            kids[i]->m_row = i;
    }
    kids[row] = n;
    n->m_row = row;
    n->m_parent = parent;
    parent->m_nKids = cnt + 1;
}

void TreeControl::takeKid(TreeNode* n)
{
    TreeNode* parent = n->m_parent;
    const int row = n->m_row;
    const int cnt = --parent->m_nKids;
    TreeNode** kids = parent->m_kids;
    if (row < cnt) {
        std::memmove(kids + row, kids + row + 1, size_t(cnt - row) * sizeof(TreeNode*));
        for (int i = row; i < cnt; ++i)
            kids[i]->m_row = i;
    }
    if (cnt == 0) {
        std::free(kids);
        parent->m_kids = nullptr;
    }
    n->m_parent = nullptr;
}

void TreeControl::forget(TreeNode* n)
{
    if (n->m_flags & TreeNode::kLazyText)
        --m_lazyLabels;
    m_keys.erase(n);
    if (m_drop == n)
        m_drop = nullptr;
    if (m_pendingSelect == n)
        m_pendingSelect = nullptr;
    for (TreeNode** slot : m_tracked)
        if (*slot == n)
            *slot = nullptr;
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

void TreeControl::expandAncestors(TreeNode* n)
{
    std::vector<QModelIndex> closed;
    for (TreeNode* p = n->parent(); p; p = p->parent()) {
        const QModelIndex i = m_model->indexOf(p);
        if (!m_view->isExpanded(i))
            closed.push_back(i);
    }
    // Top down, so that each expansion lays out one level: a single deferred
    // layout would recurse once per level of the chain.
    for (auto it = closed.rbegin(); it != closed.rend(); ++it)
        m_view->setExpanded(*it, true);
}

TreeNode* TreeControl::add(TreeNode* relative, Relationship rel, const QString& key,
                           const QString& text, int image, int selectedImage)
{
    if (relative && relative->tree() != this)
        return nullptr;
    makeAll();
    quint32 num = 0;
    quint8 under = 0;
    const bool numeric = parseKey(key, num, under);
    if (numeric ? m_keys.findNum(num, under) != nullptr : !key.isEmpty() && m_keys.byStr.contains(key))
        return nullptr;
    TreeNode* parent = &m_root;
    int row = m_root.m_nKids;
    if (relative) {
        switch (rel) {
        case tvwChild:
            parent = relative;
            row = relative->m_nKids;
            break;
        case tvwNext:
            parent = relative->m_parent;
            row = relative->m_row + 1;
            break;
        case tvwPrevious:
            parent = relative->m_parent;
            row = relative->m_row;
            break;
        case tvwFirst:
            parent = relative->m_parent;
            row = 0;
            break;
        case tvwLast:
            parent = relative->m_parent;
            row = parent->m_nKids;
            break;
        default:
            return nullptr;
        }
    }
    TreeNode* n = place(parent, row, text, image, selectedImage);
    if (numeric)
        m_keys.insertNum(n, num, under);
    else if (!key.isEmpty())
        m_keys.insertStr(n, key);
    return n;
}

TreeNode* TreeControl::appendChild(TreeNode* parent, quint64 keyNumber, const QString& text, int image)
{
    if (!parent)
        parent = &m_root;
    else if (parent->tree() != this)
        return nullptr;
    makeAll();
    if (keyNumber > 0xffffffffu) {
        // Past the compact numbers the key is kept as an ordinary one.
        const QString key = QString::number(keyNumber) + QLatin1Char('_');
        if (m_keys.find(key))
            return nullptr;
        TreeNode* n = place(parent, parent->m_nKids, text, image, image);
        m_keys.insertStr(n, key);
        return n;
    }
    if (m_keys.findNum(quint32(keyNumber), 1))
        return nullptr;
    TreeNode* n = place(parent, parent->m_nKids, text, image, image);
    m_keys.insertNum(n, quint32(keyNumber), 1);
    return n;
}

TreeNode* TreeControl::appendLazyChild(TreeNode* parent, quint64 keyNumber, int image)
{
    TreeNode* n = appendChild(parent, keyNumber, QString(), image);
    if (n) {
        n->m_flags |= TreeNode::kLazyText;
        ++m_lazyLabels;
    }
    return n;
}

void TreeControl::setLabelSource(std::function<QString(const TreeNode*)> source)
{
    m_labelSource = std::move(source);
}

void TreeControl::materializeLabels()
{
    makeAll();
    if (m_lazyLabels == 0)
        return;
    for (TreeNode* n : m_nodes)
        if (n->m_flags & TreeNode::kLazyText) {
            storeText(n, m_labelSource ? m_labelSource(n) : QString());
            n->m_flags &= quint8(~TreeNode::kLazyText);
        }
    m_lazyLabels = 0;
}

// ---- the deferred build ----
//
// Between a deferred build and the first change of the tree's shape the indexes are the
// pre-order of the deferred subtree: a node's index range holds its subtree, and a made node
// with children not made carries kDeferred. Children are always made all together, so a made
// node's parent has all of its children made. A node not made takes no place anywhere: the
// collection holds the made nodes in index order (found by binary search), and the keys of the
// subtree follow from the indexes, so they join the key index only when everything is made.

void TreeControl::setChildSource(ChildSource source) { m_childSource = std::move(source); }

bool TreeControl::appendDeferredChildren(TreeNode* parent, quint64 firstKey, const std::vector<DeferredChild>& kids)
{
    if (!m_building || !parent || parent->tree() != this || m_deferTop || parent->m_nKids ||
        m_nodes.empty() || m_nodes.back() != parent)
        return false;
    qint64 total = 0;
    for (const DeferredChild& k : kids) {
        if (k.below < 0)
            return false;
        total += 1 + k.below;
    }
    if (kids.empty())
        return true;
    if (count() + total > std::numeric_limits<int>::max())
        return false;
    m_deferCount = int(count() + total);
    m_deferTop = parent;
    m_deferKeyBase = qint64(firstKey) - (parent->m_index + 1);
    // Keys past the compact numbers, or no run to hold them: everything is made now. The run
    // is placed now, to be filled when everything is made.
    const bool compact = firstKey >= 1 && firstKey + quint64(total) - 1 <= 0xffffffffu &&
                         m_keys.reserveRun(quint32(firstKey), 0);
    placeChildren(parent, kids);
    if (!compact || m_deferred == 0)
        makeAll();
    return true;
}

TreeNode* TreeControl::madeNode(TreeNode* parent, int image)
{
    TreeNode* n = newNode();
    n->m_image = n->m_selImage = qint16(image);
    n->m_flags |= TreeNode::kLazyText;
    ++m_lazyLabels;
    insertKid(parent, parent->m_nKids, n);
    return n;
}

void TreeControl::keyByNumber(TreeNode* n, quint64 number)
{
    // A key some other node holds already (the source told of another shape) stays off.
    if (number <= 0xffffffffu) {
        if (number == 0 || m_keys.findNum(quint32(number), 1))
            return;
        if (!m_deferTop) {
            m_keys.insertNum(n, quint32(number), 1);
            return;
        }
        // The node holds the key of its place; the index learns it when everything is made.
        n->m_flags &= quint8(~(TreeNode::kNoKey | TreeNode::kStrKey));
        n->m_keyNum = quint32(number);
        n->m_under = 1;
        return;
    }
    const QString key = QString::number(number) + QLatin1Char('_');
    if (!m_keys.find(key))
        m_keys.insertStr(n, key);
}

size_t TreeControl::slotOf(int index) const
{
    if (!m_deferTop || index <= m_deferTop->m_index)
        return size_t(index - 1);
    const auto made = std::lower_bound(m_nodes.begin() + m_deferTop->m_index, m_nodes.end(), index,
                                       [](const TreeNode* n, int i) { return n->m_index < i; });
    return size_t(made - m_nodes.begin());
}

TreeNode* TreeControl::madeItem(int index) const
{
    const size_t at = slotOf(index);
    return at < m_nodes.size() && m_nodes[at]->m_index == index ? m_nodes[at] : nullptr;
}

void TreeControl::placeChildren(TreeNode* p, const std::vector<DeferredChild>& kids)
{
    // No node of p's range is made yet: the children go right after p.
    const size_t slot = slotOf(p->m_index) + 1;
    const size_t from = m_nodes.size();
    qint64 at = p->m_index + 1;
    for (const DeferredChild& k : kids) {
        TreeNode* n = madeNode(p, k.image);
        n->m_index = int(at);
        m_nodes.push_back(n);
        keyByNumber(n, quint64(m_deferKeyBase + at));
        if (k.below > 0) {
            n->m_flags |= TreeNode::kDeferred;
            ++m_deferred;
        }
        at += 1 + k.below;
    }
    std::rotate(m_nodes.begin() + qsizetype(slot), m_nodes.begin() + qsizetype(from), m_nodes.end());
}

qint64 TreeControl::rangeEnd(const TreeNode* n) const
{
    // Nothing follows the deferred subtree in the collection.
    for (; n != m_deferTop; n = n->m_parent)
        if (const TreeNode* after = n->next())
            return after->m_index - 1;
    return count();
}

void TreeControl::makeChildren(TreeNode* p)
{
    if (!(p->m_flags & TreeNode::kDeferred))
        return;
    std::vector<DeferredChild> kids;
    if (m_childSource.children)
        m_childSource.children(p, kids);
    qint64 need = 0;
    for (const DeferredChild& k : kids)
        need += 1 + std::max<qint64>(k.below, 0);
    if (kids.empty() || need != rangeEnd(p) - p->m_index) {
        // The source no longer has the shape the places were kept for: everything is made
        // now, as the source has it.
        makeAll();
        return;
    }
    p->m_flags &= quint8(~TreeNode::kDeferred);
    --m_deferred;
    placeChildren(p, kids);
    if (m_deferred == 0)
        makeAll();
}

TreeNode* TreeControl::reach(int index)
{
    // Down from the deferred top, at each level into the last child that starts at or
    // before the index: its range holds the node. Making a level's children walks the whole
    // branch below it, so deep down a large branch (past twice the first branch's size) the
    // rest of the branch is made in one walk instead.
    TreeNode* p = m_deferTop;
    qint64 spent = 0;
    qint64 budget = -1;
    while (m_deferTop) {
        if (p->m_flags & TreeNode::kDeferred) {
            const qint64 room = rangeEnd(p) - p->m_index;
            if (budget < 0)
                budget = 2 * room;
            if (spent + room > budget) {
                makeBelow(p);
                break;
            }
            spent += room;
            makeChildren(p);
            if (!m_deferTop)
                break;
        }
        TreeNode** kids = p->m_kids;
        TreeNode** end = kids + p->m_nKids;
        TreeNode** at = std::upper_bound(kids, end, index,
                                         [](int i, const TreeNode* n) { return i < n->m_index; });
        if (at == kids) {
            makeAll();  // places that no longer fit: the whole tree made as it is now
            break;
        }
        p = at[-1];
        if (p->m_index == index)
            return p;
        if (!p->m_nKids && !(p->m_flags & TreeNode::kDeferred)) {
            makeAll();
            break;
        }
    }
    return index >= 1 && index <= count() ? madeItem(index) : nullptr;
}

void TreeControl::growBelow(TreeNode* n, int& index)
{
    // Every node below n, at the end of the collection, indexed from index on.
    n->m_flags &= quint8(~TreeNode::kDeferred);
    if (!m_childSource.subtree)
        return;
    std::vector<TreeNode*> chain{n};
    m_childSource.subtree(n, [&](int depth, int image) {
        if (depth < 1 || size_t(depth) > chain.size())
            return;
        chain.resize(size_t(depth));
        TreeNode* c = madeNode(chain.back(), image);
        c->m_index = ++index;
        m_nodes.push_back(c);
        keyByNumber(c, quint64(m_deferKeyBase + c->m_index));
        chain.push_back(c);
    });
}

void TreeControl::makeBelow(TreeNode* p)
{
    const qint64 end = rangeEnd(p);
    --m_deferred;
    const size_t slot = slotOf(p->m_index) + 1;
    const size_t from = m_nodes.size();
    int index = p->m_index;
    growBelow(p, index);
    std::rotate(m_nodes.begin() + qsizetype(slot), m_nodes.begin() + qsizetype(from), m_nodes.end());
    if (index != end) {
        // Not the places kept: the nodes past p's range leave the keys of those places to the
        // nodes made there, and everything is made again in order.
        for (size_t i = slot; i < slot + (m_nodes.size() - from); ++i)
            if (m_nodes[i]->m_index > end)
                m_nodes[i]->m_flags |= TreeNode::kNoKey;
        makeAll();
    } else if (m_deferred == 0) {
        makeAll();
    }
}

void TreeControl::makeAll()
{
    if (!m_deferTop)
        return;
    // The keys of the nodes made so far join the key index, in the run placed for them. Then
    // one pre-order walk of the deferred subtree: made nodes through their children, the rest
    // from the source, each taking the next place. Where the source agrees with the places
    // kept, every node keeps its index and key.
    TreeNode* top = m_deferTop;
    const size_t before = size_t(top->m_index);
    const qint64 firstKey = m_deferKeyBase + top->m_index + 1;
    const qint64 laidOut = m_deferCount - top->m_index;
    m_deferTop = nullptr;
    m_deferred = 0;
    if (firstKey >= 1 && firstKey + laidOut - 1 <= 0xffffffffLL)
        m_keys.reserveRun(quint32(firstKey), size_t(laidOut));
    for (size_t i = before; i < m_nodes.size(); ++i) {
        TreeNode* n = m_nodes[i];
        if (n->m_flags & (TreeNode::kNoKey | TreeNode::kStrKey))
            continue;
        if (m_keys.findNum(n->m_keyNum, n->m_under))
            n->m_flags |= TreeNode::kNoKey;
        else
            m_keys.insertNum(n, n->m_keyNum, n->m_under);
    }
    m_nodes.resize(before);
    m_nodes.reserve(size_t(m_deferCount));
    int index = top->m_index;
    struct Level {
        TreeNode* parent;
        int next;
    };
    std::vector<Level> stack;
    if (top->m_flags & TreeNode::kDeferred)
        growBelow(top, index);
    else
        stack.push_back({top, 0});
    while (!stack.empty()) {
        Level& l = stack.back();
        if (l.next >= l.parent->m_nKids) {
            stack.pop_back();
            continue;
        }
        TreeNode* n = l.parent->m_kids[l.next++];
        m_nodes.push_back(n);
        n->m_index = ++index;
        if (n->m_flags & TreeNode::kDeferred)
            growBelow(n, index);
        else if (n->m_nKids)
            stack.push_back({n, 0});
    }
}

TreeNode* TreeControl::place(TreeNode* parent, int row, const QString& text, int image, int selectedImage)
{
    TreeNode* n = newNode();
    storeText(n, text);
    n->m_image = qint16(image);
    n->m_selImage = qint16(selectedImage);
    bool notify = !m_building;
    if (notify && m_branch) {
        // Below the open branch's top the node goes in unannounced; any other
        // place starts a new branch there.
        if (m_branchTop && parent != &m_root && parent->m_index >= m_branchTop->m_index) {
            insertKid(parent, row, n);
            m_nodes.push_back(n);
            n->m_index = int(m_nodes.size());
            return n;
        }
        flushBranch();
        m_branchTop = n;
        m_branchOpens = opensWithChild(parent);
        notify = false;
        m_model->beginInsertRows(m_model->indexOf(parent), row, row);
    } else if (notify) {
        m_model->beginInsertRows(m_model->indexOf(parent), row, row);
    }
    TreeNode* opening = notify ? opensWithChild(parent) : nullptr;
    insertKid(parent, row, n);
    m_nodes.push_back(n);
    n->m_index = int(m_nodes.size());
    if (notify)
        m_model->endInsertRows();
    open(opening);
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
    if (!node || node->tree() != this)
        return false;
    makeAll();
    std::vector<TreeNode*> sub{node};  // every parent before its children
    for (size_t i = 0; i < sub.size(); ++i) {
        const TreeNode* s = sub[i];
        sub.insert(sub.end(), s->m_kids, s->m_kids + s->m_nKids);
    }
    const bool notify = !m_building;
    flushBranch();
    if (notify)
        leavingLastChild(node->m_parent);
    if (notify) {
        // Expanded rows below are persistent indexes, which the model checks
        // one by one, each up to its top, on every removal: drop them first.
        // Top down, only the first collapse has rows to take off the view.
        for (TreeNode* n : sub) {
            const QModelIndex i = m_model->indexOf(n);
            if (n->m_nKids && m_view->isExpanded(i))
                m_view->collapse(i);
        }
        m_model->beginRemoveRows(m_model->indexOf(node->m_parent), node->m_row, node->m_row);
    }
    takeKid(node);
    int from = node->m_index - 1;
    for (TreeNode* n : sub) {
        forget(n);
        from = std::min(from, n->m_index - 1);
        n->m_index = 0;
    }
    renumber(from);
    if (notify)
        m_model->endRemoveRows();
    for (TreeNode* n : sub)
        freeNode(n);
    return true;
}

void TreeControl::clear()
{
    endDrag();
    flushBranch();
    const bool notify = !m_building;
    if (notify)
        m_model->beginResetModel();
    m_keys.clear();
    freeAll();
    if (notify)
        m_model->endResetModel();
}

TreeNode* TreeControl::item(int index) const
{
    if (index < 1 || index > count())
        return nullptr;
    TreeNode* n = madeItem(index);
    return n ? n : const_cast<TreeControl*>(this)->reach(index);
}

TreeNode* TreeControl::item(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    TreeNode* n = m_keys.find(key);
    if (n || !m_deferTop)
        return n;
    // A key of the deferred build names its node's index.
    quint32 num;
    quint8 under;
    if (!parseKey(key, num, under) || under != 1)
        return nullptr;
    const qint64 at = qint64(num) - m_deferKeyBase;
    if (at <= m_deferTop->m_index || at > count())
        return nullptr;
    TreeNode* made = item(int(at));
    if (!m_deferTop)
        return m_keys.find(key);
    const bool holds = made && !(made->m_flags & (TreeNode::kNoKey | TreeNode::kStrKey)) &&
                       made->m_keyNum == num && made->m_under == 1;
    return holds ? made : nullptr;
}

TreeNode* TreeControl::selectedItem() const
{
    if (m_building)
        return m_pendingSelect;
    const QModelIndexList sel = m_view->selectionModel()->selectedIndexes();
    return sel.isEmpty() ? nullptr : nodeFor(sel.first());
}

void TreeControl::setSelectedItem(TreeNode* n)
{
    if (n && n->tree() == this) {
        n->setSelected(true);
    } else if (!n) {
        m_pendingSelect = nullptr;
        if (!m_building)
            m_view->clearSelection();
    }
}

TreeNode* TreeControl::nodeFor(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != m_model)
        return nullptr;
    return static_cast<TreeNode*>(index.internalPointer());
}

TreeNode* TreeControl::hitTest(int x, int y) const { return nodeFor(m_view->indexAt(QPoint(x, y))); }

void TreeControl::setDropHighlight(TreeNode* n)
{
    if (n && n->tree() != this)
        n = nullptr;
    if (n == m_drop)
        return;
    flushBranch();
    TreeNode* old = m_drop;
    m_drop = n;
    if (m_building)
        return;
    if (old)
        m_model->changed(old);
    if (n)
        m_model->changed(n);
}

QPixmap TreeControl::createDragImage(TreeNode* n) const
{
    if (!n || n->tree() != this)
        return {};
    const QFontMetrics fm(m_view->font());
    const QString label = fm.elidedText(n->text().left(512).simplified(), Qt::ElideRight, 300);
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

void TreeControl::beginBuild()
{
    if (m_building > 0) {
        ++m_building;
        return;
    }
    makeAll();
    flushBranch();
    // The reset makes the view forget expansion and selection; the nodes
    // hold them until the end.
    if (!m_nodes.empty()) {
        for (TreeNode* n : m_nodes)
            if (m_view->isExpanded(m_model->indexOf(n)))
                n->m_flags |= TreeNode::kWantExpanded;
        m_pendingSelect = selectedItem();
    }
    ++m_building;
    m_model->beginResetModel();
}

void TreeControl::endBuild()
{
    if (m_building == 0 || --m_building > 0)
        return;
    m_model->endResetModel();
    bool deferred = false;
    for (TreeNode* n : m_nodes) {
        if (!n || !(n->m_flags & TreeNode::kWantExpanded) || !n->m_nKids)
            continue;  // a leaf keeps the state itself
        n->m_flags &= quint8(~TreeNode::kWantExpanded);
        if (!deferred) {
            m_view->deferLayout();
            deferred = true;
        }
        m_view->setExpanded(m_model->indexOf(n), true);
    }
    if (TreeNode* s = m_pendingSelect) {
        m_pendingSelect = nullptr;
        s->setSelected(true);
    }
}

void TreeControl::beginBranch()
{
    flushBranch();
    m_branch = true;
}

void TreeControl::endBranch()
{
    flushBranch();
    m_branch = false;
}

void TreeControl::flushBranch()
{
    if (!m_branchTop)
        return;
    m_branchTop = nullptr;
    m_model->endInsertRows();
    TreeNode* opening = m_branchOpens;
    m_branchOpens = nullptr;
    open(opening);
}

TreeNode* TreeControl::opensWithChild(TreeNode* parent) const
{
    const bool wants = parent != &m_root && !parent->m_nKids && (parent->m_flags & TreeNode::kWantExpanded);
    return wants ? parent : nullptr;
}

void TreeControl::open(TreeNode* n)
{
    if (!n || !n->m_nKids)
        return;
    n->m_flags &= quint8(~TreeNode::kWantExpanded);
    m_view->setExpanded(m_model->indexOf(n), true);
}

void TreeControl::leavingLastChild(TreeNode* parent)
{
    // The view forgets an expansion only while the node has children: the node, about
    // to be a leaf, takes it over.
    if (parent == &m_root || parent->m_nKids != 1)
        return;
    const QModelIndex i = m_model->indexOf(parent);
    if (!m_view->isExpanded(i))
        return;
    m_view->collapse(i);
    parent->m_flags |= TreeNode::kWantExpanded;
}

void TreeControl::expandAll()
{
    makeAll();
    flushBranch();
    // Below kDeepestOpen levels nodes stay closed: the view lays out open levels
    // recursively and would run out of stack. Leaves only take the state.
    std::vector<TreeNode*> parents;
    int deepest = 0;
    struct Level {
        const TreeNode* parent;
        int next;
    };
    std::vector<Level> stack{{&m_root, 0}};
    while (!stack.empty()) {
        Level& l = stack.back();
        if (l.next >= l.parent->m_nKids || int(stack.size()) > kDeepestOpen) {
            stack.pop_back();
            continue;
        }
        TreeNode* n = l.parent->m_kids[l.next++];
        if (!n->m_nKids || m_building) {
            n->m_flags |= TreeNode::kWantExpanded;
            if (!n->m_nKids)
                continue;
        }
        deepest = std::max(deepest, int(stack.size()));
        if (!m_building)
            parents.push_back(n);
        stack.push_back({n, 0});
    }
    if (m_building || parents.empty())
        return;
    if (deepest < kDeepestOpen) {
        m_view->expandAll();  // one pass that opens as it lays out
        return;
    }
    // One layout for all: expansions made while a layout is pending only record their state.
    m_view->deferLayout();
    for (TreeNode* n : parents)
        m_view->setExpanded(m_model->indexOf(n), true);
}

void TreeControl::collapseAll()
{
    for (TreeNode* n : m_nodes)
        if (n)
            n->m_flags &= quint8(~TreeNode::kWantExpanded);
    if (m_building)
        return;
    flushBranch();
    // A reset drops every expansion at once, far cheaper than closing the rows one by
    // one; the selection and the current node are put back, their ancestors left closed.
    TreeNode* sel = selectedItem();
    TreeNode* cur = nodeFor(m_view->currentIndex());
    m_model->beginResetModel();
    m_model->endResetModel();
    // Without scrolling to it, which would open its ancestors again.
    const bool scrolls = m_view->hasAutoScroll();
    m_view->setAutoScroll(false);
    if (cur)
        m_view->selectionModel()->setCurrentIndex(cur->modelIndex(), QItemSelectionModel::NoUpdate);
    if (sel)
        m_view->selectionModel()->select(sel->modelIndex(), QItemSelectionModel::ClearAndSelect);
    m_view->setAutoScroll(scrolls);
}

void TreeControl::track(TreeNode** slot)
{
    if (slot && std::find(m_tracked.begin(), m_tracked.end(), slot) == m_tracked.end())
        m_tracked.push_back(slot);
}

void TreeControl::untrack(TreeNode** slot)
{
    m_tracked.erase(std::remove(m_tracked.begin(), m_tracked.end(), slot), m_tracked.end());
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


}  // namespace qv::tree
