#pragma once

#include <QDialog>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QPushButton;
class QTextBrowser;
class QTreeWidget;
QT_END_NAMESPACE

class PageStore;

// « Conflits »: each page whose text a sync kept beside the other machine's copy, « Titre (conflit
// AAAA-MM-JJ machine) », with the words that differ between the two. The pair stays listed until
// the copy is deleted.
class ConflictsDialog : public QDialog
{
    Q_OBJECT

public:
    ConflictsDialog(const PageStore &store, const QStringList &pageFiles,
                    QWidget *parent = nullptr);
    int conflictCount() const;

    // The conflict copies among the titles.
    static QStringList conflictCopies(const QStringList &titles);

signals:
    // Open these pages in tabs.
    void openRequested(QStringList titles);
    // Delete this conflict copy.
    void deleteRequested(QString title);

private slots:
    void showSelected();

private:
    QString selectedCopy() const;

    const PageStore &store;
    QTreeWidget *conflictList;
    QTextBrowser *diffView;
    QPushButton *openButton;
    QPushButton *deleteButton;
};
