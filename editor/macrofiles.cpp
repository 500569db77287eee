// Keystroke macro files: Save Macro's and the start-up load.
#include "editor/xmleditor.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <Qsci/qsciscintillabase.h>

#include "core/mymod.h"
#include "platform/editor/codemax.h"
#include "platform/files/files.h"
#include "platform/ui/ui.h"

namespace {

// No keystroke recording comes near this; a larger file is not a macro of ours.
constexpr qint64 kMaxMacroFile = 16 * 1024 * 1024;

using B = QsciScintillaBase;

// The messages the editor records while a macro is recorded. Playing sends each one
// with its number and its text, so a file that names any other message (one that
// writes into a buffer, say) is refused.
bool recordable(unsigned msg)
{
    switch (msg) {
    case B::SCI_CUT: case B::SCI_COPY: case B::SCI_PASTE: case B::SCI_CLEAR:
    case B::SCI_REPLACESEL: case B::SCI_ADDTEXT: case B::SCI_INSERTTEXT: case B::SCI_APPENDTEXT:
    case B::SCI_CLEARALL: case B::SCI_SELECTALL: case B::SCI_GOTOLINE: case B::SCI_GOTOPOS:
    case B::SCI_SEARCHANCHOR: case B::SCI_SEARCHNEXT: case B::SCI_SEARCHPREV:
    case B::SCI_LINEDOWN: case B::SCI_LINEDOWNEXTEND: case B::SCI_PARADOWN: case B::SCI_PARADOWNEXTEND:
    case B::SCI_LINEUP: case B::SCI_LINEUPEXTEND: case B::SCI_PARAUP: case B::SCI_PARAUPEXTEND:
    case B::SCI_CHARLEFT: case B::SCI_CHARLEFTEXTEND: case B::SCI_CHARRIGHT: case B::SCI_CHARRIGHTEXTEND:
    case B::SCI_WORDLEFT: case B::SCI_WORDLEFTEXTEND: case B::SCI_WORDRIGHT: case B::SCI_WORDRIGHTEXTEND:
    case B::SCI_WORDPARTLEFT: case B::SCI_WORDPARTLEFTEXTEND: case B::SCI_WORDPARTRIGHT:
    case B::SCI_WORDPARTRIGHTEXTEND: case B::SCI_WORDLEFTEND: case B::SCI_WORDLEFTENDEXTEND:
    case B::SCI_WORDRIGHTEND: case B::SCI_WORDRIGHTENDEXTEND: case B::SCI_HOME: case B::SCI_HOMEEXTEND:
    case B::SCI_LINEEND: case B::SCI_LINEENDEXTEND: case B::SCI_HOMEWRAP: case B::SCI_HOMEWRAPEXTEND:
    case B::SCI_LINEENDWRAP: case B::SCI_LINEENDWRAPEXTEND: case B::SCI_DOCUMENTSTART:
    case B::SCI_DOCUMENTSTARTEXTEND: case B::SCI_DOCUMENTEND: case B::SCI_DOCUMENTENDEXTEND:
    case B::SCI_STUTTEREDPAGEUP: case B::SCI_STUTTEREDPAGEUPEXTEND: case B::SCI_STUTTEREDPAGEDOWN:
    case B::SCI_STUTTEREDPAGEDOWNEXTEND: case B::SCI_PAGEUP: case B::SCI_PAGEUPEXTEND:
    case B::SCI_PAGEDOWN: case B::SCI_PAGEDOWNEXTEND: case B::SCI_EDITTOGGLEOVERTYPE:
    case B::SCI_CANCEL: case B::SCI_DELETEBACK: case B::SCI_TAB: case B::SCI_BACKTAB:
    case B::SCI_NEWLINE: case B::SCI_FORMFEED: case B::SCI_VCHOME: case B::SCI_VCHOMEEXTEND:
    case B::SCI_VCHOMEWRAP: case B::SCI_VCHOMEWRAPEXTEND: case B::SCI_VCHOMEDISPLAY:
    case B::SCI_VCHOMEDISPLAYEXTEND: case B::SCI_DELWORDLEFT: case B::SCI_DELWORDRIGHT:
    case B::SCI_DELWORDRIGHTEND: case B::SCI_DELLINELEFT: case B::SCI_DELLINERIGHT:
    case B::SCI_LINECOPY: case B::SCI_LINECUT: case B::SCI_LINEDELETE: case B::SCI_LINETRANSPOSE:
    case B::SCI_LINEREVERSE: case B::SCI_LINEDUPLICATE: case B::SCI_LOWERCASE: case B::SCI_UPPERCASE:
    case B::SCI_LINESCROLLDOWN: case B::SCI_LINESCROLLUP: case B::SCI_DELETEBACKNOTLINE:
    case B::SCI_HOMEDISPLAY: case B::SCI_HOMEDISPLAYEXTEND: case B::SCI_LINEENDDISPLAY:
    case B::SCI_LINEENDDISPLAYEXTEND: case B::SCI_SETSELECTIONMODE: case B::SCI_LINEDOWNRECTEXTEND:
    case B::SCI_LINEUPRECTEXTEND: case B::SCI_CHARLEFTRECTEXTEND: case B::SCI_CHARRIGHTRECTEXTEND:
    case B::SCI_HOMERECTEXTEND: case B::SCI_VCHOMERECTEXTEND: case B::SCI_LINEENDRECTEXTEND:
    case B::SCI_PAGEUPRECTEXTEND: case B::SCI_PAGEDOWNRECTEXTEND: case B::SCI_SELECTIONDUPLICATE:
    case B::SCI_COPYALLOWLINE: case B::SCI_VERTICALCENTRECARET: case B::SCI_MOVESELECTEDLINESUP:
    case B::SCI_MOVESELECTEDLINESDOWN: case B::SCI_SCROLLTOSTART: case B::SCI_SCROLLTOEND:
        return true;
    default:
        return false;
    }
}

bool digitsOnly(const QByteArray& field)
{
    if (field.isEmpty())
        return false;
    for (char c : field)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text field of one message: printable characters, others as \hh. A NUL at the
// end only closes the text.
bool decodeText(const QByteArray& field, QByteArray& out)
{
    out.clear();
    int pendingNul = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        auto c = static_cast<unsigned char>(field[i]);
        if (c == '"' || c <= ' ' || c >= 0x7f)
            return false;
        if (c == '\\') {
            if (i + 2 >= field.size())
                return false;
            const int h = hexDigit(field[i + 1]), l = hexDigit(field[i + 2]);
            if (h < 0 || l < 0)
                return false;
            c = static_cast<unsigned char>(h * 16 + l);
            i += 2;
        }
        if (c == 0) {
            ++pendingNul;
            continue;
        }
        out.append(pendingNul, '\0');
        pendingNul = 0;
        out.append(char(c));
    }
    return true;
}

// True when every message of the recording is one the editor records, with a text
// at least as long as the length it claims and no pattern search (a pattern could
// run away). The format is the editor's: "msg wParam length [text]" for each
// message, separated by single blanks.
bool playable(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return true;
    const QList<QByteArray> fields = bytes.split(' ');
    constexpr unsigned long long kPatternFlags = B::SCFIND_REGEXP | B::SCFIND_POSIX | B::SCFIND_CXX11REGEX;
    for (qsizetype f = 0; f < fields.size();) {
        if (f + 3 > fields.size())
            return false;
        const QByteArray& msgField = fields[f++];
        const QByteArray& wField = fields[f++];
        const QByteArray& lenField = fields[f++];
        if (!digitsOnly(msgField) || !digitsOnly(wField) || !digitsOnly(lenField))
            return false;
        bool ok1 = false, ok2 = false, ok3 = false;
        const unsigned long long msg = msgField.toULongLong(&ok1);
        const unsigned long long w = wField.toULongLong(&ok2);
        const unsigned long long len = lenField.toULongLong(&ok3);
        if (!ok1 || !ok2 || !ok3 || msg > 0xffffffffULL || !recordable(unsigned(msg)))
            return false;
        QByteArray text;
        if (len > 0) {
            if (f >= fields.size() || !decodeText(fields[f++], text))
                return false;
        }
        switch (unsigned(msg)) {
        case B::SCI_ADDTEXT:
        case B::SCI_APPENDTEXT:
            // The length is how many bytes of the text the editor reads.
            if (w > static_cast<unsigned long long>(text.size()))
                return false;
            break;
        case B::SCI_INSERTTEXT:
            // Keystrokes insert at the caret (-1); a position from another document
            // could lie past the end of this one.
            if (w != static_cast<unsigned long long>(static_cast<unsigned long>(-1)))
                return false;
            break;
        case B::SCI_SEARCHNEXT:
        case B::SCI_SEARCHPREV:
            if (w & kPatternFlags)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// "7.old.dem" -> 7: the decimal number before the first "."; -1 when there is none.
int slotOfName(const QString& name)
{
    const qsizetype dot = name.indexOf('.');
    if (dot <= 0)
        return -1;
    const QString number = name.left(dot);
    for (QChar c : number)
        if (c < '0' || c > '9')
            return -1;
    bool ok = false;
    const int slot = number.toInt(&ok);
    return ok ? slot : -1;
}

}  // namespace

QString XmlEditor::macroFolder()
{
    return mymod::appFolder() + QStringLiteral("/macros/");
}

void XmlEditor::savmac_Click()
{
    const QString folder = macroFolder();
    mymod::MakeFolder(folder.chopped(1));
    if (!mymod::FolderExists(folder)) {
        qv::ui::msgBox(m_host.hostWindow(),
                       "The macros could not be saved: the folder '" + folder.chopped(1) +
                           "' could not be created.",
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        return;
    }
    QStringList failed;
    for (int slot = 0; slot < 10; ++slot) {
        const QString path = folder + QString::number(slot) + QStringLiteral(".dem");
        QString why;
        if (!SaveMacroFile(path, slot, &why))
            failed << "'" + path + "': " + why;
    }
    if (!failed.isEmpty())
        qv::ui::msgBox(m_host.hostWindow(), "The macros could not be saved to " + failed.join("\r\n"),
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
}

bool XmlEditor::SaveMacroFile(const QString& path, int slot, QString* error)
{
    const QByteArray bytes = qv::editor::MacroStore::instance().get(slot);
    // An empty slot keeps the file saved for it before.
    if (bytes.isEmpty())
        return true;
    return mymod::WriteBytesFile(path, bytes, error);
}

bool XmlEditor::LoadMacroFile(const QString& path, int slot)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxMacroFile)
        return false;
    QByteArray bytes;
    if (!qv::files::readFile(path, &bytes) || bytes.size() > kMaxMacroFile || !playable(bytes))
        return false;
    // A slot outside 0-9 is the store's to refuse.
    qv::editor::MacroStore::instance().set(slot, bytes);
    return true;
}

void XmlEditor::LoadMacros()
{
    const QString folder = macroFolder();
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Ordinary files only (no folders, hidden or special files), as the file system lists them.
    const QStringList names = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String("dem"), Qt::CaseSensitive))
            continue;
        // A name without a slot number is no slot's file.
        const int slot = slotOfName(name);
        if (slot < 0)
            continue;
        LoadMacroFile(folder + name, slot);
    }
}
