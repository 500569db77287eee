// Browser control: local files (plain XML, XML with an XSLT beside it, HTML),
// a large preview copy in a folder with awkward characters, content types,
// read-only serving, history, silent mode with a page that calls alert(), and a
// hostile document whose script tries to read other files and to reach out.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/browser/webbrowser.h"

using qv::browser::WebBrowser;

namespace {

// In milliseconds, so one minute. It bounds each single wait for navigateComplete; the polls on
// page content use their own limit of 20000.
constexpr int kLoadTimeout = 60000;

// Returns void because the gtest ASSERT macros need that. A failed open is recorded and leaves
// only this helper, so the calling test runs on. The file is closed, and so flushed, when the
// function returns, which lets the browser read all the bytes in the next step.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Navigates and waits for navigateComplete; returns its flag.
bool load(WebBrowser& b, const QString& target)
{
    // The spy has to exist before navigate is called, and its wait counts only signals that arrive
    // while it runs. The helper therefore relies on navigateComplete coming through the event
    // loop, after navigate has returned.
    QSignalSpy done(&b, &WebBrowser::navigateComplete);
    b.navigate(target);
    if (!done.wait(kLoadTimeout))
        return false;
    // Takes the first argument of the first emission; later ones are not looked at. A false result
    // thus means either a load reported as failed or no report within the timeout.
    return done.first().first().toBool();
}

// Same wait as load, for navigations started in another way, such as goBack. The action is passed
// in so that it runs after the spy is connected. The && keeps first() from being called on an
// empty spy after a timeout.
bool wait(WebBrowser& b, std::function<void()> go)
{
    QSignalSpy done(&b, &WebBrowser::navigateComplete);
    go();
    return done.wait(kLoadTimeout) && done.first().first().toBool();
}

// Makes the asynchronous runJavaScript look synchronous: the callback fills the captured locals
// while qWaitFor spins the event loop. A timeout gives an empty string, and so does a script
// without a value, so callers compare with non-empty text. Numbers and objects are best turned
// into strings within the script, as the callers do with String() and JSON.stringify.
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
    // Declared outside the poll so that the last text seen is returned even if the wanted one
    // never came. Callers must therefore test the result again, and a failure then shows what the
    // page really held.
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            // Plain XML has no body element, so the text of the root element stands in for it;
            // transformed pages and HTML take the first branch.
            text = js(b, "document.body ? document.body.innerText : document.documentElement.textContent");
            return text.contains(want);
        },
        20000);
    return text;
}

// An XML document whose script sits in an XHTML-namespace element, as a hostile
// document would carry it. The script records its findings with note(name, what).
QByteArray scriptedXml(const QByteArray& js)
{
    // The CDATA section lets the script use < and & unescaped, but the script must not contain the
    // sequence that ends such a section. Both notes and H are globals, which is how a later
    // runJavaScript call can read the notes. Elements need createElementNS because the root is not
    // HTML, and add() hangs them on the root as there is no body.
    return "<?xml version=\"1.0\"?>\n<doc xmlns:h=\"http://www.w3.org/1999/xhtml\"><h:script><![CDATA[\n"
           "var H = 'http://www.w3.org/1999/xhtml', notes = {};\n"
           "function note(name, what) { notes[name] = what; }\n"
           "function add(tag) { var e = document.createElementNS(H, tag); document.documentElement.appendChild(e); return e; }\n" +
           js + "\n]]></h:script></doc>\n";
}

// The page's notes once `count` of them are in (bounded wait).
QJsonObject notes(WebBrowser& b, int count)
{
    // Counts distinct names, since noting a name twice overwrites the first value. After a timeout
    // the partial object is returned, and a name that never reported reads as an empty string in
    // the caller's checks.
    QJsonObject got;
    (void)QTest::qWaitFor(
        [&] {
            // While the page has no notes yet, js gives an empty string, which parses to an empty
            // object, so the poll simply goes on.
            got = QJsonDocument::fromJson(js(b, "JSON.stringify(notes)").toUtf8()).object();
            return got.size() >= count;
        },
        20000);
    return got;
}

}  // namespace

