// New, Open, Save, Save As, Exit and the save-changes prompt.
#include <QCloseEvent>
#include <QFile>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"

namespace {
const QString kFilter = QStringLiteral(
    "XML Documents (*.xml)|*.xml|XML Schema Files (*.xsd)|*.xsd|XSLT Stylesheets "
    "(*.xsl;*.xslt;*.fo)|*.xsl;*.xslt;*.fo|HTML Files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*");

QString askFile(QWidget* owner, bool save, const QString& title)
{
    qv::ui::FileDialogRequest req;
    req.save = save;
    req.title = title;
    req.filter = kFilter;
    req.fileName = QString();
    return qv::ui::fileDialog(owner, req);
}
}  // namespace

bool mainfrm::istmppath() const
{
    return mymod::GetParentFolder(mymod::curpath) == mymod::tempFolder();
}

bool mainfrm::filchang()
{
    const int tab = SSTab1->currentIndex();
    if (tab < 0 || tab > 2)
        return false;
    if (currentCopy() == savedxml)
        return false;
    const QString name = istmppath() ? QStringLiteral("New Document") : mymod::GetFileName(mymod::curpath);
    const auto answer = qv::ui::msgBox(this, "Save changes to " + name + "?", qv::ui::Buttons::YesNoCancel,
                                       qv::ui::Icon::Question, mymod::kAppTitle);
    if (answer == qv::ui::vbYes) {
        // A save that fails stops the command that asked, so no text is lost.
        if (istmppath())
            return !saveAs();
        return !cndsavefunc(mymod::curpath);
    }
    if (answer == qv::ui::vbNo)
        return false;
    return true;
}

bool mainfrm::cndsavefunc(const QString& path)
{
    const QString text = currentCopy();
    QString why;
    if (!mymod::WriteDocumentFile(path, text, &why)) {
        qv::ui::msgBox(this, "The document could not be saved to '" + path + "':\r\n" + why,
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        return false;
    }
    savedxml = currentCopy();
    setSaveEnabled(true);
    return true;
}

void mainfrm::kiltmpfyl()
{
    const QString copy = previewCopyPath();
    if (mymod::FileExists(copy))
        QFile::remove(copy);
}

void mainfrm::mnuNew_Click()
{
    if (filchang())
        return;
    CodeMax1->setText(mymod::kTemplate);
    setTabIndex(0);
    kiltmpfyl();
    mymod::curpath = makefile();
    mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
    setSaveEnabled(false);
    LoadXml(mymod::kTemplate);
    savedxml = mymod::xmldoc().xml();
    setStatusPath();
}

void mainfrm::mnuOpen_Click()
{
    QString path;
    for (;;) {
        path = askFile(this, false, "Open");
        if (path.isEmpty())
            return;
        if (mymod::FileExists(path))
            break;
    }
    if (filchang())
        return;
    CodeMax1->setText(mymod::kTemplate);
    setTabIndex(0);
    kiltmpfyl();
    mymod::curpath = path;
    mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
    setSaveEnabled(true);
    Loadpathxml(mymod::curpath);
    savedxml = mymod::xmldoc().xml();
    setStatusPath();
}

void mainfrm::mnuSave_Click()
{
    cndsavefunc(mymod::curpath);
}

bool mainfrm::saveAs()
{
    for (;;) {
        const QString path = askFile(this, true, "Save as");
        if (path.isEmpty())
            return true;  // cancelled: the caller goes on, as without a save
        if (mymod::FileExists(path)) {
            const auto answer = qv::ui::msgBox(
                this, mymod::GetFileName(path) + " already exits, would you like to overwrite it?",
                qv::ui::Buttons::YesNo, qv::ui::Icon::Question, mymod::kAppTitle);
            if (answer != qv::ui::vbYes)
                continue;
        }
        if (!cndsavefunc(path))
            return false;
        kiltmpfyl();
        mymod::curpath = path;
        mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
        setStatusPath();
        return true;
    }
}

void mainfrm::mnuSaveas_Click()
{
    saveAs();
}

void mainfrm::mnuexit_Click()
{
    close();
}

void mainfrm::closeEvent(QCloseEvent* e)
{
    e->ignore();
    if (filchang())
        return;
    for (const char* name : {"/tdyex/d.txt", "/tdyex/o.txt", "/tdyex/i.txt", "/tdyex/f.txt"}) {
        const QString p = mymod::appFolder() + QString::fromLatin1(name);
        if (mymod::FileExists(p))
            QFile::remove(p);
    }
    kiltmpfyl();
    exitProgram(0);
}
