/*
 * Loads two editor settings into the shared EditorOptions and adds a checkable menu entry for
 * each. From then on a toggle changes the options first, then the stored setting.
 */
#include "app/editorswitches.h"

#include "app/session.h"
#include "editor/editoroptions.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {

QAction *addSwitch(QMenu *menu, const char *name, const QString &text, bool on)
{
    auto *action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    action->setChecked(on);
    return action;
}

} // namespace

void addEditorSwitches(QMenu *menu)
{
    QSettings settings;
    EditorOptions *options = EditorOptions::instance();
    // The options are set before the entries exist, since each entry takes its first state from
    // them. The entries are connected after that, so this start writes nothing back.
    options->setSpellCheck(settings.value(Session::spellCheck, true).toBool());
    options->setFixedFont(settings.value(Session::fixedFont, false).toBool());
    menu->addSeparator();
    QAction *spelling = addSwitch(menu, "actionVerifier_l_orthographe",
                                  QStringLiteral("Vérifier l'orthographe"), options->spellCheck());
    QObject::connect(spelling, &QAction::toggled, options, [options](bool on) {
        options->setSpellCheck(on);
        // A new QSettings is made here because the function's own is gone by the time the user
        // toggles the entry.
        QSettings().setValue(Session::spellCheck, on);
    });
    QAction *fixed = addSwitch(menu, "actionPolice_a_chasse_fixe",
                               QStringLiteral("Police à chasse fixe"), options->fixedFont());
    QObject::connect(fixed, &QAction::toggled, options, [options](bool on) {
        options->setFixedFont(on);
        QSettings().setValue(Session::fixedFont, on);
    });
}
