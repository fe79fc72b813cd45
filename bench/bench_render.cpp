// Speed of the markup renderer: realistic pages of 1 KB, 100 KB and 10 MB, inputs made of
// unclosed links (which must render in linear time), and cmark on Markdown of the same size.
// Sizes and rates are in MB = 10^6 bytes of UTF-8 input.

#include "core/wikitohtml.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegExp>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The accents matter for sizes: "été" is 3 characters but 5 bytes in UTF-8, so the generators
// below count encoded bytes and not characters.
const QStringList words = {
    QStringLiteral("le"),       QStringLiteral("jardin"),   QStringLiteral("été"),
    QStringLiteral("à"),        QStringLiteral("recette"),  QStringLiteral("pâte"),
    QStringLiteral("fenêtre"),  QStringLiteral("et"),       QStringLiteral("une"),
    QStringLiteral("maison"),   QStringLiteral("cœur"),     QStringLiteral("voilà"),
    QStringLiteral("des"),      QStringLiteral("notes"),    QStringLiteral("du"),
    QStringLiteral("jour"),     QStringLiteral("où"),       QStringLiteral("ça"),
    QStringLiteral("commence"), QStringLiteral("toujours"), QStringLiteral("par"),
};

// One page of wiki text: a side box, then sections with headings, prose with inline tags,
// links, labelled links and the odd rule.
QString wikiPage(int bytes, quint32 seed)
{
    // A fixed seed gives the same sequence of draws, so repeated runs of the benchmark time the
    // same text.
    QRandomGenerator random(seed);
    QString page = QStringLiteral("<b>Sommaire</b>\n[[Accueil]]\n[[Recettes]]((Nos recettes))\n"
                                  "##body##\n");
    // The byte count is kept up part by part; encoding the whole page again for each part would
    // make the generation of 10 MB quadratic.
    int size = page.toUtf8().size();
    int section = 0;
    // The page ends with the first part that reaches the target, so it is never cut inside a tag
    // or a link and may exceed the target by up to one part.
    while (size < bytes) {
        QString part;
        if (random.bounded(12) == 0)
            part += QStringLiteral("<h2>Partie %1</h2>\n").arg(++section);
        const int sentences = 1 + random.bounded(5);
        for (int s = 0; s < sentences; ++s) {
            const int count = 6 + random.bounded(12);
            for (int w = 0; w < count; ++w) {
                const QString word = words.at(random.bounded(words.size()));
                // Of 30 equally likely draws, 0 to 3 give bold, italic, a link and a labelled
                // link; the other 26 leave the word plain.
                switch (random.bounded(30)) {
                case 0:
                    part += QStringLiteral("<b>%1</b>").arg(word);
                    break;
                case 1:
                    part += QStringLiteral("<i>%1</i>").arg(word);
                    break;
                case 2:
                    part += QStringLiteral("[[Page %1]]").arg(random.bounded(500));
                    break;
                case 3:
                    part += QStringLiteral("[[Page %1]]((%2))").arg(random.bounded(500)).arg(word);
                    break;
                default:
                    part += word;
                }
                part += w + 1 < count ? QStringLiteral(" ") : QStringLiteral(". ");
            }
        }
        part += random.bounded(15) == 0 ? QStringLiteral("\n----\n") : QStringLiteral("\n\n");
        size += part.toUtf8().size();
        page += part;
    }
    return page;
}

// The same kind of page in Markdown, for cmark.
QByteArray markdownPage(int bytes, quint32 seed)
{
    // The draws have the same ranges and order as in wikiPage, so one seed gives both pages the
    // same words, headings and links. Only the point where they stop differs, because the markup
    // has other lengths and each page counts its own bytes.
    QRandomGenerator random(seed);
    QString page = QStringLiteral("**Sommaire** [Accueil](Accueil.html)\n\n");
    int size = page.toUtf8().size();
    int section = 0;
    while (size < bytes) {
        QString part;
        if (random.bounded(12) == 0)
            part += QStringLiteral("## Partie %1\n\n").arg(++section);
        const int sentences = 1 + random.bounded(5);
        for (int s = 0; s < sentences; ++s) {
            const int count = 6 + random.bounded(12);
            for (int w = 0; w < count; ++w) {
                const QString word = words.at(random.bounded(words.size()));
                switch (random.bounded(30)) {
                case 0:
                    part += QStringLiteral("**%1**").arg(word);
                    break;
                case 1:
                    part += QStringLiteral("*%1*").arg(word);
                    break;
                case 2:
                    // One arg() call fills both %1 markers, so the label and the target carry the
                    // same number.
                    part += QStringLiteral("[Page %1](Page-%1.html)").arg(random.bounded(500));
                    break;
                case 3:
                    // arg() fills the lowest marker first: the number goes to %1 and then the word
                    // to %2, as in [jardin](Page-42.html) for 42 and "jardin".
                    part += QStringLiteral("[%2](Page-%1.html)").arg(random.bounded(500)).arg(word);
                    break;
                default:
                    part += word;
                }
                // Two spaces before the newline make a hard line break in Markdown, so a sentence
                // end here costs cmark some inline work too.
                part += w + 1 < count ? QStringLiteral(" ") : QStringLiteral(".  \n");
            }
        }
        // The last sentence already ended its line, so this newline leaves a blank line that
        // closes the paragraph. The rule needs that blank line as well: "---" directly under text
        // would turn the text into a heading.
        part += random.bounded(15) == 0 ? QStringLiteral("\n---\n\n") : QStringLiteral("\n");
        size += part.toUtf8().size();
        page += part;
    }
    return page.toUtf8();
}

