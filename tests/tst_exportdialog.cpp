/*
 * Checks the export options dialog from the outside: widgets are looked up by object name, then
 * their place, text and state are compared with expected values. Further tests toggle check boxes,
 * type texts, press keys and read the results back through the dialog's accessors and its exec()
 * code. Where a slot has a partner ending in _data, Qt Test fills the table from that partner
 * first and then runs the slot once per row. Each test builds its own dialog, so none depends on
 * the state another left behind. Object names and French texts are therefore part of what is being
 * tested, and changing one in the dialog means changing it here.
 */
#include "export/exportdialog.h"
#include "testsettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

using Steps = QStringList;
// addColumn() and QFETCH() carry values in a QVariant, which needs the enum declared as a
// metatype. Steps needs no such line because it is only an alias of QStringList, which Qt already
// knows.
Q_DECLARE_METATYPE(QDialog::DialogCode)

class TestExportDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void widgets_data();
    void widgets();
    void dialog();
    void formLayout();
    void tabOrder();
    void defaults();
    void enabling_data();
    void enabling();
    void accessors_data();
    void accessors();
    void closing_data();
    void closing();
    void textsAreTranslatedInTheDialogContext();
};

// The search is recursive and must match both type and name, so nested widgets are found as well.
// T may be any QObject class, which lets formLayout() fetch a layout this way. A missing child
// gives null, after a warning that puts its name in the test log.
template <typename T> static T *child(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    if (!widget)
        qWarning("no child %s", name);
    return widget;
}

void TestExportDialog::initTestCase()
{
    useTestSettings();
}

// The row name doubles as the object name that widgets() looks up, so it must match the dialog
// exactly. Geometries are relative to the parent widget named in the row.
void TestExportDialog::widgets_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry"); // null: placed by the form layout
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");

    // A default QRect has zero width and height and so is null, which makes widgets() skip the
    // geometry comparison. Positions chosen by the layout can vary with fonts and style.
    const QRect byLayout;
    QTest::newRow("formLayoutWidget") << "QWidget"
                                      << "exportDialog" << QRect(10, 10, 381, 31) << "" << false;
    QTest::newRow("labelNom") << "QLabel"
                              << "formLayoutWidget" << byLayout
                              << "Nom du wiki (optionnel) :" << false;
    QTest::newRow("lineEditNom") << "QLineEdit"
                                 << "formLayoutWidget" << byLayout << "" << false;
    QTest::newRow("checkBoxNameTitle") << "QCheckBox"
                                       << "exportDialog" << QRect(10, 50, 341, 20)
                                       << "Afficher le nom du wiki dans le titre des pages" << true;
    QTest::newRow("checkBoxCategoriesLinks")
        << "QCheckBox"
        << "exportDialog" << QRect(10, 80, 341, 20)
        << "Afficher un lien vers les catégories des pages" << true;
    QTest::newRow("checkBoxNameTop") << "QCheckBox"
                                     << "exportDialog" << QRect(10, 110, 381, 20)
                                     << "Afficher le nom du wiki en haut des pages" << true;
    QTest::newRow("widget") << "QWidget"
                            << "exportDialog" << QRect(20, 130, 371, 31) << "" << false;
    // Relative to "widget", which lies at (20, 130): this box at (10, 0) therefore appears at (30,
    // 130) in the dialog.
    QTest::newRow("checkBoxIndexLink")
        << "QCheckBox"
        << "widget" << QRect(10, 0, 151, 20) << "C'est un lien vers :" << true;
    QTest::newRow("lineEditLinksPage") << "QLineEdit"
                                       << "widget" << QRect(160, 0, 211, 25) << "index" << false;
    QTest::newRow("cancelButton") << "QPushButton"
                                  << "exportDialog" << QRect(180, 170, 92, 27) << "&Annuler"
                                  << false;
    QTest::newRow("exportButton") << "QPushButton"
                                  << "exportDialog" << QRect(285, 170, 101, 27) << "&Exporter"
                                  << false;
}

