// The editor's own writes through the file layer: File > Save, the preview copy,
// the working files and the settings store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

#include "core/mymod.h"
#include "core/document.h"
#include "mainwindow/mainfrm.h"
#include "platform/browser/webbrowser.h"
#include "platform/dom/xmldom.h"
#include "platform/tree/treectl.h"
#include "tree/xmltree.h"
#include "platform/editor/codemax.h"
#include "platform/registry/registry.h"
#include "tests/platform/files/fsfixtures.h"
#include "tests/support/testutil.h"

using fsfix::readAll;

namespace {

// lstat looks at the entry itself, so a link whose target doesn't exist still counts; stat would
// follow it and fail. A name with no entry gives false.
bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The target comes first, as in symlink, and need not exist, which is how the tests make dangling
// links. The name must be free, as symlink fails on a taken one. A failed ASSERT here marks the
// test as failed but leaves just this helper; the test goes on.
void link(const QString& target, const QString& name)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
}

}  // namespace

// Members are built in the order written and destroyed in reverse, so the scratch folder, the
// message recorder and the scripted file dialog are in place before the window exists and outlive
// it.
class EditorWrites : public ::testing::Test {
protected:
    qvtest::Scratch scratch;
    qvtest::MessageRecorder msgs;
    qvtest::FileDialogScript dialogs;
    mainfrm w;
    void SetUp() override { w.core().prelodr(QString()); }
    // Opens a document as the menu does. The answer must be queued before the click, because the
    // handler asks for the path while it runs.
    void open(const QString& path)
    {
        dialogs.answers.push_back(path);
        w.core().mnuOpen_Click();
    }
};

// Four rounds run on one full disk: two sizes, each saved from both views. The big text is 3 << 20
// = 3145728 letters plus 7 characters of tags. Each round puts its text in afresh and expects the
// file to be untouched by the failed save before it.
TEST_F(EditorWrites, SaveOnAFullDiskSaysWhyAndKeepsTheTextUnsaved)
{
    fsfix::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString doc = disk.path("doc.xml");
    const QByteArray old = "<?xml version=\"1.0\"?>\r\n<a/>\r\n";
    fsfix::put(doc, old);
    open(doc);
    // The disk is filled after the document has been written and opened; filled earlier, it would
    // have no room for the starting file.
    disk.fill();

    // A small edit fails only when the written bytes are flushed; a large one at once. From
    // the text view the text is written whole, from the tree in pieces.
    for (const QString& text : {QStringLiteral("<a>changed</a>"), "<a>" + QString(3 << 20, 'x') + "</a>"})
    for (const bool fromTree : {false, true}) {
        SCOPED_TRACE(std::to_string(text.size()) + (fromTree ? " from the tree" : " from the text"));
        msgs.shown.clear();
        // Tab 1 is the text view and tab 0 the tree. The text always goes in through tab 1; moving
        // to tab 0 before the save selects the other way of writing.
        w.setTabIndex(1);
        w.CodeMax1->setText(text);
        if (fromTree)
            w.setTabIndex(0);
        w.core().mnuSave_Click();
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, "The document could not be saved to '" + doc + "':\r\nNo space left on device");
        EXPECT_EQ(readAll(doc), old);
        // These two names and no others: a failed save must not leave a partly written file beside
        // the document.
        EXPECT_EQ(fsfix::entries(disk.path("")), (QStringList{"doc.xml", "filler"}));

        // The text is still unsaved: New asks first (and Cancel keeps it).
        msgs.shown.clear();
        // Cancel makes New stop, so the window still holds the text that is compared below.
        msgs.answers = {qv::ui::vbCancel};
        w.core().mnuNew_Click();
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].text, "Save changes to doc.xml?");
        EXPECT_EQ(w.CodeMax1->text(), text);
    }
}

