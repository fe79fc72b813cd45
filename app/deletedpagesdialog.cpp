/*
 * Lists removed pages from two sources, the trash and the wiki's history, and asks for the chosen
 * one to be brought back. reload() fills the two vectors and the rows together, and
 * restoreSelected() goes from a row back to its vector by position. The dialog writes nothing
 * itself: it emits one signal for a file of the trash and another, with the page's bytes, for a
 * text of the history.
 */
#include "app/deletedpagesdialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

DeletedPagesDialog::DeletedPagesDialog(const QString &wikiDir, bool withHistory, QWidget *parent)
    : QDialog(parent), wikiDir(wikiDir), withHistory(withHistory)
{
    setObjectName(QStringLiteral("DeletedPagesDialog"));
    setWindowTitle(QStringLiteral("Pages supprimées"));
    resize(620, 400);
    pageList = new QTreeWidget;
    pageList->setObjectName(QStringLiteral("pageList"));
    pageList->setRootIsDecorated(false);
    pageList->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Supprimée le"),
                               QStringLiteral("Par"), QStringLiteral("Gardée dans")});
    pageList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    restoreButton = new QPushButton(QStringLiteral("Restaurer la page"));
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(restoreButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restoreButton, &QPushButton::clicked, this, &DeletedPagesDialog::restoreSelected);
    connect(pageList, &QTreeWidget::itemDoubleClicked, this, &DeletedPagesDialog::restoreSelected);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(
        withHistory ? QStringLiteral("Les pages retirées du wiki que la corbeille garde, ou dont "
                                     "l'historique garde le dernier texte :")
                    : QStringLiteral("Les pages de ce wiki mises à la corbeille :"));
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addWidget(pageList);
    layout->addWidget(buttons);
    reload();
}

// The rows are all of trashed, then all of pages, each in the order of its vector.
// restoreSelected() counts on this, so the tree must not be sorted and no row may be added without
// its entry.
void DeletedPagesDialog::reload()
{
    pageList->clear();
    // The trash keeps the page's own file: it comes first. The history's copy of a page that is
    // in the trash too is left out.
    trashed = trashedFrom(wikiDir);
    QSet<QString> inTrash;
    for (const TrashedFile &file : qAsConst(trashed)) {
        const QString title = QFileInfo(file.originalPath).fileName();
        inTrash.insert(title);
        pageList->addTopLevelItem(new QTreeWidgetItem(
            {title, file.deletionDate.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
             QStringLiteral("—"), QStringLiteral("la corbeille")}));
    }
    pages.clear();
    QString error;
    // Without the history the repository is never opened. Once open it stays so, and later reloads
    // reuse it; if it cannot be opened, the rows of the trash still show.
    if (withHistory && (repository.isOpen() || repository.open(wikiDir, false, &error))) {
        for (const DeletedPage &page : repository.deletedPages(&error)) {
            if (!inTrash.contains(page.title))
                pages.append(page);
        }
    }
    for (const DeletedPage &page : qAsConst(pages)) {
        // The history gives seconds since the epoch; they are turned into local time for display.
        const QDateTime when = QDateTime::fromSecsSinceEpoch(page.time).toLocalTime();
        pageList->addTopLevelItem(
            new QTreeWidgetItem({page.title, when.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                 page.author, QStringLiteral("l'historique")}));
    }
    if (pageList->topLevelItemCount() > 0)
        pageList->setCurrentItem(pageList->topLevelItem(0));
    restoreButton->setEnabled(pageList->topLevelItemCount() > 0);
}

void DeletedPagesDialog::restoreSelected()
{
    // The index is -1 when no row is current, as in an empty list.
    int index = pageList->indexOfTopLevelItem(pageList->currentItem());
    if (index < 0)
        return;
    if (index < trashed.size()) {
        emit trashRestoreRequested(QFileInfo(trashed.at(index).originalPath).fileName(),
                                   trashed.at(index));
        return;
    }
    // Past the trash rows the index is shifted into pages: with 2 files in the trash, row 3 is
    // pages[1].
    index -= trashed.size();
    QByteArray bytes;
    // The last version's bytes are read only now, for the one page chosen; if they cannot be read,
    // no signal goes out.
    if (repository.readVersion(pages.at(index).lastVersion, pages.at(index).title, &bytes, nullptr))
        emit restoreRequested(pages.at(index).title, bytes);
}
