#include "editor/wtextzone.h"
#include "ui_wtextzone.h"

#include "editor/pagefile.h"
#include "editor/pagelimits.h"
#include "editor/pageview.h"
#include "resources/resources.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMessageBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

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
    box.button(QMessageBox::Save)->setText(QStringLiteral("Remplacer le fichier"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Garder le fichier"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Save;
}

WTextZone::WTextZone(QWidget *parent) : QWidget(parent), ui(new Ui::WTextZone)
{
    initPluvoResources();
    ui->setupUi(this);
    ui->formatedDisplay->setOpenLinks(false);
    viewMode();
}

WTextZone::~WTextZone()
{
    if (hasUnsavedText() && askToSave(this, pageTitle) == QMessageBox::Save)
        saveText();
    delete ui;
}

bool WTextZone::hasUnsavedText() const
{
    return !saved && !discarded && !(unreadable && editorText().isEmpty());
}

bool WTextZone::confirmClose()
{
    if (!hasUnsavedText())
        return true;
    if (askToSave(this, pageTitle) == QMessageBox::Save) {
        saveText();
        return saved;
    }
    discarded = true;
    return true;
}

// The text as the editor holds it; the document's plain text would turn no-break spaces into
// spaces.
QString WTextZone::editorText() const
{
    QString text = ui->plainTextEdit->document()->toRawText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    return text;
}

// The editor's text is what the page file held when it was last read or written.
bool WTextZone::textIsOnDisk(const QString &text) const
{
    return saved || text == diskText;
}

void WTextZone::reloadIfChangedOnDisk()
{
    if (pageFile.fileName().isEmpty() || unreadable || !namesPageFile(pageTitle) ||
        !pageFileChanged(pageFile.fileName(), &diskStamp) || !textIsOnDisk(editorText()))
        return;
    QString text;
    PageEncoding encoding;
    PageFileStamp stamp;
    if (readPageFile(pageDir, pageTitle, &text, &encoding, &stamp, nullptr) == PageRead::Read) {
        setTitle(pageTitle);
        return;
    }
    // The file went away: the editor now holds the only copy of the text.
    saved = false;
}

bool WTextZone::confirmOverwrite()
{
    return askToReplace(this, QStringLiteral("Page modifiée ailleurs"),
                        QStringLiteral("Le fichier de la page « ") + pageTitle +
                            QStringLiteral(" » a été modifié hors de cet onglet depuis qu'il l'a "
                                           "lu ou enregistré.\nLe remplacer par le texte de "
                                           "l'onglet, ou garder le fichier et laisser ce texte "
                                           "non enregistré ?"));
}

void WTextZone::showEvent(QShowEvent *event)
{
    reloadIfChangedOnDisk();
    QWidget::showEvent(event);
}

// The window's activation reaches its visible widgets only: the page of the current tab.
bool WTextZone::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        reloadIfChangedOnDisk();
    return QWidget::event(event);
}

void WTextZone::saveText()
{
    // Before a page is bound to the editor there is nothing to write.
    if (pageFile.fileName().isEmpty() || !wholePageInEditor)
        return;

    const QString text = editorText();
    const bool onDisk = textIsOnDisk(text);
    if (!unreadable && namesPageFile(pageTitle) &&
        pageFileChanged(pageFile.fileName(), &diskStamp)) {
        // Another program changed the file: an editor without edits follows it, and one with
        // edits replaces it only if the user wishes so. A file that went away is made again.
        QString newText;
        PageEncoding encoding;
        PageFileStamp stamp;
        const PageRead now = readPageFile(pageDir, pageTitle, &newText, &encoding, &stamp, nullptr);
        if (onDisk && now == PageRead::Read) {
            setTitle(pageTitle);
            emit pageSaved(pageTitle);
            return;
        }
        if ((now == PageRead::Read || now == PageRead::Unreadable) && !confirmOverwrite())
            return;
    } else if (!unreadable && diskStamp.exists && onDisk) {
        // Nothing to write: the file keeps its exact bytes.
        saved = true;
        emit pageSaved(pageTitle);
        return;
    }
    if (unreadable) {
        if (text.isEmpty())
            return;
        if (!askToReplace(this, QStringLiteral("Remplacer la page ?"),
                          QStringLiteral("Le fichier de la page « ") + pageTitle +
                              QStringLiteral(" » existe mais n'a pas pu être lu (") + readError +
                              QStringLiteral(") : l'onglet ne montre pas son contenu.\nLe "
                                             "remplacer par le texte de l'onglet ?")))
            return;
    }

    QString error;
    const bool existed = diskStamp.exists;
    PageEncoding encoding = diskEncoding;
    PageFileStamp stamp;
    if (!writePageFile(pageDir, pageTitle, text, &encoding, &stamp, &error)) {
        QMessageBox::warning(this, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « ") + pageTitle +
                                 QStringLiteral(" » n'a pas pu être enregistrée : ") + error +
                                 QStringLiteral(".\nLe fichier garde son contenu précédent."));
        return;
    }
    const PageEncoding before = diskEncoding;
    diskText = text;
    diskEncoding = encoding;
    diskStamp = stamp;
    unreadable = false;
    saved = true;
    discarded = false;
    if (existed && encoding != before) {
        QMessageBox::information(
            this, QStringLiteral("Encodage modifié"),
            QStringLiteral("La page « ") + pageTitle + QStringLiteral(" » était enregistrée en ") +
                encodingName(before) +
                QStringLiteral(", qui ne peut pas représenter tout son texte : elle est "
                               "désormais enregistrée en ") +
                encodingName(encoding) + QStringLiteral("."));
    }
    emit pageSaved(pageTitle);
}

