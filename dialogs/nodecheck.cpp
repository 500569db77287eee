/*
 * Tests an edit by trial: the new content goes into a throwaway element, is saved as XML, loaded
 * again and compared with what was meant. A failed load gives the DOM's reason, and a load that
 * yields other content gives a message from here. The edited document itself is only read.
 * Elements need more, since they may use namespace declarations of their ancestors and may declare
 * prefixes for their descendants; both are gathered by walking the tree around the old node.
 */
#include "dialogs/nodecheck.h"

#include <QSet>
#include <vector>

#include "platform/dom/xmldom.h"

using qv::dom::Document;
using qv::dom::Node;
using qv::dom::NodeType;

namespace qv::dialogs {

namespace {

const QString kCannotCarry = QStringLiteral("The text holds a character that XML cannot carry.");

// Saves the wrapper element as a document of its own and loads that into back; the
// DOM's description when it does not load.
QString readBack(std::unique_ptr<Node> wrapper, Document& back)
{
    Document doc;
    doc.appendChild(std::move(wrapper));
    if (back.loadXML(doc.xml()))
        return QString();
    return back.parseError().reason;
}

// Gives the content a parent, since text or a CDATA section cannot be the root of a document. Null
// content yields an empty element, which attributeValueError uses to carry its attribute.
std::unique_ptr<Node> wrapperOf(std::unique_ptr<Node> content)
{
    Document scratch;
    auto w = scratch.createElement(QStringLiteral("w"));
    if (content)
        w->appendChild(std::move(content));
    return w;
}

// "xmlns" and "xmlns:a" count, "xmlnsa" does not; the size is tested first so that name[5] is read
// only where it exists.
bool isDeclaration(const QString& name)
{
    return name.startsWith(QLatin1String("xmlns")) && (name.size() == 5 || name[5] == QLatin1Char(':'));
}

// "a:b" gives "a"; a name with no colon, or with one in first place, has no prefix.
QString prefixOf(const QString& name)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon > 0 ? name.left(colon) : QString();
}

// The namespace declarations in force at node's parent, nearest first, one per name.
std::vector<qv::dom::Attribute> declarationsAbove(const Node& node)
{
    std::vector<qv::dom::Attribute> out;
    QSet<QString> seen;
    for (const Node* n = node.parentNode(); n; n = n->parentNode()) {
        if (n->nodeType() != NodeType::Element)
            continue;
        // The walk goes outwards, so the first declaration met for a name is the one in force and
        // a farther one is passed over.
        for (const qv::dom::Attribute& a : n->attributes())
            if (isDeclaration(a.name) && !seen.contains(a.name)) {
                seen.insert(a.name);
                out.push_back(a);
            }
    }
    return out;
}

// A prefix that old's subtree uses where no declaration of it would be left in force.
QString undeclaredBelow(const Node& old, const QString& prefix)
{
    const QString decl = QStringLiteral("xmlns:") + prefix;
    std::vector<const Node*> stack;
    for (int i = old.childCount() - 1; i >= 0; --i)
        stack.push_back(old.child(i));
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        // An element that declares the prefix itself covers its whole subtree, so nothing below it
        // is searched.
        if (n->nodeType() != NodeType::Element || n->hasAttribute(decl))
            continue;
        if (prefixOf(n->nodeName()) == prefix)
            return QStringLiteral("Namespace prefix %1 on %2 is not defined").arg(prefix, n->nodeName());
        for (const qv::dom::Attribute& a : n->attributes())
            if (!isDeclaration(a.name) && prefixOf(a.name) == prefix)
                return QStringLiteral("Namespace prefix %1 for %2 on %3 is not defined")
                    .arg(prefix, a.name.mid(prefix.size() + 1), n->nodeName());
        // Pushed from the last child back, so that they are popped in document order and the first
        // use is the one reported.
        for (int i = n->childCount() - 1; i >= 0; --i)
            stack.push_back(n->child(i));
    }
    return QString();
}

}  // namespace

