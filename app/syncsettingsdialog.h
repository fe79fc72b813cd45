#pragma once

#include <QDialog>

QT_BEGIN_NAMESPACE
class QLineEdit;
QT_END_NAMESPACE

// « Paramètres de synchronisation » of one wiki: the address of its remote repository and the
// author of its commits, kept in the settings (never a password).
class SyncSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    SyncSettingsDialog(const QString &wikiDir, QWidget *parent = nullptr);
    // Writes the fields to the settings.
    void save() const;

private:
    QString wikiDir;
    QLineEdit *remoteEdit;
    QLineEdit *authorNameEdit;
    QLineEdit *authorEmailEdit;
};
