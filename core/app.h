// Process start: the application object, the command line and the start-up window.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qv {

// The arguments after the program's own path as one string.
QString commandLinePath(const QStringList& arguments);

// Makes the main window, initialises it for a command line and shows it.
QWidget* startMainWindow(const QString& commandLine);

int runApplication(int argc, char** argv);

}  // namespace qv
