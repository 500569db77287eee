// Fixtures for file-system tests: a small full disk, a second user, a bounded child.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <sys/types.h>

namespace fsfix {

// A 1 MB tmpfs mounted on a scratch folder (root only), unmounted however the test
// ends. ok() false, with the reason in why(), when it could not be mounted.
class SmallDisk {
public:
    SmallDisk();
    ~SmallDisk();
    bool ok() const { return m_mounted; }
    QString why() const { return m_why; }
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    // Fills the disk to the last byte with a file named filler.
    void fill();
private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// Runs fn in a child process as the unprivileged user (nobody), returning fn's code,
// or -1 when the child could not become that user. Root only.
int asOtherUser(const std::function<int()>& fn);
uid_t otherUid();
gid_t otherGid();

// Runs fn in a child process killed after a generous limit; the text fn returned,
// or "(did not return)" when it hung.
QString inChild(const std::function<QString()>& fn);

QByteArray readAll(const QString& path);
void put(const QString& path, const QByteArray& bytes);
// The names in a folder, hidden ones too, sorted.
QStringList entries(const QString& folder);

}  // namespace fsfix
