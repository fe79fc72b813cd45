#pragma once

#include <QDialog>
#include <QStringList>

QT_BEGIN_NAMESPACE
class QAbstractButton;
class QLineEdit;
class QListWidget;
QT_END_NAMESPACE

// « Nouvelle page depuis un modèle… »: the templates of the wiki in a list (the one given
// chosen, else the first), and the title of the new page.
class TemplateDialog : public QDialog
{
    Q_OBJECT

public:
    TemplateDialog(const QStringList &templates, const QString &chosen, const QString &title,
                   QWidget *parent = nullptr);

    QString chosenTemplate() const;
    QString title() const;

private:
    void followChoice();

    QListWidget *list;
    QLineEdit *edit;
    QAbstractButton *ok = nullptr;
};
