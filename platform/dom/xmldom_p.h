// Internals shared by the DOM layer's source files.
#pragma once

#include "platform/dom/xmldom.h"

#include <QByteArray>
#include <QString>
#include <QHash>

#include <cstring>

#include <cstddef>
#include <new>
#include <vector>

namespace qv::dom::detail {

// UTF-8 to QString keeping a leading U+FEFF, which QString::fromUtf8 would take for a
// byte order mark and drop: in a value it is text.
QString utf8(const char* p, qsizetype n);

// Memory for the nodes of one load, taken in large blocks and given back in bulk. It
// lives while the document or any node taken from it (a detached one, say) still does.
// Node records sit in 16 KB blocks that start with a pointer to the arena, so that a
// node finds its arena (and so its names) from its own address. Characters, child
// arrays and attribute blocks sit in data blocks of their own.
struct NodeArena {
    static constexpr size_t kBlock = 16 * 1024;
    static constexpr size_t kHeader = 16;
    static constexpr size_t kMaxChunk = size_t(2) << 20;

    // An interned name, as text and as the UTF-8 the serialiser writes.
    struct Name {
        QString text;
        QByteArray utf8;
    };
    std::vector<Name> names;  // id 0 is the empty name
    size_t live = 0;          // nodes not yet destroyed
    bool held = true;         // the document still refers to it

    NodeArena() { names.push_back({}); }
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena();

    static NodeArena* of(const void* p)
    {
        return *reinterpret_cast<NodeArena* const*>(reinterpret_cast<quintptr>(p) & ~quintptr(kBlock - 1));
    }

    void* allocateNode(size_t size)
    {
        if (size_t(end - cur) < size) {
            char* next = end;  // the next block of this chunk
            if (!next || next >= chunkEnd) {
                if (chunkSize < kMaxChunk) chunkSize *= 2;
                next = static_cast<char*>(block(chunkSize, kBlock));
                chunks.push_back(next);
                chunkEnd = next + chunkSize;
                total += chunkSize;
            }
            *reinterpret_cast<NodeArena**>(next) = this;
            cur = next + kHeader;
            end = next + kBlock;
        }
        void* p = cur;
        cur += size;
        ++live;
        return p;
    }

    // Room for n bytes aligned to align (a power of two, at most 8).
    char* allocateData(size_t n, size_t align = 1)
    {
        quintptr at = (reinterpret_cast<quintptr>(dcur) + align - 1) & ~quintptr(align - 1);
        if (!dcur || at + n > reinterpret_cast<quintptr>(dend)) {
            if (n > kMaxChunk / 4) {  // a block of its own
                char* b = static_cast<char*>(block(n, 16));
                blocks.push_back(b);
                total += n;
                return b;
            }
            if (dataSize < kMaxChunk) dataSize *= 2;
            while (dataSize < kMaxChunk && dataSize < 4 * n) dataSize *= 2;
            dcur = static_cast<char*>(block(dataSize, 16));
            blocks.push_back(dcur);
            dend = dcur + dataSize;
            total += dataSize;
            at = reinterpret_cast<quintptr>(dcur);
        }
        dcur = reinterpret_cast<char*>(at + n);
        return reinterpret_cast<char*>(at);
    }
    const char* copy(const char* p, size_t n)
    {
        if (n == 0) return nullptr;
        char* d = allocateData(n);
        memcpy(d, p, n);
        return d;
    }

    quint32 intern(const QString& name);
    const Name& name(quint32 id) const { return names[id]; }

    void release()
    {
        if (--live == 0 && !held) delete this;
    }
    void drop()
    {
        held = false;
        if (live == 0) delete this;
    }

private:
    // Memory from malloc, so that its statistics see it.
    static void* block(size_t size, size_t align);
    std::vector<void*> chunks;  // node records
    std::vector<void*> blocks;  // data
    char* cur = nullptr;
    char* end = nullptr;
    char* chunkEnd = nullptr;
    size_t chunkSize = kBlock / 2;  // doubles up to kMaxChunk
    char* dcur = nullptr;
    char* dend = nullptr;
    size_t dataSize = 2048;
    size_t total = 0;
    QHash<QString, quint32> ids;  // filled on the first intern
};

// How a byte stream is encoded, found from its BOM, its first bytes or its declaration.
struct Detected {
    QByteArray encoding;  // iconv name; "UTF-8" when no conversion is needed
    int bomLength = 0;
    bool wide = false;    // UTF-16/32: the declaration is read after conversion
    bool ebcdic = false;  // "<?xm" in EBCDIC: the declaration was read as IBM037
    QString declared;     // as written in an 8-bit stream's declaration
    QByteArray declText;  // that declaration, "<?xml" to "?>", as ASCII
};

Detected detectEncoding(const QByteArray& bytes);

bool isUtf8Name(const QByteArray& name);

// Converts to UTF-8 with iconv. Without lossy, stops at the first bad sequence and
// returns false, leaving in out what was converted before it and in stoppedAt where
// the bad sequence starts. A name iconv does not know also gives false, with out
// empty and unknownEncoding set.
bool convertToUtf8(const char* data, qsizetype len, const QByteArray& encoding, QByteArray& out,
                   bool lossy, bool* unknownEncoding = nullptr, qsizetype* stoppedAt = nullptr);

// The encoding named in the XML declaration at the start of text (empty when none).
QString declaredEncodingOf(QStringView text);
QString declaredEncodingOf(const char* data, qsizetype len);

// What vouches for the UTF-8 the parser is given; says how to word a bad byte.
enum class Utf8Source { Text, Assumed, Declared, Bom, Converted };

// The most tabs a line of the serialisation is indented by.
constexpr int kMaxIndent = 64;

struct DecodeFailure {
    int code = 0;
    QString reason;
    int line = 0;
    int linepos = 0;
    QString srcText;
};

// Turns a file's bytes into the UTF-8 the parser reads, as the loader does: in place,
// the text starting at offset. False when the bytes cannot be read as the document
// says they are (a BOM or first bytes that contradict the declaration, an unknown
// encoding, bytes that are not in the encoding).
bool decodeDocument(QByteArray& bytes, qsizetype& offset, Utf8Source& source, DecodeFailure& failure);

// The first byte at or after from that does not start a valid UTF-8 sequence; -1 when none.
qsizetype firstInvalidUtf8(const char* p, qsizetype n, qsizetype from = 0);

// Why byte p[bad] cannot be read, for a document whose UTF-8 comes from source.
QString invalidUtf8Reason(unsigned char byte, Utf8Source source);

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

namespace qv::dom {

// What a node holds once its attributes (or an element's value) are edited or listed.
struct Node::Extra {
    std::vector<Attribute> attrs;
    QString value;
};

}  // namespace qv::dom
