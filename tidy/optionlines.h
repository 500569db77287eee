// The lines of an option file as the options dialog keeps them: every non-empty line,
// whole and in file order. Each line keeps the bytes it was read as, so lines the
// dialog does not understand (or that are not UTF-8) are written back unchanged.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

class TidyOptionLines {
public:
    // Every non-empty line of the bytes; CR LF, a lone CR and a lone LF end a line.
    void load(const QByteArray& bytes);
    void clear();

    int count() const { return int(m_lines.size()); }
    QString at(int i) const { return QString::fromUtf8(bytesAt(i)); }
    QByteArrayView bytesAt(int i) const { return QByteArrayView(m_data).sliced(m_lines[i].offset, m_lines[i].size); }
    QStringList texts() const;

    // The position of an entry equal to text without regard to case, looked for in the
    // order second, third, ... last, then first; -1 when none is equal.
    int find(const QString& text) const;
    void removeAt(int i) { m_lines.removeAt(i); }
    void append(const QString& text);

    // The edit rule: old and new are "name: value" before and after an edit.
    // Nothing when they are equal; else old is removed if found, and new is appended
    // unless the new value equals the option's default.
    void edit(const QString& oldLine, const QString& newLine, const QString& newValue,
              const QString& defaultValue);

    // Every entry followed by CR LF, each in the bytes it was read as (UTF-8 for new ones).
    QByteArray joined() const;

    // Name and value of an entry: the name is the text before the first colon, the value
    // what follows the colon and the one character after it. False without a colon.
    static bool parse(const QString& entry, QString* name, QString* value);
    // The name part alone, read from the bytes (empty without a colon or when it is
    // longer than any option name), so that long lines are not decoded in vain.
    static QString nameOf(QByteArrayView entry);

private:
    // A line is a slice of m_data: the bytes read, and after them the lines appended.
    struct Line {
        qsizetype offset;
        qsizetype size;
    };
    QByteArray m_data;
    QList<Line> m_lines;
};
