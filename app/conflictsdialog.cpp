/*
 * Shows each conflict copy beside the page it was made from, with the word differences of the
 * selected pair. The constructor fills the list once from the titles it is given; after that the
 * selection drives everything, through selectedCopy() and showSelected(). The dialog only reads
 * the store: opening and deleting pages are left to whoever receives its signals.
 */
#include "app/conflictsdialog.h"

#include "core/pagestore.h"
#include "history/wikisync.h"
#include "history/worddiff.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

// The store is kept by reference and read again at each change of selection, so it must outlive
// the dialog.
ConflictsDialog::ConflictsDialog(const PageStore &store, const QStringList &pageFiles,
                                 QWidget *parent)
    : QDialog(parent), store(store)
{
    setObjectName(QStringLiteral("ConflictsDialog"));
    setWindowTitle(QStringLiteral("Conflits"));
    resize(760, 480);
    conflictList = new QTreeWidget;
    conflictList->setObjectName(QStringLiteral("conflictList"));
    conflictList->setRootIsDecorated(false);
    conflictList->setHeaderLabels(
        {QStringLiteral("Page"), QStringLiteral("Copie de l'autre texte")});
    conflictList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The copy's title goes in column 1, where selectedCopy() reads it back; the columns cannot be
    // swapped without changing that method too.
    for (const QString &copy : conflictCopies(pageFiles)) {
        QString original;
        isConflictCopy(copy, &original);
        conflictList->addTopLevelItem(new QTreeWidgetItem({original, copy}));
    }
    diffView = new QTextBrowser;
    diffView->setObjectName(QStringLiteral("diffView"));
    openButton = new QPushButton(QStringLiteral("Ouvrir les deux pages"));
    openButton->setObjectName(QStringLiteral("openButton"));
    deleteButton = new QPushButton(QStringLiteral("Supprimer la copie"));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(openButton, QDialogButtonBox::ActionRole);
    buttons->addButton(deleteButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(conflictList, &QTreeWidget::currentItemChanged, this, &ConflictsDialog::showSelected);
    connect(openButton, &QPushButton::clicked, this, [this] {
        const QString copy = selectedCopy();
        QString original;
        if (isConflictCopy(copy, &original))
            emit openRequested({original, copy});
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        const QString copy = selectedCopy();
        // The test for an empty title comes first, so that no question is asked when nothing is
        // selected. No is the default button: a hasty Enter deletes nothing.
        if (copy.isEmpty() ||
            QMessageBox::question(this, QStringLiteral("Supprimer la copie ?"),
                                  QStringLiteral("Supprimer la page « ") + copy +
                                      QStringLiteral(" » ? Son texte reste dans l'historique."),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No) != QMessageBox::Yes)
            return;
        emit deleteRequested(copy);
        // Deleting a QTreeWidgetItem also takes it out of its tree. showSelected() then sets the
        // text and the buttons for whatever is selected now, or for an empty list.
        delete conflictList->currentItem();
        showSelected();
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral(
        "Ces pages ont été modifiées au même endroit sur deux machines : la page garde le texte "
        "de cette machine, la copie celui de l'autre. Reportez ce qui manque, puis supprimez la "
        "copie.")));
    layout->addWidget(conflictList);
    layout->addWidget(diffView);
    layout->addWidget(buttons);
    if (conflictList->topLevelItemCount() > 0)
        conflictList->setCurrentItem(conflictList->topLevelItem(0));
    // With an empty list no current item ever changes, so the signal alone would leave the buttons
    // enabled and the view blank.
    showSelected();
}

int ConflictsDialog::conflictCount() const
{
    return conflictList->topLevelItemCount();
}

QStringList ConflictsDialog::conflictCopies(const QStringList &titles)
{
    // A copy counts only while its original is among the titles too. Given page A, a copy of A and
    // a copy of B without B, only the copy of A is returned. The result keeps the order of the
    // titles.
    const QSet<QString> present(titles.cbegin(), titles.cend());
    QStringList copies;
    for (const QString &title : titles) {
        QString original;
        if (isConflictCopy(title, &original) && present.contains(original))
            copies.append(title);
    }
    return copies;
}

QString ConflictsDialog::selectedCopy() const
{
    // No current row gives an empty string, which the callers take to mean that there is no
    // conflict to act on.
    QTreeWidgetItem *item = conflictList->currentItem();
    return item ? item->text(1) : QString();
}

void ConflictsDialog::showSelected()
{
    const QString copy = selectedCopy();
    openButton->setEnabled(!copy.isEmpty());
    deleteButton->setEnabled(!copy.isEmpty());
    if (copy.isEmpty()) {
        diffView->setPlainText(QStringLiteral("Aucun conflit."));
        return;
    }
    QString original;
    isConflictCopy(copy, &original);
    QString mine;
    QString theirs;
    store.readText(original, &mine);
    store.readText(copy, &theirs);
    // The title goes into HTML, so it is escaped: a title such as a<b would otherwise be read as
    // the start of a tag.
    diffView->setHtml(QStringLiteral("<p>Barré : seulement dans « ") + original.toHtmlEscaped() +
                      QStringLiteral(" » ; souligné : seulement dans la copie.</p>") +
                      diffToHtml(wordDiff(mine, theirs), 3));
}
