// Loading a file or text into the shared DOM, and the well-formedness check.

#include "core/document.h"
#include "core/mymod.h"

#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/files/files.h"
#include "platform/ui/ui.h"

namespace {

QString parseErrorText(const qv::dom::ParseError& e)
{
    return QStringLiteral("Error!\r\n\r\n") + "Possible Reason:  " + e.reason + "\r\n" +
           "Line              :  " + QString::number(e.line) + "\r\n" +
           "Line Position :  " + QString::number(e.linepos) + "\r\n" + "Source Text :  " + e.srcText;
}

void showParseError(QWidget* owner, const qv::dom::ParseError& e)
{
    qv::ui::msgBox(owner, parseErrorText(e), qv::ui::Buttons::OK, qv::ui::Icon::Exclamation,
                   mymod::kAppTitle);
}

}  // namespace

DocumentCore::DocumentCore(DocumentHost& host) : m_host(host) {}
DocumentCore::~DocumentCore()
{
    // The shared DOM outlives us: it must not call back.
    mymod::xmldoc().beforeNextChange(nullptr);
}

qv::dom::Document& DocumentCore::chkdoc()
{
    if (!m_chkdoc)
        m_chkdoc = std::make_unique<qv::dom::Document>();
    return *m_chkdoc;
}

bool DocumentCore::Loadpathxml(const QString& path)
{
    const qv::ui::BusyPointer busy;
    forgetShownFile();
    qv::dom::Document& doc = mymod::xmldoc();
    // Only a regular file is read: a pipe or a device would block or never end.
    QByteArray bytes;
    QString why;
    const bool read = qv::files::readFile(path, &bytes, &why);
    if (read && doc.loadBytes(bytes)) {
        bytes = QByteArray();  // the file's bytes go before the tree is built
        m_host.rebuildTree();
        return true;
    }
    if (!read)
        doc.clear();
    m_host.setTabIndex(1);
    if (!read) {
        qv::ui::msgBox(m_host.hostWindow(), "The file '" + path + "' could not be opened:\r\n" + why,
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        xmlerr(false, false);
        return false;
    }
    // The editor shows the file's raw text, read in its declared or detected encoding; saved
    // unchanged, the file gets its own bytes back, whatever the decoding made of them.
    qv::editor::CodeMax* editor = m_host.hostEditor();
    editor->setText(qv::dom::decodeText(bytes));
    m_shown = true;
    m_shownBytes = bytes;
    m_shownText = editor->text();
    // When the text reads as well-formed, the check has nothing to say: tell the load's reason.
    if (!xmlerr(true, false))
        xmleror();
    return false;
}

bool DocumentCore::LoadXml(const QString& text)
{
    qv::dom::Document& doc = mymod::xmldoc();
    if (doc.loadXML(text)) {
        m_host.rebuildTree();
        return true;
    }
    xmleror();
    return false;
}

void DocumentCore::xmleror()
{
    showParseError(m_host.hostWindow(), mymod::xmldoc().parseError());
}

bool DocumentCore::xmlerr(bool showError, bool showSuccess, bool keep)
{
    qv::editor::CodeMax* editor = m_host.hostEditor();
    qv::dom::Document& doc = chkdoc();
    doc.loadXMLUtf8(editor->utf8View());
    const qv::dom::ParseError& e = doc.parseError();
    if (e.errorCode != 0) {
        if (showError) {
            showParseError(m_host.hostWindow(), e);
            editor->setFocus();
            // Line 0 means the parser had no line: the caret goes to the start.
            editor->setCaretPos(std::max(0, e.line - 1), std::max(0, e.linepos));
        }
        editor->setHighlightedLine(e.line - 1);
        xmlbad = true;
        return true;
    }
    // Unless the caller takes it, let the checked tree go rather than hold a second copy.
    if (!keep)
        doc.clear();
    if (showSuccess)
        qv::ui::msgBox(m_host.hostWindow(), "No Errors found", qv::ui::Buttons::OK,
                       qv::ui::Icon::Exclamation, mymod::kAppTitle);
    editor->setHighlightedLine(-1);
    xmlbad = false;
    return false;
}

void DocumentCore::markInStep(const QByteArray& textHash)
{
    markLoadedFrom(textHash);
    m_stepSerialised = true;
}

void DocumentCore::markLoadedFrom(const QByteArray& textHash)
{
    m_stepKnown = true;
    m_stepSerialised = false;
    m_stepDom = mymod::xmldoc().revision();
    m_stepEditor = m_host.hostEditor()->revision();
    m_stepHash = textHash;
}

bool DocumentCore::inStep(bool serialised) const
{
    return m_stepKnown && (m_stepSerialised || !serialised) && m_stepDom == mymod::xmldoc().revision() &&
           m_stepEditor == m_host.hostEditor()->revision();
}

bool DocumentCore::differsFromStep(const QByteArray& textHash) const
{
    return m_stepKnown && m_stepSerialised && m_stepDom == mymod::xmldoc().revision() && textHash != m_stepHash;
}

void DocumentCore::mnuchlxmler_Click()
{
    xmlbad = xmlerr(true, true);
}
