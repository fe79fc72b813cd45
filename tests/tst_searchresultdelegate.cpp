#include "search/searchresultdelegate.h"

#include <QListWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// The sizes of the type of the document's text from position on, as it is laid out.
QList<qreal> pointSizes(QTextDocument *document, int position)
{
    QList<qreal> sizes;
    for (QTextBlock block = document->findBlock(position); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const qreal size = fragment.charFormat().font().pointSizeF();
            if (fragment.position() + fragment.length() > position && !sizes.contains(size))
                sizes.append(size);
        }
    }
    return sizes;
}

} // namespace

class TestSearchResultDelegate : public QObject
{
    Q_OBJECT

private slots:
    void excerptInTheListsFont_data()
    {
        QTest::addColumn<int>("pointSize");
        QTest::newRow("the default font") << 0;
        QTest::newRow("a large font") << 20;
    }

    void excerptInTheListsFont()
    {
        QFETCH(int, pointSize);
        QListWidget list;
        if (pointSize > 0) {
            QFont font = list.font();
            font.setPointSize(pointSize);
            list.setFont(font);
        }
        auto *delegate = new SearchResultDelegate(&list);
        list.setItemDelegate(delegate);
        auto *item = new QListWidgetItem(QStringLiteral("Tomates"), &list);
        item->setData(Qt::UserRole, QStringLiteral("Semer les <b>tomates</b> en mars."));
        list.resize(400, 300);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));

        QStyleOptionViewItem option;
        option.initFrom(&list);
        option.font = list.font();
        option.widget = &list;
        option.rect = list.visualItemRect(item);
        QTextDocument *document = delegate->document(option, list.model()->index(0, 0));
        const int excerpt = document->toPlainText().indexOf(QStringLiteral("Semer"));
        QVERIFY(excerpt > 0);
        QCOMPARE(pointSizes(document, excerpt), QList<qreal>{list.font().pointSizeF()});
    }
};

QTEST_MAIN(TestSearchResultDelegate)
#include "tst_searchresultdelegate.moc"
