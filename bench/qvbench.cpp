// Load, serialise and check large generated documents, each beside xmllint doing the same
// work in the same run. Usage: qvbench [--sizes 1,10,100] [--kinds wide,deep,mixed] [--dir D]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTreeView>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include "core/mymod.h"
#include "core/document.h"
#include "mainwindow/mainfrm.h"
#include "tree/xmltree.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"
#include "platform/editor/codemax.h"
#include "platform/tree/treectl.h"
#include "platform/ui/ui.h"
#include <Qsci/qsciscintilla.h>

namespace {

// Writes a document of about mb megabytes.
void generate(const QString& path, const QString& kind, int mb)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // Sizes are decimal megabytes: 10 means 10,000,000 bytes. main divides file sizes by 1e6 to
    // match, so its "x file" ratios use the same unit.
    const qint64 target = qint64(mb) * 1000 * 1000;
    QByteArray buf;
    buf.reserve(1 << 20);
    qint64 written = 0;
    // written counts only what has left the buffer, so the loops below compare written +
    // buf.size() with the target.
    auto flush = [&] {
        f.write(buf);
        written += buf.size();
        buf.clear();
    };
    buf += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    if (kind == "wide") {
        buf += "<root>\n";
        // The size is tested before each item, so the file passes the target by at most one item
        // line and the closing tag.
        for (qint64 i = 0; written + buf.size() < target; ++i) {
            buf += "  <item id=\"" + QByteArray::number(i) + "\" kind=\"plain\">value " +
                   QByteArray::number(i) + "</item>\n";
            // An item line is well under 200 bytes, so a buffer that fails this test can take one
            // more line and stay below 1 MiB.
            if (buf.size() > (1 << 20) - 200)
                flush();
        }
        buf += "</root>\n";
    } else if (kind.startsWith("deep")) {
        // Chains 40 levels deep ("deep200": 200 levels), one after another.
        const int levels = kind == "deep200" ? 200 : 40;
        buf += "<root>\n";
        // A chain is finished before the size is tested again, so its tags always balance. With 40
        // levels a chain is 555 bytes: 390 of start tags, 4 of text, 160 of end tags and the line
        // end. A 1 MB file therefore holds about 1800 chains, and its depth does not grow with its
        // size.
        while (written + buf.size() < target) {
            for (int d = 0; d < levels; ++d)
                buf += "<n d=\"" + QByteArray::number(d) + "\">";
            buf += "leaf";
            for (int d = 0; d < levels; ++d)
                buf += "</n>";
            buf += "\n";
            if (buf.size() > (1 << 20) - 20000)
                flush();
        }
        buf += "</root>\n";
    } else {
        // Any kind that is neither "wide" nor starts with "deep" lands here. Each paragraph mixes
        // text with elements, a prefixed attribute, an entity, a comment and a CDATA section.
        buf += "<doc xmlns=\"urn:example:doc\" xmlns:x=\"urn:example:x\">\n";
        for (qint64 i = 0; written + buf.size() < target; ++i) {
            buf += "  <para n=\"" + QByteArray::number(i) +
                   "\" x:lang=\"en\">Some <b>bold</b> and <x:i class=\"c\">italic</x:i> text &amp; more "
                   "<!-- note --> with <![CDATA[raw <data>]]> end.</para>\n";
            if (buf.size() > (1 << 20) - 400)
                flush();
        }
        buf += "</doc>\n";
    }
    // Writes what the loops left in the buffer, including the closing root tag. Without it a small
    // document could end up empty.
    flush();
}

// Wall-clock seconds from the start of the program to its end, so process creation is included.
double timeCommand(const QString& program, const QStringList& args, const QString& out = QString())
{
    QProcess p;
    // The output goes straight to a file or the null device. Through a pipe, the speed at which
    // this process reads would enter the measured time.
    p.setStandardOutputFile(out.isEmpty() ? QProcess::nullDevice() : out);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    // -1 waits without a limit; the default of 30 seconds could cut off a run on a large file.
    p.waitForFinished(-1);
    return t.nsecsElapsed() / 1e9;
}

