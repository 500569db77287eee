/*
 * Holds a fixed table of Tidy options and answers questions about it by row number: name, default
 * value, description, kind of editor, tab and place in the dialog. The position of an entry in the
 * table is its row number, and that number ties everything together: the tab ranges, the
 * visibility test and the list keys all count on it. A name read as text is first turned into a
 * row by rowOf, which gives -1 for an unknown one, and the row then goes to the other functions.
 * The table is constant and the name index is built once from it, so no call changes what a later
 * one returns.
 */
#include "tidy/tidyoptions.h"

#include <QHash>

namespace {

// One row per option, in the order the dialog numbers them.
const TidyOption kTable[TidyOptionTable::kRows] = {
    {"add-xml-decl", "no", EditYesNo,
     "When yes, Tidy adds an XML declaration (<?xml version=\"1.0\"?>) at the start of XML or XHTML "
     "output. A declaration that the input already has is kept and no second one is added. Whatever this "
     "option says, Tidy writes a declaration when the output encoding is not ASCII, raw or a UTF encoding, "
     "because XML requires one then."},
    {"add-xml-space", "no", EditYesNo,
     "When yes and Tidy writes XML, it puts xml:space=\"preserve\" on elements whose white space matters, "
     "such as <pre>, <style> and <script>, so that an XML processor that does not read the DTD still keeps "
     "the spaces and line breaks inside them."},
    {"assume-xml-procins", "no", EditYesNo,
     "When yes, a processing instruction in the input ends only at \"?>\", as XML requires, and not at the "
     "first \">\". Tidy does this by itself when it reads the input as XML."},
    {"bare", "no", EditYesNo,
     "When yes, Tidy removes the Microsoft-specific markup that Word 2000 leaves in the HTML it saves, and "
     "writes ordinary spaces where the input has non-breaking spaces."},
    {"break-before-br", "no", EditYesNo,
     "When yes, Tidy starts a new output line before every <br> element, so that the line breaks of the "
     "markup follow those of the page."},
    {"clean", "no", EditYesNo,
     "When yes, Tidy replaces presentational markup of older HTML by style rules: <font> and <center> "
     "elements, and <i> or <b> where they only style the text they enclose, give way to CSS classes in a "
     "<style> element in the head and to structural markup where it fits."},
    {"drop-empty-paras", "yes", EditYesNo,
     "When yes, Tidy removes paragraphs that hold nothing, such as <p></p>. When no, they stay in the "
     "output."},
    {"drop-font-tags", "no", EditYesNo,
     "Made earlier versions of HTML Tidy remove <font> and <center> elements without putting style rules "
     "in their place. HTML Tidy 5.6 no longer knows this option: it reports the line as an unknown option "
     "and ignores it. To have such elements replaced by CSS, use clean."},
    {"drop-proprietary-attributes", "no", EditYesNo,
     "When yes, Tidy removes attributes that belong to no HTML standard, such as Microsoft's data binding "
     "attributes. With Tidy's strict-tags-attributes setting it also removes the attributes that the HTML "
     "version of the output does not allow."},
    {"enclose-block-text", "no", EditYesNo,
     "When yes, Tidy wraps text in a <p> element where it stands directly in an element that allows text "
     "in transitional HTML but not in strict HTML, such as <blockquote> or <form>."},
    {"enclose-text", "no", EditYesNo,
     "When yes, text that stands directly in <body>, outside every block element, is wrapped in a <p> "
     "element. This helps when existing pages are to be laid out with a style sheet."},
    {"escape-cdata", "no", EditYesNo,
     "When yes, Tidy turns <![CDATA[...]]> sections into ordinary text, writing the characters that are "
     "special in markup as entities such as &lt; and &amp;."},
    {"fix-backslash", "yes", EditYesNo,
     "When yes, Tidy replaces every backslash (\\) in a URL attribute, such as href or src, by a forward "
     "slash (/)."},
    {"fix-bad-comments", "yes", EditYesNo,
     "When yes, Tidy replaces unexpected hyphens in comments (two hyphens in a row, which XML and the old "
     "SGML comment syntax do not allow inside a comment) by \"=\" characters. HTML5 allows adjacent "
     "hyphens, but XML, XHTML and some older browsers do not."},
    {"fix-uri", "yes", EditYesNo,
     "When yes, Tidy checks attribute values that hold URIs for characters that are not allowed there and "
     "escapes them as HTML 4 recommends: a blank becomes %20, for example."},
    {"hide-comments", "no", EditYesNo, "When yes, Tidy leaves every comment out of its output."},
    {"hide-endtags", "no", EditYesNo,
     "Made earlier versions of HTML Tidy leave out the end tags that HTML allows to be omitted, such as "
     "</p>, </li> and </td>. HTML Tidy 5.6 no longer knows this option: it reports the line as an unknown "
     "option and ignores it. Its option omit-optional-tags now does this work."},
    {"indent-cdata", "no", EditYesNo,
     "When yes, Tidy indents the contents of <![CDATA[...]]> sections together with the markup around "
     "them."},
    {"input-xml", "no", EditNone,
     "When yes, Tidy reads its input with its XML parser, which knows no HTML rules and keeps every name "
     "as written, instead of its error-correcting HTML parser. The Convert and Tidy dialog sets this option "
     "for each conversion from the kind of the current code, so it is not edited here."},
    {"join-classes", "no", EditYesNo,
     "When yes and an element carries more than one class attribute, Tidy joins their class names into a "
     "single class attribute."},
    {"join-styles", "yes", EditYesNo,
     "When yes and an element carries more than one style attribute, Tidy merges their rules into a single "
     "style attribute."},
    {"logical-emphasis", "no", EditYesNo,
     "When yes, Tidy replaces every <i> element by <em> and every <b> element by <strong>, keeping their "
     "attributes. It works whether or not clean is on."},
    {"lower-literals", "yes", EditYesNo,
     "When yes, Tidy writes in lower case the values of attributes that take one of a fixed set of values, "
     "such as align=\"LEFT\". XHTML requires lower-case values."},
    {"merge-divs", "yes", EditYesNo, ""},
    {"ncr", "yes", EditYesNo,
     "When yes, Tidy accepts numeric character references such as &#233; and &#xE9; in its input."},
    {"numeric-entities", "no", EditYesNo,
     "When yes, Tidy writes character entities other than the four basic ones (&amp;, &lt;, &gt; and "
     "&quot;) in numeric form, &#233; rather than &eacute;. Only entities that suit the document type of "
     "the output are used, and characters that the output encoding can hold are written as themselves."},
    {"output-html", "no", EditNone,
     "When yes, Tidy writes its output as pretty-printed HTML. The Convert and Tidy dialog sets this option "
     "when well-formed HTML is asked for and after an XML + XSL conversion, so it is not edited here."},
    {"output-xhtml", "no", EditNone,
     "When yes, Tidy writes its output as pretty-printed XHTML: it sets the document type and the XHTML "
     "namespace to suit, closes every element, keeps the case of tag and attribute names, and writes "
     "entities named or numeric as numeric-entities says. The Convert and Tidy dialog sets this option when "
     "well-formed XHTML is asked for, so it is not edited here."},
    {"output-xml", "no", EditNone,
     "When yes, Tidy writes its output as well-formed, pretty-printed XML, keeping the case of tag and "
     "attribute names. Entities that XML 1.0 does not define are written as numeric references, so that "
     "any XML parser can read the result. The Convert and Tidy dialog sets this option when well-formed XML "
     "is asked for, so it is not edited here."},
    {"punctuation-wrap", "no", EditYesNo, ""},
    {"quote-ampersand", "yes", EditYesNo,
     "When yes, Tidy writes every bare & character of the text as &amp;."},
    {"quote-marks", "no", EditYesNo,
     "When yes, Tidy writes double quote characters of the text as &quot; and apostrophes as &#39;, as "
     "some editing tools prefer."},
    {"quote-nbsp", "yes", EditYesNo,
     "When yes, Tidy writes non-breaking spaces as the entity &nbsp; (or its numeric form) instead of as "
     "the character itself."},
    {"replace-color", "no", EditYesNo,
     "When yes, Tidy replaces numeric colour values in colour attributes by the HTML colour name where "
     "one exists: #ffffff becomes white."},
    {"show-body-only", "no", EditYesNo,
     "When yes, Tidy writes only the contents of the <body> element, an HTML fragment without the html, "
     "head and body tags, ready to be made part of another page. It has no effect when XML output is asked "
     "for."},
    {"split", "no", EditYesNo,
     "Made earlier versions of HTML Tidy split a document into a series of slides, one at each <h2> "
     "element. HTML Tidy 5.6 no longer knows this option: it reports the line as an unknown option and "
     "ignores it."},
    {"uppercase-attributes", "no", EditYesNo,
     "When yes, Tidy writes attribute names in upper case; when no, in lower case. The attribute names of "
     "XML input always keep their case."},
    {"uppercase-tags", "no", EditYesNo,
     "When yes, Tidy writes element names in upper case; when no, in lower case. The element names of XML "
     "input always keep their case."},
    {"vertical-space", "no", EditYesNo, ""},
    {"word-2000", "no", EditYesNo,
     "When yes, Tidy works hard to remove the surplus markup that Microsoft Word 2000 puts into a document "
     "it saves as a web page. Embedded images and VML are not dealt with."},
    {"doctype", "auto", EditDoctype,
     "The document type declaration that Tidy writes. auto lets Tidy choose one from the contents of the "
     "document; omit writes none (and entities then come out numeric); strict chooses the strict DTD of "
     "HTML 4 or XHTML 1; loose and transitional choose the transitional one. (user) takes a formal public "
     "identifier of your own, such as \"-//ACME//DTD HTML 3.14159//EN\". The declaration of a generic XML "
     "document is left as it is."},
    {"repeated-attributes", "keep-last", EditRepeatedAttributes,
     "What Tidy does when an element carries the same attribute twice, two align attributes for example: "
     "keep-first keeps the first of them, keep-last the last."},
    {"alt-text", "", EditText,
     "The text that Tidy puts into the alt attribute of an <img> element that has none; empty adds none. "
     "Use it with care: an alternative text made up this way does not make a page accessible to people who "
     "cannot see its images."},
    {"new-blocklevel-tags", "", EditTagList,
     "Tags of your own that Tidy is to treat as block-level elements, as a list of names separated by "
     "commas. Without such a declaration Tidy will not tidy input that uses tags it does not know. The "
     "content model of elements such as <table>, <ul>, <ol> and <dl> cannot be changed. Ignored when the "
     "input is XML."},
    {"new-empty-tags", "", EditTagList,
     "Tags of your own that Tidy is to treat as empty elements, which have neither content nor an end tag, "
     "as a list of names separated by commas. Declare them as inline or block-level tags as well. Without "
     "such a declaration Tidy will not tidy input that uses tags it does not know. Ignored when the input "
     "is XML."},
    {"new-inline-tags", "", EditTagList,
     "Tags of your own that Tidy is to treat as inline elements with content, as a list of names separated "
     "by commas. Without such a declaration Tidy will not tidy input that uses tags it does not know. "
     "Ignored when the input is XML."},
    {"new-pre-tags", "", EditTagList,
     "Tags of your own that Tidy is to treat exactly as the <pre> element of HTML, keeping the white space "
     "inside them, as a list of names separated by commas. Without such a declaration Tidy will not tidy "
     "input that uses tags it does not know. New CDATA elements cannot be declared this way. Ignored when "
     "the input is XML."},
    {"show-warnings", "yes", EditYesNo,
     "When no, Tidy leaves warnings out of its report and lists only errors, which helps when a few errors "
     "are lost among many warnings."},
    {"show-errors", "6", EditNumber,
     "The number of errors that Tidy lists in its report before it stops listing them. 0 lists none."},
    {"error-file", "", EditText,
     "The file to which Tidy writes its report of errors and warnings, which otherwise goes to the "
     "standard error stream. The conversion always collects Tidy's report itself, so this setting does not "
     "send the report elsewhere."},
    {"indent", "no", EditAutoYesNo,
     "Whether Tidy indents the content of block-level elements. yes indents it all; auto indents the "
     "content of elements such as <title>, <h1> to <h6>, <li>, <td> and <p> only where it holds a "
     "block-level element; no indents nothing. indent-spaces sets the width of one level. Indenting can "
     "bring out layout faults of some browsers."},
    {"indent-attributes", "no", EditYesNo,
     "When yes, Tidy starts every attribute of an element on a line of its own."},
    {"literal-attributes", "no", EditYesNo,
     "When yes, Tidy keeps attribute values exactly as written. When no, it replaces every line break and "
     "tab in a value by a blank, and every run of blanks by a single one."},
    {"markup", "yes", EditYesNo,
     "When yes, Tidy writes the pretty-printed markup. It writes none when it finds errors that it cannot "
     "safely repair, unless force-output is yes. When no, Tidy only reports, and the conversion then leaves "
     "the text as it was."},
    {"wrap-asp", "yes", EditYesNo,
     "When yes, Tidy may wrap long lines of text inside ASP blocks, <% ... %>."},
    {"wrap-attributes", "no", EditYesNo,
     "When yes, Tidy may break a long attribute value over several lines when it goes past the right "
     "margin set by wrap. Whether white space inside values is kept as written is set by "
     "literal-attributes."},
    {"wrap-jste", "yes", EditYesNo,
     "When yes, Tidy may wrap long lines of text inside JSTE blocks, <# ... #>."},
    {"wrap-php", "yes", EditYesNo,
     "When yes, Tidy may wrap long lines of text inside PHP blocks, <?php ... ?>."},
    {"wrap-script-literals", "no", EditYesNo,
     "When yes, Tidy may wrap long string literals in script attributes, putting a backslash before each "
     "line break it adds."},
    {"wrap-sections", "yes", EditYesNo,
     "When yes, Tidy may wrap long lines of text inside <![ ... ]> section tags."},
    {"indent-spaces", "2", EditNumber,
     "The number of spaces (or tabs, when Tidy indents with tabs) that Tidy puts in front of a line for "
     "each level of indentation when indent is on."},
    {"tab-size", "8", EditNumber,
     "The number of columns from one tab stop to the next. Tidy uses it to turn the tabs of its input into "
     "spaces."},
    {"wrap", "68", EditNumber,
     "The right margin for line wrapping: where it can, Tidy breaks lines so that none is longer than this "
     "many characters. 0 turns wrapping off."},
    {"output-bom", "auto", EditAutoYesNo,
     "Whether Tidy writes a byte order mark (U+FEFF) at the start of output in UTF-8 or UTF-16. auto writes "
     "one only when the input began with one. The result comes back into the editor as text, where the "
     "mark does not show."},
    {"ascii-chars", "yes", EditYesNo,
     "Changes what clean does: when both are on, Tidy replaces named characters such as &mdash; and "
     "&rdquo; by their nearest ASCII equivalents, such as - and \"."},
    {"char-encoding", "ascii", EditEncoding,
     "The encoding of Tidy's input, from which Tidy also chooses the output encoding: ascii for ascii, "
     "latin0, ibm858, mac and win1252, else the same one. The editor always hands its text to Tidy in "
     "UTF-8 and takes the result back as text, so here this setting decides only which characters come back "
     "as character references: every character above 127 for ascii and the 8-bit code pages, those above "
     "255 for latin1, none for the others."},
    {"input-encoding", "latin1", EditEncoding,
     "The encoding in which Tidy reads its input. The editor always hands its text to Tidy in UTF-8, so a "
     "conversion reads it as UTF-8 whatever this setting says."},
    {"output-encoding", "ascii", EditEncoding,
     "The encoding in which Tidy writes its output. It also decides which characters Tidy writes as "
     "character references: every character above 127 for ascii and for the 8-bit code pages latin0, mac, "
     "win1252 and ibm858, those above 255 for latin1, none for raw, the UTF encodings and the Asian ones. "
     "The result comes back into the editor as text, so its characters are the same whichever encoding is "
     "chosen."},
    {"newline", "CRLF", EditNewline,
     "The line end that Tidy writes: LF (a line feed), CRLF (a carriage return and a line feed) or CR (a "
     "carriage return)."},
    {"language", "", EditText,
     "Named a language, as a code such as en, in earlier versions of HTML Tidy. HTML Tidy 5.6 no longer "
     "knows this option: it reports the line as an unknown option and ignores it."},
    {"force-output", "no", EditNone,
     "When yes, Tidy writes its output even when it finds errors that it cannot repair. Use it with care: "
     "such an error means that Tidy did not know how to mend the markup, so the result may not be what was "
     "meant. When no and such errors occur, the conversion gives no result and the text stays as it was."},
    {"gnu-emacs", "no", EditYesNo,
     "When yes, Tidy gives the place of each error and warning in its report in the form that GNU Emacs "
     "reads, file:line:column."},
    {"keep-time", "no", EditYesNo,
     "When yes, a file that Tidy rewrites in place keeps its former modification time. A conversion never "
     "lets Tidy rewrite a file in place, so here the setting has no effect."},
    {"quiet", "no", EditYesNo,
     "When yes, Tidy's report holds only the warnings and errors about the document, without the summary "
     "and the other notes."},
    {"tidy-mark", "yes", EditNone,
     "When yes, Tidy adds a <meta name=\"generator\"> element to the head of the document to record that "
     "Tidy has tidied it. None is added when the document has one already."},
    {"write-back", "no", EditYesNo,
     "When yes, Tidy writes the tidied markup back over the file it read. A conversion hands Tidy a work "
     "file and always takes the result back into the editor, so here the setting rewrites no file."},
    {"gnu-emacs-file", "", EditText, ""},
    {"output-file", "", EditNone,
     "The file to which Tidy writes the tidied markup, which otherwise goes to the standard output. A "
     "conversion always takes Tidy's result back into the editor, so a line for this option in the option "
     "file is kept but has no effect."},
};

// Indexed by the numbers that tabOf returns, which do not follow the order of the rows: rows 47 to
// 49 go to "Warnings", caption 3, while rows 50 to 62 go to "Layout (Pretty Print)", caption 1.
// Reordering these strings without changing tabOf would put options under the wrong heading.
const char* const kTabCaptions[TidyOptionTable::kTabs] = {
    "Markup (HTML, XHTML, XML)", "Layout (Pretty Print)", "Character Encoding", "Warnings", "Miscellaneous",
};

}  // namespace

