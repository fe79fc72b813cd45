/*
 * Prints the current or chosen page, or writes it to a PDF file, from two menu entries that share
 * one path: pick the page, ask where it goes, wait until its view has rendered, then pass the
 * view's document on. The dialogs and the wait run event loops of their own, during which a tab
 * can go, so the page is held by a guarded pointer and checked again after each dialog. Both
 * entries follow the current tab, enabled only while it holds a page.
 */
#include "app/pageprintactions.h"

#include "app/pagefocus.h"
#include "app/pagetabs.h"
#include "app/statusmessages.h"
#include "core/wiki.h"
#include "editor/pagepdf.h"
#include "editor/pageview.h"
#include "editor/wtextzone.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextDocument>

namespace {

// Falls back on the home folder when the system names no documents folder, or names one that does
// not exist.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() || !QDir(documents).exists() ? QDir::homePath() : documents;
}

} // namespace

PagePrintActions::PagePrintActions(QWidget *window, QMenu *wikiMenu, QTabWidget *tabs,
                                   QStatusBar *statusBar, const Wiki *wiki, const Pages &pages)
    : QObject(window), window(window), tabs(tabs), statusBar(statusBar), wiki(wiki), pages(pages)
{
    printAction = new QAction(QStringLiteral("Imprimer…"), this);
    printAction->setObjectName(QStringLiteral("actionImprimer"));
    printAction->setShortcut(QKeySequence::Print);
    printAction->setShortcutContext(Qt::WindowShortcut);
    connect(printAction, &QAction::triggered, this, &PagePrintActions::print);
    pdfAction = new QAction(QStringLiteral("Exporter la page en PDF…"), this);
    pdfAction->setObjectName(QStringLiteral("actionExporter_la_page_en_PDF"));
    connect(pdfAction, &QAction::triggered, this, &PagePrintActions::exportPdf);
    // Next to the other exports, after the generation of the index.
    const QList<QAction *> entries = wikiMenu->actions();
    // insertActions() appends when before is null, which is what happens when the index entry is
    // missing or comes last. The bound i + 1 < size keeps the look at the following entry inside
    // the list.
    QAction *before = nullptr;
    for (int i = 0; i + 1 < entries.size(); ++i) {
        if (entries.at(i)->objectName() == QLatin1String("actionGenIndex"))
            before = entries.at(i + 1);
    }
    wikiMenu->insertActions(before, {printAction, pdfAction});
    connect(tabs, &QTabWidget::currentChanged, this, &PagePrintActions::follow);
    // The signal tells only of later changes, so the state at the start is set here.
    follow();
}

void PagePrintActions::follow()
{
    const bool open = currentPage() != nullptr;
    printAction->setEnabled(open);
    pdfAction->setEnabled(open);
}

WTextZone *PagePrintActions::currentPage() const
{
    return qobject_cast<WTextZone *>(tabs->currentWidget());
}

WTextZone *PagePrintActions::chosenPage()
{
    if (!pages.tabs)
        return currentPage();
    // The leading :: reaches the free function, which this method of the same name hides.
    const QString title = ::chosenPage(pages.tree, pages.tabs);
    if (title.isEmpty())
        return nullptr;
    pages.tabs->open(title); // printed as its view shows it
    const int index = pages.tabs->indexOf(title);
    return index >= 0 ? pages.tabs->editor(index) : nullptr;
}

const QTextDocument *PagePrintActions::renderedDocument(WTextZone *page)
{
    QPointer<PageView> view = page->renderedPage();
    if (view->isRendering()) {
        // The loop ends when the page is shown or when the view is destroyed, whichever comes
        // first; without the second connection, a view that went too early would leave it running.
        // User input stays queued meanwhile.
        QEventLoop loop;
        connect(view, &PageView::pageShown, &loop, &QEventLoop::quit);
        connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The guarded pointer is null here if the view went during the loop.
    return view ? view->document() : nullptr;
}

void PagePrintActions::print()
{
    WTextZone *page = chosenPage();
    if (!page)
        return;
    // The tab may be closed while the dialog runs its event loop, and page would then dangle.
    QPointer<WTextZone> guard(page);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(page->title());
    QPrintDialog dialog(&printer, window);
    dialog.setWindowTitle(QStringLiteral("Imprimer « ") + page->title() + QStringLiteral(" »"));
    if (dialog.exec() != QDialog::Accepted || !guard)
        return;
    if (const QTextDocument *document = renderedDocument(page))
        document->print(&printer);
}

void PagePrintActions::exportPdf()
{
    WTextZone *page = chosenPage();
    if (!page)
        return;
    QPointer<WTextZone> guard(page);
    const QString title = page->title();
    QString path = defaultPdfPath(title, documentsFolder());
    // Asks again until the path is accepted or the user gives up. The check comes after the
    // dialog, so it sees the path with the default suffix added.
    for (;;) {
        QFileDialog dialog(window, QStringLiteral("Exporter la page en PDF"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Documents PDF (*.pdf)"));
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        dialog.setDirectory(QFileInfo(path).absolutePath());
        dialog.selectFile(QFileInfo(path).fileName());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !guard)
            return;
        path = dialog.selectedFiles().constFirst();
        const QString refusal = pdfPathRefusal(path, wiki->dir());
        if (refusal.isEmpty())
            break;
        QMessageBox::warning(window, QStringLiteral("Exporter la page en PDF"), refusal);
        if (!guard)
            return;
        // The next round proposes the default place again, not the refused path.
        path = defaultPdfPath(title, documentsFolder());
    }
    const QTextDocument *document = renderedDocument(page);
    if (!document)
        return;
    const PdfOutcome outcome = writePdf(*document, title, path);
    if (!outcome.written) {
        QMessageBox::warning(window, QStringLiteral("Export en PDF impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être exportée en PDF dans « ") +
                                 QDir::toNativeSeparators(path) + QStringLiteral(" » : ") +
                                 outcome.error + QLatin1Char('.'));
        return;
    }
    statusBar->showMessage(pdfMessage(title, path), statusMessageTimeout);
}
