#include "app/session.h"

#include <QDir>
#include <QSettings>
#include <QUrl>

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

QString Session::wikiGroup(const QString &wikiDir)
{
    const QString path = QDir::cleanPath(QDir(wikiDir).absolutePath());
    return QStringLiteral("wikis/") + QString::fromLatin1(QUrl::toPercentEncoding(path));
}

QString Session::wikiKey(const QString &wikiDir, const QString &key)
{
    return wikiGroup(wikiDir) + QLatin1Char('/') + key;
}
