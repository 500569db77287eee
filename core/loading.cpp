// Loading a file or text into the shared DOM, and the well-formedness check.
#include <QFile>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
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

bool mainfrm::Loadpathxml(const QString& path)
{
    qv::dom::Document& doc = mymod::xmldoc();
    if (doc.load(path)) {
        rebuildTree();
        return true;
    }
    setTabIndex(1);
    // The editor shows the file's raw text, read in its declared or detected encoding.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        CodeMax1->setText(qv::dom::decodeText(f.readAll()));
    xmlerr(true, false);
    return false;
}

bool mainfrm::LoadXml(const QString& text)
{
    qv::dom::Document& doc = mymod::xmldoc();
    if (doc.loadXML(text)) {
        rebuildTree();
        return true;
    }
    xmleror();
    return false;
}

void mainfrm::rebuildTree()
{
    AddTreeNodes(mymod::xmldoc().documentElement(), QString());
    if (qv::tree::TreeNode* root = TreeView1->item(1))
        root->setExpanded(true);
}

void mainfrm::xmleror()
{
    showParseError(this, mymod::xmldoc().parseError());
}

bool mainfrm::xmlerr(bool showError, bool showSuccess)
{
    qv::dom::Document& doc = chkdoc();
    doc.loadXML(CodeMax1->text());
    const qv::dom::ParseError& e = doc.parseError();
    if (e.errorCode != 0) {
        if (showError) {
            showParseError(this, e);
            CodeMax1->setFocus();
            // Line 0 means the parser had no line: the caret goes to the start.
            CodeMax1->setCaretPos(std::max(0, e.line - 1), std::max(0, e.linepos));
        }
        CodeMax1->setHighlightedLine(e.line - 1);
        xmlbad = true;
        return true;
    }
    // Nothing reads the checked tree: let it go rather than hold a second copy.
    doc.clear();
    if (showSuccess)
        qv::ui::msgBox(this, "No Errors found", qv::ui::Buttons::OK, qv::ui::Icon::Exclamation,
                       mymod::kAppTitle);
    CodeMax1->setHighlightedLine(-1);
    xmlbad = false;
    return false;
}

void mainfrm::mnuchlxmler_Click()
{
    xmlbad = xmlerr(true, true);
}
