/*
 * Switches a text box between the editor control's own colouring and a QScintilla lexer chosen by
 * language name. setSyntaxColouring first detaches any lexer it installed earlier, then sets the
 * control's language and colouring flag, and attaches a lexer only when colouring is on and
 * makeLexer knows the language. Lexers are made on demand, belong to the box's editor and are
 * found again by object name, so switching back and forth reuses them.
 */
#include "dialogs/synhighlight.h"

#include <Qsci/qscilexer.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include "platform/editor/codemax.h"

namespace qv::dialogs {

namespace {

// Object name prefix that tells these lexers from any other the control uses; the language follows
// it, as in "qvBoxLexerSQL".
const char* const kOwnLexer = "qvBoxLexer";

// Visual Basic through Scintilla's "vb" lexer, which QScintilla has no class for.
class BasicLexer : public QsciLexer {
public:
    using QsciLexer::QsciLexer;
    const char* language() const override { return "Basic"; }
    const char* lexer() const override { return "vb"; }
    bool caseSensitive() const override { return false; }
    QString description(int style) const override
    {
        // Indexed by the "vb" lexer's style numbers, so the order is fixed. An empty description
        // tells QScintilla that the style does not exist, which also ends its walk over the valid
        // styles' fonts and colours.
        static const char* const names[] = {"Default",      "Comment",  "Number",     "Keyword",
                                             "String",       "Preprocessor", "Operator", "Identifier",
                                             "Date",         "Unclosed string"};
        return style >= 0 && style < int(std::size(names)) ? QString::fromLatin1(names[style]) : QString();
    }
    QColor defaultColor(int style) const override
    {
        switch (style) {
        case 1: return QColor(0x00, 0x80, 0x00);  // comment
        case 2: return QColor(0x80, 0x00, 0x00);  // number
        case 3: return QColor(0x00, 0x00, 0xC0);  // keyword
        case 4:
        case 9: return QColor(0x80, 0x00, 0x80);  // strings
        case 5: return QColor(0x80, 0x80, 0x00);  // preprocessor
        default: return QsciLexer::defaultColor(style);
        }
    }
    const char* keywords(int set) const override
    {
        // QScintilla counts keyword sets from 1; only the first is supplied.
        if (set != 1)
            return nullptr;
        // The lexer compares in lower case.
        return "addressof alias and as boolean byref byte byval call case const currency date declare "
               "dim do double each else elseif empty end enum erase error event exit explicit false for "
               "friend function get global gosub goto if implements in integer is let lib like long loop "
               "me mod new next not nothing null object on option optional or paramarray preserve private "
               "property public raiseevent redim rem resume return select set single static step stop "
               "string sub then to true type typeof until variant wend while with withevents xor";
    }
};

QsciLexer* makeLexer(const QString& language, QObject* parent)
{
    if (language == QLatin1String("C/C++")) return new QsciLexerCPP(parent);
    if (language == QLatin1String("Basic")) return new BasicLexer(parent);
    if (language == QLatin1String("Java")) return new QsciLexerJava(parent);
    if (language == QLatin1String("Pascal")) return new QsciLexerPascal(parent);
    if (language == QLatin1String("SQL")) return new QsciLexerSQL(parent);
    if (language == QLatin1String("HTML")) return new QsciLexerHTML(parent);
    // Any other name, XML included, has no lexer here and stays with the control's own colouring.
    return nullptr;
}

// One lexer per language and box, kept by the box's editor.
QsciLexer* lexerFor(qv::editor::CodeMax* box, const QString& language)
{
    QsciScintilla* sci = box->scintilla();
    const QString name = QLatin1String(kOwnLexer) + language;
    if (auto* l = sci->findChild<QsciLexer*>(name, Qt::FindDirectChildrenOnly))
        return l;
    QsciLexer* l = makeLexer(language, sci);
    if (!l)
        return nullptr;
    l->setObjectName(name);
    // The box's font is read when the lexer is made. Style -1 applies it to every style, so
    // colouring changes colours but not the typeface or size.
    QFont f(box->fontName());
    f.setPointSizeF(box->fontSize());
    l->setDefaultFont(f);
    l->setFont(f, -1);
    return l;
}

bool isOwn(const QsciLexer* l) { return l && l->objectName().startsWith(QLatin1String(kOwnLexer)); }

}  // namespace

void setSyntaxColouring(qv::editor::CodeMax* box, const QString& language, bool on)
{
    if (!box)
        return;
    QsciScintilla* sci = box->scintilla();
    const bool hadOwn = isOwn(sci->lexer());
    // Detached before the control's settings change, so that they act on the control's own
    // colouring. setLexer does not delete the old lexer; it remains a child of the editor for
    // lexerFor to find.
    if (hadOwn)
        sci->setLexer(nullptr);
    box->setLanguage(language);
    box->setColorSyntax(on);
    if (hadOwn)
        box->setFontName(box->fontName());  // the control's own styles again
    if (on)
        if (QsciLexer* l = lexerFor(box, language))
            sci->setLexer(l);
}

QString colouringLanguage(const qv::editor::CodeMax* box)
{
    // The answer is the lexer's own name, which can differ from the one passed in: a box set to
    // "C/C++" answers "C++".
    const QsciLexer* l = box ? box->scintilla()->lexer() : nullptr;
    return l ? QString::fromLatin1(l->language()) : QString();
}

}  // namespace qv::dialogs
