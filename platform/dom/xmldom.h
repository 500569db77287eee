// Compact XML document tree filled from libxml2's SAX2 parser.
// Nodes are owned by their parent (or by the document); Node* handles stay
// valid until the node is removed or the document reloaded.
#pragma once

#include <QString>
#include <QByteArray>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace qv::dom {

namespace detail {
struct NodeArena;
enum class Utf8Source;
}

enum class NodeType {
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityRef = 5,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
};

struct Attribute {
    QString name;   // qualified name as written, e.g. "xmlns:p" or "k"
    QString value;  // unescaped value (internal entities replaced)
    // Escaped markup between the quotes when the value was written with entity
    // references, which it keeps ("&ent;"); empty otherwise. setAttribute clears it.
    QString markup;
};

// What a failed parse reports; lines and positions count from 1.
struct ParseError {
    int errorCode = 0;  // 0 when the text parsed
    QString reason;
    int line = 0;
    int linepos = 0;
    QString srcText;  // the text of the line in which the error lies
};

class Document;

class Node {
public:
    ~Node();
    // Nodes live in their document's arena; delete works for every node.
    static void operator delete(Node* n, std::destroying_delete_t);
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    NodeType nodeType() const { return NodeType(m_type); }
    int nodeTypeValue() const { return int(m_type); }

    // Element: qualified name; PI: target; text "#text"; CDATA "#cdata-section";
    // comment "#comment"; entity reference: its name; document type: root name.
    QString nodeName() const;
    QString prefix() const;
    QString baseName() const;
    QString namespaceURI() const;  // elements: resolved from in-scope declarations

    // Text, CDATA, comment: the data; PI: the data after the target.
    QString nodeValue() const;
    void setNodeValue(const QString& v);
    // Concatenated text of the subtree (MSXML "text").
    QString text() const;

    // Element attributes in document order. The list is made (and kept) for the node on
    // the first call; hot paths read single attributes with the calls below instead.
    const std::vector<Attribute>& attributes() const;
    int attributeCount() const;              // 0 for nodes other than elements
    QString attributeName(int i) const;      // qualified name as written
    QString attributeValue(int i) const;     // unescaped value
    QString getAttribute(const QString& name) const;
    bool hasAttribute(const QString& name) const;
    // Replaces or appends; a name that is not a valid XML name is ignored.
    void setAttribute(const QString& name, const QString& value);
    void removeAttribute(const QString& name);
    void setNodeName(const QString& name);  // element rename / PI target; invalid names ignored

    Node* parentNode() const
    {
        return m_up & kOwnedByDocument ? nullptr : reinterpret_cast<Node*>(m_up & ~kTagBits);
    }
    int childCount() const { return int(kidCount()); }
    Node* child(int i) const;  // nullptr when out of range
    Node* firstChild() const { return child(0); }
    Node* lastChild() const { return child(childCount() - 1); }
    Node* nextSibling() const;
    Node* previousSibling() const;
    int indexInParent() const;  // -1 when detached
    bool hasChildNodes() const { return kidCount() != 0; }

    // Tree editing; the node passed in is adopted. insertBefore and replaceChild
    // return nullptr (and drop n) when ref / old is not a child of this node.
    Node* appendChild(std::unique_ptr<Node> n);
    Node* insertBefore(std::unique_ptr<Node> n, Node* ref);  // ref nullptr appends
    std::unique_ptr<Node> removeChild(Node* n);
    std::unique_ptr<Node> replaceChild(std::unique_ptr<Node> n, Node* old);
    std::unique_ptr<Node> cloneNode(bool deep) const;

    // Serialised markup of this node and its subtree (MSXML "xml"); indentation
    // starts at depth 0 for the node itself.
    QString xml() const;
    // Start tag only, as the subtree's markup would begin: "<a k=\"v\">" or "<a/>".
    // Other node kinds: their whole markup.
    QString startTag() const;

