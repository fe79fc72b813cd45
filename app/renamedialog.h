#pragma once

#include "core/linkingpages.h"

#include <QDialog>
#include <QString>

#include <functional>

QT_BEGIN_NAMESPACE
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
QT_END_NAMESPACE

// « Renommer la page… »: the new title, whether to update the links, and the pages whose links
// would be rewritten, shown before anything changes. « Renommer » stays disabled while the
// title is refused, the reason shown under it.
class RenameDialog : public QDialog
{
    Q_OBJECT

public:
    using Refusal = std::function<QString(const QString &newTitle, bool updateLinks)>;

    RenameDialog(const QString &oldTitle, const Refusal &refusal, QWidget *parent = nullptr);

    QString newTitle() const;
    void setNewTitle(const QString &title);
    bool updateLinks() const;
    void setUpdateLinks(bool update);
    // The pages that link to the page; changed tells that the list is not the one shown before.
    void setLinkingPages(const LinkingPages &pages, bool changed = false);

private:
    void check();
    void showLinks();

    QString oldTitle;
    Refusal refusal;
    LinkingPages linking;
    bool listChanged = false;
    QLineEdit *titleEdit;
    QLabel *refusalLabel;
    QCheckBox *linksBox;
    QLabel *linksLabel;
    QListWidget *pagesList;
    QPushButton *renameButton;
};
