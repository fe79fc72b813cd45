#pragma once

#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QCloseEvent;
class QTreeWidgetItem;

namespace Ui {
class EditWindow;
}
QT_END_NAMESPACE

class SearchPanel;

class EditWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit EditWindow(QWidget *parent = nullptr);
    ~EditWindow() override;

public slots:
    void addTab(QWidget *widget, QString title);
    void closeTab(int id);
    void openPage(QTreeWidgetItem *item);
    void openPage(QString title);
    void openPage(QUrl url);
    void createPage();
    void about();
    void aboutQt();
    void openWiki();
    void openWiki(QString path);
    void exportWiki();
    void exportWiki(QString destination);
    void pageSaved(QString title);
    void dispTree();
    void generateIndex();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::EditWindow *ui;
    QStringList pageFiles;
    QStringList openPages;
    QMap<QString, QStringList> categories;
    QMap<QString, QStringList> pageCategories;
    QStringList uncategorizedPages;
    QString wikiDir;
    // Lets the refresh after a save skip the pages it does not touch (see WikiModel).
    bool everyPageHasEntry = false;
    SearchPanel *searchPanel;

    friend class EditWindowInspector;
};
