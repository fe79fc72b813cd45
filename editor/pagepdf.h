#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QTextDocument;
QT_END_NAMESPACE

// What writing a page as a PDF file came to: written, or the French reason why not.
struct PdfOutcome
{
    bool written = false;
    QString error;
};

// Writes the document, laid out on A4 pages, as a PDF file titled title at path. The file is
// replaced whole or not at all: a failed write leaves what was at path as it was.
PdfOutcome writePdf(const QTextDocument &document, const QString &title, const QString &path);

// Why no PDF file may be written at path, next to the pages of the wiki folder wikiDir (there
// it would become a page), or an empty text.
QString pdfPathRefusal(const QString &path, const QString &wikiDir);

// The file that the PDF of a page is offered as: its title and ".pdf", in folder, with what a
// file name cannot hold replaced.
QString defaultPdfPath(const QString &title, const QString &folder);