void TestExportDialog::widgets()
{
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, checked);

    exportDialog dialog;
    QWidget *w = dialog.findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    // The meta-object gives the exact class, so a subclass with its own Q_OBJECT would fail here
    // even though findChild() accepts it.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QVERIFY(w->parentWidget());
    QCOMPARE(w->parentWidget()->objectName(), parentName);
    if (!geometry.isNull())
        QCOMPARE(w->geometry(), geometry);
    QVERIFY(w->isEnabled());
    // QAbstractButton covers push buttons and check boxes alike. The plain QWidget containers
    // match no branch, so the empty text in their rows is only a filler.
    if (auto *label = qobject_cast<QLabel *>(w))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        QCOMPARE(edit->text(), text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(button->text(), text);
    if (auto *box = qobject_cast<QCheckBox *>(w))
        QCOMPARE(box->isChecked(), checked);
}

void TestExportDialog::dialog()
{
    // Declared before the dialog so that it is destroyed after it. In the other order the parent
    // would delete its child, which lives on the stack, and the dialog would then be destroyed a
    // second time.
    QWidget parent;
    exportDialog dialog(&parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QCOMPARE(dialog.objectName(), QStringLiteral("exportDialog"));
    QCOMPARE(QString::fromLatin1(dialog.metaObject()->className()), QStringLiteral("exportDialog"));
    QCOMPARE(dialog.metaObject()->superClass(), &QDialog::staticMetaObject);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Options d'export"));
    QCOMPARE(dialog.size(), QSize(400, 212));
    QCOMPARE(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    QVERIFY(dialog.isModal());
    // Enter in a line edit presses the default button, which is what the Enter rows of
    // closing_data() count on.
    QVERIFY(child<QPushButton>(dialog, "exportButton")->isDefault());
    QVERIFY(!child<QPushButton>(dialog, "cancelButton")->isDefault());
}

void TestExportDialog::formLayout()
{
    exportDialog dialog;
    auto *layout = child<QFormLayout>(dialog, "formLayout");
    QVERIFY(layout);
    QCOMPARE(layout->parentWidget(), child<QWidget>(dialog, "formLayoutWidget"));
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->rowCount(), 1);
    QCOMPARE(layout->itemAt(0, QFormLayout::LabelRole)->widget(),
             child<QWidget>(dialog, "labelNom"));
    QCOMPARE(layout->itemAt(0, QFormLayout::FieldRole)->widget(),
             child<QWidget>(dialog, "lineEditNom"));
}

// Follows the focus chain from the first field and keeps only the expected names, in the order
// met. The chain also holds widgets such as the label and the containers, which are passed over.
void TestExportDialog::tabOrder()
{
    const QStringList expected = {"lineEditNom",     "checkBoxNameTitle", "checkBoxCategoriesLinks",
                                  "checkBoxNameTop", "checkBoxIndexLink", "lineEditLinksPage",
                                  "cancelButton",    "exportButton"};
    exportDialog dialog;
    QWidget *start = child<QWidget>(dialog, "lineEditNom");
    QStringList order;
    QWidget *w = start;
    // The chain is a ring and w begins at start, so the end test has to come after the first step.
    // The cap of 20 names, well above the 8 expected, ends the walk if the chain circles through
    // expected widgets without coming back to start.
    do {
        if (expected.contains(w->objectName()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start && order.size() < 20);
    QCOMPARE(order, expected);
}

void TestExportDialog::defaults()
{
    exportDialog dialog;
    // QCOMPARE treats a null and an empty QString as equal, so either would pass.
    QCOMPARE(dialog.wikiName(), QString());
    QVERIFY(dialog.wikiName().isEmpty());
    QCOMPARE(dialog.linksPage(), QStringLiteral("index"));
    QVERIFY(dialog.nameTitle());
    QVERIFY(dialog.categoriesLinks());
    QVERIFY(dialog.nameTop());
    QVERIFY(dialog.indexLink());
}

void TestExportDialog::enabling_data()
{
    // Each step toggles a check box, also one that the user could not reach (disabled).
    QTest::addColumn<Steps>("clicks");
    QTest::addColumn<bool>("widgetEnabled");
    QTest::addColumn<bool>("indexLinkEnabled");
    QTest::addColumn<bool>("linksPageEnabled");

    QTest::newRow("untouched") << Steps{} << true << true << true;
    QTest::newRow("no heading disables the link box and the page")
        << Steps{"checkBoxNameTop"} << false << false << false;
    QTest::newRow("heading back enables both")
        << Steps{"checkBoxNameTop", "checkBoxNameTop"} << true << true << true;
    QTest::newRow("no link disables only the page")
        << Steps{"checkBoxIndexLink"} << true << true << false;
    QTest::newRow("link back enables the page")
        << Steps{"checkBoxIndexLink", "checkBoxIndexLink"} << true << true << true;
    // isEnabled() is the effective state: a child of a disabled parent reads as disabled, and
    // enabling the parent again does not revive a child that was disabled itself. Here the first
    // click turns the page off, the second turns the container off and the third turns it back on,
    // leaving only the page disabled.
    QTest::newRow("page disabled by itself stays so through the heading box")
        << Steps{"checkBoxIndexLink", "checkBoxNameTop", "checkBoxNameTop"} << true << true
        << false;
    // Ticking the link box again lifts the page's own disabling, but the container is still off,
    // so all three read false. The next row adds the heading click and expects all three true.
    QTest::newRow("link back while the heading is off")
        << Steps{"checkBoxIndexLink", "checkBoxNameTop", "checkBoxIndexLink"} << false << false
        << false;
    QTest::newRow("then the heading back enables all")
        << Steps{"checkBoxIndexLink", "checkBoxNameTop", "checkBoxIndexLink", "checkBoxNameTop"}
        << true << true << true;
    QTest::newRow("the other boxes change nothing")
        << Steps{"checkBoxNameTitle", "checkBoxCategoriesLinks"} << true << true << true;
}

void TestExportDialog::enabling()
{
    QFETCH(Steps, clicks);
    QFETCH(bool, widgetEnabled);
    QFETCH(bool, indexLinkEnabled);
    QFETCH(bool, linksPageEnabled);

    exportDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const QString &name : clicks) {
        auto *box = dialog.findChild<QCheckBox *>(name);
        // setChecked() also works on a disabled box, whereas click() would do nothing there.
        box->setChecked(!box->isChecked());
    }
    QCOMPARE(child<QWidget>(dialog, "widget")->isEnabled(), widgetEnabled);
    QCOMPARE(child<QWidget>(dialog, "checkBoxIndexLink")->isEnabled(), indexLinkEnabled);
    QCOMPARE(child<QWidget>(dialog, "lineEditLinksPage")->isEnabled(), linksPageEnabled);
    QVERIFY(child<QWidget>(dialog, "lineEditNom")->isEnabled());
    QVERIFY(child<QWidget>(dialog, "exportButton")->isEnabled());
    // Disabling keeps the check states and the texts.
    QCOMPARE(dialog.nameTop(), clicks.count("checkBoxNameTop") % 2 == 0);
    QCOMPARE(dialog.indexLink(), clicks.count("checkBoxIndexLink") % 2 == 0);
    QCOMPARE(dialog.linksPage(), QStringLiteral("index"));
}

void TestExportDialog::accessors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("page");
    QTest::addColumn<Steps>("unchecked");

    QTest::newRow("texts kept untrimmed, boxes all off")
        << "  Mon wiki  "
        << " Accueil\t"
        << Steps{"checkBoxNameTitle", "checkBoxCategoriesLinks", "checkBoxNameTop",
                 "checkBoxIndexLink"};
    QTest::newRow("empty page name, heading off keeps the link state")
        << "Carnet « d'été » & <co>"
        << "" << Steps{"checkBoxNameTop"};
    QTest::newRow("only the link off") << ""
                                       << "Page # ? %" << Steps{"checkBoxIndexLink"};
}

void TestExportDialog::accessors()
{
    QFETCH(QString, name);
    QFETCH(QString, page);
    QFETCH(Steps, unchecked);

    exportDialog dialog;
    child<QLineEdit>(dialog, "lineEditNom")->setText(name);
    child<QLineEdit>(dialog, "lineEditLinksPage")->setText(page);
    for (const QString &box : unchecked)
        dialog.findChild<QCheckBox *>(box)->setChecked(false);

    QCOMPARE(dialog.wikiName(), name);
    QCOMPARE(dialog.linksPage(), page);
    // A box starts checked, so its accessor must return true unless the row lists it. With only
    // the heading box listed, indexLink() must still be true.
    QCOMPARE(dialog.nameTitle(), !unchecked.contains("checkBoxNameTitle"));
    QCOMPARE(dialog.categoriesLinks(), !unchecked.contains("checkBoxCategoriesLinks"));
    QCOMPARE(dialog.nameTop(), !unchecked.contains("checkBoxNameTop"));
    QCOMPARE(dialog.indexLink(), !unchecked.contains("checkBoxIndexLink"));
}

void TestExportDialog::closing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key"); // 0: click the target button
    QTest::addColumn<QDialog::DialogCode>("result");

    QTest::newRow("export button") << "exportButton" << 0 << QDialog::Accepted;
    QTest::newRow("cancel button") << "cancelButton" << 0 << QDialog::Rejected;
    QTest::newRow("Escape") << "lineEditNom" << int(Qt::Key_Escape) << QDialog::Rejected;
    QTest::newRow("Enter in the wiki name")
        << "lineEditNom" << int(Qt::Key_Return) << QDialog::Accepted;
    // Key_Enter is the keypad key and Key_Return the main one, so the two Enter rows cover both.
    QTest::newRow("Enter in the links page")
        << "lineEditLinksPage" << int(Qt::Key_Enter) << QDialog::Accepted;
}

