// Registry helpers of the editor settings store: every value is written as REG_SZ.
#include "core/mymod.h"

#include <QtEndian>

namespace mymod {

using namespace qv::registry;

void RegSaveString(Root root, const QString& keyPath, const QString& name, const QString& text)
{
    Key key;
    if (!createKey(root, keyPath, key))
        return;
    QByteArray data = text.toUtf8();
    data.append('\0');
    setValue(key, name, REG_SZ, data);
    closeKey(key);
}

QString RegGetString(Root root, const QString& keyPath, const QString& name, const QString& defaultValue)
{
    QString text;
    Key key;
    if (openKey(root, keyPath, key)) {
        text = RegQueryStringValue(key, name);
        closeKey(key);
    }
    // An empty stored text counts as missing.
    if (text.isEmpty() && !defaultValue.isEmpty())
        return defaultValue;
    return text;
}

QString RegQueryStringValue(const Key& key, const QString& name)
{
    ValueType type = REG_NONE;
    QByteArray data;
    if (!queryValue(key, name, type, data))
        return QString();
    switch (type) {
    case REG_SZ: {
        // The text ends at the first NUL; data without one is not a text.
        const qsizetype end = data.indexOf('\0');
        return end < 0 ? QString() : QString::fromUtf8(data.constData(), end);
    }
    case REG_BINARY:
        // The first two bytes, a signed 16-bit little-endian number.
        if (data.size() < 2)
            return QString();
        return QString::number(qFromLittleEndian<qint16>(data.constData()));
    default:
        return QString();
    }
}

}  // namespace mymod
