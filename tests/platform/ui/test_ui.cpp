/*
 * Checks the platform UI layer by two routes: handlers that stand in for message boxes, file
 * dialogs and shell calls, and real Qt objects driven from the test. A handler receives the
 * request and its return value becomes the caller's result. Handlers stay installed after a test
 * ends and capture test locals by reference, so each test that sets one also puts back an empty
 * one. The override cursor and the clipboard belong to the whole application as well, so these
 * tests set their own starting state. A QApplication must exist before they run.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QUrl>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "platform/ui/ui.h"

using namespace qv::ui;

TEST(UiMessageBox, HandlerAnswersAndSeesTheRequest)
{
    std::vector<MessageRequest> seen;
    setMessageHandler([&](const MessageRequest& r) {
        seen.push_back(r);
        return vbYes;
    });
    EXPECT_EQ(msgBox(nullptr, "Save changes?", Buttons::YesNoCancel, Icon::Question, "Quorvel XML Editor"),
              vbYes);
    // Removed before the ASSERT below: a failed ASSERT leaves the test at once, and the handler
    // would then refer to a vector that is gone.
    setMessageHandler({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, "Save changes?");
    EXPECT_EQ(seen[0].title, "Quorvel XML Editor");
    EXPECT_EQ(seen[0].icon, Icon::Question);
    EXPECT_EQ(seen[0].buttons, Buttons::YesNoCancel);
}

namespace {
// Acts on the real box once it is up: presses Esc, or clicks the button with that text.
void actOnBox(const QString& buttonText, int tries = 500)
{
    // msgBox returns only with an answer, so the action is queued beforehand and runs from the
    // event loop while the box is up. The first look comes at 0 ms and each retry 10 ms later; 500
    // retries give the box about five seconds to appear.
    QTimer::singleShot(tries == 500 ? 0 : 10, [buttonText, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (tries > 0)
                actOnBox(buttonText, tries - 1);
            return;
        }
        if (buttonText.isEmpty()) {
            // sendEvent delivers synchronously and straight to the box, so the event may live on
            // the stack and keyboard focus does not matter.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &esc);
            return;
        }
        // Button texts can carry a mnemonic mark, as in "&No", which has to go before the
        // comparison.
        for (QAbstractButton* b : box->buttons())
            if (b->text().remove('&') == buttonText)
                b->click();
    });
}
}  // namespace

TEST(UiMessageBox, RealBoxMapsButtonsAndEscape)
{
    // An empty press means Esc. It yields Cancel where the box has one, No for a plain Yes/No box
    // and OK when that is the sole button.
    struct Case { Buttons buttons; QString press; Result expected; } cases[] = {
        {Buttons::YesNoCancel, "", vbCancel},
        {Buttons::YesNoCancel, "No", vbNo},
        {Buttons::OKCancel, "", vbCancel},
        {Buttons::YesNo, "Yes", vbYes},
        {Buttons::YesNo, "", vbNo},
        {Buttons::OK, "", vbOK},
    };
    for (const Case& c : cases) {
        actOnBox(c.press);
        EXPECT_EQ(msgBox(nullptr, "text", c.buttons, Icon::Exclamation, "T"), c.expected)
            << int(c.buttons) << " " << c.press.toStdString();
    }
}

TEST(UiFileDialog, HandlerAnswersInsteadOfTheDialog)
{
    FileDialogRequest got;
    setFileDialogHandler([&](const FileDialogRequest& r) {
        got = r;
        return QString("/x/y.xml");
    });
    FileDialogRequest req{true, "Save As", "XML Documents (*.xml)|*.xml", "a.xml", "/x"};
    EXPECT_EQ(fileDialog(nullptr, req), "/x/y.xml");
    setFileDialogHandler({});
    EXPECT_TRUE(got.save);
    EXPECT_EQ(got.title, "Save As");
    EXPECT_EQ(got.filter, req.filter);
    EXPECT_EQ(got.fileName, "a.xml");
    EXPECT_EQ(got.folder, "/x");
}

TEST(UiFileDialog, OpensInTheGivenFolderWhenItExists)
{
    QTemporaryDir dir;
    FileDialogRequest req;
    req.folder = dir.path();
    EXPECT_EQ(startFolder(req), dir.path());
    // The temporary folder was just created empty, so this subfolder cannot exist.
    req.folder = dir.path() + "/gone";
    EXPECT_NE(startFolder(req), req.folder) << "a folder that is not there is not offered";
}

TEST(UiMessageBox, WithoutAShownOwnerItIsCentredOnTheScreen)
{
    QWidget box;
    box.resize(300, 120);
    QWidget hidden;
    // The second widget is passed as owner but was never shown, so its position must not be used.
    placeBox(&box, &hidden);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::center rounds down for even sizes, so each axis may be one pixel off, two in
    // Manhattan length.
    EXPECT_LE((box.geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(UiFileDialog, FilterConversion)
{
    // Input alternates description and patterns, split by bars. Semicolons become spaces, pairs
    // are joined by two semicolons and *.* turns into *. So "HTML Files
    // (*.htm;*.html)|*.htm;*.html" gives "HTML Files (*.htm *.html)", the list in the description
    // being replaced and not doubled.
    const std::pair<QString, QString> cases[] = {
        {"XML Documents (*.xml)|*.xml|XML Schema Files (*.xsd)|*.xsd|XSLT Stylesheets (*.xsl;*.xslt;*.fo)|"
         "*.xsl;*.xslt;*.fo|HTML Files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*",
         "XML Documents (*.xml);;XML Schema Files (*.xsd);;XSLT Stylesheets (*.xsl *.xslt *.fo);;"
         "HTML Files (*.htm *.html);;All files (*)"},
        // The patterns come from the second field, not from the description.
        {"Stylesheets|*.xsl;*.xslt", "Stylesheets (*.xsl *.xslt)"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qtFilter(in), out) << in.toStdString();
}

TEST(UiShell, HandlerRecordsOpenAndStartWithoutRunningAnything)
{
    std::vector<ShellRecord> calls;
    setShellHandler([&](const ShellRecord& r) {
        calls.push_back(r);
        // Answering false proves that both functions pass the handler's result back.
        return false;
    });
    EXPECT_FALSE(shellOpen(nullptr, "/app/Help/Quorvel/Quorvel.htm", "/app"));
    EXPECT_FALSE(startProgram("/app/tdyex/proclltidy.exe", "/app"));
    setShellHandler({});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].target, "/app/Help/Quorvel/Quorvel.htm");
    EXPECT_EQ(calls[0].workDir, "/app");
    EXPECT_EQ(calls[1].verb, "start");
    EXPECT_EQ(calls[1].target, "/app/tdyex/proclltidy.exe");
}

namespace {
// QDesktopServices calls its handler by slot name, which needs a QObject with a public slot.
// Q_OBJECT in a .cpp file in turn needs the moc include further down.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};
}  // namespace

TEST(UiShell, PathsOpenAsFileUrlsAddressesAsTheyAre)
{
    UrlCatcher catcher;
    for (const char* scheme : {"file", "https", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    EXPECT_TRUE(shellOpen(nullptr, "/app/Help/Quorvel/My Page.htm", "/elsewhere"));
    // A relative path is resolved against the working folder, giving /app/Help/a.htm; the absolute
    // path above ignores /elsewhere.
    EXPECT_TRUE(shellOpen(nullptr, "Help/a.htm", "/app"));
    EXPECT_TRUE(shellOpen(nullptr, "https://example.org/a?b=c d", "/app"));
    EXPECT_TRUE(shellOpen(nullptr, "mailto:someone@example.org", "/app"));
    // Unregistered before the ASSERT can leave the test, as the catcher is destroyed on return.
    for (const char* scheme : {"file", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);
    ASSERT_EQ(catcher.urls.size(), 4u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile("/app/Help/Quorvel/My Page.htm"));
    EXPECT_EQ(catcher.urls[1], QUrl::fromLocalFile("/app/Help/a.htm"));
    EXPECT_EQ(catcher.urls[2].host(), "example.org");
    EXPECT_EQ(catcher.urls[2].scheme(), "https");
    EXPECT_EQ(catcher.urls[3].scheme(), "mailto");
}

TEST(UiShell, StartProgramReportsAProgramThatCannotStart)
{
    EXPECT_FALSE(startProgram("/nonexistent/folder/prog.exe", "/"));
}

TEST(UiPointer, HourglassDoesNotStackAndDefaultRestoresFully)
{
    setDefaultPointer();
    EXPECT_FALSE(isHourglass());
    setHourglass();
    // Qt keeps override cursors on a stack, where two pushes would need two restores. The null
    // cursor after one setDefaultPointer shows that the second call pushed nothing.
    setHourglass();
    EXPECT_TRUE(isHourglass());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    setDefaultPointer();
    EXPECT_FALSE(isHourglass());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one restore undoes both calls";
    setDefaultPointer();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(UiClipboard, RoundTripAndRefusal)
{
    ASSERT_TRUE(setClipboardText("first <a/>\r\nline"));
    EXPECT_EQ(clipboardText(), "first <a/>\r\nline");
    // The switch outlives the test, so it is turned off again before anything else writes.
    setClipboardFailsForTests(true);
    EXPECT_FALSE(setClipboardText("second"));
    setClipboardFailsForTests(false);
    EXPECT_EQ(clipboardText(), "first <a/>\r\nline") << "a refused write leaves the clipboard alone";
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(clipboardText(), "");
}

#include "test_ui.moc"

TEST(UiPointer, BusyPointerLastsItsScopeAndAnOuterOneKeepsIt)
{
    setDefaultPointer();
    {
        const BusyPointer outer;
        EXPECT_TRUE(isHourglass());
        {
            // The inner object finds the hourglass already set, so its destructor must leave it
            // for the outer one to remove.
            const BusyPointer inner;
            EXPECT_TRUE(isHourglass());
        }
        EXPECT_TRUE(isHourglass()) << "the inner one leaves the outer's pointer";
    }
    EXPECT_FALSE(isHourglass());
}
