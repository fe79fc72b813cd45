#include "app/editwindow.h"

#include <QtTest>
#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

class TestEditWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRun();
};

void TestEditWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Halvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Pluvo"));
    QSettings().clear();
}

void TestEditWindow::firstRun()
{
    EditWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Pluvo"));
    QCOMPARE(window.findChild<QTabWidget *>("tabWidget")->count(), 0);
    QVERIFY(!window.findChild<QTreeWidget *>("listView")->isEnabled());
}

QTEST_MAIN(TestEditWindow)
#include "tst_editwindow.moc"
