/*
 * Shows the versions of one page in a list, and the word differences of the selected one beside
 * it. reload() fills the versions vector and one row per version in the same order, so a row
 * number is also an index into the vector; the other methods rely on that. Selecting a row or
 * changing the comparison runs showSelected(), which fetches texts through textOf() and renders
 * their differences. A restore is only asked for here: the bytes leave through restoreRequested,
 * and whoever receives it does the writing and can call reload() afterwards.
 */
#include "app/historydialog.h"

#include "core/frenchcount.h"
#include "core/pagestore.h"
#include "history/worddiff.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Deletion is tested first, so a deleted version never shows a number, whatever its sizeChange.
QString sizeChangeText(const PageVersion &version)
{
    if (version.deleted)
        return QStringLiteral("supprimée");
    if (version.sizeChange > 0)
        return QStringLiteral("+%1 octets").arg(version.sizeChange);
    // The sign is written as a typographic minus, so the number is negated first: -12 gives "−12
    // octets".
    if (version.sizeChange < 0)
        return QStringLiteral("−%1 octets").arg(-version.sizeChange);
    // French puts zero in the singular, hence "octet" without an s.
    return QStringLiteral("0 octet");
}

// The local date and time of a version, as "dd/MM/yyyy HH:mm" (with ":ss" when asked): what
// QDateTime gives, from the C library's own conversion, which QDateTime uses for the local zone
// too.
QString localTime(qint64 secs, bool withSeconds)
{
    const time_t time = time_t(secs);
    struct tm local;
    // The comparison with secs catches a time_t too narrow for the value. tm_year counts from
    // 1900, and the limit on the year keeps it within the four digits of the format.
    if (secs >= 0 && time == secs && ::localtime_r(&time, &local) && local.tm_year + 1900 < 10000) {
        char text[40];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", local.tm_mday,
                      local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min);
        if (withSeconds)
            std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text), ":%02d",
                          local.tm_sec);
        return QString::fromLatin1(text);
    }
    // Times before 1970, years from 10000 on and failed conversions are left to QDateTime, with
    // the same two formats.
    return QDateTime::fromSecsSinceEpoch(secs).toString(
        withSeconds ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Fits each column to its widest text, as resizeColumnToContents() does, measuring each
// different text once: a long history repeats its authors, machines and sizes.
void fitColumns(QTreeWidget *list)
{
    const QFontMetricsF metrics(list->font());
    // The room a style leaves on both sides of an item's text: the focus frame margin plus one
    // pixel, twice.
    const int margin =
        2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    for (int column = 0; column < list->columnCount(); ++column) {
        QSet<QString> texts;
        int widest = 0;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QString text = list->topLevelItem(row)->text(column);
            if (!texts.contains(text)) {
                texts.insert(text);
                widest = std::max(widest, qCeil(metrics.horizontalAdvance(text)));
            }
        }
        // The header's own size hint is the lower bound, so a column of short texts, or a list
        // with no rows, still shows its whole label.
        list->header()->resizeSection(
            column, std::max(widest + margin, list->header()->sectionSizeHint(column)));
    }
}

} // namespace

// Works in two passes: the first writes each time to the minute and counts how often each text
// occurs, the second rewrites with seconds those that occur more than once. Versions at 10:05:12,
// 10:05:40 and 10:07:03 give 10:05:12, 10:05:40 and 10:07. The result has the order and length of
// times. tzset() comes first because localtime_r() is not required to read the time zone setting
// itself.
QStringList versionTimeTexts(const QVector<qint64> &times)
{
    ::tzset();
    QStringList texts;
    QHash<QString, int> sharing;
    for (qint64 time : times) {
        texts << localTime(time, false);
        ++sharing[texts.last()];
    }
    for (int i = 0; i < texts.size(); ++i) {
        // The counts come from the first pass and are not updated here, so each version of a
        // shared minute gets its seconds, not just the later ones.
        if (sharing.value(texts.at(i)) > 1)
            texts[i] = localTime(times.at(i), true);
    }
    return texts;
}