TEST_F(EditorWrites, SaveFromTheTreeWritesTheDomsText)
{
    // Declared UTF-8 (written piece by piece as it is serialised) and Latin-1 (encoded whole).
    for (const char* encoding : {"UTF-8", "ISO-8859-1"}) {
        SCOPED_TRACE(encoding);
        const QString doc = scratch.path(QString("doc-%1.xml").arg(encoding));
        QString text = QString("<?xml version=\"1.0\" encoding=\"%1\"?>\n<r>").arg(encoding);
        for (int i = 0; i < 30000; ++i)
            text += QString::fromUtf8("<e n=\"%1\">caf\xC3\xA9</e>").arg(i);
        text += "</r>\n";
        qvtest::writeFile(doc, text.toUtf8());
        open(doc);
        ASSERT_EQ(w.tabIndex(), 0);
        // Deleting a node makes the document differ from the file it came from, so the bytes
        // checked below can't be those put there by the test itself.
        w.TreeView1->item(2)->setSelected(true);
        w.tree().mnudeletetag_Click();
        w.core().mnuSave_Click();
        EXPECT_TRUE(msgs.shown.empty());
        // The expected bytes come from the DOM after the deletion, plus the line break the save
        // adds. They are then encoded as the declaration says: é takes two bytes in UTF-8 and one
        // in Latin-1.
        const QString xml = mymod::xmldoc().xml() + "\r\n";
        EXPECT_EQ(readAll(doc), QString(encoding) == "UTF-8" ? xml.toUtf8() : xml.toLatin1());
        EXPECT_TRUE(w.core().isSaved(w.core().currentCopy())) << "the snapshot is the text written";
    }
}

TEST_F(EditorWrites, ThePreviewCopyIsNeverWrittenThroughAPlantedLink)
{
    // The document in a folder everyone may write into (sticky, as /tmp).
    const QString shared = scratch.path("shared");
    QDir().mkdir(shared);
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QString victim = scratch.path("private");
    QDir().mkdir(victim);
    const QString doc = shared + "/doc.xml";
    fsfix::put(doc, "<?xml version=\"1.0\"?>\r\n<a>secret</a>\r\n");
    // The link's target doesn't exist. A check that follows links would call the name doc.xml0
    // free, and a write to it would create the file "planted" in the private folder.
    link(victim + "/planted", doc + "0");

    open(doc);
    EXPECT_EQ(mymod::prvnum, 1) << "a dangling link is a taken name";
    // Planted after the name was chosen.
    link(victim + "/late", doc + "1");
    msgs.shown.clear();
    // Entering tab 2 is what writes the preview copy. With prvnum at 1 the name is doc.xml1, where
    // the second link now lies.
    w.setTabIndex(2);
    EXPECT_EQ(fsfix::entries(victim), QStringList{});
    ASSERT_EQ(msgs.shown.size(), 1u) << "the refused copy is reported";
    EXPECT_TRUE(msgs.shown[0].text.startsWith("The preview copy could not be written to '" + doc + "1'"));
    EXPECT_FALSE(w.WebBrowser1->locationURL().endsWith("doc.xml1")) << "nothing navigates to the planted name";
    EXPECT_TRUE(isLink(doc + "0"));
    EXPECT_TRUE(isLink(doc + "1"));

    // With the names free, the copy is made and then rewritten.
    ::unlink(QFile::encodeName(doc + "1").constData());
    // The preview is left and entered again so that the copy is attempted a second time, now that
    // the name is free.
    w.setTabIndex(0);
    w.setTabIndex(2);
    EXPECT_TRUE(readAll(doc + "1").contains("secret"));
    w.setTabIndex(1);
    // This time doc.xml1 exists as the editor's own copy, and it must be replaced rather than
    // refused as a taken name.
    w.CodeMax1->setText("<a>again</a>");
    w.setTabIndex(2);
    EXPECT_TRUE(readAll(doc + "1").contains("again"));
    EXPECT_EQ(fsfix::entries(victim), QStringList{});
}

