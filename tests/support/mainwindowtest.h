// A started and shown main window over scratch folders, its message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include "core/document.h"
#include "mainwindow/mainfrm.h"
#include "tests/support/testutil.h"

namespace qvtest {

class MainWindowTest : public ::testing::Test {
protected:
    Scratch scratch;
    MessageRecorder msgs;
    mainfrm w;
    void SetUp() override
    {
        w.core().prelodr(QString());
        w.show();
    }
};

}  // namespace qvtest
