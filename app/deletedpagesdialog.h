#pragma once

#include "core/trash.h"
#include "history/gitrepository.h"

#include <QDialog>
#include <QVector>

QT_BEGIN_NAMESPACE
class QPushButton;
class QTreeWidget;
QT_END_NAMESPACE

// « Pages supprimées »: the pages of the wiki that are in the user's trash, and, when the
// history is on, those it holds that are no longer in the wiki, with when (and by whom) they
// were removed; « Restaurer la page » brings the chosen one back: its file from the trash, or
// its last text from the history.
class DeletedPagesDialog : public QDialog
{
    Q_OBJECT

public:
    DeletedPagesDialog(const QString &wikiDir, bool withHistory, QWidget *parent = nullptr);
    void reload();

signals:
    void restoreRequested(QString title, QByteArray bytes);
    void trashRestoreRequested(QString title, const TrashedFile &file);

private slots:
    void restoreSelected();

private:
    GitRepository repository;
    QString wikiDir;
    bool withHistory;
    QVector<TrashedFile> trashed;
    QVector<DeletedPage> pages;
    QTreeWidget *pageList;
    QPushButton *restoreButton;
};
