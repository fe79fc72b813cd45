#include "app/windowextras.h"
#include "app/editwindow.h"
#include "app/session.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace {

const QSize formSize(804, 467);

QAction *addAction(QWidget *owner, const char *name, const QString &text,
                   const QList<QKeySequence> &keys, Qt::ShortcutContext context)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    owner->addAction(action);
    return action;
}

} // namespace

QSize comfortableWindowSize(const QRect &available)
{
    if (!available.isValid())
        return formSize;
    const int width =
        std::min(std::max(available.width() * 3 / 4, formSize.width()), available.width());
    const int height =
        std::min(std::max(available.height() * 4 / 5, formSize.height()), available.height());
    return QSize(width, height);
}

void restoreWindowGeometry(QWidget *window)
{
    const QByteArray saved = QSettings().value(Session::windowGeometry).toByteArray();
    if (!saved.isEmpty() && window->restoreGeometry(saved))
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        window->resize(comfortableWindowSize(screen->availableGeometry()));
}

void saveWindowGeometry(const QWidget *window)
{
    QSettings().setValue(Session::windowGeometry, window->saveGeometry());
}

void addWindowShortcuts(EditWindow *window, QTreeWidget *tree, QTabWidget *tabs)
{
    QAction *open =
        addAction(tree, "actionOuvrir_la_page", QStringLiteral("Ouvrir la page"),
                  {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}, Qt::WidgetShortcut);
    QObject::connect(open, &QAction::triggered, window,
                     [window, tree] { window->openPage(tree->currentItem()); });

    QAction *closeTab =
        addAction(window, "actionFermer_l_onglet", QStringLiteral("Fermer l'onglet"),
                  {QKeySequence(Qt::CTRL | Qt::Key_W)}, Qt::WindowShortcut);
    QObject::connect(closeTab, &QAction::triggered, window, [window, tabs] {
        if (tabs->currentIndex() >= 0)
            window->closeTab(tabs->currentIndex());
    });

    QAction *quit = addAction(window, "actionQuitter", QStringLiteral("Quitter"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Q)}, Qt::WindowShortcut);
    QObject::connect(quit, &QAction::triggered, window, &QWidget::close);
}
