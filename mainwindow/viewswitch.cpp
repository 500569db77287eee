// The view switch between tree, text and preview, and the preview toolbar.
#include <QAction>
#include <QSignalBlocker>
#include <QTreeView>
#include <QWebEngineView>

#include "core/document.h"
#include "core/mymod.h"
#include "core/texthash.h"
#include "dialogs/qiktagfrm.h"
#include "mainwindow/mainfrm.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "tree/xmltree.h"
#include "platform/ui/ui.h"

namespace {
// The document's serialisation is exactly these bytes.
bool serialisesTo(const qv::dom::Document& doc, QByteArrayView text)
{
    qsizetype at = 0;
    const bool whole = doc.writeUtf8([&](QByteArrayView piece) {
        if (piece.size() > text.size() - at || piece != text.sliced(at, piece.size()))
            return false;
        at += piece.size();
        return true;
    });
    return whole && at == text.size();
}
}  // namespace

void mainfrm::SSTab1_Click(int previousTab)
{
    const qv::ui::BusyPointer busy;
    // The editor's own dialogs work on the text view only.
    if (previousTab == 1)
        CodeMax1->closeDialogs();
    Form_Resize();
    const int tab = SSTab1->currentIndex();
    if (tab == 0) {
        mnuelement->setEnabled(true);
        mnutext->setEnabled(true);
        const bool check = previousTab == 1 || tag() == "1";
        if (check && m_core->inStep(false)) {
            // The DOM holds this very text and neither changed: nothing to check or load.
            m_core->xmlbad = false;
        } else if (check && !m_core->xmlerr(true, false, true)) {
            const QByteArrayView text = CodeMax1->utf8View();
            const QByteArray hash = qv::TextHash::of(text);
            qv::dom::Document& doc = mymod::xmldoc();
            if (m_core->differsFromStep(hash) || !serialisesTo(doc, text)) {
                // The check's parse of the text is the new DOM: no second parse.
                doc.swapContent(m_core->chkdoc());
                m_tree->rebuildTree();
                m_core->markLoadedFrom(hash);
            } else {
                m_core->markInStep(hash);
            }
            m_core->chkdoc().clear();
        }
        setTag("0");
        if (m_core->xmlbad)
            setTabIndex(1);
        if (SSTab1->currentIndex() == 0)
            tolbr(false, true, true);
        else
            tolbr(true, false, true);
    } else if (tab == 1) {
        mnuelement->setEnabled(false);
        mnutext->setEnabled(false);
        m_editor->enterTextView();
        const bool domCurrent = previousTab == 0 || tag() == "0";
        if (!m_core->xmlbad && domCurrent && !m_core->inStep(true)) {
            // The DOM's serialisation goes straight into the editor, piece by piece, keeping
            // whatever start the editor text already shares with it.
            qv::TextHash hash;
            bool replaced;
            {
                const QSignalBlocker quiet(CodeMax1);
                qv::editor::CodeMax::Rewrite rewrite(*CodeMax1, mymod::xmldoc().sizeHint());
                mymod::xmldoc().writeUtf8([&](QByteArrayView piece) {
                    hash.add(piece);
                    rewrite.append(piece);
                    return true;
                });
                replaced = rewrite.finish();
            }
            const QByteArray digest = hash.digest();
            m_core->noteDomHash(digest);
            if (replaced)
                // The replacement is no visit of the user's (the history stays at [0]), and
                // the text opens at its start.
                CodeMax1->resetView();
            m_core->markInStep(digest);
            m_editor->EditCmdState();
        }
        setTag("1");
        tolbr(true, false, true);
    } else if (tab == 2) {
        qiktagfrm::closeWindow();
        QByteArray text = previousTab != 0 ? CodeMax1->textUtf8() : mymod::xmldoc().xmlUtf8();
        const QString copy = m_core->previewCopyPath();
        QString why;
        WebBrowser1->setSilent(true);
        if (mymod::WriteDocumentFile(copy, std::move(text), &why))
            WebBrowser1->navigate(copy);
        else
            // Never show what another file holds under the copy's name.
            qv::ui::msgBox(this, "The preview copy could not be written to '" + copy + "':\r\n" + why,
                           qv::ui::Buttons::OK, qv::ui::Icon::Exclamation, mymod::kAppTitle);
        tolbr(true, true, false);
    }
    shwmens();
    // The shown view's main control takes the keys.
    switch (SSTab1->currentIndex()) {
    case 0: TreeView1->widget()->setFocus(); break;
    case 1: CodeMax1->setFocus(); break;
    case 2: WebBrowser1->view()->setFocus(); break;
    default: break;
    }
}

void mainfrm::Toolbar3_ButtonClick(const QString& key)
{
    if (key == QLatin1String("back"))
        WebBrowser1->goBack();
    else if (key == QLatin1String("refreash")) {
        // After Save As the copy of the new name is not written yet.
        const QString copy = m_core->previewCopyPath();
        if (!mymod::FileExists(copy))
            mymod::WriteDocumentFile(copy, m_core->currentCopyUtf8());
        WebBrowser1->navigate(copy);
    }
    else if (key == QLatin1String("forward"))
        WebBrowser1->goForward();
}
