#include "app/editwindow.h"
#include "ui_editwindow.h"

#include "resources/resources.h"
#include "wiki/searchpanel.h"

#include <QMessageBox>
#include <QSettings>

EditWindow::EditWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::EditWindow)
{
    initPluvoResources();
    ui->setupUi(this);
    searchPanel = new SearchPanel(this, ui->menuAffichage, ui->tabWidget, ui->statusbar);
    connect(searchPanel, &SearchPanel::pageRequested, this,
            qOverload<QString>(&EditWindow::openPage));

    QSettings settings;
    const QString lastWiki = settings.value(QStringLiteral("lastWikiLocation")).toString();
    if (!lastWiki.isEmpty()) {
        openWiki(lastWiki);
        const QStringList lastPages =
            settings.value(QStringLiteral("lastOpenedPages")).toStringList();
        for (const QString &title : lastPages) {
            if (pageFiles.contains(title, Qt::CaseSensitive))
                openPage(title);
        }
    }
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
}

EditWindow::~EditWindow()
{
    QSettings settings;
    settings.setValue(QStringLiteral("lastOpenedPages"), openPages);
    settings.setValue(QStringLiteral("showTips"), ui->actionAstuces->isChecked());
    settings.setValue(QStringLiteral("showPagesList"), ui->actionListe_des_pages->isChecked());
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
    const int current = ui->tabWidget->currentIndex();
    ui->tabWidget->setCurrentIndex(id);
    openPages.removeOne(ui->tabWidget->tabText(id));
    delete ui->tabWidget->currentWidget();
    const int next = id < current ? current - 1 : current;
    if (next >= 0 && next < ui->tabWidget->count())
        ui->tabWidget->setCurrentIndex(next);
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