struct Timing
{
    double first = 0;
    // Larger than any real run, so the first std::min replaces it.
    double best = 1e30;
};

// The first and the best of several runs, in seconds, running for about minSeconds in all.
// The first run also pays for faulting in memory that the process has not used yet.
Timing timeRuns(const std::function<void()> &run, double minSeconds = 0.5, int minRuns = 3)
{
    Timing timing;
    QElapsedTimer total;
    total.start();
    // Both conditions must be met before the loop stops. With the defaults, a run of 0.4 s is made
    // 3 times (1.2 s), while a run of 1 ms is repeated for about half a second. With minSeconds 0
    // and minRuns 1 there is exactly one run.
    for (int runs = 0; runs < minRuns || total.nsecsElapsed() < minSeconds * 1e9; ++runs) {
        QElapsedTimer timer;
        timer.start();
        run();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (runs == 0)
            timing.first = seconds;
        // The minimum is kept, not the mean, because interruptions by other work can only lengthen
        // a run. The first run takes part in it too.
        timing.best = std::min(timing.best, seconds);
    }
    return timing;
}

double bestSeconds(const std::function<void()> &run, double minSeconds = 0.5, int minRuns = 3)
{
    return timeRuns(run, minSeconds, minRuns).best;
}

// A QString holds UTF-16, so its size has to be measured on an encoded copy to be comparable with
// the size of a file.
double megabytes(const QString &text)
{
    return text.toUtf8().size() / 1e6;
}

void report(const char *name, const QString &text)
{
    // Adding up the output sizes, and testing the sum after the report, gives the timed calls a
    // result that is used.
    int sink = 0;
    const Timing timing = timeRuns([&] { sink += wikiToHtml(text, QString()).size(); });
    const double mb = megabytes(text);
    // MB/s counts UTF-8 bytes and Mchar/s counts UTF-16 units, both over the best run, so accented
    // text shows a higher figure in MB/s.
    std::printf("%-22s %7.3f MB  best %9.3f ms %7.1f MB/s %7.1f Mchar/s   first run %9.3f ms\n",
                name, mb, timing.best * 1e3, mb / timing.best, text.size() / 1e6 / timing.best,
                timing.first * 1e3);
    if (sink < 0)
        std::printf("?\n");
}

// Best time of a program run on a file, its output discarded.
double processSeconds(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QTemporaryFile file;
    if (!file.open())
        return -1;
    file.write(input);
    // The child opens the file by its name, so the bytes still in the buffer must be written out
    // before it starts. The file is written once, outside the timing, and is removed when this
    // function returns.
    file.flush();
    return bestSeconds(
        [&] {
            QProcess process;
            // Without this, QProcess would read the output through a pipe into memory and the time
            // would include that work.
            process.setStandardOutputFile(QProcess::nullDevice());
            process.start(program, arguments + QStringList{file.fileName()});
            // -1 waits without a limit; the default would give up after 30 seconds. The measured
            // time thus covers start-up, reading, rendering and writing.
            process.waitForFinished(-1);
        },
        1.0);
}

