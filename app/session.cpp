#include "app/session.h"

#include <QSettings>

Session::RestoreStep Session::interruptedRestore(const QSettings &settings)
{
    const QString step = settings.value(restoringStep).toString();
    if (step == QLatin1String("wiki"))
        return RestoreStep::Wiki;
    if (step == QLatin1String("pages"))
        return RestoreStep::Pages;
    return RestoreStep::None;
}

void Session::markRestore(QSettings &settings, RestoreStep step)
{
    if (step == RestoreStep::None) {
        settings.remove(restoringStep);
        return;
    }
    settings.setValue(restoringStep,
                      step == RestoreStep::Wiki ? QStringLiteral("wiki") : QStringLiteral("pages"));
    settings.sync();
}