namespace TidyOptionTable {

// Precondition: r lies from 0 to kRows - 1, since the array is read without a test. A result of
// rowOf has to be compared with -1 before it comes here. The reference points into the constant
// table, so it stays valid as long as the program runs and needs no copy.
const TidyOption& row(int r) { return kTable[r]; }
// Has the same range precondition as row(). The names are plain ASCII in lower case, which the
// Latin-1 conversion carries over unchanged and which the lookup in rowOf depends on.
QString name(int r) { return QString::fromLatin1(kTable[r].name); }
// Gives the value as text whatever the kind: a number such as "68" for wrap, a list entry such as
// "auto" for doctype, or an empty string, as for alt-text. For kinds that items() has a list for,
// the default is spelled exactly as one of the entries there, so a new default must match its
// list, capitals included ("CRLF").
QString defaultValue(int r) { return QString::fromLatin1(kTable[r].defaultValue); }
// Decoded as UTF-8, unlike the names and defaults, so a description may hold characters outside
// ASCII if the source is saved in UTF-8. Some rows, merge-divs for one, have an empty description,
// so a caller must be ready for an empty string.
QString description(int r) { return QString::fromUtf8(kTable[r].description); }
// Has the same range precondition as row(). The kind decides which list items() returns, and
// EditNone marks the options that editable() refuses.
EditKind kind(int r) { return kTable[r].kind; }
// Accepts any number, including the -1 that rowOf gives for an unknown name, because the range
// tests come first and && stops before the table is read. Keep them in that order. Being shown and
// being editable are separate: input-xml, row 18, appears in a tab but has the kind EditNone, so
// the answer for it is false.
bool editable(int r) { return r >= 0 && r < kRows && kTable[r].kind != EditNone; }

// Finds the row of an option name without regard to case: "Wrap" is lowered to "wrap" and gives
// 62. Blanks are not trimmed, so " wrap" gives -1 just as an unknown name does. The row returned
// may be one the dialog does not show, such as 77 for output-file, so a caller that needs a
// visible row asks shown() as well.
int rowOf(const QString& name)
{
    // Filled on the first call and kept for all later ones, which saves a walk through the table
    // for each name. C++ runs the initialiser of a local static once, even if two threads arrive
    // together, and afterwards the hash is only read.
    static const QHash<QString, int> rows = [] {
        QHash<QString, int> h;
        // Names must be unique in the table: a second insert under the same key replaces the
        // first, and the earlier row could then no longer be found by name. The keys go in as
        // written, so a name with a capital letter would never match the lowered text looked up
        // below.
        for (int r = 0; r < kRows; ++r)
            h.insert(QString::fromLatin1(kTable[r].name), r);
        // The lambda's result initialises the const hash, which is why the filling is done in a
        // local, non-const one.
        return h;
    }();
    // Names are short: a longer text is no name, and is not lowered in vain.
    if (name.size() > 27)
        return -1;
    // The limit of 27 just above is the length of the longest name in the table,
    // drop-proprietary-attributes. A longer option added to the table would be turned away there
    // unless the limit grows with it. The explicit -1 matters here: without it QHash would return
    // 0 for a missing key, which is the row of add-xml-decl.
    return rows.value(name.toLower(), -1);
}

// Maps a row to its tab by fixed ranges of row numbers. Inserting, removing or moving a table
// entry shifts the rows after it, so these bounds and the one in shown() have to be adjusted
// together with the table.
int tabOf(int r)
{
    // Markup options, from add-xml-decl (0) to new-pre-tags (46).
    if (r >= 0 && r <= 46)
        return 0;
    // Warnings, from show-warnings (47) to error-file (49). They stand between the markup and
    // layout rows in the table, yet their tab is the fourth.
    if (r >= 47 && r <= 49)
        return 3;
    // Layout options, from indent (50) to wrap (62).
    if (r >= 50 && r <= 62)
        return 1;
    // Encoding options, from output-bom (63) to language (69). The newline setting, row 68,
    // belongs to this tab too, not to the layout one.
    if (r >= 63 && r <= 69)
        return 2;
    // Takes whatever is left: rows 70 to 76, but also the hidden row 77 and any number outside the
    // table, -1 included. A result of 4 therefore does not prove that the row exists or is listed;
    // shown() answers that.
    return 4;
}

// The last shown row is gnu-emacs-file (76). Row 77, output-file, stays in the table, so its name
// and default can still be looked up, but it gets no place in a tab. An option meant to be visible
// must stand before it, with this bound raised to match.
bool shown(int r) { return r >= 0 && r <= 76; }

// Lists the rows of one tab in ascending order. As each tab covers one unbroken range, the
// position in the list is the row less the first row of the tab: wrap, row 62, is at position 12
// in tab 1, which starts at row 50. A tab number that tabOf never returns gives an empty list.
QList<int> rowsOfTab(int tab)
{
    QList<int> rows;
    // Both tests are needed: tabOf alone would also put row 77 into tab 4, where shown() keeps it
    // out.
    for (int r = 0; r < kRows; ++r)
        if (shown(r) && tabOf(r) == tab)
            rows << r;
    return rows;
}

// Precondition: tab lies from 0 to kTabs - 1, as the array is read without a test. The captions go
// through Latin-1, so they should stay within ASCII; UTF-8 text there would come out garbled.
QString tabCaption(int tab) { return QString::fromLatin1(kTabCaptions[tab]); }

// Gives the fixed choices for a kind of option, in the order in which they are listed. The order
// does not say which one is the default: for a yes/no option that is off by default, "no" is the
// second entry. To preselect a value, look it up by its text rather than taking the first.
QStringList items(EditKind kind)
{
    switch (kind) {
    case EditAutoYesNo: return {"auto", "yes", "no"};
    // The last entry is not a value for Tidy but stands for a public identifier the user types in.
    // The current value of doctype may therefore be a text that is not in this list.
    case EditDoctype: return {"auto", "omit", "strict", "loose", "transitional", "(user)"};
    case EditEncoding:
        // Shared by char-encoding, input-encoding and output-encoding, so a change here affects
        // the choices of all three.
        return {"ascii", "latin0", "latin1", "raw", "utf8", "iso2022", "utf16le", "utf16be", "utf16", "mac",
                "win1252", "ibm858", "big5", "shiftjis"};
    case EditRepeatedAttributes: return {"keep-first", "keep-last"};
    // These are in capitals, as is the default "CRLF" in the table, so a comparison that heeds
    // case must use the same spelling.
    case EditNewline: return {"LF", "CRLF", "CR"};
    case EditYesNo: return {"yes", "no"};
    // Kinds without fixed choices end here: free text, tag lists, numbers and EditNone. An empty
    // list thus means that there is nothing to choose from, not that the option has no value.
    default: return {};
    }
}

}  // namespace TidyOptionTable

// Makes a text key from a row number, for example "62_" for row 62. lstkey turns it back into the
// number, so the two must change together.
QString OptionKey(int row) { return QString::number(row) + QLatin1Char('_'); }

// Reads the row number back out of a key made by OptionKey: "62_" becomes "62" and then 62. The
// result is not compared with the size of the table, so a number from a key of another origin
// needs a range test before it is used as a row.
int lstkey(const QString& key)
{
    QString digits = key;
    // Removes each underscore wherever it stands, not just the last character, so "6_2_" would
    // also read as 62. Without this step toShort would refuse the key, since it accepts no
    // trailing characters that are not part of the number.
    digits.remove(QLatin1Char('_'));
    bool ok = false;
    // The conversion goes through a 16-bit number: a value above 32767 fails and clears ok, as an
    // empty key or one with letters does. The row numbers of the table are far below that limit.
    const short row = digits.toShort(&ok);
    // A key that cannot be read gives 0, which is also the result for "0_", the key of the first
    // row. The caller cannot tell the two apart from the return value, in contrast to rowOf, which
    // uses -1 for a failure.
    return ok ? row : 0;
}
