// New, Open, Save, Save As, Exit and the save-changes prompt.
#include <QFile>

#include "core/document.h"
#include "core/mymod.h"
#include "core/texthash.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/ui/ui.h"

namespace {

QString askFile(QWidget* owner, bool save, const QString& title, const QString& folder)
{
    qv::ui::FileDialogRequest req;
    req.save = save;
    req.title = title;
    req.filter = mymod::kDocumentFilter;
    req.fileName = QString();
    req.folder = folder;
    return qv::ui::fileDialog(owner, req);
}
}  // namespace

QString DocumentCore::documentFolder() const
{
    // An untitled document's folder is the private temporary one: no place to offer.
    return istmppath() ? QString() : mymod::GetParentFolder(mymod::curpath);
}

bool DocumentCore::istmppath() const
{
    // An untitled document is recognised by its folder alone; no flag is kept.
    return mymod::GetParentFolder(mymod::curpath) == mymod::tempFolder();
}

// True means the calling command must stop: the user cancelled, or a wanted save did not happen.
// False means go on: nothing changed, the user declined, or the save succeeded.
bool DocumentCore::filchang()
{
    const int tab = m_host.tabIndex();
    if (tab < 0 || tab > 2)
        return false;
    // The cheap comparison of revisions comes first; only if it fails is the text written out and
    // hashed. A letter typed and deleted again moves the revision but gives the same hash, so no
    // prompt appears.
    if (unchangedSinceSnapshot() || isSaved(currentCopy()))
        return false;
    const QString name = istmppath() ? QStringLiteral("New Document") : mymod::GetFileName(mymod::curpath);
    const auto answer = qv::ui::msgBox(m_host.hostWindow(), "Save changes to " + name + "?", qv::ui::Buttons::YesNoCancel,
                                       qv::ui::Icon::Question, mymod::kAppTitle);
    if (answer == qv::ui::vbYes) {
        // A save that fails or is cancelled stops the command that asked, so no text is lost.
        if (istmppath())
            return !saveAs();
        return !cndsavefunc(mymod::curpath);
    }
    if (answer == qv::ui::vbNo)
        return false;
    return true;
}

