/*
 * Runs proclltidy.exe in the tdyex folder of a scratch application folder and checks the files it
 * leaves there. The input goes into i.txt and the options into default.tidy and default2.tidy; the
 * runner answers with the result in o.txt, the report in f.txt and the marker d.txt. The marker
 * has to come last, because its appearance tells a waiting reader that o.txt is complete. A test
 * therefore prepares its files first and then calls runRunner(), which reads o.txt once at the
 * marker and once after the process has ended. Without a marker the test stops, since the other
 * results would mean nothing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <array>

#include "tests/support/testutil.h"

namespace {

// If the process does not start, the marker stays false and both texts stay empty. If only the
// marker is missing, outAfter is still filled.
struct RunResult {
    bool marker = false;
    QByteArray outAtMarker;  // o.txt as read the moment d.txt appeared
    QByteArray outAfter;     // o.txt once the runner has ended
};

// Starts the runner as the editor does (no arguments, given working folder) and
// polls for the marker.
RunResult runRunner(const qvtest::Scratch& s, const QString& workDir)
{
    // The path is built from the application folder and not from workDir, so a test can start the
    // runner from somewhere else.
    const QString tdyex = s.app() + "/tdyex";
    // A marker left by an earlier run would end the polling at once, and o.txt would be read
    // before this run had written it.
    QFile::remove(tdyex + "/d.txt");
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(tdyex + "/proclltidy.exe", {});
    RunResult r;
    // The early return leaves the marker false, which the caller's ASSERT reports.
    if (!p.waitForStarted(10000))
        return r;
    QElapsedTimer t;
    t.start();
    // The wait is limited to 60 seconds, so a runner that never writes the marker fails the test
    // instead of hanging it. The 2 ms pause keeps the read close to the moment the marker appears.
    while (t.elapsed() < 60000) {
        if (QFileInfo::exists(tdyex + "/d.txt")) {
            r.marker = true;
            // This read has to come before waitForFinished(). Afterwards a runner that wrote the
            // marker too early would have had time to complete o.txt, and the two texts would be
            // equal anyway.
            r.outAtMarker = qvtest::readFile(tdyex + "/o.txt");
            break;
        }
        QThread::msleep(2);
    }
    p.waitForFinished(60000);
    r.outAfter = qvtest::readFile(tdyex + "/o.txt");
    return r;
}

QByteArray sloppyHtml(int paragraphs)
{
    // The p and b elements are never closed, so there is something to repair and report. The
    // numbering starts at 0: with 3000 paragraphs the last numbered one is "para 2999".
    QByteArray html = "<html><head><title>t</title></head><body>\r\n";
    for (int i = 0; i < paragraphs; ++i)
        html += "<p>para " + QByteArray::number(i) + "<b>bold<br>\r\n";
    return html + "<p>last para\r\n";
}

QStringList filesIn(const QString& dir)
{
    // Hidden and system files are listed too, so that a leftover work file of that kind would also
    // show up.
    QStringList l = QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // Sorting gives a fixed order to compare with a literal list.
    l.sort();
    return l;
}

}  // namespace

TEST(TidyRunner, ShippedOptionsConvertTheInputAndTheMarkerComesLast)
{
    qvtest::Scratch s;
    const QString tdyex = s.app() + "/tdyex";
    EXPECT_EQ(qvtest::readFile(tdyex + "/default.tidy"),
              "indent: auto\r\nindent-spaces: 5\r\nforce-output: yes\r\ntidy-mark: no\r\n");
    EXPECT_EQ(qvtest::readFile(tdyex + "/default2.tidy"), "input-xml: yes\r\noutput-xml: yes\r\n");

    // The value of x has no quotes in the input; the quotes expected in the output show that it
    // was really processed and not just copied.
    const QByteArray input = "<root><a x=1>text</a><b><c/></b></root>\r\n";
    qvtest::writeFile(tdyex + "/i.txt", input);
    const RunResult r = runRunner(s, s.app());
    ASSERT_TRUE(r.marker);
    // Equal texts mean that nothing was added to o.txt after the marker appeared.
    EXPECT_EQ(r.outAtMarker, r.outAfter);
    EXPECT_TRUE(r.outAfter.contains("<a x=\"1\">text</a>")) << r.outAfter.toStdString();
    // A line end and five blanks: b is one level below root, and one level is 5 wide.
    EXPECT_TRUE(r.outAfter.contains("\n     <b>")) << "indent-spaces: 5";
    EXPECT_FALSE(r.outAfter.contains("generator")) << "tidy-mark: no";
    EXPECT_EQ(qvtest::readFile(tdyex + "/i.txt"), input);
    EXPECT_FALSE(qvtest::readFile(tdyex + "/f.txt").isEmpty());
    // Nothing is left behind but the work files.
    EXPECT_EQ(filesIn(tdyex), (QStringList{"d.txt", "default.tidy", "default2.tidy", "f.txt", "i.txt", "o.txt",
                                           "proclltidy.exe", "tidy.exe"}));
}

TEST(TidyRunner, LaterOptionFileWinsAndOutputStaysInOtxt)
{
    qvtest::Scratch s;
    const QString tdyex = s.app() + "/tdyex";
    // Lines that would send the result, the report or a rewritten input elsewhere.
    qvtest::writeFile(tdyex + "/default.tidy",
                      "indent: yes\r\nindent-spaces: 3\r\noutput-html: yes\r\ntidy-mark: no\r\n"
                      "Output-File: elsewhere.html\r\nerror-file: " + s.path("err.txt").toUtf8() +
                      "\r\nwrite-back: yes\r\n");
    // Both files set indent-spaces, to 3 and then to 7, and each names a different output kind, so
    // the output shows which file was read last.
    qvtest::writeFile(tdyex + "/default2.tidy",
                      "input-xml: no\r\noutput-xhtml: yes\r\nindent-spaces: 7\r\n");
    const QByteArray input = sloppyHtml(3000);
    qvtest::writeFile(tdyex + "/i.txt", input);

    // The working folder is not the one that holds tdyex, so the runner cannot depend on being
    // started next to its files.
    const RunResult r = runRunner(s, s.root());  // started from another folder
    ASSERT_TRUE(r.marker);
    EXPECT_EQ(r.outAtMarker, r.outAfter) << "o.txt is complete when the marker appears";
    EXPECT_TRUE(r.outAfter.contains("xmlns=\"http://www.w3.org/1999/xhtml\"")) << "output-xhtml wins";
    EXPECT_TRUE(r.outAfter.contains("<br />"));
    // Seven blanks stand for one level, body inside html. With the 3 of the first file there would
    // be only three before the tag.
    EXPECT_TRUE(r.outAfter.contains("\n       <body>")) << "indent-spaces: 7 wins over 3";
    EXPECT_TRUE(r.outAfter.contains("para 2999"));
    EXPECT_TRUE(r.outAfter.trimmed().endsWith("</html>"));
    EXPECT_EQ(qvtest::readFile(tdyex + "/i.txt"), input) << "i.txt is never rewritten";
    EXPECT_TRUE(qvtest::readFile(tdyex + "/f.txt").contains("Warning"));
    // error-file was given a full path, while Output-File was given a bare name that could end up
    // in different folders. That is why the name is looked for in several places below.
    EXPECT_FALSE(QFileInfo::exists(s.path("err.txt")));
    EXPECT_FALSE(QFileInfo::exists(tdyex + "/elsewhere.html"));
    EXPECT_FALSE(QFileInfo::exists(s.path("elsewhere.html")));
    EXPECT_FALSE(QFileInfo::exists(s.app() + "/elsewhere.html"));
}

TEST(TidyRunner, ErrorsWithoutForcedOutputGiveEmptyOutputAndStillTheMarker)
{
    qvtest::Scratch s;
    const QString tdyex = s.app() + "/tdyex";
    qvtest::writeFile(tdyex + "/default.tidy", "force-output: no\r\n");
    qvtest::writeFile(tdyex + "/default2.tidy", "input-xml: yes\r\noutput-xml: yes\r\n");
    // An old result has to be gone after a failed run; otherwise the reader would take it for the
    // new one when the marker appears.
    qvtest::writeFile(tdyex + "/o.txt", "an earlier run's result");
    // The b element is still open when a ends, which is an error in XML input. With force-output
    // set to no, the result is then empty.
    qvtest::writeFile(tdyex + "/i.txt", "<a><b></a>\r\n");
    const RunResult r = runRunner(s, s.app());
    ASSERT_TRUE(r.marker);
    EXPECT_EQ(r.outAfter, "");
    EXPECT_TRUE(qvtest::readFile(tdyex + "/f.txt").contains("Error"));
}

TEST(TidyRunner, MissingTidyOrInputStillEndsTheRun)
{
    struct Case { const char* remove; const char* reason; } cases[] = {
        {"tidy.exe", "tidy.exe was not found"},
        {"i.txt", "i.txt was not found"},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh folder, so the file removed for one case is there again for the
        // next.
        qvtest::Scratch s;
        const QString tdyex = s.app() + "/tdyex";
        qvtest::writeFile(tdyex + "/i.txt", "<p>x\r\n");
        qvtest::writeFile(tdyex + "/o.txt", "an earlier run's result");
        // If the removal failed, the run would succeed normally and the case would test nothing,
        // so the test stops here.
        ASSERT_TRUE(QFile::remove(tdyex + "/" + c.remove));
        const RunResult r = runRunner(s, s.app());
        ASSERT_TRUE(r.marker) << c.remove;
        EXPECT_EQ(r.outAfter, "") << c.remove;
        EXPECT_TRUE(qvtest::readFile(tdyex + "/f.txt").contains(c.reason)) << c.remove;
    }
}

// The two files use different option names, so a rule that only lets a later line of the same name
// win would leave both kinds set to yes. The later kind has to switch the earlier one off.
TEST(TidyRunner, OutputKindOfTheLaterFileReplacesTheEarlierOne)
{
    qvtest::Scratch s;
    const QString tdyex = s.app() + "/tdyex";
    qvtest::writeFile(tdyex + "/default.tidy", "output-xhtml: yes\r\ntidy-mark: no\r\n");
    qvtest::writeFile(tdyex + "/default2.tidy", "output-html: yes\r\n");
    qvtest::writeFile(tdyex + "/i.txt", sloppyHtml(2));
    const RunResult r = runRunner(s, s.app());
    ASSERT_TRUE(r.marker);
    EXPECT_TRUE(r.outAfter.contains("<br>")) << r.outAfter.toStdString();
    EXPECT_FALSE(r.outAfter.contains("<br />"));
    EXPECT_FALSE(r.outAfter.contains("xmlns"));
}

namespace {
// The text with its character references replaced (the named ones this test meets).
QString resolveReferences(QString s)
{
    // Only the two names listed here are replaced. Another named reference stays as it is in the
    // text.
    static const QRegularExpression ref(QStringLiteral("&(#x[0-9A-Fa-f]+|#[0-9]+|eacute|euro);"));
    QString out;
    // This is the end of the last match; the text from here to the next match is copied unchanged.
    qsizetype last = 0;
    for (auto it = ref.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        const QString r = m.captured(1);
        // The names come first because the last branch takes everything else for a number. There
        // "#x4E2D" is read as hexadecimal after two characters, and "#233" as decimal after one,
        // which gives U+00E9.
        if (r == "eacute")
            out += QChar(0xE9);
        else if (r == "euro")
            out += QChar(0x20AC);
        else
            out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(
                                         r.startsWith("#x") ? r.mid(2).toUInt(nullptr, 16) : r.mid(1).toUInt())}
                                         .data(),
                                     1);
        last = m.capturedEnd();
    }
    // The rest after the last match is added here; without a match this is the whole text.
    return out + s.mid(last);
}
}  // namespace

TEST(TidyRunner, CharactersComeBackWhateverTheEncodingOptionsSay)
{
    // The three characters need two, three and three bytes in UTF-8. The first is in Latin-1, the
    // euro sign is not, and the last is in neither Latin-1 nor Windows-1252, so those encodings
    // cannot hold all three directly.
    const QString chars = QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");
    // Each setting is added to default.tidy, while i.txt is UTF-8 every time. The empty one shows
    // the result without an encoding line, and one has mixed case and quotes around its value.
    const char* settings[] = {
        "",
        "char-encoding: latin1\r\n",
        "char-encoding: raw\r\n",
        "char-encoding: mac\r\n",
        "input-encoding: latin1\r\noutput-encoding: ascii\r\n",
        "output-encoding: win1252\r\n",
        "output-encoding: latin0\r\n",
        "Output-Encoding: \"utf16\"\r\n",
        "char-encoding: shiftjis\r\n",
        "output-encoding: big5\r\noutput-bom: yes\r\n",
        "char-encoding: iso2022\r\nnumeric-entities: yes\r\n",
    };
    for (const char* setting : settings) {
        qvtest::Scratch s;
        const QString tdyex = s.app() + "/tdyex";
        qvtest::writeFile(tdyex + "/default.tidy", QByteArray("tidy-mark: no\r\n") + setting);
        qvtest::writeFile(tdyex + "/default2.tidy", "input-xml: no\r\noutput-xhtml: yes\r\n");
        qvtest::writeFile(tdyex + "/i.txt", "<title>t</title><p>" + chars.toUtf8() + "</p>\r\n");
        const RunResult r = runRunner(s, s.app());
        ASSERT_TRUE(r.marker) << setting;
        QString out = QString::fromUtf8(r.outAfter);
        // A byte order mark is no part of the text, so it is taken off here, and its three bytes
        // are left out of the comparison below.
        if (out.startsWith(QChar(0xFEFF)))
            out.remove(0, 1);
        // The characters may come back as themselves or as references such as &#233;, so the
        // references are resolved first.
        EXPECT_TRUE(resolveReferences(out).contains("<p>" + chars + "</p>"))
            << setting << r.outAfter.toStdString();
        // Decoding replaces bytes that are not UTF-8 with U+FFFD, so encoding again gives the same
        // bytes only if the output was UTF-8. A single Latin-1 byte E9 would come back as EF BF
        // BD.
        EXPECT_EQ(out.toUtf8(), r.outAfter.startsWith("\xEF\xBB\xBF") ? r.outAfter.mid(3) : r.outAfter)
            << "UTF-8: " << setting;
    }
}
