// Toolbar and tree images, drawn at start so that the program ships no image files.
#pragma once

#include <QIcon>
#include <QString>
#include <vector>

namespace qv::icons {

// An image for a toolbar key ("New1", "undo", "expand", ...); a neutral glyph for others.
QIcon forKey(const QString& key);
// The five node-kind images, index 0 = element .. 4 = text.
std::vector<QIcon> nodeKinds();
QPixmap logo(int size);

}  // namespace qv::icons
