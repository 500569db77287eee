// What the Tidy tests share: a window standing in for the main one, runners of our
// own in place of proclltidy.exe, and waiting for a run to end.
#pragma once

#include <QFile>
#include <QProgressBar>
#include <QTest>
#include <QWidget>
#include <functional>

#include "platform/editor/codemax.h"
#include "tests/support/testutil.h"
#include "tidy/tidyrun.h"

namespace tidytest {

class Host : public TidyHost {
public:
    Host() : editor(new qv::editor::CodeMax(&window)), bar(new QProgressBar(&window))
    {
        bar->hide();
        window.resize(600, 400);
        editor->resize(600, 400);
    }
    QWidget* hostWindow() override { return &window; }
    qv::editor::CodeMax* hostEditor() override { return editor; }
    QProgressBar* tidyProgressBar() override { return bar; }
    QWidget window;
    qv::editor::CodeMax* editor;
    QProgressBar* bar;
};

// Puts a shell script of ours where the runner belongs; it runs in tdyex/.
inline void fakeRunner(const qvtest::Scratch& s, const QByteArray& script)
{
    const QString path = s.app() + "/tdyex/proclltidy.exe";
    QFile::remove(path);
    qvtest::writeFile(path, "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 9\n" + script + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline bool waitFor(const std::function<bool()>& done, int ms = 60000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    return done();
}

}  // namespace tidytest
