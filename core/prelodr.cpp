// Start-up of the main window and the working files.
#include <QAction>

#include "core/mymod.h"
#include "mainwindow/mainfrm.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"

QString mainfrm::makefile()
{
    const QString temp = mymod::tempFolder();
    const QString work = temp + "/quorveledit.xml";
    mymod::prevpath = temp + "/prev.xml";
    mymod::WriteTextFile(work, mymod::kTemplate);
    mymod::WriteTextFile(mymod::prevpath, QString());
    return work;
}

void mainfrm::prelodr(const QString& commandLine)
{
    WebBrowser1->setSilent(true);
    setSaveEnabled(false);
    mnupastetag->setEnabled(false);
    keycount = 1;
    shwmens();
    mymod::curpath = commandLine;
    mymod::curpath.remove('"');
    makefile();
    setTag("0");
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
    savedxml = mymod::xmldoc().xml();
    setStatusPath();
}
