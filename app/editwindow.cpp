#include "app/editwindow.h"
#include "ui_editwindow.h"

#include "app/windowextras.h"
#include "editor/wtextzone.h"
#include "resources/resources.h"
#include "wiki/searchpanel.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

// The start-up notes in the settings which step of reopening the last session it is in, so
// that a start that stopped in the middle (a crash) does not repeat that step the next time.
enum class RestoreStep
{
    None,
    Wiki,
    Pages
};

static RestoreStep interruptedRestore(QSettings &settings)
{
    const QString step = settings.value(QStringLiteral("restoringStep")).toString();
    if (step == QLatin1String("wiki"))
        return RestoreStep::Wiki;
    if (step == QLatin1String("pages"))
        return RestoreStep::Pages;
    return RestoreStep::None;
}

static void markRestore(QSettings &settings, RestoreStep step)
{
    if (step == RestoreStep::None) {
        settings.remove(QStringLiteral("restoringStep"));
        return;
    }
    settings.setValue(QStringLiteral("restoringStep"),
                      step == RestoreStep::Wiki ? QStringLiteral("wiki") : QStringLiteral("pages"));
    settings.sync();
}

EditWindow::EditWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::EditWindow)
{
    initPluvoResources();
    ui->setupUi(this);
    searchPanel = new SearchPanel(this, ui->menuAffichage, ui->tabWidget, ui->statusbar);
    connect(searchPanel, &SearchPanel::pageRequested, this,
            qOverload<QString>(&EditWindow::openPage));

    QSettings settings;
    const QString lastWiki = settings.value(QStringLiteral("lastWikiLocation")).toString();
    const RestoreStep interrupted = interruptedRestore(settings);
    if (!lastWiki.isEmpty() && !QFileInfo(lastWiki).isDir()) {
        ui->statusbar->showMessage(QStringLiteral("Le dossier du dernier wiki (« ") + lastWiki +
                                   QStringLiteral(" ») n'existe plus : aucun wiki n'est ouvert."));
    } else if (!lastWiki.isEmpty() && interrupted == RestoreStep::Wiki) {
        ui->statusbar->showMessage(QStringLiteral("Pluvo s'est arrêté en rouvrant le dernier wiki "
                                                  ": il n'a pas été rouvert."));
    } else if (!lastWiki.isEmpty()) {
        markRestore(settings, RestoreStep::Wiki);
        openWiki(lastWiki);
        if (interrupted == RestoreStep::Pages) {
            ui->statusbar->showMessage(QStringLiteral("Pluvo s'est arrêté en rouvrant les pages "
                                                      "de la dernière session : elles n'ont pas "
                                                      "été rouvertes."));
        } else {
            markRestore(settings, RestoreStep::Pages);
            const QStringList lastPages =
                settings.value(QStringLiteral("lastOpenedPages")).toStringList();
            for (const QString &title : lastPages) {
                if (pageFiles.contains(title, Qt::CaseSensitive))
                    openPage(title);
            }
        }
    }
    markRestore(settings, RestoreStep::None);
    if (!settings.value(QStringLiteral("showTips"), true).toBool()) {
        ui->tipsLabel->hide();
        ui->actionAstuces->setChecked(false);
    }
    if (!settings.value(QStringLiteral("showPagesList"), true).toBool()) {
        ui->listView->hide();
        ui->actionListe_des_pages->setChecked(false);
    }
    searchPanel->setShown(settings.value(QStringLiteral("showSearch"), false).toBool());
    settings.sync();
    addWindowShortcuts(this);
    restoreWindowGeometry(this);
}

EditWindow::~EditWindow()
{
    QSettings settings;
    settings.setValue(QStringLiteral("lastOpenedPages"), openPages);
    settings.setValue(QStringLiteral("showTips"), ui->actionAstuces->isChecked());
    settings.setValue(QStringLiteral("showPagesList"), ui->actionListe_des_pages->isChecked());
    saveWindowGeometry(this);
    settings.setValue(QStringLiteral("showSearch"), searchPanel->isShown());
    settings.sync();

    // The editors still open may ask whether to save, in a modal box that runs an event loop.
    // They go now, while the window is still whole, rather than from QWidget's destructor where
    // that loop would deliver events to half-destroyed widgets. Their last saves no longer
    // concern the window.
    while (ui->tabWidget->count() > 0) {
        QWidget *page = ui->tabWidget->widget(0);
        disconnect(page, nullptr, this, nullptr);
        delete page;
    }

    delete ui;
}

void EditWindow::addTab(QWidget *widget, QString title)
{
    ui->tabWidget->addTab(widget, title);
}

void EditWindow::closeTab(int id)
{
    if (id < 0 || id >= ui->tabWidget->count())
        return;
    const int current = ui->tabWidget->currentIndex();
    ui->tabWidget->setCurrentIndex(id);
    auto *editor = qobject_cast<WTextZone *>(ui->tabWidget->currentWidget());
    if (editor && !editor->confirmClose())
        return; // its text could not be saved: the tab stays open, shown
    openPages.removeOne(ui->tabWidget->tabText(id));
    delete ui->tabWidget->currentWidget();
    const int next = id < current ? current - 1 : current;
    if (next >= 0 && next < ui->tabWidget->count())
        ui->tabWidget->setCurrentIndex(next);
}

// The window closes only when no page's text would be lost: a page whose save failed keeps the
// window open.
void EditWindow::closeEvent(QCloseEvent *event)
{
    for (int i = 0; i < ui->tabWidget->count(); ++i) {
        auto *editor = qobject_cast<WTextZone *>(ui->tabWidget->widget(i));
        if (!editor || !editor->hasUnsavedText())
            continue;
        ui->tabWidget->setCurrentIndex(i);
        if (!editor->confirmClose()) {
            event->ignore();
            show();
            raise();
            QMessageBox::warning(this, QStringLiteral("Fermeture annulée"),
                                 QStringLiteral("Pluvo reste ouvert : la page « ") +
                                     ui->tabWidget->tabText(i) +
                                     QStringLiteral(" » n'a pas pu être enregistrée et son "
                                                    "texte serait perdu."));
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void EditWindow::about()
{
    QMessageBox::about(this, QStringLiteral("À propos de Pluvo"),
                       QStringLiteral("Pluvo est un gestionnaire de wiki basique, écrit en C++ "
                                      "avec Qt 5.x. Il supporte une mise en forme basique du "
                                      "texte par le HTML.") +
                           QString(48, QLatin1Char(' ')) +
                           QStringLiteral("Un wiki est un simple dossier rempli de fichiers "
                                          "textes brut ou HTML."));
}

void EditWindow::aboutQt()
{
    QMessageBox::aboutQt(this, QString());
}