HistoryDialog::HistoryDialog(const QString &wikiDir, const QString &title, QWidget *parent)
    : QDialog(parent), wikiDir(wikiDir), pageTitle(title)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(QStringLiteral("Historique de la page « ") + title + QStringLiteral(" »"));
    resize(900, 560);

    versionList = new QTreeWidget;
    versionList->setObjectName(QStringLiteral("versionList"));
    versionList->setRootIsDecorated(false);
    versionList->setHeaderLabels({QStringLiteral("Date"), QStringLiteral("Auteur"),
                                  QStringLiteral("Machine"), QStringLiteral("Taille")});
    versionList->setUniformRowHeights(true);

    compareBox = new QComboBox;
    compareBox->setObjectName(QStringLiteral("compareBox"));
    // showSelected() tests for index 0, so the previous version must stay the first entry.
    compareBox->addItem(QStringLiteral("avec la version précédente"));
    compareBox->addItem(QStringLiteral("avec le texte actuel"));
    diffView = new QTextBrowser;
    diffView->setObjectName(QStringLiteral("diffView"));
    summaryLabel = new QLabel;
    summaryLabel->setObjectName(QStringLiteral("summaryLabel"));

    auto *compareRow = new QHBoxLayout;
    compareRow->addWidget(new QLabel(QStringLiteral("Différences de la version choisie")));
    compareRow->addWidget(compareBox);
    compareRow->addStretch();
    auto *right = new QWidget;
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(compareRow);
    rightLayout->addWidget(diffView);
    rightLayout->addWidget(summaryLabel);

    auto *splitter = new QSplitter;
    splitter->addWidget(versionList);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({360, 540});

    restoreButton = new QPushButton(QStringLiteral("&Restaurer cette version"));
    restoreButton->setObjectName(QStringLiteral("restoreButton"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->addButton(restoreButton, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    layout->addWidget(buttons);

    // Connected before reload(), whose selection of the first row is what fills the difference
    // view when the dialog opens.
    connect(versionList, &QTreeWidget::currentItemChanged, this, &HistoryDialog::showSelected);
    connect(compareBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &HistoryDialog::showSelected);
    connect(restoreButton, &QPushButton::clicked, this, &HistoryDialog::restoreSelected);
    reload();
}

void HistoryDialog::reload()
{
    QString error;
    versions.clear();
    // The repository is opened on the first call and stays open for the later ones. If opening
    // fails, versions stays empty and error holds the reason shown below.
    if (repository.isOpen() || repository.open(wikiDir, false, &error))
        versions = repository.versions(pageTitle, &error);
    versionList->clear();
    QList<QTreeWidgetItem *> items;
    QVector<qint64> times;
    for (const PageVersion &version : qAsConst(versions))
        times << version.time;
    const QStringList timeTexts = versionTimeTexts(times);
    for (const PageVersion &version : qAsConst(versions)) {
        // items.size() is the number of rows built so far, hence the index of this version in
        // timeTexts.
        auto *item =
            new QTreeWidgetItem({timeTexts.at(items.size()), version.author,
                                 version.machine.isEmpty() ? QStringLiteral("—") : version.machine,
                                 sizeChangeText(version)});
        // The page had another title at the time of this version; the tooltip of the date tells
        // which.
        if (version.title != pageTitle)
            item->setToolTip(0, QStringLiteral("Titre alors : « ") + version.title +
                                    QStringLiteral(" »"));
        items.append(item);
    }
    versionList->addTopLevelItems(items);
    fitColumns(versionList);
    // An empty error separates a page without history from a history that could not be read.
    if (versions.isEmpty()) {
        diffView->setPlainText(
            error.isEmpty() ? QStringLiteral("Cette page n'a encore aucune version dans "
                                             "l'historique.")
                            : QStringLiteral("Historique illisible : ") + error + QLatin1Char('.'));
        restoreButton->setEnabled(false);
        return;
    }
    versionList->setCurrentItem(versionList->topLevelItem(0));
}

// Gives a null text for a deleted version and for an index outside the list. showSelected() counts
// on this when it asks for the version before the oldest one: all of the oldest text then appears
// as inserted. The version is read under the title it had then, which can differ from pageTitle.
QString HistoryDialog::textOf(int index) const
{
    if (index < 0 || index >= versions.size() || versions.at(index).deleted)
        return QString();
    QByteArray bytes;
    repository.readVersion(versions.at(index).commit, versions.at(index).title, &bytes, nullptr);
    return PageStore::textOfBytes(bytes);
}

void HistoryDialog::showSelected()
{
    // With no current item the index is -1, which disables the restore button and leaves the view
    // as it is.
    const int index = versionList->indexOfTopLevelItem(versionList->currentItem());
    restoreButton->setEnabled(index >= 0 && !versions.at(index).deleted);
    if (index < 0)
        return;
    const QString chosen = textOf(index);
    QString other;
    QVector<DiffPiece> pieces;
    if (compareBox->currentIndex() == 0) {
        // The next row holds the version before this one. The older text goes first into
        // wordDiff(), so that "en moins" and "en plus" follow the order of time.
        other = textOf(index + 1);
        pieces = wordDiff(other, chosen);
    } else {
        PageStore(wikiDir).readText(pageTitle, &other);
        // Here the chosen version is the older side, so the arguments change places: words added
        // since then count as inserted.
        pieces = wordDiff(chosen, other);
    }
    diffView->setHtml(diffToHtml(pieces, 3));
    int deleted = 0;
    int inserted = 0;
    countChangedWords(pieces, &deleted, &inserted);
    summaryLabel->setText(
        frenchCounted(deleted, QStringLiteral("mot"), QStringLiteral("mots"), Gender::Masculine) +
        QStringLiteral(" en moins, ") +
        frenchCounted(inserted, QStringLiteral("mot"), QStringLiteral("mots"), Gender::Masculine) +
        QStringLiteral(" en plus"));
}

// Hands over the stored bytes, not the decoded text that the view uses, so nothing is lost in a
// conversion. They are read under the version's own title but requested for pageTitle: an old
// version of a renamed page comes back under the present name.
void HistoryDialog::restoreSelected()
{
    const int index = versionList->indexOfTopLevelItem(versionList->currentItem());
    if (index < 0 || versions.at(index).deleted)
        return;
    QByteArray bytes;
    QString error;
    if (!repository.readVersion(versions.at(index).commit, versions.at(index).title, &bytes,
                                &error))
        return;
    emit restoreRequested(pageTitle, bytes);
}
