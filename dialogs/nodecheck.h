// Whether an edit of the node dialogs would be read back as written: the saved document
// must load again, to the same nodes. Each check answers with the DOM's own description
// of the fault, or with ours where the DOM would not see one, and empty when all is well.
#pragma once

#include <QString>

namespace qv::dom { class Node; enum class NodeType; }

namespace qv::dialogs {

// Line ends as a loaded document holds them: every CR LF and lone CR becomes LF. The
// editor boxes end their lines with CR LF.
QString loadedLineEnds(const QString& text);

// The data of a text node, CDATA section or comment.
QString dataError(qv::dom::NodeType kind, const QString& data);
// A processing instruction inside the document element.
QString piError(const QString& target, const QString& data);
// An attribute value.
QString attributeValueError(const QString& value);
// Element fresh, which has no children yet, taking old's place and old's children.
QString elementError(const qv::dom::Node& fresh, const qv::dom::Node& old);

}  // namespace qv::dialogs