// The renderer as a program, like cmark: a UTF-8 file in, the HTML for the export out.
int renderFile(const char *path)
{
    QFile in(QString::fromLocal8Bit(path));
    QFile out;
    if (!in.open(QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    out.write(
        wikiToHtml(QString::fromUtf8(in.readAll()), QStringLiteral(".html"), HrefMode::FileLink)
            .toUtf8());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Handled before QCoreApplication is built, so that the child processes started by
    // processSeconds do not spend time on it.
    if (argc == 3 && qstrcmp(argv[1], "--render") == 0)
        return renderFile(argv[2]);
    QCoreApplication app(argc, argv);

    std::printf("Realistic pages (best of repeated runs, one thread)\n");
    const QString page1k = wikiPage(1000, 1);
    const QString page100k = wikiPage(100 * 1000, 2);
    const QString page10m = wikiPage(10 * 1000 * 1000, 3);
    report("page 1 KB", page1k);
    report("page 100 KB", page100k);
    report("page 10 MB", page10m);

    const QByteArray utf8Page = page10m.toUtf8();
    int sink = 0;
    // The whole path of an export in memory: bytes to QString, rendering, and back to bytes.
    // Comparing it with the 10 MB line above shows what the conversions add.
    const double roundTrip = bestSeconds([&] {
        sink += wikiToHtml(QString::fromUtf8(utf8Page), QStringLiteral(".html"), HrefMode::FileLink)
                    .toUtf8()
                    .size();
    });
    std::printf("%-22s %7.3f MB  best %9.3f ms %7.1f MB/s (decoding, rendering for the export,"
                " encoding)\n",
                "page 10 MB from UTF-8", utf8Page.size() / 1e6, roundTrip * 1e3,
                utf8Page.size() / 1e6 / roundTrip);

    std::printf("\nUnclosed links (time must double with the size)\n");
    // Each unit opens a link that nothing closes, so a renderer that searched to the end of the
    // text at every opening would take quadratic time.
    const struct
    {
        const char *name;
        QString unit;
    } hostile[] = {
        {"\"[[\" only", QStringLiteral("[[")},
        {"\"[[mot] \" (no \"]]\")", QStringLiteral("[[mot] ")},
        {"\"[[a]]((b \" (no \"))\")", QStringLiteral("[[a]]((b ")},
    };
    for (const auto &h : hostile) {
        // Each size is twice the one before: in linear time the ms column doubles and the ns/char
        // column stays level.
        for (int kb : {250, 500, 1000}) {
            // The division rounds down to whole units: 250,000 / 7 gives 35,714 copies of "[[mot]
            // ", or 249,998 characters. The units are plain ASCII, so characters and bytes are the
            // same here.
            const QString text = h.unit.repeated(kb * 1000 / h.unit.size());
            const double seconds =
                bestSeconds([&] { sink += wikiToHtml(text, QString()).size(); }, 0.5);
            std::printf("%-26s %5.2f MB %10.3f ms %8.2f ns/char\n", h.name, kb / 1000.0,
                        seconds * 1e3, seconds * 1e9 / text.size());
        }
    }
    for (int count : {25000, 50000, 100000}) {
        const QString text(count, QLatin1Char('['));
        const double seconds =
            bestSeconds([&] { sink += wikiToHtml(text, QString()).size(); }, 0.5);
        std::printf("%-26s %5d \"[\" %9.3f ms %8.2f ns/char\n", "single brackets", count,
                    seconds * 1e3, seconds * 1e9 / text.size());
    }
    std::printf("\nFor scale, the plain-link pattern through QRegExp on \"[[\" only:\n");
    // From each "[[" the pattern runs on to the end of the text before it fails, so the time per
    // character grows with the length. That is why these texts are far shorter than those above
    // and each is run only once.
    for (int count : {2500, 5000, 10000}) {
        const QString text = QStringLiteral("[[").repeated(count / 2);
        const double seconds = bestSeconds(
            [&] {
                // replace() edits its string in place, so it works on a copy and leaves the input
                // intact.
                QString html = text;
                html.replace(QRegExp(QStringLiteral("\\[\\[([^\\]]+)\\]\\]")),
                             QStringLiteral("<a href=\"\\1\">\\1</a>"));
                sink += html.size();
            },
            0.0, 1);
        std::printf("%-26s %5d chars %8.3f ms %8.2f ns/char\n", "QRegExp", count, seconds * 1e3,
                    seconds * 1e9 / count);
    }

    std::printf("\ncmark on Markdown of the same size, both as programs run on a file, output"
                " discarded\n");
    const QString cmark = QStringLiteral("/usr/bin/cmark");
    if (!QFile::exists(cmark)) {
        std::printf("%s is missing: comparison skipped\n", qPrintable(cmark));
    } else {
        // This same executable is started again with --render, which leads to renderFile.
        const QString self = QCoreApplication::applicationFilePath();
        const QStringList render = {QStringLiteral("--render")};
        // These start-up times are also contained in the program figures below, where they weigh
        // more at 100 KB than at 10 MB.
        std::printf("start-up on an empty file: cmark %.3f ms, %s --render %.3f ms\n",
                    processSeconds(cmark, {}, QByteArray()) * 1e3,
                    qPrintable(QCoreApplication::applicationName()),
                    processSeconds(self, render, QByteArray()) * 1e3);
        for (int bytes : {100 * 1000, 10 * 1000 * 1000}) {
            const QByteArray markdown = markdownPage(bytes, 4);
            const QString wiki = wikiPage(bytes, 4);
            const double wikiMb = megabytes(wiki);
            const double markdownMb = markdown.size() / 1e6;
            // Times are kept in seconds per MB of each program's own input, since the two texts
            // differ in size. The inverse is the speed and the quotient the speed-up: 0.02 for
            // cmark and 0.01 for ours print as 50 MB/s, 100 MB/s and 2.0x.
            const double cmarkRun = processSeconds(cmark, {}, markdown) / markdownMb;
            const double oursRun = processSeconds(self, render, wiki.toUtf8()) / wikiMb;
            const double oursCall =
                bestSeconds([&] { sink += wikiToHtml(wiki, QString()).size(); }) / wikiMb;
            std::printf("%6.2f MB: cmark %7.1f MB/s; wikiToHtml as a program %7.1f MB/s (%.1fx"
                        " cmark), as a call %7.1f MB/s (%.1fx cmark)\n",
                        markdownMb, 1 / cmarkRun, 1 / oursRun, cmarkRun / oursRun, 1 / oursCall,
                        cmarkRun / oursCall);
        }
    }
    // Returning a value that depends on the sum keeps the timed results in use; the exit status is
    // 0 unless the sum is -1.
    return sink == -1;
}
