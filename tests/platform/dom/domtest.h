// Helpers shared by the DOM tests: readable QStrings in failures, a canonical dump of a
// document for comparing two of them, the fixture folder.
#pragma once

#include "platform/dom/xmldom.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"';
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == '\r') *os << "\\r";
        else if (u == '\n') *os << "\\n";
        else if (u == '\t') *os << "\\t";
        else if (u == '"') *os << "\\\"";
        else if (u == '\\') *os << "\\\\";
        else if (u >= 0x20 && u < 0x7F) *os << char(u);
        else *os << "\\u" << QString::number(u, 16).rightJustified(4, QLatin1Char('0')).toStdString();
    }
    *os << '"';
}

namespace domtest {

// Every node with its kind, name, value and attributes, one line each, so that two
// documents compare equal exactly when they hold the same content.
inline QString describe(const qv::dom::Document& d)
{
    using qv::dom::Node;
    using qv::dom::NodeType;
    QString out;
    std::vector<std::pair<const Node*, int>> stack;
    for (int i = d.childCount() - 1; i >= 0; --i) stack.emplace_back(d.child(i), 0);
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        out += QString(depth, QLatin1Char(' ')) + QString::number(n->nodeTypeValue()) + QLatin1Char(' ')
               + n->nodeName();
        if (n->nodeType() == NodeType::DocumentType) {
            out += QLatin1Char(' ') + n->xml();  // identifiers as given, and the subset
        } else {
            for (const auto& a : n->attributes())
                out += QStringLiteral(" [%1=%2|%3]").arg(a.name, a.value, a.markup);
            out += QStringLiteral(" {") + n->nodeValue() + QLatin1Char('}');
        }
        out += QLatin1Char('\n');
        for (int i = n->childCount() - 1; i >= 0; --i) stack.emplace_back(n->child(i), depth + 1);
    }
    return out;
}

inline QString fixtureDir() { return QStringLiteral(QV_TEST_SOURCE_DIR "/platform/dom/fixtures"); }

inline QByteArray readFixture(const QString& name)
{
    QFile f(fixtureDir() + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList fixtureNames()
{
    return QDir(fixtureDir()).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

}  // namespace domtest
