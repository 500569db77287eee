// Process start: the application object, the command line and the start-up window.
#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// The arguments after the program's own path as one string, every double quote removed.
QString commandLinePath(const QStringList& arguments);

int runApplication(int argc, char** argv);

}  // namespace qv
