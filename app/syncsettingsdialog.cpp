/*
 * Shows three settings of one wiki as text fields and stores them again on request. The
 * constructor fills the fields from keys that Session::wikiKey() derives from the wiki's folder,
 * and save() writes the same keys. OK only accepts the dialog, so nothing reaches the settings
 * until save() is called.
 */
#include "app/syncsettingsdialog.h"

#include "app/session.h"
#include "history/gitrepository.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>

SyncSettingsDialog::SyncSettingsDialog(const QString &wikiDir, QWidget *parent)
    : QDialog(parent), wikiDir(wikiDir)
{
    setObjectName(QStringLiteral("SyncSettingsDialog"));
    setWindowTitle(QStringLiteral("Paramètres de synchronisation"));
    const QSettings settings;
    const GitAuthor defaults = GitRepository::defaultAuthor(wikiDir);
    // The address of origin is the fallback only while the key is absent. Once save() has stored
    // an empty address, the key exists and the field opens empty.
    remoteEdit =
        new QLineEdit(settings
                          .value(Session::wikiKey(wikiDir, Session::syncRemote),
                                 GitRepository::remoteUrl(wikiDir, QStringLiteral("origin")))
                          .toString());
    remoteEdit->setObjectName(QStringLiteral("remoteEdit"));
    remoteEdit->setPlaceholderText(QStringLiteral("utilisateur@serveur:wikis/carnet.git"));
    remoteEdit->setMinimumWidth(380);
    authorNameEdit =
        new QLineEdit(settings.value(Session::wikiKey(wikiDir, Session::authorName)).toString());
    authorNameEdit->setObjectName(QStringLiteral("authorNameEdit"));
    // The default is only a hint shown in an empty field: text() stays empty, so save() stores an
    // empty string and not the default name. The e-mail below works the same way.
    authorNameEdit->setPlaceholderText(defaults.name);
    authorEmailEdit =
        new QLineEdit(settings.value(Session::wikiKey(wikiDir, Session::authorEmail)).toString());
    authorEmailEdit->setObjectName(QStringLiteral("authorEmailEdit"));
    authorEmailEdit->setPlaceholderText(defaults.email);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Dépôt distant :"), remoteEdit);
    form->addRow(QStringLiteral("Auteur :"), authorNameEdit);
    form->addRow(QStringLiteral("E-mail :"), authorEmailEdit);
    auto *help = new QLabel(QStringLiteral(
        "Un chemin, file://, ssh://, utilisateur@serveur:chemin ou https://. Les mots de passe "
        "sont demandés à la synchronisation et gardés en mémoire seulement."));
    help->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(buttons);
}

void SyncSettingsDialog::save() const
{
    QSettings settings;
    // Spaces around a value are dropped, so a field holding only blanks is stored as an empty
    // string.
    settings.setValue(Session::wikiKey(wikiDir, Session::syncRemote), remoteEdit->text().trimmed());
    settings.setValue(Session::wikiKey(wikiDir, Session::authorName),
                      authorNameEdit->text().trimmed());
    settings.setValue(Session::wikiKey(wikiDir, Session::authorEmail),
                      authorEmailEdit->text().trimmed());
}