// Writes the current copy to path and makes it the new snapshot. curpath is left alone; saveAs
// changes it once this has succeeded.
bool DocumentCore::cndsavefunc(const QString& path)
{
    const qv::ui::BusyPointer busy;
    QString why;
    QByteArray hash;
    bool written;
    if (m_shown) {
        const QString text = currentCopy();
        // If the shown text is unedited, the bytes go back as they were read, so a file that did
        // not load is not altered by decoding and encoding.
        const bool asRead = text == m_shownText;
        written = asRead ? mymod::WriteBytesFile(path, m_shownBytes, &why) : mymod::WriteDocumentFile(path, text, &why);
        hash = snapshotHash(text);
    } else if (domCopyIsCurrent() && qv::dom::isUtf8EncodingName(mymod::xmldoc().declaredEncoding())) {
        // Straight from the DOM to the file, piece by piece, hashed on the way.
        qv::TextHash h;
        written = mymod::WriteDocumentPieces(
            path,
            [&](const std::function<bool(QByteArrayView)>& put) {
                h = qv::TextHash();  // a write that starts over hashes the text again
                return mymod::xmldoc().writeUtf8([&](QByteArrayView piece) {
                    h.add(piece);
                    return put(piece);
                });
            },
            &why);
        hash = h.digest();
    } else {
        // The current copy as UTF-8, written and hashed without a copy in characters.
        QByteArray text = currentCopyUtf8();
        // Hashed before the write, because the text is moved into it and cannot be used
        // afterwards.
        hash = qv::TextHash::of(text);
        written = mymod::WriteDocumentFile(path, std::move(text), &why);
    }
    // A failed write leaves the old snapshot in place, so the document still counts as changed.
    if (!written) {
        qv::ui::msgBox(m_host.hostWindow(), "The document could not be saved to '" + path + "':\r\n" + why,
                       qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        return false;
    }
    takeSnapshotHash(hash);
    m_host.setSaveEnabled(true);
    return true;
}

QByteArray DocumentCore::snapshotHash(const QString& text)
{
    return qv::TextHash::of(QStringView(text));
}

// Hashes the serialisation piece by piece, so the whole text is never held in memory for it.
QByteArray DocumentCore::domTextHash()
{
    qv::TextHash h;
    mymod::xmldoc().writeUtf8([&](QByteArrayView piece) {
        h.add(piece);
        return true;
    });
    return h.digest();
}

void DocumentCore::takeSnapshot()
{
    qv::dom::Document& doc = mymod::xmldoc();
    // An empty hash means "not known yet". It can be filled in only while the DOM is still at the
    // revision noted here.
    m_saved = Saved{};
    m_saved.fromDom = true;
    m_saved.domRevision = doc.revision();
    // Hashed when first needed; at the latest just before the DOM changes.
    doc.beforeNextChange([this] { noteDomHash(domTextHash()); });
}

void DocumentCore::takeSnapshot(const QString& text)
{
    takeSnapshotHash(snapshotHash(text));
}

void DocumentCore::takeSnapshotHash(const QByteArray& hash)
{
    m_saved = Saved{};
    m_saved.hash = hash;
    const int tab = m_host.tabIndex();
    // Notes which copy the hash belongs to, since DOM and editor count their revisions separately.
    if (tab == 0 || (tab == 2 && m_host.tag() == "0")) {
        m_saved.fromDom = true;
        m_saved.domRevision = mymod::xmldoc().revision();
    } else {
        m_saved.fromEditor = true;
        m_saved.editorRevision = m_host.hostEditor()->revision();
    }
}

void DocumentCore::noteDomHash(const QByteArray& hash)
{
    // A hash already known is kept, and one for a DOM that has moved on since the snapshot is
    // ignored, because it would describe another text.
    if (m_saved.hash.isEmpty() && m_saved.fromDom && m_saved.domRevision == mymod::xmldoc().revision())
        m_saved.hash = hash;
}

bool DocumentCore::isSaved(const QString& text)
{
    if (m_saved.hash.isEmpty() && m_saved.fromDom && m_saved.domRevision == mymod::xmldoc().revision())
        m_saved.hash = domTextHash();
    // Unknown (the DOM moved on before it could be hashed): counts as changed.
    return !m_saved.hash.isEmpty() && snapshotHash(text) == m_saved.hash;
}

bool DocumentCore::domCopyIsCurrent() const
{
    const int tab = m_host.tabIndex();
    // In the preview the remembered edit view decides: "0" means the tree's copy is the one shown.
    return tab == 0 || (tab == 2 && m_host.tag() == "0");
}

// False only means that the revisions prove nothing, for example after a change of view; filchang
// then compares the texts.
bool DocumentCore::unchangedSinceSnapshot() const
{
    if (domCopyIsCurrent())
        return m_saved.fromDom && m_saved.domRevision == mymod::xmldoc().revision();
    return m_saved.fromEditor && m_saved.editorRevision == m_host.hostEditor()->revision();
}

// After this cndsavefunc no longer writes the old file's bytes back, so it has to happen before
// another document takes over.
void DocumentCore::forgetShownFile()
{
    m_shown = false;
    m_shownBytes.clear();
    m_shownText.clear();
}

void DocumentCore::kiltmpfyl()
{
    // The path is built from curpath and prvnum, so callers must run this before they change
    // either, or the old copy would stay behind.
    const QString copy = previewCopyPath();
    if (mymod::FileExists(copy))
        QFile::remove(copy);
    m_host.closeAssignedPreview();
}

void DocumentCore::mnuNew_Click()
{
    if (filchang())
        return;
    forgetShownFile();
    // Setting the tab runs the view switch at once, so the editor gets the template first and the
    // switch does not meet the old text.
    m_host.hostEditor()->setText(mymod::kTemplate);
    m_host.setTabIndex(0);
    kiltmpfyl();
    mymod::curpath = makefile();
    mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
    m_host.setSaveEnabled(false);
    LoadXml(mymod::kTemplate);
    // Must follow the load, so that the snapshot holds the new document and not the one before it.
    takeSnapshot();
    setStatusPath();
}

void DocumentCore::mnuOpen_Click()
{
    QString path;
    // Asks again until the file exists or the dialog is cancelled. The save prompt comes after
    // that, so a cancelled Open never asks about changes.
    for (;;) {
        path = askFile(m_host.hostWindow(), false, "Open", documentFolder());
        if (path.isEmpty())
            return;
        if (mymod::FileExists(path))
            break;
    }
    if (filchang())
        return;
    m_host.hostEditor()->setText(mymod::kTemplate);
    m_host.setTabIndex(0);
    kiltmpfyl();
    mymod::curpath = path;
    mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
    m_host.setSaveEnabled(true);
    Loadpathxml(mymod::curpath);
    takeSnapshot();
    setStatusPath();
}

void DocumentCore::mnuSave_Click()
{
    cndsavefunc(mymod::curpath);
}

bool DocumentCore::saveAs()
{
    // Declining to overwrite brings the dialog back; only a cancelled dialog or a failed save
    // gives up.
    for (;;) {
        const QString path = askFile(m_host.hostWindow(), true, "Save as", documentFolder());
        if (path.isEmpty())
            return false;  // cancelled: a user who asked to save keeps the text
        if (mymod::FileExists(path)) {
            const auto answer = qv::ui::msgBox(
                m_host.hostWindow(), mymod::GetFileName(path) + " already exits, would you like to overwrite it?",
                qv::ui::Buttons::YesNo, qv::ui::Icon::Question, mymod::kAppTitle);
            if (answer != qv::ui::vbYes)
                continue;
        }
        if (!cndsavefunc(path))
            return false;
        // The old preview copy goes while curpath still names the old document.
        kiltmpfyl();
        mymod::curpath = path;
        mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
        setStatusPath();
        return true;
    }
}

void DocumentCore::mnuSaveas_Click()
{
    saveAs();
}

void DocumentCore::mnuexit_Click()
{
    m_host.closeWindow();
}

bool DocumentCore::closeDocument()
{
    if (filchang())
        return false;
    // Work files that do not exist are passed over. Nothing is deleted until the save prompt has
    // let the close go ahead.
    for (const char* name : {"/tdyex/d.txt", "/tdyex/o.txt", "/tdyex/i.txt", "/tdyex/f.txt"}) {
        const QString p = mymod::appFolder() + QString::fromLatin1(name);
        if (mymod::FileExists(p))
            QFile::remove(p);
    }
    kiltmpfyl();
    return true;
}

QByteArray DocumentCore::currentCopyUtf8() const
{
    const int tab = m_host.tabIndex();
    if (tab < 0 || tab > 2)
        return QByteArray();
    return domCopyIsCurrent() ? mymod::xmldoc().xmlUtf8() : m_host.hostEditor()->textUtf8();
}

QString DocumentCore::currentCopy() const
{
    const int tab = m_host.tabIndex();
    if (tab < 0 || tab > 2)
        return QString();
    return domCopyIsCurrent() ? mymod::xmldoc().xml() : m_host.hostEditor()->text();
}

QString DocumentCore::previewCopyPath() const
{
    // With curpath "a.xml" and prvnum 3 the copy is "a.xml3", in the document's own folder.
    return mymod::curpath + QString::number(mymod::prvnum);
}

void DocumentCore::setStatusPath()
{
    m_host.setStatusText(mymod::kAppTitle + " - " + mymod::curpath);
}