    // Document type only: public and system identifiers, raw internal subset.
    QString publicId() const;
    QString systemId() const;
    QString internalSubset() const;

private:
    friend class Document;
    friend struct Builder;
    friend struct Writer;
    struct Extra;  // attributes and an element's value once they are edited
    struct AttrBlock;
    static constexpr quint32 kAttrMarkup = 0x80000000u;  // in an attribute block's name id
    struct AttrRef;
    template <typename F> void forEachAttribute(F f) const;

    // Every node lives in a NodeArena. Leaves (all kinds but elements and document
    // types) are allocated without the trailing m_p2.
    static Node* make(detail::NodeArena& arena, NodeType t);
    static bool hasP2(NodeType t) { return t == NodeType::Element || t == NodeType::DocumentType; }
    detail::NodeArena& arena() const;
    void renumberFrom(int i);
    // Moves the revision of the document this node belongs to, if any.
    void touch() const;
    // Frees what the node holds outside its arena, children aside.
    void freeOwned();

    // Children (elements only): an array in the arena, or once edited a vector of our own.
    Node* const* kids() const;
    quint32 kidCount() const;
    std::vector<Node*>& ownKids();
    // Value (leaves and document types): UTF-8 in the arena, or once set a QString of our own.
    QByteArrayView valueUtf8(QByteArray& scratch) const;
    bool valueEmpty() const;
    bool valueIsWhitespace() const;
    void setValue(const QString& v);
    Extra* extra() const;  // nullptr until attributes are edited or made
    Extra& ownExtra() const;
    QByteArrayView nameUtf8() const;
    QString name() const;

    enum : quint8 { kOwnValue = 1, kOwnKids = 2, kOwnExtra = 4 };
    quint8 m_type;
    quint8 m_flags = 0;
    quint16 m_unused = 0;
    qint32 m_index = -1;  // position in the parent's (or the document's) children
    // The parent node, or for top-level nodes the document, with the tag below.
    static constexpr quintptr kOwnedByDocument = 1;
    static constexpr quintptr kTagBits = 3;
    quintptr m_up = 0;
    union {
        void* m_p1 = nullptr;  // children, or the value
        Node* m_kid;           // an element's only child, when it holds no vector
    };
    quint32 m_len = 0;   // number of children in the arena array (or 1), or bytes of the value
    quint32 m_name = 0;  // id in the arena's names
    void* m_p2;          // elements and document types: AttrBlock or Extra
    Document* owner() const
    {
        return m_up & kOwnedByDocument ? reinterpret_cast<Document*>(m_up & ~kTagBits) : nullptr;
    }
    void setParent(Node* p) { m_up = reinterpret_cast<quintptr>(p); }
    void setOwner(Document* d) { m_up = d ? reinterpret_cast<quintptr>(d) | kOwnedByDocument : 0; }
    explicit Node(NodeType t) : m_type(quint8(t)) {}
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Both drop the earlier content first; false on a parse error.
    bool load(const QString& path);
    bool loadXML(const QString& text);
    // As loadXML, on the text's UTF-8 (read where it lies, not copied).
    bool loadXMLUtf8(QByteArrayView utf8);
    // Loads raw bytes (encoding from BOM or declaration).
    bool loadBytes(const QByteArray& bytes);

    const ParseError& parseError() const { return m_error; }

    // Moves on every change of the document's content (loads, clear, edits of any node
    // it holds) and never otherwise; no two states of any document share a number.
    quint64 revision() const { return m_revision; }
    // Runs hook once, just before the next change of the content (the content it sees is
    // still the old one); a later call replaces a hook that has not run.
    void beforeNextChange(std::function<void()> hook);
    // Exchanges the whole content (nodes, parse error, what the internal subset set) with
    // another document; both count as changed. Node handles move with their nodes.
    void swapContent(Document& other);

