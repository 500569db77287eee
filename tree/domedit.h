// DOM edits the tree commands make, over the DOM's public interface, each either done
// whole or refused with nothing changed.
#pragma once

namespace qv::dom { class Node; }

namespace domedit {

// Moves n with its subtree into newParent, before ref (at the end when ref is null).
// Refused when n has no parent node, newParent is not an element, ref is not a child
// of newParent, or newParent lies in n's own branch.
bool moveNode(qv::dom::Node* n, qv::dom::Node* newParent, qv::dom::Node* ref);

// Exchanges two siblings through deep copies: afterwards a's place holds a copy of b
// and b's place a copy of a. Refused unless both are children of one parent node.
bool swapByCopies(qv::dom::Node* a, qv::dom::Node* b);

}  // namespace domedit
