#pragma once

#include <QCoreApplication>
#include <QStandardPaths>

// Points the settings store of "Halvek"/"Pluvo" at the test location, away from the user's.
inline void useTestSettings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
}
