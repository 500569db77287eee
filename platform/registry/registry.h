// Registry store: keys under a root, with REG_SZ / REG_BINARY / REG_DWORD values,
// kept in one text file in the user's configuration folder.
#pragma once

#include <QByteArray>
#include <QString>

namespace qv::registry {

enum Root { HKEY_CLASSES_ROOT = 0, HKEY_CURRENT_USER = 1, HKEY_LOCAL_MACHINE = 2 };
enum ValueType { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

// An open key: root and backslash-separated path ("Software\\A\\B").
struct Key {
    Root root = HKEY_LOCAL_MACHINE;
    QString path;
    bool valid = false;
};

// The store file; a test may point it elsewhere. Empty restores the default
// ($XDG_CONFIG_HOME or ~/.config, then "Quorvel/registry.txt").
void setStoreFile(const QString& path);
QString storeFile();
// Changes are written when control returns to the event loop (at once without one);
// flush writes pending changes now. False when the file could not be written.
bool flush();

// Creates the key (and missing keys on the way) or opens it.
bool createKey(Root root, const QString& path, Key& out);
// Opens an existing key only.
bool openKey(Root root, const QString& path, Key& out);
void closeKey(Key& key);

// Raw value access. queryValue gives the type and the data bytes; false when missing.
bool queryValue(const Key& key, const QString& name, ValueType& type, QByteArray& data);
bool setValue(const Key& key, const QString& name, ValueType type, const QByteArray& data);
bool deleteValue(const Key& key, const QString& name);

}  // namespace qv::registry