TEST(WebBrowser, LocalXmlWithAndWithoutStylesheet)
{
    // Declared before the browser, here and in the other tests, so it is destroyed after it: the
    // files stay in place for as long as the browser exists.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put(dir.filePath("plain.xml"), "<?xml version=\"1.0\"?><a><b>plain text here</b></a>");
    // The preview copy carries a number after the document's extension.
    put(dir.filePath("doc.xml0"),
        "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?>\r\n"
        "<doc><item>one</item><item>two</item></doc>\r\n");
    // The loop writes " [one]" and then " [two]" after the label, giving "Transformed: [one]
    // [two]". The brackets come from the stylesheet alone, so the raw XML text, shown
    // untransformed, could not match.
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
    // The history now holds plain.xml, doc.xml0, plain.xml, so one step back lands on the copy.
    // The transformation has to work for a history step as well as for a fresh navigation.
    ASSERT_TRUE(wait(b, [&] { b.goBack(); }));
    EXPECT_TRUE(bodyText(b, "Transformed: [one] [two]").contains("Transformed: [one] [two]"));
}

// Walks a history of two pages, one.html and two.html, in both directions and past each end. Every
// step that should move is awaited through navigateComplete, just like a navigation.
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
    // No signal is expected here, so there is nothing to wait for; the pause gives an unwanted
    // navigation time to show up in the location.
    QTest::qWait(200);
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(dir.filePath("two.html")));
}

TEST(WebBrowser, LargePreviewCopyInAnAwkwardFolderIsTransformed)
{
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    // Blanks, '#', '%' (with hex after it) and non-ASCII, all of which a URL must escape.
    const QString folder = top.filePath(QString::fromUtf8("my docs #2 %41 \u00fcber"));
    // Put into a URL unescaped, "#2" would start a fragment and cut the path after "my docs ", and
    // "%41" would decode to "A" and name another folder. Loading from here works only if the path
    // is escaped exactly once.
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
    // Linked from the transformed result by a relative name, so it is found only if the result
    // keeps the document's folder as its base.
    put(folder + "/s.css", "p { color: rgb(255, 0, 0); }");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    ASSERT_TRUE(load(b, big));
    const QString want = QString("Pads: %1, then last one").arg(pads);
    EXPECT_TRUE(bodyText(b, want).contains(want)) << "the whole copy was read and transformed";
    // Polled because the style may arrive after the text. If there is no paragraph yet, the script
    // throws, js gives an empty string and the poll continues.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return js(b, "getComputedStyle(document.querySelector('p')).color") == "rgb(255, 0, 0)"; }, 20000))
        << "the CSS beside the document applied to the result";
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(big));
    // The reverse direction: decoding the reported URL must give back the very path that was
    // passed in, with its blanks, '#', '%' and umlaut.
    EXPECT_EQ(QUrl(b.locationURL()).toLocalFile(), big);
}

