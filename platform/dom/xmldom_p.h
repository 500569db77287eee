// Internals shared by the DOM layer's source files.
#pragma once

#include <QByteArray>
#include <QString>

namespace qv::dom::detail {

// How a byte stream is encoded, found from its BOM, its first bytes or its declaration.
struct Detected {
    QByteArray encoding;  // iconv name; "UTF-8" when no conversion is needed
    int bomLength = 0;
    bool wide = false;    // UTF-16/32: the declaration is read after conversion
    QString declared;     // as written in an ASCII-compatible stream's declaration
};

Detected detectEncoding(const QByteArray& bytes);

bool isUtf8Name(const QByteArray& name);

// Converts to UTF-8 with iconv. Without lossy, stops at the first bad sequence and
// returns false, leaving in out what was converted before it. A name iconv does not
// know also gives false, with out empty and unknownEncoding set.
bool convertToUtf8(const char* data, qsizetype len, const QByteArray& encoding, QByteArray& out,
                   bool lossy, bool* unknownEncoding = nullptr);

// The encoding named in the XML declaration at the start of text (empty when none).
QString declaredEncodingOf(QStringView text);
QString declaredEncodingOf(const char* data, qsizetype len);

// External entity loading policy of this thread.
enum class LoadPolicy { Default, Refuse, LocalOnly };
void initLibxml();
class LoadPolicyScope {
public:
    explicit LoadPolicyScope(LoadPolicy p);
    ~LoadPolicyScope();
private:
    LoadPolicy m_old;
};

}  // namespace qv::dom::detail