void WTextZone::editMode()
{
    if (!wholePageInEditor)
        return;
    ui->editButton->hide();
    ui->formatedDisplay->hide();
    ui->bar->show();
    ui->plainTextEdit->show();
    ui->plainTextEdit->setEnabled(true);
    ui->plainTextEdit->setFocus(); // typing after Ctrl+D goes into the page, not the page tree
}

void WTextZone::viewMode()
{
    saveText();
    ui->bar->hide();
    ui->plainTextEdit->hide();
    ui->plainTextEdit->setEnabled(false);
    ui->editButton->show();
    ui->formatedDisplay->show();
    showRendered(ui->plainTextEdit->toPlainText());
}

void WTextZone::textChanged()
{
    saved = false;
    discarded = false;
}

void WTextZone::linkClick(QUrl url)
{
    emit linkClicked(url);
}

void WTextZone::setTitle(QString title)
{
    pageTitle = title;
    pageFile.setFileName(pageFilePath(pageDir, title));
    if (openReadOnlyIfTooLarge())
        return;
    QString content;
    readError.clear();
    const PageRead result =
        readPageFile(pageDir, title, &content, &diskEncoding, &diskStamp, &readError);
    const bool read = result == PageRead::Read;
    unreadable = result == PageRead::Unreadable;
    diskText = content;
    discarded = false;
    if (!fitsEditor(content)) {
        showReadOnly(content.left(previewLength));
        return;
    }
    fillEditor(content);
    ui->formatedDisplay->showPage(content);
    saved = read;
    if (unreadable) {
        QMessageBox::warning(this, QStringLiteral("Lecture impossible"),
                             QStringLiteral("La page « ") + title +
                                 QStringLiteral(" » n'a pas pu être lue : ") + readError +
                                 QStringLiteral(".\nL'onglet s'ouvre vide ; son fichier ne sera "
                                                "pas remplacé sans votre accord."));
    }
}

void WTextZone::setDir(QString dir)
{
    pageDir = dir;
}

void WTextZone::showRendered(const QString &text)
{
    if (wholePageInEditor)
        ui->formatedDisplay->showPage(text);
}

// A page file too large for the editor is not read whole: only its beginning is shown.
bool WTextZone::openReadOnlyIfTooLarge()
{
    if (pageDir.isEmpty() || !namesPageFile(pageTitle) ||
        regularFileSize(pageFile.fileName()) <= maxEditedFileSize)
        return false;
    QString start;
    readPageStart(pageFile.fileName(), previewLength, &start);
    showReadOnly(start);
    return true;
}

void WTextZone::showReadOnly(const QString &start)
{
    if (fillTimer)
        fillTimer->stop();
    pendingText.clear();
    wholePageInEditor = false;
    ui->plainTextEdit->clear();
    ui->bar->hide();
    ui->plainTextEdit->hide();
    ui->plainTextEdit->setEnabled(false);
    ui->editButton->show();
    ui->editButton->setEnabled(false);
    ui->formatedDisplay->show();
    ui->formatedDisplay->showPlainText(
        QStringLiteral("Cette page est trop grande pour être modifiée dans Pluvo : elle est "
                       "ouverte en lecture seule et son fichier ne sera pas réécrit. Seul son "
                       "début est affiché, en texte brut."),
        start);
    saved = true;
}

// A large page goes into the editor in steps, so that the window keeps answering; until the
// last step, the page can be neither edited nor saved.
void WTextZone::fillEditor(const QString &text)
{
    if (fillTimer)
        fillTimer->stop();
    pendingText.clear();
    ui->plainTextEdit->setLineWrapMode(longestLineLength(text) > maxWrappedLineLength
                                           ? QPlainTextEdit::NoWrap
                                           : QPlainTextEdit::WidgetWidth);
    if (text.size() <= editorStepLength) {
        wholePageInEditor = true;
        ui->editButton->setEnabled(true);
        ui->plainTextEdit->document()->setUndoRedoEnabled(true);
        ui->plainTextEdit->setPlainText(text);
        return;
    }
    wholePageInEditor = false;
    ui->editButton->setEnabled(false);
    ui->plainTextEdit->clear();
    ui->plainTextEdit->document()->setUndoRedoEnabled(false);
    pendingText = text;
    pendingFrom = 0;
    if (!fillTimer) {
        fillTimer = new QTimer(this);
        connect(fillTimer, &QTimer::timeout, this, &WTextZone::fillEditorStep);
    }
    fillTimer->start(0);
}

void WTextZone::fillEditorStep()
{
    int end = pendingFrom + editorStepLength;
    if (end >= pendingText.size()) {
        end = pendingText.size();
    } else {
        const int lineEnd = pendingText.lastIndexOf(QLatin1Char('\n'), end);
        if (lineEnd > pendingFrom)
            end = lineEnd + 1;
    }
    QTextCursor cursor(ui->plainTextEdit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(pendingText.mid(pendingFrom, end - pendingFrom));
    pendingFrom = end;
    saved = true; // only the file's own text went into the editor
    if (pendingFrom < pendingText.size())
        return;
    fillTimer->stop();
    pendingText.clear();
    ui->plainTextEdit->document()->setUndoRedoEnabled(true);
    ui->plainTextEdit->moveCursor(QTextCursor::Start);
    wholePageInEditor = true;
    ui->editButton->setEnabled(true);
}
