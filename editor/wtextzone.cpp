#include "editor/wtextzone.h"
#include "ui_wtextzone.h"

#include "editor/pagefile.h"
#include "editor/pagelimits.h"
#include "editor/pageview.h"
#include "editor/wikitohtml.h"
#include "resources/resources.h"

#include <QMessageBox>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

WTextZone::WTextZone(QWidget *parent) : QWidget(parent), ui(new Ui::WTextZone)
{
    initPluvoResources();
    ui->setupUi(this);
    ui->formatedDisplay->setOpenLinks(false);
    viewMode();
}

WTextZone::~WTextZone()
{
    if (!saved) {
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, QStringLiteral("Enregistrer ?"),
            QStringLiteral("L'onglet que vous allez fermer (") + pageTitle +
                QStringLiteral(") n'a pas été enregistré, que voulez-vous faire ?"),
            QMessageBox::Save | QMessageBox::Discard, QMessageBox::NoButton);
        if (answer == QMessageBox::Save)
            saveText();
    }
    delete ui;
}

void WTextZone::saveText()
{
    // Before a page is bound to the editor there is nothing to write.
    if (pageFile.fileName().isEmpty() || !wholePageInEditor)
        return;

    QString error;
    if (!writePage(pageDir, pageTitle, ui->plainTextEdit->document()->toPlainText(), &error)) {
        QMessageBox::warning(this, QStringLiteral("Enregistrement impossible"),
                             QStringLiteral("La page « ") + pageTitle +
                                 QStringLiteral(" » n'a pas pu être enregistrée : ") + error +
                                 QStringLiteral(".\nLe fichier garde son contenu précédent."));
        return;
    }
    saved = true;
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
    const bool read = readPage(pageDir, title, &content);
    if (!fitsEditor(content)) {
        showReadOnly(content.left(previewLength));
        return;
    }
    fillEditor(content);
    ui->formatedDisplay->showPage(content);
    saved = read;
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
