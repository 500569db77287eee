// Tree control: keyed nodes, a 1-based node collection, relative insertion,
// re-parenting, hit testing and drag support, shown by a QTreeView over a
// model whose rows are the nodes themselves.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QModelIndex;
class QTreeView;

namespace qv::tree {

enum Relationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

class TreeControl;
class TreeModel;
class TreeViewWidget;
class TreeNode;

// A child as a deferred build knows it before it is made: its image (both images) and the
// number of nodes in its subtree below it.
struct DeferredChild {
    int image = 0;
    qint64 below = 0;
};

// Where the children of a node built deferred come from (see appendDeferredChildren).
struct ChildSource {
    // The node's children in order.
    std::function<void(const TreeNode* node, std::vector<DeferredChild>& out)> children;
    // Every node below the node in pre-order: its depth under the node (1 for a child) and
    // its image.
    std::function<void(const TreeNode* node, const std::function<void(int depth, int image)>& visit)> subtree;
};

// One node: 48 bytes, kept in chunks owned by its control; a pointer to it
// stays valid until the node is removed.
class TreeNode {
public:
    QString key() const;
    void setKey(const QString& k);  // a duplicate key is refused (keeps old)
    // A label made on demand (see TreeControl::setLabelSource) is asked for each time.
    QString text() const;
    void setText(const QString& t);
    int image() const { return m_image; }
    void setImage(int i);
    int selectedImage() const { return m_selImage; }
    void setSelectedImage(int i) { m_selImage = qint16(i); }
    bool expanded() const;
    void setExpanded(bool on);
    bool selected() const;
    void setSelected(bool on);  // true also expands collapsed ancestors
    int index() const { return m_index; }  // 1-based place in the collection
    int row() const { return m_row; }      // 0-based place among its siblings

    TreeNode* parent() const { return (m_parent->m_flags & kRoot) ? nullptr : m_parent; }
    // Children of a deferred build not made yet are made by these two.
    TreeNode* child() const;  // first child
    int children() const;
    TreeNode* next() const;
    TreeNode* previous() const { return m_row > 0 ? m_parent->m_kids[m_row - 1] : nullptr; }
    TreeNode* firstSibling() const { return m_parent->m_kids[0]; }
    TreeNode* lastSibling() const { return m_parent->m_kids[m_parent->m_nKids - 1]; }
    // Moves this node with its subtree to be newParent's first child;
    // false when newParent is this node or lies below it.
    bool setParent(TreeNode* newParent);

    QModelIndex modelIndex() const;  // the node's row in widget()'s model
    TreeControl* tree() const;

private:
    friend class TreeControl;
    friend class TreeModel;
    // kDeferred: the node has children that are not made yet.
    enum : quint8 { kNoKey = 1, kStrKey = 2, kWantExpanded = 4, kRoot = 8, kLazyText = 16, kDeferred = 32 };
    TreeNode() = default;
    ~TreeNode();
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;

    TreeNode* m_parent = nullptr;  // the control's hidden root for the top level
    TreeNode** m_kids = nullptr;   // children in order, capacity a power of two
    // The label, in the control's text store (see TreeControl::Texts).
    quint32 m_textAt = 0;
    quint32 m_textLen = 0;
    int m_nKids = 0;
    int m_row = 0;  // place among the siblings
    int m_index = 0;
    quint32 m_keyNum = 0;  // key "<m_keyNum><m_under underscores>" unless kStrKey/kNoKey
    qint16 m_image = 0;
    qint16 m_selImage = 0;
    quint8 m_under = 0;
    quint8 m_flags = kNoKey;
};

class TreeControl : public QWidget {
    Q_OBJECT
public:
    explicit TreeControl(QWidget* parent = nullptr);
    ~TreeControl() override;

    QTreeView* widget() const;

