// What a start-up left in the editor, as "name=value" lines: the start probe prints it,
// the tests read it.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/editor/codemax.h"

namespace qvtest {

// Gives the settings as text in a fixed order, so that two editors, even in different processes,
// can be compared as one string.
inline QString describe(const qv::editor::EditorSettings& s)
{
    QStringList out;
    for (int i = 0; i < 31; ++i)
        out << QStringLiteral("color%1=%2").arg(i).arg(s.colors[i]);
    for (int i = 0; i < 12; ++i)
        out << QStringLiteral("style%1=%2").arg(i).arg(s.styles[i]);
    // QString::number ignores the locale and ten digits leave no trailing zeros: 11.25 gives
    // "size=11.25".
    out << "font=" + s.fontName << "size=" + QString::number(s.fontSize, 'g', 10)
        << QStringLiteral("bold=%1 italic=%2 underline=%3 strike=%4")
               .arg(s.bold).arg(s.italic).arg(s.underline).arg(s.strike)
        << QStringLiteral("selbounds=%1 leftmargin=%2 lttips=%3 numbering=%4 start=%5 style=%6")
               .arg(s.selBounds).arg(s.leftMargin).arg(s.lineToolTips).arg(s.lineNumbering)
               .arg(s.lineNumberStart).arg(s.lineNumberStyle);
    // An empty second key leaves a space at the end of the line: Ctrl+A for command 137 is
    // "hotkey137=1 A 0 ".
    for (const auto& [cmd, k] : s.hotKeys)
        out << QStringLiteral("hotkey%1=%2 %3 %4 %5").arg(cmd).arg(k.Modifiers1).arg(k.VirtKey1)
                   .arg(k.Modifiers2).arg(k.VirtKey2);
    return out.join('\n') + '\n';
}

}  // namespace qvtest
