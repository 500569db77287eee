// The Tidy run: the work files, the poll and its bar, and every way a run can fail.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "tests/tidy/tidytesthost.h"

// Drives a TidyRun against a small host window, with shell scripts standing where the runner
// belongs, so that each outcome can be brought about on demand. A test puts its script in place
// first, then calls clenupcod, which hands over the text in i.txt and starts the runner and the
// timer. The poll looks for the marker d.txt and then either puts o.txt into the editor or reports
// a message. Tests call the poll by hand to count its ticks, or let finish() run the event loop
// until nothing is pending.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Run : public ::testing::Test {
protected:
    // The order of these members matters: run is built from host, and being last it is destroyed
    // first, while the window and the work folder still exist.
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    tidytest::Host host;
    TidyRun run{host};
    QString work(const char* name) const { return scratch.app() + "/tdyex/" + name; }
    void SetUp() override { host.editor->setText("former text"); }
    // Waits until the run is over and says what was reported.
    QString finish()
    {
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
        // The wait also runs the event loop, without which the timer would not fire.
        EXPECT_TRUE(tidytest::waitFor([this] { return !run.pending(); }));
        // An empty string means that nothing was reported.
        return msgs.shown.empty() ? QString() : msgs.shown.back().text;
    }
};

}  // namespace

TEST_F(Run, PollCountsUpThenCyclesAndTakesTheResult)
{
    // This runner writes no marker, so the run ends only when the test writes d.txt itself.
    tidytest::fakeRunner(scratch, "exec sleep 10");
    qvtest::writeFile(work("d.txt"), "");
    ASSERT_TRUE(run.clenupcod("<a/>"));
    EXPECT_EQ(qvtest::readFile(work("i.txt")), "<a/>\r\n") << "one CR LF more";
    EXPECT_FALSE(QFileInfo::exists(work("d.txt"))) << "an earlier marker is gone";
    EXPECT_TRUE(host.bar->isVisibleTo(&host.window));
    EXPECT_EQ(host.bar->value(), 0);
    EXPECT_EQ(run.Timer1->objectName(), "Timer1");
    EXPECT_EQ(run.Timer1->interval(), 100);
    EXPECT_TRUE(run.Timer1->isActive());

    run.Timer1_Timer();
    EXPECT_EQ(host.bar->value(), 1);
    for (int tick = 2; tick <= 95; ++tick)
        run.Timer1_Timer();
    EXPECT_EQ(host.bar->value(), 95);
    run.Timer1_Timer();
    EXPECT_EQ(host.bar->value(), 5) << "the 96th tick";
    // From 5 to 95 there are 91 values, so at one step a tick 300 ticks go round more than three
    // times.
    for (int tick = 0; tick < 300; ++tick) {
        run.Timer1_Timer();
        ASSERT_GE(host.bar->value(), 5);
        ASSERT_LE(host.bar->value(), 95);
    }
    EXPECT_EQ(host.editor->text(), "former text");

    // The result goes in before the marker, since a poll that finds d.txt reads o.txt at once.
    qvtest::writeFile(work("o.txt"), "<a></a>\r\n");
    qvtest::writeFile(work("d.txt"), "");
    run.Timer1_Timer();
    EXPECT_FALSE(run.Timer1->isActive());
    EXPECT_FALSE(host.bar->isVisibleTo(&host.window));
    EXPECT_EQ(host.editor->text(), "<a></a>\r\n") << "exactly the text of o.txt";
    EXPECT_TRUE(msgs.shown.empty());
    host.editor->undo();
    EXPECT_EQ(host.editor->text(), "former text") << "one Undo brings the former text back";
}

TEST_F(Run, ARunThatFailsSaysWhyAndKeepsTheText)
{
    // The cases share one run object, so each failure must also leave it fit to start again.
    struct Case {
        const char* runner;  // nullptr: no runner at all
        const char* report;  // what the message must say
        bool marker;         // the runner got as far as the marker
    } cases[] = {
        {nullptr, "could not be started", false},
        {"exit 3", "exit code 3", false},
        {"kill -SEGV $$", "stopped abnormally", false},
        {"rm -f o.txt; : > d.txt", "could not be read", true},
        {"rm -f o.txt; mkdir o.txt; : > d.txt", "could not be read", true},
        {": > o.txt; echo 'line 1 - Error: <x> is not recognized!' > f.txt; : > d.txt",
         "Error: <x> is not recognized!", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runner ? c.runner : "no runner");
        msgs.shown.clear();
        // An earlier case may have left o.txt as a folder or as a plain file; each of these two
        // calls clears one kind.
        QDir(work("o.txt")).removeRecursively();
        QFile::remove(work("o.txt"));
        if (c.runner)
            tidytest::fakeRunner(scratch, c.runner);
        else
            QFile::remove(work("proclltidy.exe"));
        run.clenupcod("new text");
        const QString said = finish();
        EXPECT_TRUE(said.contains(c.report)) << said.toStdString();
        // Only a runner that ends before writing d.txt gets this opening; once the marker is
        // there, the message is about the result.
        if (!c.marker) {
            EXPECT_TRUE(said.startsWith("The conversion did not finish: ")) << said.toStdString();
        }
        EXPECT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown.back().title, "Quorvel XML Editor");
        EXPECT_EQ(host.editor->text(), "former text");
        EXPECT_FALSE(run.Timer1->isActive());
        EXPECT_FALSE(host.bar->isVisibleTo(&host.window));
    }
}

