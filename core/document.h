// The one document: its state beyond the shared module's, loading and the check,
// start-up, and the File commands.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/dochost.h"

namespace qv::dom { class Document; }

class DocumentCore {
public:
    explicit DocumentCore(DocumentHost& host);
    ~DocumentCore();
    // Hash of a text as the snapshot keeps it (see qv::TextHash: of its UTF-8).
    static QByteArray snapshotHash(const QString& text);
    // The hash of the shared DOM's serialisation, written out for it and not kept.
    static QByteArray domTextHash();
    DocumentCore(const DocumentCore&) = delete;
    DocumentCore& operator=(const DocumentCore&) = delete;

    // The snapshot the save prompt compares the current copy with: what was last loaded or
    // saved, kept as a hash of its text and the revision of the copy it came from.
    // takeSnapshot() takes the DOM as it is now (its hash when first needed);
    // takeSnapshot(text) the text just saved from the current copy.
    void takeSnapshot();
    void takeSnapshot(const QString& text);
    void takeSnapshotHash(const QByteArray& textHash);
    // The text is the one the snapshot holds.
    bool isSaved(const QString& text);
    // The DOM was just written out at its present revision, to a text of this hash: the
    // snapshot may use it.
    void noteDomHash(const QByteArray& hash);
    // The last well-formedness check of the editor text failed.
    bool xmlbad = false;

    // --- start-up ------------------------------------------------------------
    void prelodr(const QString& commandLine);
    QString makefile();

    // --- loading and the well-formedness check ---------------------------------
    bool Loadpathxml(const QString& path);
    bool LoadXml(const QString& text);
    void xmleror();
    // With keep, a text that passed stays parsed in chkdoc() for the caller to take.
    bool xmlerr(bool showError, bool showSuccess, bool keep = false);
    void mnuchlxmler_Click();
    // The document the check parses into (separate from the shared DOM).
    qv::dom::Document& chkdoc();

    // --- the two copies in step ---------------------------------------------------
    // The editor text (of this hash) is the DOM's serialisation now.
    void markInStep(const QByteArray& textHash);
    // The DOM was just loaded from the editor text (which need not be its serialisation).
    void markLoadedFrom(const QByteArray& textHash);
    // Neither copy changed since the last mark; with serialised, since a markInStep.
    bool inStep(bool serialised) const;
    // The DOM did not change since it was serialised to a text, and the text of this hash
    // cannot be that text (a certain "different"; false means: compare).
    bool differsFromStep(const QByteArray& textHash) const;

    // --- document commands -----------------------------------------------------
    QString currentCopy() const;
    QByteArray currentCopyUtf8() const;
    // The DOM holds the current copy (the tree is the edit view, or the preview shows the
    // tree's copy).
    bool domCopyIsCurrent() const;
    QString previewCopyPath() const;
    bool filchang();
    bool cndsavefunc(const QString& path);
    bool istmppath() const;
    // Where the file dialogs open: the document's folder; empty for an untitled one.
    QString documentFolder() const;
    void kiltmpfyl();
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveas_Click();
    // Save As; false when the dialog was cancelled or the save failed.
    bool saveAs();
    void mnuexit_Click();
    // The close handling: the save prompt, then the work files and the preview copy go.
    // False when the user cancelled and the window stays open.
    bool closeDocument();
    void setStatusPath();

private:
    DocumentHost& m_host;
    // A file that did not load, as read and as shown: saved unedited, it gets its bytes back.
    // Revisions of the DOM and the editor when they were last the same, and the text's hash.
    bool m_stepKnown = false;
    bool m_stepSerialised = false;
    quint64 m_stepDom = 0;
    quint64 m_stepEditor = 0;
    QByteArray m_stepHash;
    // The snapshot.
    struct Saved {
        QByteArray hash;  // empty until known
        bool fromDom = false;
        quint64 domRevision = 0;
        bool fromEditor = false;
        quint64 editorRevision = 0;
    } m_saved;
    // Neither copy's revision moved since the snapshot: no need to look at the text.
    bool unchangedSinceSnapshot() const;
    bool m_shown = false;
    QByteArray m_shownBytes;
    QString m_shownText;
    void forgetShownFile();
    std::unique_ptr<qv::dom::Document> m_chkdoc;
};
