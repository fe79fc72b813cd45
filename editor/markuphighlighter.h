#pragma once

#include <QColor>
#include <QSyntaxHighlighter>

#include <limits>
#include <vector>

QT_BEGIN_NAMESPACE
class QTimer;
QT_END_NAMESPACE

class Spelling;

// What a character of a line of page text is to the renderer.
enum class MarkupKind : unsigned char
{
    Text,       // plain text
    LinkMarkup, // the "[[", "]]", "((" and "))" of a link
    LinkTarget, // the page a link leads to
    LinkLabel,  // the text a labelled link shows
    Tag,        // an HTML tag
    Entity,     // an HTML entity such as &eacute; or &#233;
    Rule,       // a line of "----" between two line breaks
    BodyMarker, // the "##body##" line that ends the side box
    Heading,    // the text between <h1>..<h6> and its closing tag
};

// One line of page text with what comes before and after it.
struct MarkupLine
{
    // What the previous line left: see MarkupHighlighter::State. 0 for the first line.
    int state = 0;
    bool first = true;           // no line break before it
    bool last = true;            // no line break after it
    bool nextIsRuleLine = false; // the next line is "----" with a line break after it
};

// The kind of every character of the line, and the state it leaves to the next line.
std::vector<MarkupKind> markupKinds(const QString &text, const MarkupLine &line, int *stateAfter);

// Colours the markup of a page in the plain text editor: links, their targets and labels, tags,
// entities, headings, rules and the side box marker, as the renderer reads them line by line.
// With spelling on, the misspelled words of the text that shows (plain text, labels, headings)
// are underlined. Only the blocks' userState is used: their user data belongs to PageDocument.
class MarkupHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // The char format properties that tell, at a position, its MarkupKind and whether it is a
    // misspelled word.
    static constexpr int KindProperty = QTextFormat::UserProperty + 1;
    static constexpr int MisspelledProperty = QTextFormat::UserProperty + 2;

    // The bits of a block's state.
    enum State
    {
        RuleLine = 1,  // the line is a rule: its line break belongs to it
        BodySeen = 2,  // the side box marker came at or before this line
        InHeading = 4, // a heading is open at the end of the line
        Pending = 8,   // not coloured yet: a long page is coloured in steps
    };

    // How much of a page is coloured at once: a longer one is coloured in steps of about this
    // many characters, between which the window goes on.
    static constexpr int stepLength = 32 * 1024;

    // Colours nothing until attach().
    explicit MarkupHighlighter(QObject *parent);

    // Colours the document, at once when it is short, else in steps from its start.
    void attach(QTextDocument *document);
    // Whether every line is coloured.
    bool isComplete() const;

    // Underlines the misspelled words through spelling (none: no spelling check).
    void setSpelling(Spelling *spelling);
    Spelling *spelling() const { return speller; }

    // The format of a kind of markup on a text background (the palette's when the highlighter
    // is made): its colour reads well on it.
    static QTextCharFormat formatOf(MarkupKind kind, const QColor &background = Qt::white);

protected:
    void highlightBlock(const QString &text) override;

private:
    void underlineMisspelled(const QString &text, const std::vector<MarkupKind> &kinds);
    void recolour();
    void nextStep();

    // Lines that begin at or after this position wait for a later step.
    int colouredEnd = std::numeric_limits<int>::max();
    QTimer *steps;

    Spelling *speller = nullptr;
    QTextCharFormat formats[9];
};