// The same empty o.txt counts as a failure above, where the input had text and f.txt held an
// error.
TEST_F(Run, AnEmptyInputMayGiveAnEmptyResult)
{
    tidytest::fakeRunner(scratch, ": > o.txt; : > d.txt");
    run.clenupcod("");
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(host.editor->text(), "");
}

TEST_F(Run, NoRunStartsWhenTheWorkFilesCannotBeWritten)
{
    // The script leaves a file behind as soon as it runs, so a missing file shows that it was not
    // started.
    tidytest::fakeRunner(scratch, ": > started");
    struct Case {
        const char* folder;  // made a folder, so that it cannot be written or removed
        const char* said;
    } cases[] = {{"i.txt", "The text could not be handed to Tidy"}, {"d.txt", "could not be removed"}};
    for (const Case& c : cases) {
        msgs.shown.clear();
        QFile::remove(work(c.folder));
        // The inner folder keeps the outer one from being empty, so a plain remove fails as well.
        ASSERT_TRUE(QDir().mkpath(work(c.folder) + "/inside"));
        EXPECT_FALSE(run.clenupcod("text"));
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_TRUE(msgs.shown[0].text.contains(c.said)) << msgs.shown[0].text.toStdString();
        EXPECT_FALSE(run.pending());
        EXPECT_FALSE(host.bar->isVisibleTo(&host.window));
        // Gives a runner started by mistake the time to leave its file.
        QTest::qWait(200);
        EXPECT_FALSE(QFileInfo::exists(work("started")));
        // A leftover i.txt folder would stop the next case before d.txt is what fails.
        QDir(work(c.folder)).removeRecursively();
    }
}

TEST_F(Run, ASecondRunReplacesThePendingOne)
{
    // The first runner would answer late with its own result; it is stopped.
    tidytest::fakeRunner(scratch, "sleep 1; echo first > o.txt; : > d.txt");
    // (its children go with it: they share its process group)
    run.clenupcod("one");
    QTest::qWait(100);
    // The old script is removed and a new file written, so the first shell goes on reading its own
    // script.
    tidytest::fakeRunner(scratch, "echo second > o.txt; : > d.txt");
    run.clenupcod("two");
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(host.editor->text(), "second\n");
    // Outlasts the first script's one second of sleep, after which it would have overwritten o.txt
    // with its own result.
    QTest::qWait(1500);
    EXPECT_EQ(host.editor->text(), "second\n");
    EXPECT_EQ(qvtest::readFile(work("o.txt")), "second\n");
}

TEST_F(Run, TheRunnerStartsInTheApplicationFolderWithoutArguments)
{
    // The script moved into tdyex/ first; OLDPWD is where it was started.
    tidytest::fakeRunner(scratch, "(cd \"$OLDPWD\" && pwd -P) > ../where; echo \"$#\" >> ../where; echo ok > o.txt; : > d.txt");
    run.clenupcod("x");
    EXPECT_EQ(finish(), "");
    // The canonical path is needed because pwd -P resolves symbolic links; the 0 is the argument
    // count.
    EXPECT_EQ(qvtest::readFile(scratch.app() + "/where"), QFileInfo(scratch.app()).canonicalFilePath().toUtf8() + "\n0\n");
}

TEST_F(Run, EndingTheProgramLeavesARunnerAtWorkAlone)
{
    tidytest::fakeRunner(scratch, "sleep 1; echo done > ../late");
    {
        // The inner block destroys this run while its script still sleeps; the file can appear
        // only if the script outlives it.
        TidyRun other(host);
        other.clenupcod("x");
        QTest::qWait(100);
    }
    EXPECT_TRUE(tidytest::waitFor([this] { return QFileInfo::exists(scratch.app() + "/late"); }, 10000));
}