// Bytes now allocated through malloc. Large blocks are mapped separately and counted in hblkhd, so
// uordblks alone would miss them. runCase uses differences between two readings, not the absolute
// value.
size_t heapInUse()
{
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

// The largest resident memory of this process so far; Linux reports it in KiB. It never falls, so
// a reading covers everything done before it, and the place where it is taken decides what it
// means.
double peakMB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// Copy and Paste of one branch of `count` nodes (elements and their texts) into an empty
// element beside it: prints "copy S", "paste S", "build S" (the tree build of the document).
int runBranch(int count)
{
    mymod::setTempFolder(QDir::tempPath());
    mainfrm w;
    QString text = "<r><b>";
    text.reserve(count * 12 + 32);
    // The branch element counts as one node and each pass adds two, an element and its text. For a
    // count of 100000 the loop runs 49999 times, which gives 99999 nodes in all.
    for (int i = 0; i + 2 <= count - 1; i += 2)
        text += "<i>t</i>";
    text += "</b><c/></r>";
    if (!w.core().LoadXml(text))
        return 1;
    w.resize(1000, 700);
    w.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    // Pending events are handled inside the measured time, so repainting and posted work that a
    // step causes are charged to that step.
    auto timed = [&](auto step) {
        t.restart();
        step();
        QCoreApplication::processEvents();
        return t.nsecsElapsed() / 1e9;
    };
    XmlTree& tree = w.tree();
    // The document is already loaded, so this times the tree build without parsing. It comes
    // before the selections because a rebuild would replace the items they refer to.
    const double build = timed([&] { tree.rebuildTree(); });
    // Item 1 is the root, and its first child is the large branch to copy.
    tree.TreeView1->item(1)->child()->setSelected(true);
    const double copy = timed([&] { tree.mnucopytag_Click(); });
    // The next sibling is the empty element, which becomes the target of the paste.
    tree.TreeView1->item(1)->child()->next()->setSelected(true);
    const double paste = timed([&] { tree.mnupastetag_Click(); });
    std::printf("copy %.3f\npaste %.3f\nbuild %.3f\nbranch %d\n", copy, paste, build, tree.TreeView2->count());
    return 0;
}

// One document in this process: prints "load S", "xml S", "check S", "peak MB", "nodes N".
int runCase(const QString& path)
{
    mymod::setTempFolder(QDir::tempPath());
    mainfrm w;
    // Taken with the window built and nothing loaded, so main can show what the window costs
    // before any document.
    const double base = peakMB();
    QElapsedTimer t;
    t.start();
    const bool ok = w.core().Loadpathxml(path);
    const double load = t.nsecsElapsed() / 1e9;
    // Must be read before the view switches below, which can raise the peak for good.
    const double peakLoad = peakMB();
    // This path prints no "load" line, and main takes the missing name as a failed case.
    if (!ok) {
        std::printf("error %s\n", qPrintable(mymod::xmldoc().parseError().reason));
        return 1;
    }
    // Counted before the Delete further down removes a branch. The file is loaded afresh for the
    // heap figures, so this count fits them as the divisor.
    const int nodes = w.TreeView1->count();

    // The view switches a user makes, on the window, each timed apart.
    qv::ui::setMessageHandler([](const qv::ui::MessageRequest&) { return qv::ui::vbOK; });
    // The window is shown only after the load has been timed, so "load" contains no painting.
    w.resize(1000, 700);
    w.show();
    // Gets the first paint of the window out of the way, so that it is not charged to the first
    // switch.
    QCoreApplication::processEvents();
    auto timed = [&](auto step) {
        t.restart();
        step();
        QCoreApplication::processEvents();  // the first paint belongs to the switch
        return t.nsecsElapsed() / 1e9;
    };
    const double toText = timed([&] { w.setTabIndex(1); });
    // Nothing was edited in the text view, so this is the cost of a return with no change to bring
    // over.
    const double backUnchanged = timed([&] { w.setTabIndex(0); });
    const double peakTextAndBack = peakMB();
    const double toTextAgain = timed([&] { w.setTabIndex(1); });
    // One blank after the declaration keeps the text well-formed.
    w.CodeMax1->setCaretPos(0, w.CodeMax1->scintilla()->lineLength(0) - 2);
    // The blank makes the text differ from what the tree wrote out, so the switch back is timed
    // with a real edit.
    w.CodeMax1->setSelText(" ");
    const double backEdited = timed([&] { w.setTabIndex(0); });
    // Redirects the save to a scratch file. Otherwise it would overwrite the generated document,
    // which is loaded again below and by the other child processes.
    mymod::curpath = QDir::tempPath() + "/qvbench-save.xml";
    const double save = timed([&] { w.core().mnuSave_Click(); });
    QFile::remove(mymod::curpath);
    std::printf("totext %.3f\nbackunchanged %.3f\ntotextagain %.3f\nbackedited %.3f\nsave %.3f\n", toText,
                backUnchanged, toTextAgain, backEdited, save);
    // switchok is 1 when the edited text was accepted and the tree tab is current again. main does
    // not print it; it shows when a case is run by hand.
    std::printf("peaktextandback %.1f\nswitchok %d\n", peakTextAndBack, int(w.tabIndex() == 0));

    // The first tree command after a load makes the whole tree and its labels for good:
    // Delete of the root's second child.
    w.TreeView1->item(1)->child()->next()->setSelected(true);
    const double firstEdit = timed([&] { w.tree().mnudeletetag_Click(); });
    std::printf("firstedit %.3f\npeakfirstedit %.1f\n", firstEdit, peakMB());

    // Expand, Collapse and Smart Select on the whole tree, as the window shows it.
    const double expand = timed([&] { w.tree().mnuexpand_Click(); });
    const double collapse = timed([&] { w.tree().mnucontract_Click(); });
    // Items are numbered from 1, so the count is also the index of the last item.
    w.TreeView1->item(w.TreeView1->count())->setSelected(true);
    const double smart = timed([&] { w.tree().ApplySmartSelect(); });
    std::printf("expand %.3f\ncollapse %.3f\nsmartselect %.3f\n", expand, collapse, smart);

    // Serialisation and the check on their own, then the two halves of a load measured apart
    // on an emptied window: the DOM, then the tree. These come after the user's path above so
    // that its peak figures hold only what that path needs.
    t.restart();
    // The whole document as one string in memory, unlike the timed save above, which can write the
    // DOM out in pieces.
    const QString xml = mymod::xmldoc().xml();
    const double ser = t.nsecsElapsed() / 1e9;
    // Filling the editor stays outside both timings, so "check" covers the check alone.
    w.CodeMax1->setText(xml);
    t.restart();
    // Both flags are off, so no message about the result enters the time.
    const bool bad = w.core().xmlerr(false, false);
    const double check = t.nsecsElapsed() / 1e9;

    // Editor, tree and DOM are all emptied before heap0 is read. Memory freed later, during the
    // load, would be subtracted from its growth and make the bytes per node too small.
    w.CodeMax1->setText(QString());
    w.TreeView1->clear();
    mymod::xmldoc().clear();
    const size_t heap0 = heapInUse();
    t.restart();
    // Loads the DOM directly and not through Loadpathxml, so the tree stays empty and its cost can
    // be measured separately.
    mymod::xmldoc().load(path);
    const double domOnly = t.nsecsElapsed() / 1e9;
    const size_t heap1 = heapInUse();
    t.restart();
    w.tree().AddTreeNodes(mymod::xmldoc().documentElement(), QString());
    const double treeOnly = t.nsecsElapsed() / 1e9;
    const size_t heap2 = heapInUse();
    std::printf("domonly %.3f\ntreeonly %.3f\n", domOnly, treeOnly);
    // Heap growth divided by the node count: 50,000,000 bytes over 500,000 nodes prints 100.0. The
    // cast keeps the fraction.
    std::printf("dombytes %.1f\ntreebytes %.1f\n", double(heap1 - heap0) / nodes, double(heap2 - heap1) / nodes);

    std::printf("peakload %.1f\nbase %.1f\n", peakLoad, base);
    // "load" is printed in this last group, so a case that stops halfway has no such line and main
    // reports it as failed.
    std::printf("load %.3f\nxml %.3f\ncheck %.3f\npeak %.1f\nnodes %d\nbad %d\n", load, ser, check, peakMB(),
                nodes, int(bad));
    return 0;
}

// Nanoseconds on a clock that all processes of the machine share. That lets runLaunch subtract a
// reading taken in the parent; a QElapsedTimer could only start inside the child.
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The program's start as a user sees it, without the splash: from the process's start (the
// parent's clock reading, startNs) until the tree has been painted with the document loaded.
// Prints "launch S" and "launchpeak MB".
int runLaunch(const QString& path, qint64 startNs)
{
    // The filter sees the paint event before the viewport does, and returning false lets it
    // through, so the tree is still drawn.
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    } watch;
    mymod::setTempFolder(QDir::tempPath());
    // Answers every message box with OK, because an open dialog would wait for a user who is not
    // there.
    qv::ui::setMessageHandler([](const qv::ui::MessageRequest&) { return qv::ui::vbOK; });
    auto* w = new mainfrm;
    // A scroll area's contents are painted on its viewport, so the filter belongs there and not on
    // the widget itself.
    w->TreeView1->widget()->viewport()->installEventFilter(&watch);
    // The same order as startMainWindow: the path goes in as the command line, then the window is
    // shown.
    w->core().prelodr(path);
    w->show();
    // Each pass handles events for at most about 20 ms, then looks at the flag again.
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    // startNs was read just before the child was started, so loading the program and its libraries
    // counts as launch time.
    const double launch = (monotonicNs() - startNs) / 1e9;
    std::printf("launch %.3f\nlaunchpeak %.1f\nlaunchnodes %d\n", launch, peakMB(), w->TreeView1->count());
    // The window goes while the application object in main and the event filter above both still
    // exist.
    delete w;
    return 0;
}

// Save from the tree right after the load, in a process of its own: prints "savepeak MB",
// the peak of the load and the serialisation to the file together.
int runSave(const QString& path)
{
    mymod::setTempFolder(QDir::tempPath());
    qv::ui::setMessageHandler([](const qv::ui::MessageRequest&) { return qv::ui::vbOK; });
    mainfrm w;
    if (!w.core().Loadpathxml(path))
        return 1;
    // Read between the two steps. If savepeak comes out the same, the save needed no memory beyond
    // the load's peak.
    std::printf("loadpeak %.1f\n", peakMB());
    mymod::curpath = QDir::tempPath() + "/qvbench-save2.xml";
    w.core().mnuSave_Click();
    QFile::remove(mymod::curpath);
    std::printf("savepeak %.1f\n", peakMB());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Lets the benchmark run without a display, unless the caller chose a platform. It must be set
    // before QApplication is built, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::browser::WebBrowser::prepareProcess();
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    // The four modes below are for the child processes that figures starts, each with an exact
    // argument count. Anything else falls through to the full run.
    if (args.size() == 3 && args[1] == "--case")
        return runCase(args[2]);
    if (args.size() == 4 && args[1] == "--launch")
        return runLaunch(args[2], args[3].toLongLong());
    if (args.size() == 3 && args[1] == "--save")
        return runSave(args[2]);
    if (args.size() == 3 && args[1] == "--branch")
        return runBranch(args[2].toInt());

    QStringList sizes{"1", "10", "100"}, kinds{"wide", "deep", "mixed"};
    QString dir = QDir::tempPath() + "/qvbench";
    // An option in last place has no value and is ignored. The ++i steps over the value, so it is
    // not read as an option.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--sizes") sizes = args[++i].split(',');
        else if (args[i] == "--kinds") kinds = args[++i].split(',');
        else if (args[i] == "--dir") dir = args[++i];
    }
    QDir().mkpath(dir);
    QTextStream out(stdout);
    // Runs this program again in one of the modes above and collects its "name value" lines. A
    // fresh process for each case keeps the peak and heap figures of one document out of the next.
    auto figures = [](const QStringList& childArgs) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        child.waitForFinished(-1);
        QHash<QString, double> fig;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            // "load 1.234" becomes fig["load"] = 1.234. Lines with more or fewer than two words
            // are skipped, and a name that was not printed later reads as 0.
            const auto parts = line.split(' ');
            if (parts.size() == 2)
                fig[QString::fromLatin1(parts[0])] = parts[1].toDouble();
        }
        return fig;
    };
    // Copy and Paste of a branch at two sizes: the second ratio shows whether they grow linearly.
    QHash<QString, double> branch[2] = {figures({"--branch", "100000"}), figures({"--branch", "200000"})};
    for (const auto& b : branch)
        out << QString("branch %1 nodes copy %2 s paste %3 s (tree build of the document %4 s)\n")
                   .arg(qint64(b["branch"])).arg(b["copy"], 0, 'f', 3).arg(b["paste"], 0, 'f', 3)
                   .arg(b["build"], 0, 'f', 3);
    // Avoids dividing by zero when the first run gave no figures. A ratio near 2 means linear
    // growth, near 4 quadratic: 0.5 s and then 1.0 s print 2.00x.
    if (branch[0]["copy"] > 0 && branch[0]["paste"] > 0)
        out << QString("branch twice the size: copy %1x paste %2x\n")
                   .arg(branch[1]["copy"] / branch[0]["copy"], 0, 'f', 2)
                   .arg(branch[1]["paste"] / branch[0]["paste"], 0, 'f', 2);
    // Shows the results so far, since the documents below can take long.
    out.flush();
    for (const QString& size : sizes) {
        for (const QString& kind : kinds) {
            const QString file = dir + "/" + kind + "-" + size + "MB.xml";
            // A file already there is used again, so after a change to generate the old files must
            // be deleted to take effect.
            if (!QFileInfo::exists(file))
                generate(file, kind, size.toInt());
            const double fileMB = QFileInfo(file).size() / 1e6;
            // Two baselines: --stream reads the file without keeping a tree, while the plain run
            // builds the whole document in memory.
            const double stream = timeCommand("xmllint", {"--stream", "--noout", file});
            const double dom = timeCommand("xmllint", {"--noout", file});
            const QString formatted = dir + "/formatted.xml";
            const double format = timeCommand("xmllint", {"--format", file}, formatted);
            QFile::remove(formatted);

            QHash<QString, double> fig = figures({"--case", file});
            const QHash<QString, double> saved = figures({"--save", file});
            // The clock is read while the argument list is built, directly before the child
            // starts.
            const QHash<QString, double> started =
                figures({"--launch", file, QString::number(monotonicNs())});
            if (!fig.contains("load")) {
                out << size << "MB " << kind << " failed\n";
                out.flush();
                continue;
            }
            const QString tag = size + "MB " + kind;
            // Ratios are this program's time over xmllint's: 2.0 s against a stream time of 0.5 s
            // prints 4.00x.
            out << QString("%1 launch-to-tree-painted %2 s %3x stream, peak %4 MB %5x file\n")
                       .arg(tag).arg(started["launch"], 0, 'f', 2).arg(started["launch"] / stream, 0, 'f', 2)
                       .arg(started["launchpeak"], 0, 'f', 0).arg(started["launchpeak"] / fileMB, 0, 'f', 1);
            out << QString("%1 load %2 s %3x stream %4x dom\n")
                       .arg(tag).arg(fig["load"], 0, 'f', 2).arg(fig["load"] / stream, 0, 'f', 2)
                       .arg(fig["load"] / dom, 0, 'f', 2);
            out << QString("%1 parts dom %2 s tree %3 s\n")
                       .arg(tag).arg(fig["domonly"], 0, 'f', 2).arg(fig["treeonly"], 0, 'f', 2);
            out << QString("%1 serialise %2 s %3x format\n")
                       .arg(tag).arg(fig["xml"], 0, 'f', 2).arg(fig["xml"] / format, 0, 'f', 2);
            out << QString("%1 check %2 s %3x stream %4x dom\n")
                       .arg(tag).arg(fig["check"], 0, 'f', 2).arg(fig["check"] / stream, 0, 'f', 2)
                       .arg(fig["check"] / dom, 0, 'f', 2);
            out << QString("%1 bytes-per-node dom %2 tree %3\n")
                       .arg(tag).arg(fig["dombytes"], 0, 'f', 0).arg(fig["treebytes"], 0, 'f', 0);
            // The first string of each pair must match the name runCase prints; a mismatch would
            // show as 0 and not as an error.
            for (const auto& [key, label] : {std::pair{"totext", "tree->text"}, {"backunchanged", "text->tree-unchanged"},
                                             {"totextagain", "tree->text-again"}, {"backedited", "text->tree-edited"}})
                out << QString("%1 switch %2 %3 s %4x stream\n")
                           .arg(tag, label).arg(fig[key], 0, 'f', 2).arg(fig[key] / stream, 0, 'f', 2);
            // Compared with the bare tree build, and per node in microseconds: 0.5 s over 250,000
            // nodes gives 2.000.
            for (const auto& [key, label] : {std::pair{"expand", "expand"}, {"collapse", "collapse"},
                                             {"smartselect", "smart-select"}})
                out << QString("%1 %2 %3 s %4x tree-build %5 us/node\n")
                           .arg(tag, label).arg(fig[key], 0, 'f', 3).arg(fig[key] / fig["treeonly"], 0, 'f', 2)
                           .arg(fig[key] / fig["nodes"] * 1e6, 0, 'f', 3);
            out << QString("%1 first-tree-command %2 s, peak after it %3 MB %4x file\n")
                       .arg(tag).arg(fig["firstedit"], 0, 'f', 2).arg(fig["peakfirstedit"], 0, 'f', 0)
                       .arg(fig["peakfirstedit"] / fileMB, 0, 'f', 1);
            out << QString("%1 peak-of-load-and-save-from-the-tree %2 MB %3x file\n")
                       .arg(tag).arg(saved["savepeak"], 0, 'f', 0).arg(saved["savepeak"] / fileMB, 0, 'f', 1);
            out << QString("%1 save %2 s %3x format-to-file\n")
                       .arg(tag).arg(fig["save"], 0, 'f', 2).arg(fig["save"] / format, 0, 'f', 2);
            out << QString("%1 peak-after-text-and-back %2 MB %3x file\n")
                       .arg(tag).arg(fig["peaktextandback"], 0, 'f', 0).arg(fig["peaktextandback"] / fileMB, 0, 'f', 1);
            out << QString("%1 window-before-load %2 MB\n").arg(tag).arg(fig["base"], 0, 'f', 0);
            out << QString("%1 peak-after-load %2 MB %3x file\n")
                       .arg(tag).arg(fig["peakload"], 0, 'f', 0).arg(fig["peakload"] / fileMB, 0, 'f', 1);
            out << QString("%1 peak %2 MB %3x file\n")
                       .arg(tag).arg(fig["peak"], 0, 'f', 0).arg(fig["peak"] / fileMB, 0, 'f', 1);
            // Figures are stored as double; without the cast a million nodes would print as 1e+06.
            out << QString("%1 nodes %2\n").arg(tag).arg(qint64(fig["nodes"]));
            out << QString("%1 xmllint stream %2 s dom %3 s format %4 s\n")
                       .arg(tag).arg(stream, 0, 'f', 2).arg(dom, 0, 'f', 2).arg(format, 0, 'f', 2);
            out.flush();
        }
    }
    return 0;
}
