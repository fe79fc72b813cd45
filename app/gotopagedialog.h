#pragma once

#include "core/titlefinder.h"

#include <QDialog>
#include <QSet>

QT_BEGIN_NAMESPACE
class QLineEdit;
class QListWidget;
QT_END_NAMESPACE

// « Aller à la page… »: the user types part of a title, the matching titles of the wiki are
// listed best first (TitleFinder), Enter opens the selected one (the first by default). A typed
// title that no page has is offered last, as « Créer la page « … » », when it can name a page.
class GoToPageDialog : public QDialog
{
    Q_OBJECT

public:
    // The most titles listed at once.
    static constexpr int shownTitles = 50;

    explicit GoToPageDialog(const QStringList &titles, QWidget *parent = nullptr);

    // The text of the entry that offers to create the page title.
    static QString createText(const QString &title);

    // The title chosen once the dialog is accepted, empty when none matched.
    QString chosenTitle() const;

    // Asks for a title among titles; empty when cancelled or nothing matched.
    static QString choose(QWidget *parent, const QStringList &titles);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void search(const QString &typed);

    TitleFinder finder;
    QSet<QString> existing;
    QLineEdit *edit;
    QListWidget *list;
};
