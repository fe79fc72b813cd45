#include "app/deletedpagesdialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

DeletedPagesDialog::DeletedPagesDialog(const QString &wikiDir, QWidget *parent)
    : QDialog(parent), wikiDir(wikiDir)
{
    setObjectName(QStringLiteral("DeletedPagesDialog"));
    setWindowTitle(QStringLiteral("Pages supprimées"));
    resize(560, 400);
    pageList = new QTreeWidget;
    pageList->setObjectName(QStringLiteral("pageList"));
    pageList->setRootIsDecorated(false);
    pageList->setHeaderLabels(
        {QStringLiteral("Page"), QStringLiteral("Supprimée le"), QStringLiteral("Par")});
    pageList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    restoreButton = new QPushButton(QStringLiteral("Restaurer la page"));
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(restoreButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restoreButton, &QPushButton::clicked, this, &DeletedPagesDialog::restoreSelected);
    connect(pageList, &QTreeWidget::itemDoubleClicked, this, &DeletedPagesDialog::restoreSelected);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Les pages retirées du wiki dont l'historique "
                                                "garde le dernier texte :")));
    layout->addWidget(pageList);
    layout->addWidget(buttons);
    reload();
}

void DeletedPagesDialog::reload()
{
    QString error;
    pages.clear();
    if (repository.isOpen() || repository.open(wikiDir, false, &error))
        pages = repository.deletedPages(&error);
    pageList->clear();
    for (const DeletedPage &page : qAsConst(pages)) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(page.time).toLocalTime();
        pageList->addTopLevelItem(new QTreeWidgetItem(
            {page.title, when.toString(QStringLiteral("dd/MM/yyyy HH:mm")), page.author}));
    }
    if (!pages.isEmpty())
        pageList->setCurrentItem(pageList->topLevelItem(0));
    restoreButton->setEnabled(!pages.isEmpty());
}

void DeletedPagesDialog::restoreSelected()
{
    const int index = pageList->indexOfTopLevelItem(pageList->currentItem());
    if (index < 0)
        return;
    QByteArray bytes;
    if (repository.readVersion(pages.at(index).lastVersion, pages.at(index).title, &bytes, nullptr))
        emit restoreRequested(pages.at(index).title, bytes);
}