    // relative: nullptr for the end of the root level. Returns nullptr when the
    // key is taken or the relative is unknown.
    TreeNode* add(TreeNode* relative, Relationship rel, const QString& key,
                  const QString& text, int image, int selectedImage);
    TreeNode* add(const QString& relativeKey, Relationship rel, const QString& key,
                  const QString& text, int image, int selectedImage);
    // The builder's add: the node keyed "<keyNumber>_" becomes the last child
    // of parent (of the root level when null), with image as both images.
    // nullptr when the key is taken.
    TreeNode* appendChild(TreeNode* parent, quint64 keyNumber, const QString& text, int image);
    // The same, with a label that the label source makes whenever it is needed, until the
    // node's text is set or the labels are made for good.
    TreeNode* appendLazyChild(TreeNode* parent, quint64 keyNumber, int image);
    void setLabelSource(std::function<QString(const TreeNode*)> source);
    // Every label made on demand is made now and kept (and every node not made yet is made).
    void materializeLabels();

    // The deferred build, between beginBuild and endBuild: parent, the last node of the
    // collection and still a leaf, gets the given children; the nodes below each of them are
    // made when they are first needed, through the child source, so that the view makes only
    // what it shows. Every node of parent's subtree has, made or not, the index and the key
    // "<number>_" it would have had were the whole subtree added at once in pre-order, the
    // first child keyed firstKey. Until the first change of the tree's shape (which makes every
    // remaining node first) nothing tells the nodes not made from the others. False, and nothing
    // added, when parent is not such a node.
    bool appendDeferredChildren(TreeNode* parent, quint64 firstKey, const std::vector<DeferredChild>& kids);
    void setChildSource(ChildSource source);
    bool remove(int index);
    bool remove(const QString& key);
    bool remove(TreeNode* node);
    void clear();
    int count() const { return m_deferTop ? m_deferCount : int(m_nodes.size()); }  // made or not
    TreeNode* item(int index) const;           // 1-based; nullptr outside 1..count
    TreeNode* item(const QString& key) const;  // by key
    TreeNode* selectedItem() const;
    void setSelectedItem(TreeNode* n);
    TreeNode* nodeFor(const QModelIndex& index) const;

    TreeNode* hitTest(int x, int y) const;
    TreeNode* dropHighlight() const { return m_drop; }
    void setDropHighlight(TreeNode* n);
    QPixmap createDragImage(TreeNode* n) const;

    // Kind images 1..N; index 0 shows no image.
    void setImages(const std::vector<QIcon>& icons);

    // Batch building: between begin and end the view sees nothing; at end it
    // takes the whole tree in one model reset.
    void beginBuild();
    void endBuild();

    // Adding a branch: the first node added after beginBranch is shown to the
    // view together with every node added below it, in one insertion, at
    // endBranch (or at the first other change of the tree).
    void beginBranch();
    void endBranch();

    // Every node with children expanded (down to 10 000 levels, deeper ones stay
    // closed), or every node collapsed, in one step of the view.
    void expandAll();
    void collapseAll();

    // A node pointer the control sets to nullptr when its node leaves the
    // tree. The slot must stay valid until untrack.
    void track(TreeNode** slot);
    void untrack(TreeNode** slot);

    // Drag of a node inside the tree: the icon follows the pointer; moves
    // raise dragOver, the release raises dragDrop. Esc cancels.
    void setDragIcon(const QPixmap& icon);
    void beginDrag();
    bool dragging() const { return m_dragging; }

signals:
    void nodeClick(qv::tree::TreeNode* node);
    void dblClick();
    void keyPress(int ch);
    void mouseDown(int button, int shift, int x, int y);
    void mouseMove(int button, int shift, int x, int y);
    void dragOver(QObject* source, int x, int y, int state);
    void dragDrop(QObject* source, int x, int y);

private:
    friend class TreeNode;
    friend class TreeModel;
    friend class TreeViewWidget;

    // Keys "<number><underscores>" cost no string; a run of consecutive
    // numbers is looked up by position, the rest by hash.
    struct KeyIndex {
        std::vector<TreeNode*> dense;  // dense[i]: the key number base + i
        quint32 base = 0;
        size_t denseLive = 0;
        QHash<quint64, TreeNode*> byNum;
        QHash<QString, TreeNode*> byStr;
        QHash<const TreeNode*, QString> strOf;
        TreeNode* find(const QString& key) const;
        void insert(TreeNode* n, const QString& key);  // key new and not empty
        TreeNode* findNum(quint32 num, quint8 under) const;
        void insertNum(TreeNode* n, quint32 num, quint8 under);
        void insertStr(TreeNode* n, const QString& key);
        // The numbers first.. first + n - 1 get empty places of the run; false when they
        // cannot be (another long run is in use).
        bool reserveRun(quint32 first, size_t n);
        void erase(TreeNode* n);
        void clear();
    };

