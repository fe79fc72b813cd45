/*
 * Generates the page "index" in three steps: refuse a symbolic link, get consent to overwrite a
 * text that is not exactly a generated one, then write. The page's stamp is taken before the
 * question and compared inside the write callback, so an edit made while the dialog is open is
 * kept and the write fails with a message. Both failure paths warn the user before returning, so
 * the caller need not report them again.
 */
#include "export/indexflow.h"

#include "core/wiki.h"
#include "core/wikiwrite.h"
#include "export/indexpage.h"

#include <QMessageBox>

IndexWrite writeIndexPage(QWidget *parent, Wiki &wiki)
{
    const QString title = QStringLiteral("index");
    const WikiModel &model = wiki.model();
    // The index is written into its own file, never through a link to another page.
    const QString linked = wiki.store().symbolicLinkTarget(title);
    if (!linked.isNull()) {
        QMessageBox::warning(parent, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « index » n'a pas pu être enregistrée : "
                                            "c'est un lien symbolique vers « ") +
                                 linked + QStringLiteral(" », qui n'est pas suivi."));
        return IndexWrite::Failed;
    }
    // The page as the question saw it: a page changed meanwhile is not replaced.
    PageStamp asked = wiki.store().stampOf(title);
    // Any answer but Yes declines, and No is the default button, so pressing Enter at once keeps
    // the page.
    if (indexNeedsConfirmation(wiki.store(), model) &&
        QMessageBox::question(
            parent, QStringLiteral("Remplacer la page « index » ?"),
            QStringLiteral("La page « index » existe déjà et n'a pas été générée par Pluvo : "
                           "elle a peut-être été écrite à la main.\nVoulez-vous la remplacer "
                           "par l'index généré ?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return IndexWrite::Declined;
    const QString text =
        indexPageText(model.categories.keys(), model.uncategorizedPages, model.pageFiles);
    // Set beforehand for the case where change(), told not to wait, returns without running the
    // callback: written then stays false and the warning below shows this reason.
    QString error = Wiki::busyReason();
    bool written = false;
    wiki.change(
        [&](WikiWrite &write) {
            if (write.store().changedSince(title, &asked)) {
                error = QStringLiteral("elle a changé pendant la question ; générez l'index à "
                                       "nouveau");
                return;
            }
            written = write.writeText(title, text, &error, PageStore::Links::Refuse);
        },
        Wiki::Wait::No);
    if (!written) {
        QMessageBox::warning(parent, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « index » n'a pas pu être enregistrée : ") +
                                 error + QStringLiteral("."));
        return IndexWrite::Failed;
    }
    return IndexWrite::Written;
}
