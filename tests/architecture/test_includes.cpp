// The folders depend on each other only downwards: no source includes a header of a
// folder above its own, or of a sibling subsystem.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// platform <- core <- tree, editor, dialogs, tidy <- mainwindow <- the process entry.
int levelOf(const QString& relPath)
{
    // Has to come before the folder test, which would put these three at level 1 with the rest of
    // core.
    if (relPath == "core/main.cpp" || relPath == "core/app.cpp" || relPath == "core/app.h")
        return 4;
    // The text before the first slash. A header written without a folder, such as "x.h", yields
    // its own name and ends up as -1.
    const QString top = relPath.section('/', 0, 0);
    if (top == "platform")
        return 0;
    if (top == "core")
        return 1;
    if (top == "tree" || top == "editor" || top == "dialogs" || top == "tidy")
        return 2;
    if (top == "mainwindow")
        return 3;
    return -1;  // not a layer (tests, bench, resources)
}

// Both paths are relative to the root; the header is kept just as the include line spells it.
struct Violation {
    QString file;
    QString header;
};

std::vector<Violation> violations(const QString& root)
{
    // The multiline option lets ^ match at every line start. Includes in angle brackets do not
    // match, so system and Qt headers stay out.
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    std::vector<Violation> out;
    // A folder that does not exist yields no files, which lets the scratch tree below hold only
    // some of them.
    for (const char* folder : {"platform", "core", "tree", "editor", "dialogs", "tidy", "mainwindow"}) {
        QDirIterator it(root + "/" + folder, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            // Worked out per file, not per folder, because core holds files of two levels.
            const int own = levelOf(rel);
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const QString header = m.next().captured(1);
                const int theirs = levelOf(header);
                if (theirs < 0)
                    continue;
                // Level 2 is the only one whose folders must not see each other: tree including
                // editor counts, tree including tree does not.
                const bool sibling = theirs == own && own == 2 &&
                                     header.section('/', 0, 0) != rel.section('/', 0, 0);
                if (theirs > own || sibling)
                    out.push_back({rel, header});
            }
        }
    }
    return out;
}

}  // namespace

TEST(Layers, NoIncludeReachesUpwards)
{
    const QString root = QDir(QStringLiteral(QV_TEST_SOURCE_DIR) + "/..").canonicalPath();
    // With a wrong root the scan would find no files and the test would pass without checking
    // anything.
    ASSERT_TRUE(QFileInfo::exists(root + "/core/mymod.h")) << root.toStdString();
    // Adds one failure per violation, so a single run lists them all.
    for (const Violation& v : violations(root))
        ADD_FAILURE() << v.file.toStdString() << " includes " << v.header.toStdString();
}

TEST(Layers, CheckSeesAWrongInclude)
{
    // A scratch tree with one include of each forbidden kind and one allowed.
    QTemporaryDir dir;
    // Creates the parent folders first, as QFile does not. The lambda returns nothing because
    // ASSERT_TRUE needs a void function.
    auto put = [&](const QString& rel, const QByteArray& text) {
        QDir().mkpath(QFileInfo(dir.path() + "/" + rel).absolutePath());
        QFile f(dir.path() + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put("core/a.cpp", "#include \"mainwindow/mainfrm.h\"\n#include \"platform/dom/xmldom.h\"\n");
    put("tree/b.cpp", "#include \"editor/xmleditor.h\"\n#include \"core/mymod.h\"\n");
    // The spaces around the hash check that the pattern accepts them.
    put("platform/ui/c.cpp", "  #  include \"core/mymod.h\"\n");
    put("mainwindow/d.cpp", "#include \"core/app.h\"\n#include \"tree/xmltree.h\"\n");
    const auto found = violations(dir.path());
    std::vector<std::string> got;
    for (const Violation& v : found)
        got.push_back((v.file + " -> " + v.header).toStdString());
    // Seven includes are written and three of them are allowed. The count catches an allowed one
    // being reported, and the search below does not depend on directory order.
    EXPECT_EQ(got.size(), 4u);
    const std::vector<std::string> want{"core/a.cpp -> mainwindow/mainfrm.h", "tree/b.cpp -> editor/xmleditor.h",
                                        "platform/ui/c.cpp -> core/mymod.h", "mainwindow/d.cpp -> core/app.h"};
    for (const std::string& w : want)
        EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
}
