/*
 * Shows one wiki page, rendered or as plain text to edit, and turns what its document reports into
 * dialogs, signals and widget states. The plain-text widget works directly on the document's
 * QTextDocument, so typed text is in the page before any save. Loading goes through setTitle to
 * showLoadedPage; saving goes through saveText, which closing and the switch to view mode also
 * use. A large page may arrive in stages, and editing stays locked until the document says it is
 * whole. A store or wiki has to be set before a title is loaded.
 */
#include "editor/wtextzone.h"
#include "ui_wtextzone.h"

#include "core/pagelimits.h"
#include "core/wiki.h"
#include "editor/editoroptions.h"
#include "editor/findbar.h"
#include "editor/markuphighlighter.h"
#include "editor/pagedocument.h"
#include "editor/pageview.h"
#include "editor/pagezoom.h"
#include "editor/spelling.h"
#include "resources/resources.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

// A save that waits for another writer of the wiki is tried again this often; a tab that closes
// waits for it at most maxCloseWaits times.
static const int saveRetryMs = 200;
// 600 waits of 100 ms give the other writer about a minute, plus the time of the attempts
// themselves.
static const int closeWaitMs = 100;
static const int maxCloseWaits = 600;

static QMessageBox::StandardButton askToSave(QWidget *parent, const QString &title)
{
    return QMessageBox::question(
        parent, QStringLiteral("Enregistrer ?"),
        QStringLiteral("L'onglet que vous allez fermer (") + title +
            QStringLiteral(") n'a pas été enregistré, que voulez-vous faire ?"),
        QMessageBox::Save | QMessageBox::Discard, QMessageBox::NoButton);
}

