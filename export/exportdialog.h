#pragma once

#include <QDialog>
#include <QString>

QT_BEGIN_NAMESPACE
namespace Ui {
class exportDialog;
}
QT_END_NAMESPACE

// The options of one HTML export, asked before the pages are written.
class exportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit exportDialog(QWidget *parent = nullptr);
    ~exportDialog() override;

    QString wikiName() const;
    QString linksPage() const;
    bool nameTitle() const;
    bool categoriesLinks() const;
    bool nameTop() const;
    bool indexLink() const;

private:
    Ui::exportDialog *ui;
};
