/*
 * Holds an option file as one byte buffer and a list of slices into it, so a line that is not
 * edited goes back out byte for byte. load cuts the buffer into slices, append puts new bytes at
 * its end with a slice for them, and joined writes the slices out in list order. edit replaces a
 * line by removing its slice and appending the new text, so an edited option moves to the end.
 */
#include "tidy/optionlines.h"

#include <algorithm>

void TidyOptionLines::load(const QByteArray& bytes)
{
    clear();
    m_data = bytes;
    const char* p = m_data.constData();
    const qsizetype n = m_data.size();
    qsizetype start = 0;
    // i goes one past the last byte so that a last line without a line end is closed too: "ab"
    // gives {0, 2} at i = 2.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && p[i] != '\r' && p[i] != '\n')
            continue;
        if (i > start)
            m_lines.push_back({start, i - start});
        if (i + 1 < n && p[i] == '\r' && p[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
}

void TidyOptionLines::clear()
{
    m_data.clear();
    m_lines.clear();
}

QStringList TidyOptionLines::texts() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << at(i);
    return out;
}

int TidyOptionLines::find(const QString& text) const
{
    // Equal without regard to case means equal in length in UTF-16, which is
    // between one and three bytes a unit in UTF-8.
    const qsizetype units = text.size();
    auto equal = [&](int i) {
        const qsizetype bytes = m_lines[i].size;
        return bytes >= units && bytes <= 3 * units && at(i).compare(text, Qt::CaseInsensitive) == 0;
    };
    for (int i = 1; i < count(); ++i)
        if (equal(i))
            return i;
    return count() > 0 && equal(0) ? 0 : -1;
}

void TidyOptionLines::append(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The slice takes the buffer's size as its offset, so it must be made before the bytes are
    // added.
    m_lines.push_back({m_data.size(), utf8.size()});
    m_data += utf8;
}

void TidyOptionLines::edit(const QString& oldLine, const QString& newLine, const QString& newValue,
                       const QString& defaultValue)
{
    if (newLine == oldLine)
        return;
    const int at = find(oldLine);
    if (at >= 0)
        removeAt(at);
    if (newValue != defaultValue)
        append(newLine);
}

QByteArray TidyOptionLines::joined() const
{
    qsizetype total = 0;
    for (const Line& l : m_lines)
        total += l.size + 2;
    QByteArray out;
    out.reserve(total);
    for (int i = 0; i < count(); ++i) {
        out += bytesAt(i);
        out += "\r\n";
    }
    return out;
}

bool TidyOptionLines::parse(const QString& entry, QString* name, QString* value)
{
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    *name = entry.left(colon);
    *value = entry.mid(colon + 2);
    return true;
}

QString TidyOptionLines::nameOf(QByteArrayView entry)
{
    // A colon counts only at index 0 to 27, so a name has 27 bytes at most.
    const qsizetype colon = entry.first(std::min<qsizetype>(entry.size(), 28)).indexOf(':');
    return colon < 0 ? QString() : QString::fromUtf8(entry.first(colon));
}
