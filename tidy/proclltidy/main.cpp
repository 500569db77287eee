// Tidy runner: converts tdyex/i.txt with tdyex/tidy.exe into tdyex/o.txt, using the
// options of tdyex/default.tidy and then tdyex/default2.tidy, writes Tidy's report to
// tdyex/f.txt and creates tdyex/d.txt once o.txt is complete. i.txt is read as UTF-8 and
// o.txt is UTF-8, whatever the option files say about encodings.
//
// tdyex is the folder of this program, wherever it is started from. d.txt is created
// in every case, so whoever waits for it never waits forever; when Tidy cannot run,
// o.txt is empty and f.txt says why.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QTemporaryFile>
#include <cstdio>
#include <sys/stat.h>

#include "platform/files/files.h"

namespace {

// Options that would send the result or the report elsewhere, or rewrite i.txt.
const QList<QByteArray> kRedirecting = {"output-file", "error-file", "write-back"};
// Options that choose the kind of output; the later file's choice replaces the earlier's.
const QList<QByteArray> kOutputKinds = {"output-xml", "output-html", "output-xhtml"};
// Options that choose encodings: i.txt is always UTF-8, and o.txt is always made UTF-8.
const QList<QByteArray> kEncodings = {"char-encoding", "input-encoding", "output-encoding"};

QList<QByteArray> readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The option a config line sets (lower case), or empty for comments, blanks and
// continuation lines.
QByteArray optionName(const QByteArray& line)
{
    if (line.isEmpty() || isBlank(line[0]) || line[0] == '#')
        return {};
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && !isBlank(line[end]))
        ++end;
    return line.left(end).toLower();
}

// Drops the lines of the given options, with the continuation lines that follow them
// (Tidy reads a line starting with a blank as part of the previous value).
QList<QByteArray> without(const QList<QByteArray>& lines, const QList<QByteArray>& names)
{
    QList<QByteArray> out;
    bool dropping = false;
    for (const QByteArray& l : lines) {
        const bool continuation = !l.isEmpty() && isBlank(l[0]);
        if (continuation && dropping)
            continue;
        dropping = !continuation && names.contains(optionName(l));
        if (!dropping)
            out << l;
    }
    return out;
}

bool setsAny(const QList<QByteArray>& lines, const QList<QByteArray>& names)
{
    for (const QByteArray& l : lines)
        if (names.contains(optionName(l)))
            return true;
    return false;
}

// The value of a config line, lower case, without blanks or quotes around it.
QByteArray optionValue(const QByteArray& line)
{
    qsizetype i = optionName(line).size();
    while (i < line.size() && (line[i] == ':' || isBlank(line[i])))
        ++i;
    QByteArray v = line.mid(i).trimmed().toLower();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2).trimmed();
    return v;
}

// The encoding Tidy is told to write. It reads Unicode, so the user's choice decides only
// which characters come back as character references: all above 127 for ascii and the
// 8-bit code pages, those above 255 for latin1, none otherwise. Tidy 5.6 drops or
// truncates characters that the code pages, raw and the Asian encodings cannot hold
// (a CJK character in win1252 output vanishes), so those are never asked of it.
QByteArray outputEncoding(const QList<QByteArray>& lines)
{
    static const QList<QByteArray> entityPages = {"ascii", "latin0", "ibm858", "mac", "win1252"};
    QByteArray chosen = "utf8";
    for (const QByteArray& l : lines) {
        const QByteArray name = optionName(l);
        if (name == "char-encoding")  // also sets the output, as Tidy does
            chosen = entityPages.contains(optionValue(l)) ? QByteArray("ascii") : optionValue(l);
        else if (name == "output-encoding")
            chosen = optionValue(l);
    }
    if (entityPages.contains(chosen))
        return "ascii";
    return chosen == "latin1" ? "latin1" : "utf8";
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    return qv::files::writeFile(path, bytes);
}

bool appendTo(const QString& path, const QByteArray& bytes)
{
    // Read and rewritten whole: a failed write leaves the report as it was.
    QByteArray text;
    if (qv::files::entryExists(path) && !qv::files::readFile(path, &text))
        return false;
    return qv::files::writeFile(path, text + bytes);
}

// Runs Tidy; gives the reason when it produced nothing usable.
// Rewrites Tidy's Latin-1 result in UTF-8, in the same (private) file.
bool latin1ToUtf8(QTemporaryFile& file)
{
    if (!file.open())
        return false;
    const QByteArray utf8 = QString::fromLatin1(file.readAll()).toUtf8();
    const bool ok = file.error() == QFileDevice::NoError && file.resize(0) && file.seek(0) &&
                    file.write(utf8) == utf8.size() && file.flush();
    file.close();
    return ok;
}

