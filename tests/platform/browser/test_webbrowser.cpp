// Browser control: local files (plain XML, XML with an XSLT beside it, HTML),
// a large preview copy in a folder with awkward characters, content types,
// read-only serving, history, and silent mode with a page that calls alert().
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/browser/webbrowser.h"

using qv::browser::WebBrowser;

namespace {

constexpr int kLoadTimeout = 60000;

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Navigates and waits for navigateComplete; returns its flag.
bool load(WebBrowser& b, const QString& target)
{
    QSignalSpy done(&b, &WebBrowser::navigateComplete);
    b.navigate(target);
    if (!done.wait(kLoadTimeout))
        return false;
    return done.first().first().toBool();
}

bool wait(WebBrowser& b, std::function<void()> go)
{
    QSignalSpy done(&b, &WebBrowser::navigateComplete);
    go();
    return done.wait(kLoadTimeout) && done.first().first().toBool();
}

QString js(WebBrowser& b, const QString& code)
{
    QVariant result;
    bool finished = false;
    b.view()->page()->runJavaScript(code, [&](const QVariant& v) {
        result = v;
        finished = true;
    });
    if (!QTest::qWaitFor([&] { return finished; }, 20000))
        return QString();
    return result.toString();
}

// Text of the page, polled until it holds `want` (a transformed page may
// settle a moment after the load reports success).
QString bodyText(WebBrowser& b, const QString& want)
{
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            text = js(b, "document.body ? document.body.innerText : document.documentElement.textContent");
            return text.contains(want);
        },
        20000);
    return text;
}

}  // namespace

TEST(WebBrowser, LocalXmlWithAndWithoutStylesheet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put(dir.filePath("plain.xml"), "<?xml version=\"1.0\"?><a><b>plain text here</b></a>");
    // The preview copy carries a number after the document's extension.
    put(dir.filePath("doc.xml0"),
        "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\r\n"
        "<doc><item>one</item><item>two</item></doc>\r\n");
    put(dir.filePath("s.xsl"),
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><html><body><p>Transformed:"
        "<xsl:for-each select=\"doc/item\"> [<xsl:value-of select=\".\"/>]</xsl:for-each></p></body></html>"
        "</xsl:template></xsl:stylesheet>");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    EXPECT_TRUE(b.silent());

    ASSERT_TRUE(load(b, dir.filePath("plain.xml")));
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(dir.filePath("plain.xml"))) << "a path becomes a file URL";
    EXPECT_TRUE(bodyText(b, "plain text here").contains("plain text here"));

    ASSERT_TRUE(load(b, dir.filePath("doc.xml0")));
    EXPECT_TRUE(bodyText(b, "Transformed: [one] [two]").contains("Transformed: [one] [two]"))
        << "the stylesheet beside the file was applied";
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(dir.filePath("doc.xml0")));

    // Back to the transformed copy from another page.
    ASSERT_TRUE(load(b, dir.filePath("plain.xml")));
    ASSERT_TRUE(wait(b, [&] { b.goBack(); }));
    EXPECT_TRUE(bodyText(b, "Transformed: [one] [two]").contains("Transformed: [one] [two]"));
}

TEST(WebBrowser, HtmlHistoryAndSilentAlert)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put(dir.filePath("one.html"), "<html><head><title>one</title></head><body>first</body></html>");
    put(dir.filePath("two.html"),
        "<html><head><title>two</title></head><body>second"
        "<script>alert('boo'); confirm('sure?'); prompt('name?'); document.title = 'after';</script>"
        "</body></html>");

    WebBrowser b;
    b.resize(640, 480);
    b.goBack();  // no history yet: nothing happens
    b.goForward();
    b.setSilent(true);

    ASSERT_TRUE(load(b, dir.filePath("one.html")));
    EXPECT_EQ(bodyText(b, "first"), "first");
    ASSERT_TRUE(load(b, QUrl::fromLocalFile(dir.filePath("two.html")).toString())) << "a file URL as written";
    // The alert, confirm and prompt returned at once: the script ran on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.view()->title() == "after"; }, 20000));

    ASSERT_TRUE(wait(b, [&] { b.goBack(); }));
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(dir.filePath("one.html")));
    ASSERT_TRUE(wait(b, [&] { b.goForward(); }));
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(dir.filePath("two.html")));
    b.goForward();  // at the end of the history: nothing happens
    QTest::qWait(200);
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(dir.filePath("two.html")));
}

