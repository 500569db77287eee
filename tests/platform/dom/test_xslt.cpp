// XSLT transformations and their security limits.
#include "platform/dom/xmldom.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace qv::dom;

// Covers the plain path: an internal entity in the source must be expanded before the stylesheet
// reads it, so the second item comes out as E rather than empty or as the raw reference. The
// declared ISO-8859-1 does not describe the text handed in, which is already a QString.
TEST(DomXslt, SimpleTransformation)
{
    Document src;
    ASSERT_TRUE(src.loadXML(QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE r [<!ENTITY e \"E\">]><r><i>a</i><i>&e;</i></r>")));
    Document xsl;
    ASSERT_TRUE(xsl.loadXML(QStringLiteral(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"html\"/>"
        "<xsl:template match=\"/\"><ul><xsl:for-each select=\"r/i\"><li><xsl:value-of select=\".\"/></li>"
        "</xsl:for-each></ul></xsl:template></xsl:stylesheet>")));
    QString result, error;
    ASSERT_TRUE(transform(src, xsl, result, error)) << error.toStdString();
    // The stylesheet holds no line breaks; they come from the html output method, which indents by
    // default. Trimming drops whatever newline the serializer leaves at the end.
    EXPECT_EQ(result.trimmed(), QStringLiteral("<ul>\n<li>a</li>\n<li>E</li>\n</ul>"));
    EXPECT_TRUE(error.isEmpty());
}

TEST(DomXslt, OutputEncodingIsDecoded)
{
    Document src;
    ASSERT_TRUE(src.loadXML(QString::fromUtf8("<r>caf\xC3\xA9</r>")));
    Document xsl;
    // The output encoding differs from UTF-8 on purpose: é is serialized as the single byte E9, so
    // transform must decode the result by the stylesheet's encoding. Read as UTF-8, that byte
    // would not give é back.
    ASSERT_TRUE(xsl.loadXML(QStringLiteral(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/>"
        "<xsl:template match=\"/\"><xsl:value-of select=\"r\"/></xsl:template></xsl:stylesheet>")));
    QString result, error;
    ASSERT_TRUE(transform(src, xsl, result, error)) << error.toStdString();
    EXPECT_EQ(result, QString::fromUtf8("caf\xC3\xA9"));
}

TEST(DomXslt, StylesheetCannotWriteFiles)
{
    QTemporaryDir dir;
    // The directory "sub" does not exist, so a write would first have to create it. The last check
    // of the loop uses this to show that not even the directory was made.
    const QString target = dir.filePath(QStringLiteral("sub/written.txt"));
    Document src;
    ASSERT_TRUE(src.loadXML(QStringLiteral("<r/>")));
    // Two elements can write a document: exsl:document from EXSLT and xsl:document from the XSLT
    // 1.1 draft. The namespace picks the prefix put in for %1.
    for (const char* ns : {"http://exslt.org/common", "http://www.w3.org/1999/XSL/Transform"}) {
        const bool exsl = QByteArray(ns).contains("exslt");
        Document xsl;
        ASSERT_TRUE(xsl.loadXML(QStringLiteral(
            "<xsl:stylesheet version=\"1.1\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
            "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
            "<xsl:template match=\"/\"><%1:document href=\"%2\" method=\"text\">pwned</%1:document>"
            "<done/></xsl:template></xsl:stylesheet>")
                                    .arg(exsl ? QStringLiteral("exsl") : QStringLiteral("xsl"), target)));
        QString result, error;
        // A refused write must fail the whole transformation, although the template could still go
        // on to output its done element.
        EXPECT_FALSE(transform(src, xsl, result, error)) << ns;
        EXPECT_TRUE(error.contains(QStringLiteral("refused")) || error.contains(QStringLiteral("denied")))
            << error.toStdString();
        EXPECT_FALSE(QFile::exists(target)) << ns;
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("sub"))).exists()) << ns;
    }
}

TEST(DomXslt, InvalidStylesheetAndEmptyInput)
{
    Document src;
    ASSERT_TRUE(src.loadXML(QStringLiteral("<r/>")));
    // Two kinds of bad stylesheet, both well-formed XML so that loadXML accepts them: one has no
    // stylesheet element at all, the other has a select expression that does not parse.
    Document notXsl;
    ASSERT_TRUE(notXsl.loadXML(QStringLiteral("<x/>")));
    Document badXsl;
    ASSERT_TRUE(badXsl.loadXML(QStringLiteral(
        "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:template match=\"/\"><xsl:value-of select=\"((\"/></xsl:template></xsl:stylesheet>")));
    QString result, error;
    EXPECT_FALSE(transform(src, notXsl, result, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(transform(src, badXsl, result, error));
    EXPECT_FALSE(error.isEmpty());
    // A document that was never loaded must give a failure with a message, not a crash.
    Document empty;
    EXPECT_FALSE(transform(empty, badXsl, result, error));
    EXPECT_FALSE(error.isEmpty());
}
