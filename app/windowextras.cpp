/*
 * Gives the main window its remembered layout and its keys. The geometry and the splitter each
 * have a restore and a save function sharing one settings key, and the save functions write only
 * once the window has a native handle. When no geometry can be restored, the size is computed from
 * the primary screen. The shortcuts are actions attached to the window or to the tree, with object
 * names by which other code can find them.
 */
#include "app/windowextras.h"
#include "app/editwindow.h"
#include "app/pagefocus.h"
#include "app/session.h"
#include "editor/wtextzone.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>

namespace {

// Both the size used when the screen's area is not valid and the lower bound of the computed size.
const QSize formSize(804, 467);

QAction *addAction(QWidget *owner, const char *name, const QString &text,
                   const QList<QKeySequence> &keys, Qt::ShortcutContext context)
{
    auto *action = new QAction(text, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    // An action's shortcut works only once the action is added to a widget; being its child is not
    // enough. The owner also deletes it.
    owner->addAction(action);
    return action;
}

} // namespace

QSize comfortableWindowSize(const QRect &available)
{
    if (!available.isValid())
        return formSize;
    // The form's size is applied first and the screen's limit last, so the limit wins. A width of
    // 1920 gives 1440; 1000 gives 750, raised to 804; 640 gives 480, raised to 804, then cut to
    // 640.
    const int width =
        std::min(std::max(available.width() * 3 / 4, formSize.width()), available.width());
    const int height =
        std::min(std::max(available.height() * 4 / 5, formSize.height()), available.height());
    return QSize(width, height);
}

void restoreWindowGeometry(QWidget *window)
{
    const QByteArray saved = QSettings().value(Session::windowGeometry).toByteArray();
    // restoreGeometry() returns false for data it cannot use, and the window is then sized as on a
    // first run.
    if (!saved.isEmpty() && window->restoreGeometry(saved))
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        window->resize(comfortableWindowSize(screen->availableGeometry()));
}

void saveWindowGeometry(const QWidget *window)
{
    if (!window->windowHandle())
        return;
    QSettings().setValue(Session::windowGeometry, window->saveGeometry());
}

void restorePanelsSplitter(QSplitter *splitter)
{
    // The tree at index 0 keeps its width and the tabs at index 1 stretch. This is set whether or
    // not a saved state follows.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    const QByteArray saved = QSettings().value(Session::panelsSplitter).toByteArray();
    if (!saved.isEmpty())
        splitter->restoreState(saved);
}

void savePanelsSplitter(const QSplitter *splitter)
{
    if (!splitter->window()->windowHandle())
        return;
    QSettings().setValue(Session::panelsSplitter, splitter->saveState());
}

void addWindowShortcuts(EditWindow *window, QTreeWidget *tree, QTabWidget *tabs)
{
    // Return is the main key and Enter the keypad's. With Qt::WidgetShortcut they act only while
    // the tree itself has the focus, so the same keys keep their meaning in the editor.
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

    // The tabs in their order on screen, round from the last to the first; the keyboard goes
    // to the page shown, the only one too.
    const auto step = [tabs](int by) {
        // Adding the count keeps the left side of % from being negative. With three tabs, going
        // back from 0 gives (0 - 1 + 3) % 3 = 2, and going on from 2 gives (2 + 1 + 3) % 3 = 0.
        // The test above avoids a division by zero.
        if (tabs->count() > 0)
            tabs->setCurrentIndex((tabs->currentIndex() + by + tabs->count()) % tabs->count());
        giveKeyboardTo(qobject_cast<WTextZone *>(tabs->currentWidget()));
    };
    QAction *next =
        addAction(window, "actionOnglet_suivant", QStringLiteral("Onglet suivant"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                  Qt::WindowShortcut);
    QObject::connect(next, &QAction::triggered, tabs, [step] { step(1); });
    // Qt usually reports Shift+Tab as Key_Backtab, so both forms are listed for the same keys.
    QAction *previous =
        addAction(window, "actionOnglet_precedent", QStringLiteral("Onglet précédent"),
                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                   QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                  Qt::WindowShortcut);
    QObject::connect(previous, &QAction::triggered, tabs, [step] { step(-1); });

    QAction *quit = addAction(window, "actionQuitter", QStringLiteral("Quitter"),
                              {QKeySequence(Qt::CTRL | Qt::Key_Q)}, Qt::WindowShortcut);
    // Closing the window, rather than quitting the application, lets its close event run and
    // refuse.
    QObject::connect(quit, &QAction::triggered, window, &QWidget::close);
}
