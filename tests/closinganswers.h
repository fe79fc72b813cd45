#pragma once

#include "modalanswerer.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QString>

// The questions and warnings of saving and closing pages, as ModalAnswerer records them
// ("title|text"), and the answers that the suites give them.

inline QString closingQuestion(const QString &title)
{
    return QStringLiteral("Enregistrer ?|L'onglet que vous allez fermer (") + title +
           QStringLiteral(") n'a pas été enregistré, que voulez-vous faire ?");
}

inline QString saveFailure(const QString &title, const QString &reason)
{
    return QStringLiteral("Enregistrement impossible|La page « ") + title +
           QStringLiteral(" » n'a pas pu être enregistrée : ") + reason +
           QStringLiteral(".\nLe fichier garde son contenu précédent.");
}

inline QString readFailure(const QString &title, const QString &reason)
{
    return QStringLiteral("Lecture impossible|La page « ") + title +
           QStringLiteral(" » n'a pas pu être lue : ") + reason +
           QStringLiteral(".\nL'onglet s'ouvre vide ; son fichier ne sera pas remplacé sans "
                          "votre accord.");
}

inline QString changedElsewhereQuestion(const QString &title)
{
    return QStringLiteral("Page modifiée ailleurs|Le fichier de la page « ") + title +
           QStringLiteral(" » a été modifié hors de cet onglet depuis qu'il l'a lu ou "
                          "enregistré.\nLe remplacer par le texte de l'onglet, ou garder le "
                          "fichier et laisser ce texte non enregistré ?");
}

// Answers whatever comes: the export options are accepted, the question about an unsaved
// page gets Save or Discard, other boxes their Ok. The progress of an export is left alone.
inline void answerAnything(QWidget *w, bool saveUnsaved)
{
    if (qobject_cast<QProgressDialog *>(w))
        return;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        for (QMessageBox::StandardButton button :
             {saveUnsaved ? QMessageBox::Save : QMessageBox::Discard, QMessageBox::Ok}) {
            if (QAbstractButton *b = box->button(button)) {
                b->click();
                return;
            }
        }
        box->reject();
        return;
    }
    if (w->inherits("exportDialog")) {
        w->findChild<QPushButton *>(QStringLiteral("exportButton"))->click();
        return;
    }
    if (auto *dialog = qobject_cast<QDialog *>(w))
        dialog->reject();
}

// The closing question of an unsaved page gets Discard; a box without that button is rejected.
inline void discardUnsaved(QWidget *w)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    if (!box)
        return;
    if (QAbstractButton *discard = box->button(QMessageBox::Discard))
        discard->click();
    else
        box->reject();
}