QByteArray runTidy(const QString& dir, QTemporaryFile& outTemp, const QString& report)
{
    const QString input = dir + "/i.txt";
    const QString tidy = dir + "/tidy.exe";
    if (!QFileInfo(input).isFile())
        return "The input file " + QFile::encodeName(input) + " was not found.\n";
    const QFileInfo tidyInfo(tidy);
    if (!tidyInfo.exists())
        return "HTML Tidy " + QFile::encodeName(tidy) + " was not found.\n";
    if (!tidyInfo.isFile() || !tidyInfo.isExecutable())
        return "HTML Tidy " + QFile::encodeName(tidy) + " is not a program.\n";

    // One config: default.tidy, then default2.tidy, whose lines win.
    QList<QByteArray> second = without(readLines(dir + "/default2.tidy"), kRedirecting);
    QList<QByteArray> first = without(readLines(dir + "/default.tidy"), kRedirecting);
    if (setsAny(second, kOutputKinds))
        first = without(first, kOutputKinds);
    const QByteArray encoding = outputEncoding(first + second);
    first = without(first, kEncodings);
    second = without(second, kEncodings);
    QTemporaryFile config(dir + "/options-XXXXXX.tidy");
    if (!config.open())
        return "The option file could not be written in " + QFile::encodeName(dir) + ": " +
               config.errorString().toUtf8() + "\n";
    config.close();
    QString why;
    if (!qv::files::writeWorkingFile(config.fileName(), (first + second).join('\n') + '\n', &why))
        return "The option file could not be written: " + why.toUtf8() + "\n";

    QProcess p;
    p.setProgram(tidy);
    // Result, report and encodings are given after the config, so they win over it.
    p.setArguments({"-config", config.fileName(), "-o", outTemp.fileName(), "-f", report, "--write-back", "no",
                    "--input-encoding", "utf8", "--output-encoding", QString::fromLatin1(encoding), input});
    p.setWorkingDirectory(dir);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(-1))
        return "HTML Tidy could not be started: " + p.errorString().toUtf8() + "\n";
    p.waitForFinished(-1);
    const QByteArray stray = p.readAll();
    if (!stray.isEmpty())
        appendTo(report, stray);
    if (p.exitStatus() != QProcess::NormalExit)
        return "HTML Tidy stopped abnormally: " + p.errorString().toUtf8() + "\n";
    // 0: clean, 1: warnings, 2: errors; the output file holds whatever Tidy wrote.
    if (p.exitCode() > 2)
        appendTo(report, "HTML Tidy ended with exit code " + QByteArray::number(p.exitCode()) + ".\n");
    if (encoding == "latin1" && !latin1ToUtf8(outTemp))
        return "The result could not be converted to UTF-8: " + outTemp.errorString().toUtf8() + "\n";
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString output = dir + "/o.txt";
    const QString report = dir + "/f.txt";
    const QString marker = dir + "/d.txt";

    QFile::remove(report);
    // The result is written under a temporary name and renamed to o.txt when complete.
    QTemporaryFile outTemp(dir + "/o.txt.XXXXXX");
    QByteArray failure;
    if (!outTemp.open()) {
        failure = "The output file could not be written in " + QFile::encodeName(dir) + ": " +
                  outTemp.errorString().toUtf8() + "\n";
    } else {
        outTemp.close();
        failure = runTidy(dir, outTemp, report);
        if (!failure.isEmpty())
            outTemp.resize(0);  // no partial result
    }

    bool haveOutput = false;
    if (outTemp.exists()) {
        // A temporary file is private; the result gets the usual mode.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(outTemp.fileName()).constData(), 0666 & ~mask);
    }
    if (outTemp.exists() &&
        std::rename(QFile::encodeName(outTemp.fileName()).constData(), QFile::encodeName(output).constData()) == 0) {
        outTemp.setAutoRemove(false);
        haveOutput = true;
    }
    if (!haveOutput) {
        // Never leave an earlier run's result behind.
        if (!writeWhole(output, {}))
            QFile::remove(output);
        if (failure.isEmpty())
            failure = "The result could not be moved to " + QFile::encodeName(output) + ".\n";
    }
    if (!failure.isEmpty())
        appendTo(report, failure);

    if (!writeWhole(marker, {}))
        return 3;
    return failure.isEmpty() ? 0 : 1;
}
