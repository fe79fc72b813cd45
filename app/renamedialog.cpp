/*
 * Asks for a page's new title and whether the links to it should follow, and shows the effect of
 * both choices as they change. The dialog renames nothing itself: its caller reads newTitle() and
 * updateLinks(). Edits of the title go through check(), which sets the refusal text and the rename
 * button; the box for the links runs check() and showLinks(), as both depend on it. The linking
 * pages come from outside through setLinkingPages(), which can be called again while the dialog is
 * open.
 */
#include "app/renamedialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Only 1 takes the singular: 1 gives « 1 lien », 3 gives « 3 liens ».
QString count(int n, const QString &one, const QString &many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

} // namespace

RenameDialog::RenameDialog(const QString &oldTitle, const Refusal &refusal, QWidget *parent)
    : QDialog(parent), oldTitle(oldTitle), refusal(refusal)
{
    setObjectName(QStringLiteral("renameDialog"));
    setWindowTitle(QStringLiteral("Renommer la page"));
    auto *layout = new QVBoxLayout(this);
    auto *titleLabel = new QLabel(
        QStringLiteral("Nouveau titre de la page « ") + oldTitle + QStringLiteral(" » :"), this);
    // Plain text, so that a title holding something like <b> is shown as typed and not read as
    // markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleEdit = new QLineEdit(oldTitle, this);
    titleEdit->setObjectName(QStringLiteral("lineEditTitre"));
    titleLabel->setBuddy(titleEdit);
    refusalLabel = new QLabel(this);
    refusalLabel->setObjectName(QStringLiteral("labelRefus"));
    refusalLabel->setTextFormat(Qt::PlainText);
    refusalLabel->setWordWrap(true);
    linksBox = new QCheckBox(QStringLiteral("Mettre à jour les liens"), this);
    linksBox->setObjectName(QStringLiteral("checkBoxLiens"));
    linksBox->setChecked(true);
    linksLabel = new QLabel(this);
    linksLabel->setObjectName(QStringLiteral("labelLiens"));
    linksLabel->setTextFormat(Qt::PlainText);
    linksLabel->setWordWrap(true);
    pagesList = new QListWidget(this);
    pagesList->setObjectName(QStringLiteral("listPages"));
    auto *buttons = new QDialogButtonBox(this);
    renameButton = buttons->addButton(QStringLiteral("&Renommer"), QDialogButtonBox::AcceptRole);
    renameButton->setObjectName(QStringLiteral("renameButton"));
    // Enter in the title field presses this button, but does nothing while check() keeps it
    // disabled.
    renameButton->setDefault(true);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("&Annuler"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(titleLabel);
    layout->addWidget(titleEdit);
    layout->addWidget(refusalLabel);
    layout->addWidget(linksBox);
    layout->addWidget(linksLabel);
    layout->addWidget(pagesList);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textChanged, unlike textEdited, also fires for setText(), so setNewTitle() gets its check
    // without calling it.
    connect(titleEdit, &QLineEdit::textChanged, this, &RenameDialog::check);
    connect(linksBox, &QCheckBox::toggled, this, [this] {
        check();
        showLinks();
    });
    titleEdit->selectAll();
    // The first values were set before the connections were made, so both displays are filled by
    // hand once.
    check();
    showLinks();
    resize(420, 360);
}

QString RenameDialog::newTitle() const
{
    return titleEdit->text();
}

void RenameDialog::setNewTitle(const QString &title)
{
    titleEdit->setText(title);
    titleEdit->selectAll();
}

bool RenameDialog::updateLinks() const
{
    return linksBox->isChecked();
}

// toggled fires only when the state really changes, and then refreshes the refusal and the links
// text.
void RenameDialog::setUpdateLinks(bool update)
{
    linksBox->setChecked(update);
}

// Replaces the whole list. The changed flag holds until the next call, so the notice it adds
// survives later toggles of the box.
void RenameDialog::setLinkingPages(const LinkingPages &pages, bool changed)
{
    linking = pages;
    listChanged = changed;
    pagesList->clear();
    // arg() applies to the suffix alone, so a %1 inside a title is left untouched. A page with 3
    // links reads « Titre (3 liens) », one with a single link just « Titre ».
    for (const LinkingPage &page : pages.pages)
        pagesList->addItem(page.links == 1
                               ? page.title
                               : page.title + QStringLiteral(" (%1 liens)").arg(page.links));
    showLinks();
}

// The old title is not submitted to refusal: it shows no reason, yet the button stays disabled as
// there is nothing to rename. The comparison is exact, so a change of case alone counts as a new
// title and is submitted.
void RenameDialog::check()
{
    const QString reason = titleEdit->text() == oldTitle
                               ? QString()
                               : refusal(titleEdit->text(), linksBox->isChecked());
    // The reason is expected without its final full stop, which is added here.
    refusalLabel->setText(reason.isEmpty()
                              ? QString()
                              : QStringLiteral("Titre refusé : ") + reason + QLatin1Char('.'));
    refusalLabel->setVisible(!reason.isEmpty());
    renameButton->setEnabled(reason.isEmpty() && titleEdit->text() != oldTitle);
}

// The verb agrees with the links when they will be updated, with the pages when they will not: 5
// links in 1 page give « 5 liens dans 1 page seront mis à jour : », while the unticked box gives «
// cette page mènera ».
void RenameDialog::showLinks()
{
    const int pages = linking.pages.size();
    const int links = linking.linkCount();
    QString text;
    if (pages == 0)
        text = QStringLiteral("Aucune page ne mène à « ") + oldTitle + QStringLiteral(" ».");
    else if (linksBox->isChecked())
        text = count(links, QStringLiteral("lien"), QStringLiteral("liens")) +
               QStringLiteral(" dans ") +
               count(pages, QStringLiteral("page"), QStringLiteral("pages")) +
               (links == 1 ? QStringLiteral(" sera mis à jour :")
                           : QStringLiteral(" seront mis à jour :"));
    else
        text = QStringLiteral("Les liens ne seront pas mis à jour : ") +
               (pages == 1 ? QStringLiteral("cette page mènera")
                           : QStringLiteral("ces %1 pages mèneront").arg(pages)) +
               QStringLiteral(" à une page qui n'existe pas.");
    if (listChanged)
        text = QStringLiteral("Des pages ont changé depuis l'ouverture de cette fenêtre. ") + text;
    linksLabel->setText(text);
    pagesList->setVisible(pages > 0);
    // With the box unticked the list is greyed but still visible, as it shows which pages will
    // keep links to the old title.
    pagesList->setEnabled(linksBox->isChecked());
}