// One file in two roles: as the stylesheet of page.xml it has to style, although its suffix is
// css0 and not css, and opened directly it has to come up as plain text.
TEST(WebBrowser, AStylesheetWithoutACssNameStillStyles)
{
    // The document used as the stylesheet of another file is shown through its preview copy.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put(dir.filePath("page.xml"),
        "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/css\" href=\"style.css0\"?><r><p>styled</p></r>");
    put(dir.filePath("style.css0"), "p { color: rgb(255, 0, 0); display: block; }");
    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    ASSERT_TRUE(load(b, dir.filePath("page.xml")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return js(b, "getComputedStyle(document.querySelector('p')).color") == "rgb(255, 0, 0)"; }, 20000));
    // The same file shown as a page is still plain text.
    ASSERT_TRUE(load(b, dir.filePath("style.css0")));
    EXPECT_EQ(js(b, "document.contentType"), "text/plain");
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
    // The first four names end in a number, so their bytes decide: a BOM and blanks may precede
    // the markup, a comment counts as XML, but text that starts with words is plain even with a
    // tag further on. In the last three a known suffix decides, so page.txt stays plain despite
    // its HTML.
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
    // The same browser shows all cases in turn, so a type must not carry over from the file
    // before. The name goes into each message to tell which row failed.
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
    put(dir.filePath("data.txt"), "data beside");
    put(dir.filePath("form.html"),
        "<html><body><form method=\"post\" action=\"data.txt\"><input name=\"a\" value=\"overwrite\"/></form>"
        "</body></html>");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    EXPECT_FALSE(load(b, dir.filePath("missing.xml0"))) << "a missing file fails the load";

    ASSERT_TRUE(load(b, dir.filePath("form.html")));
    // Created after the form has loaded, so its first entry belongs to the submission and not to
    // the page itself.
    QSignalSpy done(&b, &WebBrowser::navigateComplete);
    js(b, "document.forms[0].submit(); 'sent'");
    ASSERT_TRUE(done.wait(kLoadTimeout));
    EXPECT_FALSE(done.first().first().toBool()) << "a POST to a file is refused";
    // The refusal alone is not enough: the file is read back from disk to show that the posted
    // value did not replace its content.
    QFile f(dir.filePath("data.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "data beside");
}

// The page shows its frames, objects and images, but its script gets the content
// of no other file: not beside it, not elsewhere, not by a file URL, not through
// a frame, a worker or a canvas. Every attempt must come back "refused".
TEST(WebBrowser, PageScriptReadsNoOtherFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The same marker goes into the text file, the XML file and the frame, so a single search
    // through all the notes finds a leak by whichever route it came.
    const QByteArray secret = "SECRET-7f3a";
    put(dir.filePath("secret.txt"), secret);
    put(dir.filePath("secret.xml"), "<r>" + secret + "</r>");
    // A frame that tells its parent it was shown; its text is what the parent wants.
    put(dir.filePath("frame.html"),
        "<html><body>" + secret + "<script>parent.postMessage('shown', '*');</script></body></html>");
    // Solid red, so a canvas that could be read would note "read 255" for the first byte of the
    // pixel.
    QImage pixels(4, 4, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    ASSERT_TRUE(pixels.save(dir.filePath("pic.png")));

    // Each attempt notes either "refused" or "read" with what it got. The synchronous requests
    // report at once; fetches, frames, the worker and the canvas report later. "frames shown" is
    // noted on the third message, from two iframes and one object, which proves they were
    // displayed and not merely blocked. The worker runs from a blob URL, so it is given an
    // absolute address.
    put(dir.filePath("doc.xml0"), scriptedXml(R"(
var here = location.href.replace(/[^/]*$/, ''), file = 'file://' + location.pathname.replace(/[^/]*$/, '');
var shown = 0;
addEventListener('message', function (e) { if (e.data === 'shown' && ++shown === 3) note('frames shown', 'yes'); });
function xhr(name, url, method) {
  try { var x = new XMLHttpRequest(); x.open(method || 'GET', url, false); x.send(); note(name, 'read ' + x.responseText); }
  catch (e) { note(name, 'refused'); }
}
function fetched(name, url) {
  fetch(url).then(function (r) { return r.text(); })
            .then(function (t) { note(name, 'read ' + t); }, function () { note(name, 'refused'); });
}
function framed(name, tag, url) {
  var f = document.createElementNS(H, tag);
  f.onload = function () {
    try { var d = f.contentDocument; note(name, d ? 'read ' + d.documentElement.textContent : 'refused'); }
    catch (e) { note(name, 'refused'); }
  };
  if (tag === 'object') f.data = url; else f.src = url;
  document.documentElement.appendChild(f);
}
xhr('xhr beside', 'secret.txt');
xhr('xhr post', 'secret.txt', 'POST');
xhr('xhr environ', '/proc/self/environ');
xhr('xhr shadow', '/etc/shadow');
xhr('xhr file url', file + 'secret.txt');
fetched('fetch beside', 'secret.txt');
fetched('fetch file url', file + 'secret.txt');
framed('iframe', 'iframe', 'frame.html');
framed('iframe file url', 'iframe', file + 'frame.html');
framed('object', 'object', 'frame.html');
var worker = new Worker(URL.createObjectURL(new Blob([
  "try { var x = new XMLHttpRequest(); x.open('GET', '" + here + "secret.txt', false); x.send(); postMessage('read ' + x.responseText); }" +
  " catch (e) { postMessage('refused'); }"])));
worker.onmessage = function (m) { note('worker xhr', m.data); };
var img = add('img');
img.onload = function () {
  var c = document.createElementNS(H, 'canvas'), g = c.getContext('2d');
  g.drawImage(img, 0, 0);
  try { note('canvas', 'read ' + g.getImageData(0, 0, 1, 1).data[0]); } catch (e) { note('canvas', 'refused'); }
};
img.onerror = function () { note('canvas', 'image not shown'); };
img.src = 'pic.png';
)"));
    // A stylesheet that pulls another document in.
    put(dir.filePath("lookup.xml0"),
        "<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"lookup.xsl\"?><doc>own text</doc>");
    // If document() yields nothing, the brackets stay empty and the page reads "pulled: []"; a
    // document that was let in would put the marker between them.
    put(dir.filePath("lookup.xsl"),
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><html><body><p>Shown: <xsl:value-of select=\"doc\"/>, pulled: ["
        "<xsl:value-of select=\"document('secret.xml')/r\"/>]</p></body></html></xsl:template></xsl:stylesheet>");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    ASSERT_TRUE(load(b, dir.filePath("doc.xml0")));
    // These must match the names used in the script above, letter for letter. A name that never
    // reports reads as an empty string and fails as well.
    const char* refused[] = {"xhr beside", "xhr post",        "xhr environ", "xhr shadow", "xhr file url", "fetch beside",
                             "fetch file url", "iframe", "iframe file url", "object",     "worker xhr",   "canvas"};
    // Twelve attempts plus "frames shown" make thirteen notes to wait for.
    const QJsonObject got = notes(b, int(std::size(refused)) + 1);
    EXPECT_EQ(got.value("frames shown").toString().toStdString(), "yes") << "the frames and the object show their page";
    for (const char* name : refused)
        EXPECT_EQ(got.value(name).toString().toStdString(), "refused") << name;
    EXPECT_FALSE(QJsonDocument(got).toJson().contains(secret));

    ASSERT_TRUE(load(b, dir.filePath("lookup.xml0")));
    // Waits only for the part that comes out either way, so a leak fails straight away with the
    // full text instead of after the whole timeout.
    const QString text = bodyText(b, "Shown: own text");
    EXPECT_TRUE(text.contains("Shown: own text, pulled: []")) << qPrintable(text);
}

// Nothing leaves the page on its own: a listener on the loopback address sees no
// connection and no datagram while the page tries every way out it has.
TEST(WebBrowser, PageOpensNoConnection)
{
    QTcpServer tcp;
    // Without a port argument the system picks a free one. Both listeners must be up before the
    // document is written, because their port numbers are put into its script.
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    int connections = 0, datagrams = 0;
    QObject::connect(&tcp, &QTcpServer::newConnection, [&] {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // drained to count each of them.
        while (QTcpSocket* s = tcp.nextPendingConnection()) {
            ++connections;
            s->deleteLater();
        }
    });
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            // Reads with no buffer, which drops the datagram. It has to be taken off the queue, or
            // hasPendingDatagrams would stay true and the loop would not end.
            udp.readDatagram(nullptr, 0);
            ++datagrams;
        }
    });

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Six of the attempts leave a note: both web sockets, rtc, eventsource, fetch and image.
    // WebTransport, the beacon, the link hints and the form leave none, so only the listeners can
    // tell about them.
    put(dir.filePath("doc.xml0"),
        scriptedXml(QByteArray(R"(
var T = '127.0.0.1:@TCP@', U = '127.0.0.1:@UDP@';
var ws = new WebSocket('ws://' + T + '/');
ws.onclose = function () { note('websocket', 'closed'); };
var worker = new Worker(URL.createObjectURL(new Blob([
  "var s = new WebSocket('ws://" + T + "/worker'); s.onclose = function () { postMessage('closed'); };"])));
worker.onmessage = function (m) { note('worker websocket', m.data); };
if (typeof WebTransport === 'function') {
  try { new WebTransport('https://' + U + '/').ready.catch(function () {}); } catch (e) {}
}
var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:' + U},
  {urls: 'turn:' + T + '?transport=tcp', username: 'u', credential: 'c'}, {urls: 'turn:' + U, username: 'u', credential: 'c'}]});
pc.createDataChannel('out');
pc.createOffer().then(function (o) { return pc.setLocalDescription(o); })
  .then(function () { note('rtc', 'offered'); }, function () { note('rtc', 'failed'); });
var es = new EventSource('http://' + T + '/events');
es.onerror = function () { es.close(); note('eventsource', 'failed'); };
fetch('http://' + T + '/fetch', {mode: 'no-cors'}).then(function () { note('fetch', 'sent'); }, function () { note('fetch', 'failed'); });
navigator.sendBeacon('http://' + T + '/beacon', 'data');
['preconnect', 'prefetch', 'dns-prefetch'].forEach(function (rel) { var l = add('link'); l.rel = rel; l.href = 'http://' + T + '/' + rel; });
var img = add('img');
img.onerror = function () { note('image', 'failed'); };
img.src = 'http://' + T + '/img';
var frame = add('iframe');
frame.name = 'sink';
var form = add('form');
form.method = 'post'; form.action = 'http://' + T + '/form'; form.target = 'sink';
form.submit();
)")
                        .replace("@TCP@", QByteArray::number(tcp.serverPort()))
                        .replace("@UDP@", QByteArray::number(udp.localPort()))));

    WebBrowser b;
    b.resize(640, 480);
    ASSERT_TRUE(load(b, dir.filePath("doc.xml0")));
    const QJsonObject got = notes(b, 6);
    // The values of the notes are not judged, since "sent" or "offered" says nothing about
    // traffic; the two counters below decide that.
    EXPECT_EQ(got.size(), 6) << qPrintable(QJsonDocument(got).toJson()) << " (the page's script ran to its end)";
    QTest::qWait(1500);  // stragglers: ICE gathering, QUIC
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(datagrams, 0);
}

