// Safe file access: writes that reach the disk or fail with the system's reason,
// leaving the old file as it was; reads of regular files only; exclusive creation;
// and the private per-user folder for working files.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace qv::files {

// Replaces a file's contents with bytes (creates it when missing). A symbolic link is
// followed to its target and stays a link. Where the folder allows a new file, a
// temporary file beside the target is written, synced and renamed over it; the new
// file keeps the old one's mode, and its owner where permitted. Where only the file
// itself is writable (a writable file in a folder that is not), the file is written in
// place, keeping its mode and owner; the space is reserved first, so a full disk
// refuses before any byte changes. On failure: false, the old file is as it was, no
// temporary is left, and error holds the system's reason ("No space left on device").
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// A file's contents handed over in pieces: produce calls put for each piece in order and
// returns false when it stopped (or put said stop). It may be called more than once (a write
// in place needs the whole first) and must give the same pieces each time.
using Pieces = std::function<bool(const std::function<bool(QByteArrayView)>& put)>;
// The same as writeFile and writeWorkingFile with bytes; a producer that stops fails the
// write, which then leaves the old file as it was.
bool writeFileInPieces(const QString& path, const Pieces& produce, QString* error = nullptr);

// The same for our own working files and copies, but never through a symbolic link:
// a link at path is refused, a missing file is created exclusively, and an existing
// one is replaced (or written in place only when it is a regular file of ours).
bool writeWorkingFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool writeWorkingFileInPieces(const QString& path, const Pieces& produce, QString* error = nullptr);

// Creates path holding bytes; fails when any entry of that name exists, a dangling
// symbolic link included. Never opens through a link.
bool createExclusive(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// True when the folder holds an entry of that name, whatever it is (a folder, a
// dangling link...).
bool entryExists(const QString& path);

// Reads a whole regular file (a symbolic link is followed). A named pipe, a device,
// a socket or a folder is refused without blocking or reading, and the reason says
// what it is ("/tmp/p is a named pipe (FIFO), not a file.").
bool readFile(const QString& path, QByteArray* bytes, QString* error = nullptr);

// The private folder for working files: base/quorvel-<uid> when it is a real folder
// (not a link) owned by this user with mode 0700, made so when missing; otherwise a
// fresh private folder base/quorvel-<uid>-XXXXXX. base empty: $TMPDIR, or /tmp.
// Empty, with the reason, when no folder could be had. No trailing separator.
QString privateTempFolder(const QString& base = QString(), QString* error = nullptr);

}  // namespace qv::files
