// Colouring of the CDATA box in the languages of the Syntax Highlight list. XML is the
// editor control's own colouring; the others are QScintilla lexers:
//   "C/C++" QsciLexerCPP, "Basic" Scintilla's "vb" lexer, "Java" QsciLexerJava,
//   "Pascal" QsciLexerPascal, "SQL" QsciLexerSQL, "HTML" QsciLexerHTML.
#pragma once

#include <QString>

namespace qv::editor { class CodeMax; }

namespace qv::dialogs {

// Sets the box's colouring language, then switches its syntax colouring on or off.
void setSyntaxColouring(qv::editor::CodeMax* box, const QString& language, bool on);
// The language of the lexer colouring the box, "" when none.
QString colouringLanguage(const qv::editor::CodeMax* box);

}  // namespace qv::dialogs