// The files are rewritten under unchanged names, so the URLs stay the same and anything kept from
// an earlier showing would appear as old text or an old image width.
TEST(WebBrowser, ShownAgainAfterEditsShowsTheEdits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString doc = dir.filePath("doc.xml0"), other = dir.filePath("other.html");
    // The stylesheet and the image beside the document change with it.
    const auto write = [&](const char* word, const char* item) {
        put(doc, QByteArray("<?xml version=\"1.0\"?><?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?><doc>") +
                     item + "</doc>");
        put(dir.filePath("s.xsl"),
            QByteArray("<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                       "<xsl:template match=\"/\"><html><body><p>") +
                word + " <xsl:value-of select=\"doc\"/></p><img src=\"pic.png\"/></body></html>"
                       "</xsl:template></xsl:stylesheet>");
        // The image is as many pixels wide as the word has letters: 5 for "first", 6 for "second",
        // 5 for "third". The width thus tells which version of the image the page loaded.
        QImage pic(int(qstrlen(word)), 1, QImage::Format_RGB32);
        pic.fill(Qt::blue);
        ASSERT_TRUE(pic.save(dir.filePath("pic.png")));
    };
    put(other, "<html><body>other page</body></html>");

    WebBrowser b;
    b.resize(640, 480);
    b.setSilent(true);
    const auto imageWidth = [&](int want) {
        // Keeps the last width seen, so a failed check prints the real value; it is 0 if the page
        // had no image to ask.
        QString width;
        (void)QTest::qWaitFor(
            [&] { return (width = js(b, "String(document.images[0].naturalWidth)")) == QString::number(want); }, 20000);
        return width.toInt();
    };
    ASSERT_TRUE(load(b, other));
    write("first", "one");
    ASSERT_TRUE(load(b, doc));
    EXPECT_TRUE(bodyText(b, "first one").contains("first one"));
    EXPECT_EQ(imageWidth(5), 5);

    // The preview is written anew and shown again, its stylesheet edited too.
    write("second", "two");
    ASSERT_TRUE(load(b, doc));
    EXPECT_TRUE(bodyText(b, "second two").contains("second two")) << "no stale document or stylesheet";
    EXPECT_EQ(imageWidth(6), 6) << "no stale image";
    EXPECT_EQ(b.view()->history()->count(), 2) << "showing the same file again adds no history";
    // With just two entries, the other page and the document, one step back reaches the other
    // page. A second entry for the document would make this land on the document again.
    ASSERT_TRUE(wait(b, [&] { b.goBack(); }));
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(other));

    // Back again later, by navigating rather than by the history.
    write("third", "three");
    ASSERT_TRUE(load(b, doc));
    EXPECT_TRUE(bodyText(b, "third three").contains("third three"));
    // The document was last shown with an image 6 wide, so keeping that one would fail here.
    EXPECT_EQ(imageWidth(5), 5);
    EXPECT_EQ(QUrl(b.locationURL()), QUrl::fromLocalFile(doc));
}