// Whether to replace a page file that the editor's text does not come from.
static bool askToReplace(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Save | QMessageBox::Cancel,
                    parent);
    // The standard buttons are kept for their roles and get new labels, so the result can still be
    // compared with Save.
    box.button(QMessageBox::Save)->setText(QStringLiteral("Remplacer le fichier"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Garder le fichier"));
    // Enter keeps the file, and so does Escape, because Cancel is the box's reject button:
    // replacing takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

WTextZone::WTextZone(QWidget *parent)
    : QWidget(parent), ui(new Ui::WTextZone), page(new PageDocument(this))
{
    initPluvoResources();
    ui->setupUi(this);
    QTextDocument *document = page->textDocument();
    // QPlainTextEdit refuses a document whose layout is not a QPlainTextDocumentLayout, so this
    // has to come before setDocument.
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    ui->plainTextEdit->setDocument(document);
    ui->plainTextEdit->setPage(page);
    // The view must not load a clicked link itself: linkClick passes it on as a signal.
    ui->formatedDisplay->setOpenLinks(false);
    connect(page, &PageDocument::becameWhole, this, &WTextZone::becameWhole);
    auto *findBar = new FindBar(ui->plainTextEdit, ui->formatedDisplay, this);
    ui->verticalLayout->addWidget(findBar);
    findBar->addShortcuts(this);
    PageZoom::addKeys(this);
    PageZoom::follow(ui->plainTextEdit);
    PageZoom::follow(ui->formatedDisplay);
    EditorOptions *options = EditorOptions::instance();
    ui->plainTextEdit->setFixedFont(options->fixedFont());
    connect(options, &EditorOptions::fixedFontChanged, ui->plainTextEdit, &PageEdit::setFixedFont);
    connect(options, &EditorOptions::spellCheckChanged, this, &WTextZone::followSpellCheck);
    // viewMode starts with saveText, so the document's save() runs here before it has been given a
    // wiki, a store or a title.
    viewMode();
}

// No question here: the tab or the window that closes the editor asks first (confirmClose).
WTextZone::~WTextZone()
{
    // The form object is not a QObject and has no parent to delete it. The retry timer is a child
    // of this widget, so no retry fires once the editor is gone.
    delete ui;
}

const QString &WTextZone::title() const
{
    return page->title();
}

// Reads the modified flag alone; the discarded mark that confirmClose sets is no part of this
// method.
bool WTextZone::isSaved() const
{
    return !page->isModified();
}

bool WTextZone::hasUnsavedText() const
{
    return page->hasUnsavedText();
}

// Returns at once when nothing would be lost. After "Save" the answer is what isSaved says once
// the attempts are over, so a failed save or a refused overwrite keeps the editor open.
bool WTextZone::confirmClose()
{
    if (!hasUnsavedText())
        return true;
    if (askToSave(this, page->title()) == QMessageBox::Save) {
        saveText();
        // A save that waits for another writer of the wiki is done before the page goes; the
        // window keeps answering meanwhile.
        for (int tries = 0; saveRetry && saveRetry->isActive() && tries < maxCloseWaits; ++tries) {
            QEventLoop loop;
            QTimer::singleShot(closeWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
            // The 100 ms wait is shorter than the 200 ms retry interval, so the timer is usually
            // still running here: it is stopped and the save tried at once. If the retry already
            // ran by itself inside the loop, its result stands unless it started the timer again.
            if (saveRetry->isActive()) {
                saveRetry->stop();
                saveText();
            }
        }
        // When the waits run out the text is still unsaved, so closing is refused, and the timer
        // started by the last attempt goes on trying.
        return isSaved();
    }
    // The text stays in the document and is merely marked. A later edit or a written save takes
    // the mark back.
    page->setDiscarded(true);
    return true;
}

void WTextZone::reloadIfChangedOnDisk()
{
    if (page->reloadIfChangedOnDisk())
        showLoadedPage();
}

bool WTextZone::restoreText(const QString &text)
{
    if (page->isReadOnly())
        return false;
    // A large page goes in whole first.
    while (!page->isWhole())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // editMode does nothing while the page is not whole, which is why the loop above has to finish
    // first.
    editMode();
    page->replaceTextAsIs(text);
    QTextCursor cursor(page->textDocument());
    cursor.movePosition(QTextCursor::End);
    ui->plainTextEdit->setTextCursor(cursor);
    return true;
}

// In view mode the rendered view is returned as it stands. In edit mode it is hidden and may be
// out of date, so it is rendered again from the current text. isHidden tells the mode even in a
// background tab, where isVisible would be false in both modes.
PageView *WTextZone::renderedPage()
{
    if (!ui->plainTextEdit->isHidden() && page->isWhole())
        ui->formatedDisplay->showPage(page->text());
    return ui->formatedDisplay;
}

void WTextZone::insertFiles(const QStringList &paths)
{
    editMode();
    // Still hidden means that editMode refused, so there is no cursor at which to insert anything.
    if (ui->plainTextEdit->isHidden())
        return;
    ui->plainTextEdit->attachFiles(paths);
}

bool WTextZone::confirmOverwrite()
{
    return askToReplace(this, QStringLiteral("Page modifiée ailleurs"),
                        QStringLiteral("Le fichier de la page « ") + page->title() +
                            QStringLiteral(" » a été modifié hors de cet onglet depuis qu'il l'a "
                                           "lu ou enregistré.\nLe remplacer par le texte de "
                                           "l'onglet, ou garder le fichier et laisser ce texte "
                                           "non enregistré ?"));
}

// A page in a background tab gets no window activation, so its file is checked when the tab is
// shown, before the widget appears.
void WTextZone::showEvent(QShowEvent *event)
{
    reloadIfChangedOnDisk();
    QWidget::showEvent(event);
}

// An editor shown as a window of its own asks before it goes, as a tab does.
void WTextZone::closeEvent(QCloseEvent *event)
{
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// The window's activation reaches its visible widgets only: the page of the current tab.
bool WTextZone::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        reloadIfChangedOnDisk();
    return QWidget::event(event);
}

// Runs one save attempt and sorts its result: a waiting save starts the timer, which calls this
// method again; a refused or failed one ends without pageSaved; the others emit it. The questions
// are callbacks, asked from inside save() if it needs an answer.
void WTextZone::saveText()
{
    const QString title = page->title();
    PageDocument::Questions questions;
    questions.replaceChangedFile = [this] { return confirmOverwrite(); };
    // title is captured by reference, which holds because the callback is used while save() runs
    // and this function's locals are alive.
    questions.replaceUnreadableFile = [this, &title] {
        return askToReplace(this, QStringLiteral("Remplacer la page ?"),
                            QStringLiteral("Le fichier de la page « ") + title +
                                QStringLiteral(" » existe mais n'a pas pu être lu (") +
                                page->readError() +
                                QStringLiteral(") : l'onglet ne montre pas son contenu.\nLe "
                                               "remplacer par le texte de l'onglet ?"));
    };
    QString error;
    PageEncoding before;
    const PageDocument::Save result = page->save(questions, &error, &before);
    if (result == PageDocument::Save::Waiting) {
        if (!saveRetry) {
            saveRetry = new QTimer(this);
            saveRetry->setSingleShot(true);
            saveRetry->setInterval(saveRetryMs);
            connect(saveRetry, &QTimer::timeout, this, &WTextZone::saveText);
        }
        // A single-shot timer is already inactive when its timeout calls this slot, so each retry
        // that must wait again emits the signal again. It is left out when a save is asked for
        // while a retry is still pending.
        if (!saveRetry->isActive())
            emit saveWaiting(title);
        // On a running timer, start() begins the interval anew: the next attempt comes 200 ms
        // after the latest one.
        saveRetry->start();
        return;
    }
    // A final result cancels the pending retry. This precedes the message boxes below, whose event
    // loops would otherwise let the timer call saveText again.
    if (saveRetry)
        saveRetry->stop();
    switch (result) {
    // Waiting has returned above; it is listed so that the switch names it too.
    case PageDocument::Save::Waiting:
    case PageDocument::Save::NotSaveable:
    case PageDocument::Save::Kept:
        return;
    case PageDocument::Save::Failed:
        QMessageBox::warning(this, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être enregistrée : ") + error +
                                 QStringLiteral(".\nLe fichier garde son contenu précédent."));
        return;
    case PageDocument::Save::Reloaded:
        // Loads the page again under its own title, which also brings both widgets up to date.
        setTitle(title);
        break;
    case PageDocument::Save::Unchanged:
        break;
    case PageDocument::Save::Written:
        page->setDiscarded(false);
        // before was filled in by save(), so a difference means that this very save changed the
        // encoding of the file.
        if (page->encoding() != before) {
            QMessageBox::information(
                this, QStringLiteral("Encodage modifié"),
                QStringLiteral("La page « ") + title + QStringLiteral(" » était enregistrée en ") +
                    encodingName(before) +
                    QStringLiteral(", qui ne peut pas représenter tout son texte : elle est "
                                   "désormais enregistrée en ") +
                    encodingName(page->encoding()) + QStringLiteral("."));
        }
        break;
    }
    emit pageSaved(title);
}

void WTextZone::editMode()
{
    if (!page->isWhole())
        return;
    ui->editButton->hide();
    ui->formatedDisplay->hide();
    ui->bar->show();
    // The markup is coloured from the first edit on: pages only read never pay for it.
    if (!highlighter) {
        highlighter = new MarkupHighlighter(this);
        // Must follow the creation, since followSpellCheck does nothing without a highlighter, and
        // comes before attach so that the spelling choice is already made when colouring begins.
        followSpellCheck(EditorOptions::instance()->spellCheck());
        highlighter->attach(page->textDocument());
        ui->plainTextEdit->setHighlighter(highlighter);
    }
    ui->plainTextEdit->show();
    // viewMode disabled the widget, and a disabled widget cannot take the focus asked for next.
    ui->plainTextEdit->setEnabled(true);
    ui->plainTextEdit->setFocus(); // typing after Ctrl+D goes into the page, not the page tree
}

// Switches whatever the save gave: after a failed or waiting one the text is still in the
// document, and the view shows that text rather than the file's. While a large page is incomplete
// the view keeps what showLoadedPage put there.
void WTextZone::viewMode()
{
    saveText();
    ui->bar->hide();
    ui->plainTextEdit->hide();
    ui->plainTextEdit->setEnabled(false);
    ui->editButton->show();
    ui->formatedDisplay->show();
    if (page->isWhole())
        ui->formatedDisplay->showPage(page->text());
}

// A null speller turns the check off, either by option or because the French one is unavailable. A
// change made before the first edit is not lost, as editMode reads the option when it creates the
// highlighter.
void WTextZone::followSpellCheck(bool on)
{
    if (highlighter)
        highlighter->setSpelling(on && Spelling::french()->isAvailable() ? Spelling::french()
                                                                         : nullptr);
}

void WTextZone::textChanged()
{
    page->markEdited();
    // Text typed after a "discard" answer is new work, so the closing question has to be possible
    // again.
    page->setDiscarded(false);
}

void WTextZone::linkClick(QUrl url)
{
    emit linkClicked(url);
}

void WTextZone::setTitle(QString title)
{
    const PageRead result = page->load(title);
    // The page is shown before the warning, so the modal box does not hold back the display.
    showLoadedPage();
    if (result == PageRead::Unreadable && !page->isReadOnly()) {
        QMessageBox::warning(this, QStringLiteral("Lecture impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être lue : ") + page->readError() +
                                 QStringLiteral(".\nL'onglet s'ouvre vide ; son fichier ne sera "
                                                "pas remplacé sans votre accord."));
    }
}

// wiki must not be null: its store is read here for the view.
void WTextZone::setWiki(Wiki *wiki)
{
    page->setWiki(wiki);
    ui->formatedDisplay->setStore(wiki->store());
}

// Without unsaved text the page is simply read again under the new title. Otherwise loading would
// replace the user's text, so the document just changes its title.
void WTextZone::followRename(const QString &newTitle)
{
    if (!hasUnsavedText()) {
        setTitle(newTitle);
        return;
    }
    page->retitle(newTitle);
}

// Document and view get stores on the same folder; setting one alone would make them look in
// different places.
void WTextZone::setDir(QString dir)
{
    page->setStore(PageStore(dir));
    ui->formatedDisplay->setStore(PageStore(dir));
}

// Shows the page that the document just read: rendered, or its start read-only.
void WTextZone::showLoadedPage()
{
    if (page->isReadOnly()) {
        showReadOnly(page->readOnlyStart());
        return;
    }
    // One line over the limit turns wrapping off for the whole page; a longest line exactly at the
    // limit still wraps.
    ui->plainTextEdit->setLineWrapMode(page->longestLine() > maxWrappedLineLength
                                           ? QPlainTextEdit::NoWrap
                                           : QPlainTextEdit::WidgetWidth);
    ui->editButton->setEnabled(page->isWhole());
    // Until a large page is whole in the editor, nothing can be typed into it.
    ui->plainTextEdit->setReadOnly(!page->isWhole());
    if (page->isWhole())
        ui->plainTextEdit->moveCursor(QTextCursor::Start);
    // Uses the text read from the file, because the editor's document may not hold all of a large
    // page yet.
    ui->formatedDisplay->showPage(page->fileText());
}

void WTextZone::showReadOnly(const QString &start)
{
    ui->bar->hide();
    ui->plainTextEdit->hide();
    ui->plainTextEdit->setEnabled(false);
    ui->editButton->show();
    // The button stays visible but dead. Loading an editable page into this editor enables it
    // again in showLoadedPage.
    ui->editButton->setEnabled(false);
    ui->formatedDisplay->show();
    ui->formatedDisplay->showPlainText(
        QStringLiteral("Cette page est trop grande pour être modifiée dans Pluvo : elle est "
                       "ouverte en lecture seule et son fichier ne sera pas réécrit. Seul son "
                       "début est affiché, en texte brut."),
        start);
}

// Lifts the locks that showLoadedPage set on a large page. Nothing is rendered again, as the view
// already shows the file's text.
void WTextZone::becameWhole()
{
    ui->plainTextEdit->setReadOnly(false);
    ui->plainTextEdit->moveCursor(QTextCursor::Start);
    ui->editButton->setEnabled(true);
}
