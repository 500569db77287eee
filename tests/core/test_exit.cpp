// The real process ends cleanly: after File > Exit, after the close box, and after a
// start-up that stops at the required-files message.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "tests/support/testutil.h"

namespace {
// The code has meaning only when status is NormalExit, so the tests check both.
struct Ended {
    QProcess::ExitStatus status;
    int code;
};

// Runs the probe to its end. One that hangs is killed after 60 seconds and reported as a failure,
// so the test run can't block; its error output goes to the test's own.
Ended runProbe(const QString& mode, const QString& app, const QString& temp)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(QV_EXIT_PROBE), {mode, app, temp});
    EXPECT_TRUE(p.waitForStarted(10000));
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to be gone before its status is read.
        p.waitForFinished();
        ADD_FAILURE() << mode.toStdString() << ": the program did not end";
    }
    return {p.exitStatus(), p.exitCode()};
}
}  // namespace

TEST(ProcessExit, ExitAndTheCloseBoxEndWithCodeZero)
{
    qvtest::Scratch scratch;
    for (const char* mode : {"exit", "close"}) {
        const Ended e = runProbe(mode, scratch.app(), scratch.temp());
        EXPECT_EQ(e.status, QProcess::NormalExit) << mode << ": crashed";
        EXPECT_EQ(e.code, 0) << mode;
    }
}

TEST(ProcessExit, AMissingRequiredFileEndsWithoutACrash)
{
    qvtest::Scratch scratch;
    // Without this folder the start-up stops by itself. Code 1 also differs from the probe's 2 for
    // a wrong argument count.
    QDir(scratch.app() + "/tdyex").removeRecursively();
    const Ended e = runProbe("start", scratch.app(), scratch.temp());
    EXPECT_EQ(e.status, QProcess::NormalExit) << "crashed";
    EXPECT_EQ(e.code, 1);
}
