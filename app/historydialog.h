#pragma once

#include "history/gitrepository.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

QT_BEGIN_NAMESPACE
class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;
QT_END_NAMESPACE

// The dates of the versions in the list, local time: "dd/MM/yyyy HH:mm", with the seconds
// (":ss") for the versions whose minute another version shares.
QStringList versionTimeTexts(const QVector<qint64> &times);

// « Historique de la page »: the versions of one page (date, author, machine, size change),
// the word-by-word differences of the selected one against the version before it or against
// the page's text now, and « Restaurer cette version ».
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString &wikiDir, const QString &title, QWidget *parent = nullptr);

    // Reads the versions again (after a restore).
    void reload();
    int versionCount() const { return versions.size(); }

signals:
    // The user wants this old text back as the page's new version.
    void restoreRequested(QString title, QByteArray bytes);

private slots:
    void showSelected();
    void restoreSelected();

private:
    QString textOf(int index) const;

    GitRepository repository;
    QString wikiDir;
    QString pageTitle;
    QVector<PageVersion> versions;
    QTreeWidget *versionList;
    QComboBox *compareBox;
    QTextBrowser *diffView;
    QLabel *summaryLabel;
    QPushButton *restoreButton;
};
