// The editor settings store: colours, options, font, font styles and hot keys of the
// source editor, kept in the registry under Software\Quorvel\Quorvel XML Editor\cEdit.
#pragma once

#include <QString>

namespace qv::editor { class CodeMax; }

namespace mymod {

// Reads every stored setting and applies it to the editor, then the hot keys. A value
// that is missing or empty gives its default; one that does not convert leaves the
// editor's setting as it is.
void LoadEditorSettings(qv::editor::CodeMax* editor);
// Writes every setting of the editor, then the hot keys.
void SaveEditorSettings(qv::editor::CodeMax* editor);
// The first hot key of each command 100-241 of the shared hot-key table.
void LoadHotKeys();
void SaveHotKeys();

// The font size as stored: rounded to 4 decimals, with the user's decimal separator.
// Reading takes either separator.
QString FontSizeText(double points);

}  // namespace mymod
