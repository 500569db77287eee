// Tree control over QTreeWidget: keyed nodes, a 1-based node collection,
// relative insertion, re-parenting, hit testing and drag support.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <vector>

class QMouseEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv::tree {

enum Relationship { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

class TreeControl;
class TreeItem;
class TreeWidget;

class TreeNode {
public:
    QString key() const { return m_key; }
    void setKey(const QString& k);  // false-free: a duplicate key is refused (keeps old)
    QString text() const;
    void setText(const QString& t);
    int image() const { return m_image; }
    void setImage(int i);
    int selectedImage() const { return m_selImage; }
    void setSelectedImage(int i) { m_selImage = i; }
    bool expanded() const;
    void setExpanded(bool on);
    bool selected() const;
    void setSelected(bool on);  // true also expands collapsed ancestors
    int index() const { return m_index; }  // 1-based place in the collection

    TreeNode* parent() const;
    TreeNode* child() const;  // first child
    int children() const;
    TreeNode* next() const;
    TreeNode* previous() const;
    TreeNode* firstSibling() const;
    TreeNode* lastSibling() const;
    // Moves this node with its subtree to be newParent's first child;
    // false when newParent is this node or lies below it.
    bool setParent(TreeNode* newParent);

    QTreeWidgetItem* item() const { return m_item; }
    TreeControl* tree() const { return m_tree; }

private:
    friend class TreeControl;
    friend class TreeItem;
    TreeNode() = default;
    TreeControl* m_tree = nullptr;
    QTreeWidgetItem* m_item = nullptr;
    QString m_key;
    QString m_text;
    TreeNode* m_prev = nullptr;  // siblings, for O(1) navigation
    TreeNode* m_next = nullptr;
    int m_image = 0;
    int m_selImage = 0;
    int m_index = 0;
    bool m_wantExpanded = false;  // expansion asked for while detached
};

class TreeControl : public QWidget {
    Q_OBJECT
public:
    explicit TreeControl(QWidget* parent = nullptr);
    ~TreeControl() override;

    QTreeWidget* widget() const { return m_view; }

    // relative: nullptr for the end of the root level. Returns nullptr when the
    // key is taken or the relative is unknown.
    TreeNode* add(TreeNode* relative, Relationship rel, const QString& key,
                  const QString& text, int image, int selectedImage);
    TreeNode* add(const QString& relativeKey, Relationship rel, const QString& key,
                  const QString& text, int image, int selectedImage);
    bool remove(int index);
    bool remove(const QString& key);
    bool remove(TreeNode* node);
    void clear();
    int count() const { return int(m_nodes.size()); }
    TreeNode* item(int index) const;         // 1-based; nullptr outside 1..count
    TreeNode* item(const QString& key) const;  // by key
    TreeNode* selectedItem() const;
    void setSelectedItem(TreeNode* n);
    TreeNode* nodeFor(QTreeWidgetItem* it) const;

    TreeNode* hitTest(int x, int y) const;
    TreeNode* dropHighlight() const { return m_drop; }
    void setDropHighlight(TreeNode* n);
    QPixmap createDragImage(TreeNode* n) const;

    // Kind images 1..N; index 0 shows no image.
    void setImages(const std::vector<QIcon>& icons);

    // Batch building: nodes added between begin and end are attached to the
    // view once, at end, without one view update per node.
    void beginBuild();
    void endBuild();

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

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class TreeNode;
    friend class TreeItem;
    friend class TreeWidget;
    void renumber(int from);
    void forget(TreeNode* n);
    TreeNode* firstChildOf(TreeNode* parent) const;
    TreeNode* lastChildOf(TreeNode* parent) const;
    void link(TreeNode* n, TreeNode* parent, TreeNode* prev, TreeNode* next);
    void unlink(TreeNode* n);
    void destroyDetached(QTreeWidgetItem* top);
    void endDrag();
    void viewMousePress(QMouseEvent* e);
    bool viewMouseMove(QMouseEvent* e);
    bool viewMouseRelease(QMouseEvent* e);
    QTreeWidget* m_view;
    std::vector<TreeNode*> m_nodes;  // collection order
    // Nodes by key: open addressing over node pointers, so a key costs one
    // slot and no copy of its string.
    struct KeyIndex {
        struct Slot {
            TreeNode* node;
            uint hash;
        };
        std::vector<Slot> table;
        size_t size = 0;
        TreeNode* find(const QString& key) const;
        void insert(TreeNode* n);  // n's key must be new and not empty
        void erase(TreeNode* n);
        void clear();
    };
    KeyIndex m_byKey;
    std::vector<QIcon> m_icons;
    TreeNode* m_drop = nullptr;
    TreeNode* m_firstRoot = nullptr;
    TreeNode* m_lastRoot = nullptr;
    int m_building = 0;
    std::vector<QTreeWidgetItem*> m_pendingTop;  // root-level items not yet in the view
    std::vector<TreeNode*> m_pendingExpand;
    TreeNode* m_pendingSelect = nullptr;
    QPixmap m_dragIcon;
    bool m_dragging = false;
    bool m_dragInside = false;
};

}  // namespace qv::tree