TEST_F(EditorWrites, WorkingFilesDoNotFollowPlantedLinks)
{
    const QString victim = scratch.path("notes.txt");
    fsfix::put(victim, "the victim's notes");
    const QString temp = mymod::tempFolder();
    // The start-up in SetUp may already have made these files, and a link can't be created over an
    // existing name.
    QFile::remove(temp + "/quorveledit.xml");
    QFile::remove(temp + "/prev.xml");
    // The two links cover both cases: this one leads to an existing file that could be
    // overwritten, the next to a missing one that could be created.
    link(victim, temp + "/quorveledit.xml");
    link(scratch.path("made"), temp + "/prev.xml");

    // A second window goes through the same start-up as the fixture's, this time with the links in
    // place.
    mainfrm again;
    again.core().prelodr(QString());
    EXPECT_EQ(readAll(victim), "the victim's notes");
    EXPECT_FALSE(QFileInfo::exists(scratch.path("made")));
}

TEST_F(EditorWrites, ATakenOverTemporaryFolderIsNotUsed)
{
    // Another user's trap in the shared folder: open to all, holding a link.
    const QString base = scratch.path("shared-tmp");
    QDir().mkdir(base);
    // The folder name is built from the effective user id, so it is the very name the program
    // would try first under this base.
    const QString trap = base + "/quorvel-" + QString::number(::geteuid());
    QDir().mkdir(trap);
    ::chmod(QFile::encodeName(trap).constData(), 0777);
    const QString victim = scratch.path("notes.txt");
    fsfix::put(victim, "the victim's notes");
    link(victim, trap + "/quorveledit.xml");

    const QByteArray saved = qgetenv("TMPDIR");
    // Kept apart from the value because qgetenv gives an empty array both for an unset variable
    // and for an empty one, and the two are restored differently.
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(base));
    // An empty folder makes the program choose one itself. TMPDIR must point at the base before
    // that, and stay so until tempFolder has been read below.
    mymod::setTempFolder(QString());
    mainfrm fresh;
    fresh.core().prelodr(QString());
    const QString used = mymod::tempFolder();
    if (had)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");

    EXPECT_NE(used, trap);
    // The fallback stays under the same base, with a dash and a further suffix after the refused
    // name.
    EXPECT_TRUE(used.startsWith(trap + "-")) << used.toStdString();
    // Qt reports the owner's rights twice, as Owner and as User, when the file belongs to the
    // current user. Together the flags mean mode 0700.
    EXPECT_EQ(QFileInfo(used).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(readAll(victim), "the victim's notes");
    EXPECT_TRUE(QFileInfo(used + "/quorveledit.xml").isFile());
    EXPECT_EQ(mymod::curpath, used + "/quorveledit.xml");
}

TEST(SettingsWrite, AFullDiskKeepsTheOldSettings)
{
    fsfix::SmallDisk disk;
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString store = disk.path("registry.txt");
    qv::registry::setStoreFile(store);
    qv::registry::Key key;
    ASSERT_TRUE(qv::registry::createKey(qv::registry::HKEY_LOCAL_MACHINE, "Software\\T", key));
    qv::registry::setValue(key, "a", qv::registry::REG_SZ, "one");
    ASSERT_TRUE(qv::registry::flush());
    const QByteArray before = readAll(store);
    disk.fill();
    // A value of 100000 bytes makes the store much bigger than before. setValue leaves the change
    // pending, and the lack of space shows in the result of flush.
    qv::registry::setValue(key, "b", qv::registry::REG_BINARY, QByteArray(100000, 'x'));
    EXPECT_FALSE(qv::registry::flush());
    EXPECT_EQ(readAll(store), before);
    // No half-written store remains next to the old one.
    EXPECT_EQ(fsfix::entries(disk.path("")), (QStringList{"filler", "registry.txt"}));
    qv::registry::closeKey(key);
    // Room again: the pending change is written before the store is pointed back.
    QFile::remove(disk.path("filler"));
    qv::registry::setStoreFile(QString());
}
