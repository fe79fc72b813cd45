#pragma once

#include "history/gitrepository.h"

#include <QDialog>
#include <QVector>

QT_BEGIN_NAMESPACE
class QPushButton;
class QTreeWidget;
QT_END_NAMESPACE

// « Pages supprimées »: the pages the history holds that are no longer in the wiki, with when
// and by whom they were removed; « Restaurer la page » brings the chosen one back with its last
// text.
class DeletedPagesDialog : public QDialog
{
    Q_OBJECT

public:
    DeletedPagesDialog(const QString &wikiDir, QWidget *parent = nullptr);
    void reload();

signals:
    void restoreRequested(QString title, QByteArray bytes);

private slots:
    void restoreSelected();

private:
    GitRepository repository;
    QString wikiDir;
    QVector<DeletedPage> pages;
    QTreeWidget *pageList;
    QPushButton *restoreButton;
};
