// Start-up of the document and the working files.
#include "core/document.h"
#include "core/mymod.h"
#include "platform/dom/xmldom.h"

// Both files are overwritten on each call, so any earlier content is lost. Only the work file's
// path is returned; the other path is left in prevpath.
QString DocumentCore::makefile()
{
    const QString temp = mymod::tempFolder();
    const QString work = temp + "/quorveledit.xml";
    mymod::prevpath = temp + "/prev.xml";
    mymod::WriteTextFile(work, mymod::kTemplate);
    mymod::WriteTextFile(mymod::prevpath, QString());
    return work;
}

void DocumentCore::prelodr(const QString& commandLine)
{
    m_host.setBrowserSilent();
    m_host.setSaveEnabled(false);
    m_host.setTreePasteEnabled(false);
    m_host.loadEditorSettings();
    m_host.LoadMacros();
    m_host.resetTreeKeys();
    m_host.shwmens();
    mymod::curpath = commandLine;
    // Removes quotes anywhere in the line, so "a b.xml" in quotes becomes a plain path with its
    // space kept.
    mymod::curpath.remove('"');
    // Called even when a path was given, because prevpath is set in there; the returned path
    // matters only to the branches below.
    makefile();
    m_host.setTag("0");
    xmlbad = false;
    if (mymod::curpath.isEmpty()) {
        mymod::curpath = makefile();
        LoadXml(mymod::kTemplate);
    } else if (!Loadpathxml(mymod::curpath)) {
        // The editor keeps the file's text; the document becomes a new one.
        mymod::curpath = makefile();
        LoadXml(mymod::kTemplate);
    }
    mymod::prvnum = mymod::FreeFileIndex(mymod::curpath);
    takeSnapshot();
    setStatusPath();
}
