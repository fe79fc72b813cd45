/*
 * Hands the choices made in the export form to the caller, reading them straight from the widgets,
 * so they can still be asked for after exec() has returned and until the dialog is destroyed.
 */
#include "export/exportdialog.h"
#include "ui_exportdialog.h"

exportDialog::exportDialog(QWidget *parent) : QDialog(parent), ui(new Ui::exportDialog)
{
    ui->setupUi(this);
}

exportDialog::~exportDialog()
{
    delete ui;
}

// The text is returned as typed, neither trimmed nor checked, and may be empty.
QString exportDialog::wikiName() const
{
    return ui->lineEditNom->text();
}

QString exportDialog::linksPage() const
{
    return ui->lineEditLinksPage->text();
}

bool exportDialog::nameTitle() const
{
    return ui->checkBoxNameTitle->isChecked();
}

bool exportDialog::categoriesLinks() const
{
    return ui->checkBoxCategoriesLinks->isChecked();
}

bool exportDialog::nameTop() const
{
    return ui->checkBoxNameTop->isChecked();
}

bool exportDialog::indexLink() const
{
    return ui->checkBoxIndexLink->isChecked();
}