    // Top-level nodes: the XML declaration (a PI with target "xml"),
    // the document type, comments, PIs and the document element.
    int childCount() const { return int(m_top.size()); }
    Node* child(int i) const;
    Node* documentElement() const;
    Node* appendChild(std::unique_ptr<Node> n);
    Node* insertBefore(std::unique_ptr<Node> n, Node* ref);
    std::unique_ptr<Node> removeChild(Node* n);
    std::unique_ptr<Node> replaceChild(std::unique_ptr<Node> n, Node* old);

    // Serialisation: CR LF after every top-level node; empty for an empty document.
    QString xml() const;
    // The same text as UTF-8, whole, or handed to sink in pieces of some hundred kilobytes
    // (false from the sink stops the writing; the call then returns false).
    QByteArray xmlUtf8() const;
    bool writeUtf8(const std::function<bool(QByteArrayView)>& sink) const;
    // About how long the next serialisation will be, in UTF-8 bytes: the length of the last
    // one, or of the text last loaded.
    qsizetype sizeHint() const { return m_sizeHint; }

    // The encoding the document declared (empty when none) and the one it was read in.
    QString declaredEncoding() const;

    // createElement and createProcessingInstruction return nullptr for a name that
    // is not a valid XML name; nameError() tells why.
    std::unique_ptr<Node> createElement(const QString& name);
    std::unique_ptr<Node> createTextNode(const QString& data);
    std::unique_ptr<Node> createComment(const QString& data);
    std::unique_ptr<Node> createCDATASection(const QString& data);
    std::unique_ptr<Node> createProcessingInstruction(const QString& target, const QString& data);

    void clear();

private:
    friend struct Builder;
    friend class Node;
    bool parseUtf8(const QByteArray& utf8, int offset, detail::Utf8Source source);
    bool loadOwned(QByteArray bytes);
    void fail(int code, const QString& reason, int line = 0, int linepos = 0, const QString& src = {});
    void touch();
    detail::NodeArena& arena();
    void freeTree();
    quint64 m_revision = 0;
    std::function<void()> m_beforeChange;
    std::vector<std::unique_ptr<Node>> m_top;
    detail::NodeArena* m_arena = nullptr;  // nodes of the last load and those made since
    ParseError m_error;
    mutable qsizetype m_sizeHint = 0;  // length of the last serialisation or load
    // xml:space defaults the internal subset gives, by element name: true for "preserve".
    std::vector<std::pair<QString, bool>> m_spaceDefaults;
};

// True when name is a well-formed XML name (element or attribute).
bool isValidName(const QString& name);
// Why name is not a valid XML name (empty when it is), in the DOM's words.
QString nameError(const QString& name);

// XSLT through libxslt, with file writes, folder creation and network access refused.
// Returns false with a message in error on failure.
bool transform(const Document& source, const Document& stylesheet, QString& result, QString& error);

// Encodes a document's text for writing in the encoding that its declaration names
// (UTF-8 when none). Characters that encoding cannot hold become character references
// where the syntax allows; otherwise ok is false and error says why.
QByteArray encodeForSave(const QString& text, bool& ok, QString& error);
// True when a declaration naming this encoding (or none, when empty) is written as UTF-8.
bool isUtf8EncodingName(const QString& name);
// The same for a text given as UTF-8 (bytes that are not UTF-8 count as the text they
// decode to); a text to be written as UTF-8 comes back as it is, not copied.
QByteArray encodeForSave(const QByteArray& utf8, bool& ok, QString& error);

// Decodes a file's bytes for display: BOM, then the declared encoding, else UTF-8
// (falling back to Latin-1 when the bytes are not UTF-8).
QString decodeText(const QByteArray& bytes);

// Namespace rules shared by the node's own lookup and by callers that track scopes.
QStringView prefixOf(const QString& qname);                       // "" when none
bool declaresPrefix(const QString& attrName, QStringView prefix);  // prefix "" = default
bool isNamespaceDeclaration(const QString& attrName);              // "xmlns" or "xmlns:..."
QString xmlNamespace();                                            // what "xml" is bound to

}  // namespace qv::dom
