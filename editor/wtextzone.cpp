#include "editor/wtextzone.h"
#include "ui_wtextzone.h"

#include "editor/pagefile.h"
#include "editor/wikitohtml.h"
#include "resources/resources.h"

#include <QMessageBox>
#include <QUrl>

WTextZone::WTextZone(QWidget *parent) : QWidget(parent), ui(new Ui::WTextZone)
{
    initPluvoResources();
    ui->setupUi(this);
    ui->formatedDisplay->setOpenLinks(false);
    viewMode();
}

WTextZone::~WTextZone()
{
    if (!saved) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, QStringLiteral("Enregistrer ?"),
            QStringLiteral("L'onglet que vous allez fermer (") + pageTitle +
                QStringLiteral(") n'a pas été enregistré, que voulez-vous faire ?"),
            QMessageBox::Save | QMessageBox::Discard, QMessageBox::NoButton);
        if (answer == QMessageBox::Save)
            saveText();
    }
    delete ui;
}

void WTextZone::saveText()
{
    // Before a page is bound to the editor there is nothing to write.
    if (pageFile.fileName().isEmpty())
        return;

    QString error;
    if (!writePage(pageDir, pageTitle, ui->plainTextEdit->document()->toPlainText(), &error)) {
        QMessageBox::warning(this, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « ") + pageTitle +
                                 QStringLiteral(" » n'a pas pu être enregistrée : ") + error +
                                 QStringLiteral(".\nLe fichier garde son contenu précédent."));
        return;
    }
    saved = true;
    emit pageSaved(pageTitle);
}

void WTextZone::editMode()
{
    ui->editButton->hide();
    ui->formatedDisplay->hide();
    ui->bar->show();
    ui->plainTextEdit->show();
    ui->plainTextEdit->setEnabled(true);
    ui->plainTextEdit->setFocus(); // typing after Ctrl+D goes into the page, not the page tree
}

void WTextZone::viewMode()
{
    saveText();
    ui->bar->hide();
    ui->plainTextEdit->hide();
    ui->plainTextEdit->setEnabled(false);
    ui->editButton->show();
    ui->formatedDisplay->show();
    ui->formatedDisplay->setHtml(wikiToHtml(ui->plainTextEdit->toPlainText(), QString()));
}

void WTextZone::textChanged()
{
    saved = false;
}

void WTextZone::linkClick(QUrl url)
{
    emit linkClicked(url);
}

void WTextZone::setTitle(QString title)
{
    pageTitle = title;
    pageFile.setFileName(pageFilePath(pageDir, title));
    QString content;
    const bool read = readPage(pageDir, title, &content);
    ui->plainTextEdit->setPlainText(content);
    ui->formatedDisplay->setHtml(wikiToHtml(content, QString()));
    saved = read;
}

void WTextZone::setDir(QString dir)
{
    pageDir = dir;
}
