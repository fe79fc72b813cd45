/*
 * Asks for a template and a title, and allows OK only once both are there. Each change of either
 * one runs followChoice(), which reads them back through the two public getters and sets the
 * button's state. The caller uses the same getters after exec().
 */
#include "app/templatedialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TemplateDialog::TemplateDialog(const QStringList &templates, const QString &chosen,
                               const QString &title, QWidget *parent)
    : QDialog(parent), list(new QListWidget(this)), edit(new QLineEdit(title, this))
{
    setWindowTitle(QStringLiteral("Nouvelle page depuis un modèle"));
    list->setObjectName(QStringLiteral("templateList"));
    edit->setObjectName(QStringLiteral("titleEdit"));
    list->addItems(templates);
    // indexOf() gives -1 for a name that is not in the list, which qMax() turns into row 0, the
    // first template.
    list->setCurrentRow(qMax(0, templates.indexOf(chosen)));
    auto *listLabel = new QLabel(QStringLiteral("&Modèle :"), this);
    listLabel->setBuddy(list);
    auto *titleLabel = new QLabel(QStringLiteral("&Titre de la nouvelle page :"), this);
    titleLabel->setBuddy(edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Créer"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(list);
    layout->addWidget(titleLabel);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    resize(420, 360);
    edit->setFocus();

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edit, &QLineEdit::textChanged, this, &TemplateDialog::followChoice);
    connect(list, &QListWidget::currentRowChanged, this, &TemplateDialog::followChoice);
    // followChoice() uses this pointer, so it must be set before the call below. That call is
    // needed because the row and the title were set before the signals were connected.
    ok = buttons->button(QDialogButtonBox::Ok);
    followChoice();
}

QString TemplateDialog::chosenTemplate() const
{
    const QListWidgetItem *item = list->currentItem();
    // Without a current item the result is empty, which keeps OK disabled.
    return item ? item->text() : QString();
}

QString TemplateDialog::title() const
{
    return edit->text();
}

// A page is made only from a template and with a title.
void TemplateDialog::followChoice()
{
    ok->setEnabled(!chosenTemplate().isEmpty() && !title().isEmpty());
}