QString loadedLineEnds(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    // CR LF has to go first; replacing single CRs first would turn one line end into two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString dataError(NodeType kind, const QString& data)
{
    Document scratch, back;
    std::unique_ptr<Node> node;
    if (kind == NodeType::Text)
        node = scratch.createTextNode(data);
    else if (kind == NodeType::CData)
        node = scratch.createCDATASection(data);
    else if (kind == NodeType::Comment)
        node = scratch.createComment(data);
    else
        return QString();
    const QString why = readBack(wrapperOf(std::move(node)), back);
    if (!why.isEmpty())
        return why;
    const Node* w = back.documentElement();
    const QString want = loadedLineEnds(data);
    // Text is compared as the wrapper's whole text, however many nodes it loaded as; the other
    // kinds must come back as exactly one node.
    if (kind == NodeType::Text)
        return w && w->text() == want ? QString() : kCannotCarry;
    const Node* c = w ? w->firstChild() : nullptr;
    if (w && w->childCount() == 1 && c->nodeType() == kind && c->nodeValue() == want)
        return QString();
    if (kind == NodeType::CData && data.contains(QLatin1String("]]>")))
        return QStringLiteral("A CDATA section cannot hold the text \"]]>\".");
    return kCannotCarry;
}

QString piError(const QString& target, const QString& data)
{
    const QString bad = qv::dom::nameError(target);
    if (!bad.isEmpty())
        return bad;
    Document scratch, back;
    const QString why = readBack(wrapperOf(scratch.createProcessingInstruction(target, data)), back);
    if (!why.isEmpty())
        return why;
    const Node* w = back.documentElement();
    const Node* c = w ? w->firstChild() : nullptr;
    // The data begins after the blanks that follow the target.
    QString want = loadedLineEnds(data);
    qsizetype lead = 0;
    // For the data "  a=1" lead ends at 2 and "a=1" is compared; without this, leading blanks
    // would make the data look changed.
    while (lead < want.size() && (want[lead] == ' ' || want[lead] == '\t' || want[lead] == '\n'))
        ++lead;
    want.remove(0, lead);
    if (w && w->childCount() == 1 && c->nodeType() == NodeType::ProcessingInstruction && c->nodeName() == target
        && c->nodeValue() == want)
        return QString();
    if (data.contains(QLatin1String("?>")))
        return QStringLiteral("The data of a processing instruction cannot hold the text \"?>\".");
    return kCannotCarry;
}

QString attributeValueError(const QString& value)
{
    Document back;
    auto w = wrapperOf(nullptr);
    w->setAttribute(QStringLiteral("a"), value);
    const QString why = readBack(std::move(w), back);
    if (!why.isEmpty())
        return why;
    const Node* e = back.documentElement();
    return e && e->getAttribute(QStringLiteral("a")) == value ? QString() : kCannotCarry;
}

QString elementError(const Node& fresh, const Node& old)
{
    const std::vector<qv::dom::Attribute> above = declarationsAbove(old);
    // The clone leaves fresh with the caller. The wrapper stands in for the ancestors by carrying
    // their declarations, without which an inherited prefix would fail to load.
    auto w = wrapperOf(fresh.cloneNode(false));
    for (const qv::dom::Attribute& a : above)
        w->setAttribute(a.name, a.value);
    Document back;
    const QString why = readBack(std::move(w), back);
    if (!why.isEmpty())
        return why;
    const Node* got = back.documentElement() ? back.documentElement()->firstChild() : nullptr;
    if (!got)
        return kCannotCarry;
    for (const qv::dom::Attribute& a : fresh.attributes())
        if (got->getAttribute(a.name) != a.value)
            return QStringLiteral("The value of the attribute \"%1\" holds a character that XML cannot carry.")
                .arg(a.name);
    // A declaration that the old element made and the new one drops may leave its
    // descendants with a prefix nothing declares.
    for (const qv::dom::Attribute& a : old.attributes()) {
        // Dropping a plain "xmlns" leaves no prefix undeclared, so only the prefixed declarations
        // matter here.
        if (!a.name.startsWith(QLatin1String("xmlns:")) || fresh.hasAttribute(a.name))
            continue;
        bool declaredAbove = false;
        for (const qv::dom::Attribute& d : above)
            declaredAbove = declaredAbove || d.name == a.name;
        if (declaredAbove)
            continue;
        const QString lost = undeclaredBelow(old, a.name.mid(6));
        if (!lost.isEmpty())
            return lost;
    }
    return QString();
}

}  // namespace qv::dialogs