void TestExportDialog::closing()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(QDialog::DialogCode, result);

    exportDialog dialog;
    bool acted = false;
    // exec() blocks in its own event loop, so the action is queued beforehand and runs once that
    // loop turns. The captured locals outlive it because exec() returns before they go out of
    // scope.
    QTimer::singleShot(0, &dialog, [&] {
        QWidget *w = dialog.findChild<QWidget *>(target);
        // Records that the action ran on an existing target while the dialog was the active modal
        // widget, so the result code alone cannot make the test pass.
        acted = w && QApplication::activeModalWidget() == &dialog;
        if (key == 0) {
            qobject_cast<QAbstractButton *>(w)->click();
        } else {
            w->setFocus();
            QTest::keyClick(w, Qt::Key(key));
        }
        // Still visible means the action did not close it. The code -1 is neither Accepted (1) nor
        // Rejected (0), so the comparison fails instead of exec() waiting forever.
        if (dialog.isVisible())
            dialog.done(-1);
    });
    QCOMPARE(dialog.exec(), int(result));
    QVERIFY(acted);
}

// Every text of the form goes through the translation system under the dialog's name.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Only the dialog's own context gets the mark. A text looked up under another context
        // stays unmarked and fails the comparisons.
        if (qstrcmp(context, "exportDialog") != 0)
            return QString();
        return QStringLiteral("T:") + QString::fromUtf8(sourceText);
    }
    // The base class counts as empty until messages are loaded, and installTranslator() returns
    // false for an empty translator.
    bool isEmpty() const override { return false; }
};

void TestExportDialog::textsAreTranslatedInTheDialogContext()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // Built while the translator is installed and read after its removal, so the marked texts must
    // have been set during construction.
    exportDialog dialog;
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("T:Options d'export"));
    QCOMPARE(child<QLabel>(dialog, "labelNom")->text(),
             QStringLiteral("T:Nom du wiki (optionnel) :"));
    QCOMPARE(child<QCheckBox>(dialog, "checkBoxCategoriesLinks")->text(),
             QStringLiteral("T:Afficher un lien vers les catégories des pages"));
    QCOMPARE(child<QCheckBox>(dialog, "checkBoxIndexLink")->text(),
             QStringLiteral("T:C'est un lien vers :"));
    // The default page name is itself translatable, so the "index" expected by defaults() holds
    // only without a translation for it.
    QCOMPARE(child<QLineEdit>(dialog, "lineEditLinksPage")->text(), QStringLiteral("T:index"));
    QCOMPARE(child<QPushButton>(dialog, "exportButton")->text(), QStringLiteral("T:&Exporter"));
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
