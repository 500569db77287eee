// DOM edits the tree commands make, checked before anything changes.
#include "tree/domedit.h"

#include "platform/dom/xmldom.h"

using qv::dom::Node;

namespace domedit {

bool moveNode(Node* n, Node* newParent, Node* ref)
{
    if (!n || !newParent || !n->parentNode() || newParent->nodeType() != qv::dom::NodeType::Element)
        return false;
    if (ref && ref->parentNode() != newParent)
        return false;
    // Starting at newParent itself also refuses moving n into itself; either way n would be
    // detached along with its destination.
    for (const Node* p = newParent; p; p = p->parentNode())
        if (p == n)
            return false;
    // Checked before the removal, since a detached n could no longer mark the insertion place.
    if (ref == n)
        return true;  // already in that place
    std::unique_ptr<Node> owned = n->parentNode()->removeChild(n);
    return owned && newParent->insertBefore(std::move(owned), ref);
}

bool swapByCopies(Node* a, Node* b)
{
    Node* parent = a ? a->parentNode() : nullptr;
    if (!parent || !b || b == a || b->parentNode() != parent)
        return false;
    std::unique_ptr<Node> copyA = a->cloneNode(true);
    std::unique_ptr<Node> copyB = b->cloneNode(true);
    // Children a, x, b become a, x, copyA, then copyB, x, copyA; a and b themselves are no longer
    // in the tree.
    parent->replaceChild(std::move(copyA), b);
    parent->replaceChild(std::move(copyB), a);
    return true;
}

}  // namespace domedit