TEST(WebBrowser, LargePreviewCopyInAnAwkwardFolderIsTransformed)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    // Blanks, '#', '%' (with hex after it) and non-ASCII, all of which a URL must escape.
    const QString folder = top.filePath(QString::fromUtf8("my docs #2 %41 \u00fcber"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString big = folder + "/big.xml0";
    QByteArray doc = "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"style.xsl\"?>\n<doc>\n";
    const QByteArray pad = "<pad>" + QByteArray(200, 'x') + "</pad>\n";
    int pads = 0;
    for (; doc.size() < 3 * 1024 * 1024; ++pads)
        doc += pad;
    doc += "<item>last one</item></doc>\n";
    put(big, doc);
    put(folder + "/style.xsl",
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><html><head><link rel=\"stylesheet\" href=\"s.css\"/></head>"
        "<body><p>Pads: <xsl:value-of select=\"count(doc/pad)\"/>, then <xsl:value-of select=\"doc/item\"/></p>"
        "</body></html></xsl:template></xsl:stylesheet>");
    put(folder + "/s.css", "p { color: rgb(255, 0, 0); }");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    ASSERT_TRUE(load(b, big));
    const QString want = QString("Pads: %1, then last one").arg(pads);
    EXPECT_TRUE(bodyText(b, want).contains(want)) << "the whole copy was read and transformed";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return js(b, "getComputedStyle(document.querySelector('p')).color") == "rgb(255, 0, 0)"; }, 20000))
        << "the CSS beside the document applied to the result";
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(big));
    EXPECT_EQ(QUrl(b.locationURL()).toLocalFile(), big);
}

TEST(WebBrowser, ContentTypeFromSuffixOrBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* type;
    };
    const Case cases[] = {
        {"page.html0", "\xEF\xBB\xBF \r\n<!DOCTYPE html><html><body><p>hi</p></body></html>", "text/html"},
        {"data.xml1", "\n<root><a>1</a></root>", "text/xml"},
        {"comment.xml2", "<!-- note --><root/>", "text/xml"},
        {"note.xml3", "just words <b>not markup</b>", "text/plain"},
        {"page.txt", "<html><body>suffix wins</body></html>", "text/plain"},
        {"look.xhtml", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>x</body></html>", "application/xhtml+xml"},
        {"s.css", "p { color: red; }", "text/css"},
    };
    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    for (const Case& c : cases) {
        put(dir.filePath(c.name), c.bytes);
        ASSERT_TRUE(load(b, dir.filePath(c.name))) << c.name;
        EXPECT_EQ(js(b, "document.contentType"), c.type) << c.name;
    }
}

TEST(WebBrowser, ServesLocalFilesForReadingOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put(dir.filePath("page.html"), "<html><body>page</body></html>");
    put(dir.filePath("data.txt"), "data beside");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    EXPECT_FALSE(load(b, dir.filePath("missing.xml0"))) << "a missing file fails the load";

    ASSERT_TRUE(load(b, dir.filePath("page.html")));
    const auto request = [&](const QString& method) {
        return js(b, "try { const x = new XMLHttpRequest(); x.open('" + method +
                         "', 'data.txt', false); x.send('overwrite'); x.status + ' ' + x.responseText; }"
                         " catch (e) { 'refused'; }");
    };
    EXPECT_EQ(request("GET"), "200 data beside") << "a page reads the file beside it";
    EXPECT_EQ(request("POST"), "refused");
    EXPECT_EQ(request("PUT"), "refused");
    QFile f(dir.filePath("data.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "data beside");
}

TEST(WebBrowser, ShownAgainAfterEditsShowsTheEdits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString doc = dir.filePath("doc.xml0"), other = dir.filePath("other.html");
    const auto write = [&](const char* word, const char* item) {
        put(doc, QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?><doc>") +
                     item + "</doc>");
        put(dir.filePath("s.xsl"),
            QByteArray("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:template match=\"/\"><html><body><p>") +
                word + " <xsl:value-of select=\"doc\"/></p></body></html></xsl:template></xsl:stylesheet>");
    };
    put(other, "<html><body>other page</body></html>");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    ASSERT_TRUE(load(b, other));
    write("first", "one");
    ASSERT_TRUE(load(b, doc));
    EXPECT_TRUE(bodyText(b, "first one").contains("first one"));

    // The preview is written anew and shown again, its stylesheet edited too.
    write("second", "two");
    ASSERT_TRUE(load(b, doc));
    EXPECT_TRUE(bodyText(b, "second two").contains("second two")) << "no stale document or stylesheet";
    EXPECT_EQ(b.view()->history()->count(), 2) << "showing the same file again adds no history";
    ASSERT_TRUE(wait(b, [&] { b.goBack(); }));
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(other));

    // Back again later, by navigating rather than by the history.
    write("third", "three");
    ASSERT_TRUE(load(b, doc));
    EXPECT_TRUE(bodyText(b, "third three").contains("third three"));
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(doc));
}