    TreeNode* place(TreeNode* parent, int row, const QString& text, int image, int selectedImage);
    TreeNode* newNode();
    void freeNode(TreeNode* n);
    void freeAll();
    void insertKid(TreeNode* parent, int row, TreeNode* n);
    void takeKid(TreeNode* n);
    void renumber(int from);
    void forget(TreeNode* n);
    void expandAncestors(TreeNode* n);
    void endDrag();
    void flushBranch();
    // A leaf whose state is expanded opens when its first child comes.
    TreeNode* opensWithChild(TreeNode* parent) const;
    void open(TreeNode* n);
    void leavingLastChild(TreeNode* parent);
    // The deferred build: a deferred node's children, and every node not made yet.
    void makeChildren(TreeNode* p);
    void makeBelow(TreeNode* p);  // every node below p
    void makeAll();
    void growBelow(TreeNode* n, int& index);
    size_t slotOf(int index) const;
    TreeNode* madeItem(int index) const;
    void placeChildren(TreeNode* p, const std::vector<DeferredChild>& kids);
    TreeNode* madeNode(TreeNode* parent, int image);
    void keyByNumber(TreeNode* n, quint64 number);
    TreeNode* reach(int index);
    qint64 rangeEnd(const TreeNode* n) const;
    void viewMousePress(QMouseEvent* e);
    bool viewMouseMove(QMouseEvent* e);
    bool viewMouseRelease(QMouseEvent* e);

    TreeModel* m_model;
    TreeViewWidget* m_view;
    TreeNode m_root;                 // hidden parent of the top level
    // Collection order. While a deferred build lasts only the nodes made: the places up to
    // the deferred top, then the made nodes of its subtree in index order.
    std::vector<TreeNode*> m_nodes;
    KeyIndex m_keys;
    std::vector<void*> m_chunks;
    TreeNode* m_freeList = nullptr;
    TreeNode* m_bump = nullptr;
    TreeNode* m_bumpEnd = nullptr;
    std::vector<QIcon> m_icons;
    TreeNode* m_drop = nullptr;
    int m_building = 0;
    TreeNode* m_pendingSelect = nullptr;
    std::function<QString(const TreeNode*)> m_labelSource;
    qsizetype m_lazyLabels = 0;  // nodes whose label is made on demand
    ChildSource m_childSource;
    // While a deferred build's subtree has nodes not made: its top, the made nodes with
    // children not made, the key number of index i (base + i), and the count made or not.
    // The keys of that subtree stay out of the key index until everything is made.
    TreeNode* m_deferTop = nullptr;
    qsizetype m_deferred = 0;
    qint64 m_deferKeyBase = 0;
    int m_deferCount = 0;
    QPixmap m_dragIcon;
    bool m_dragging = false;
    bool m_dragInside = false;
    bool m_branch = false;
    TreeNode* m_branchTop = nullptr;  // announced, its insertion not yet ended
    TreeNode* m_branchOpens = nullptr;  // the leaf the branch goes into, to open after it
    std::vector<TreeNode**> m_tracked;

    // Labels: short ones as characters in large blocks (no allocation of their own), long
    // ones as strings by node. Space a changed label leaves goes with the next clear.
    struct Texts {
        static constexpr int kShift = 20;
        static constexpr quint32 kBlockChars = quint32(1) << kShift;
        static constexpr quint32 kShortest = 1024;  // longer ones are kept by node
        static constexpr quint32 kLong = 0xffffffffu;
        std::vector<std::unique_ptr<QChar[]>> blocks;
        quint32 used = 0;  // in the last block
        QHash<const TreeNode*, QString> longs;
    } m_texts;
    QString textOf(const TreeNode* n) const;
    void storeText(TreeNode* n, const QString& t);
};

}  // namespace qv::tree
