// libFuzzer target for the markup renderer. Besides crashes and the sanitizers' findings it
// checks that
//   - the output equals the literal reference renderer's (tests/referencerenderer.h) for
//     texts small enough for it (the reference is quadratic);
//   - rendering time stays linear: every text of 4096 characters or more is timed, and one
//     whose time per character is over 25 times the median of the recent ones is a finding.
//     The median is bounded from below by the time per character of a dense markup text
//     measured at start, so that a run of cheap texts (plain letters need no rewriting) makes
//     no finding; texts that a linear renderer finds costly stay within about 3 times that
//     bound. A suspect text is timed again, the calibration text too, and the fastest runs
//     of both decide: a pause of the process makes no finding. The long texts come from the
//     repetition of fuzztext.h (up to 32768 characters), where a renderer that rescans the
//     text from every unclosed "[[" is some hundred times slower per character.
// Header bits 2-4 (see fuzztext.h): bits 2-3 choose the link suffix, bit 4 the href mode:
// file links, or else the editor's links (the two-argument form), which are timed, and the
// verbatim links, compared with the reference as well.
//
// Environment (for trying the timing check itself):
//   PLUVO_FUZZ_TIME_FACTOR     how many times the median a text may take (default 25);
//   PLUVO_FUZZ_TIME_REFERENCE  when set, the reference renderer is the one timed, so that
//                              a quadratic input shows the check firing.

#include "core/wikitohtml.h"
#include "fuzztext.h"
#include "referencerenderer.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

// Texts up to this many characters are compared with the reference.
constexpr int referenceLimit = 2048;
// Texts from this many characters on are timed.
constexpr int timedFrom = 4096;
// The median is taken over this many recent timings, once that many are known.
constexpr size_t windowSize = 101;
constexpr size_t warmUp = 16;
// A suspect input is timed again this many times, with the calibration text in between, and
// the fastest runs of both are compared: a pause of the process makes no finding.
constexpr int retries = 7;
constexpr int calibrationLength = 16384;

using Renderer = QString (*)(const QString &, const QString &, HrefMode);

// The suffixes of the editor and the export, and two that hold markup. None holds a
// backslash: the reference, made of QString::replace calls, would read "\1" in a suffix as
// a back-reference, which the renderer rightly does not.
QString suffixOf(unsigned options)
{
    switch (options & 3u) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral(".html");
    case 2:
        return QStringLiteral("]]((");
    default:
        return QStringLiteral("[[");
    }
}

double nanosecondsPerCharacter(Renderer render, const QString &text, const QString &suffix,
                               HrefMode mode)
{
    const auto start = std::chrono::steady_clock::now();
    const QString html = render(text, suffix, mode);
    const auto end = std::chrono::steady_clock::now();
    if (html.isNull() && !text.isEmpty())
        std::abort(); // never: keeps the result alive until the clock has read
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()) /
           text.size();
}

// Keeps the time per character of the recent long texts and flags one far above them.
class LinearityWatch
{
public:
    LinearityWatch()
    {
        if (const char *value = std::getenv("PLUVO_FUZZ_TIME_FACTOR"))
            factor = std::max(2.0, std::atof(value));
        if (std::getenv("PLUVO_FUZZ_TIME_REFERENCE"))
            render = referenceWikiToHtml;
        // Dense markup, every link closed: the lower bound of the median.
        const QString line = QStringLiteral("Un mot <b>gras</b>, é [[Page]] et [[Autre]]((vu))\n"
                                            "<h2>Titre</h2>\n----\n[[x%#?]]\n\n\n");
        calibration = line.repeated(calibrationLength / line.size() + 1);
        floor = fastest(calibration, QStringLiteral(".html"), HrefMode::FileLink, 9);
    }

    void check(const QString &text, const QString &suffix, HrefMode mode)
    {
        double cost = nanosecondsPerCharacter(render, text, suffix, mode);
        if (cost > threshold(floor)) {
            cost = fastest(text, suffix, mode, retries);
            const double floorNow =
                fastest(calibration, QStringLiteral(".html"), HrefMode::FileLink, retries);
            if (cost > threshold(floorNow)) {
                fuzztext::fail(
                    "rendering time per character far above the median",
                    QByteArray("text of ") + QByteArray::number(text.size()) +
                        " characters: " + QByteArray::number(cost, 'f', 2) +
                        " ns per character; median " + QByteArray::number(median(), 'f', 2) +
                        ", floor " + QByteArray::number(floorNow, 'f', 2) + ", factor " +
                        QByteArray::number(factor) + "\ninput: " + fuzztext::printable(text, 300));
            }
        }
        if (recent.size() < windowSize) {
            recent.push_back(cost);
        } else {
            recent[next] = cost;
            next = (next + 1) % windowSize;
        }
    }

private:
    double fastest(const QString &text, const QString &suffix, HrefMode mode, int runs) const
    {
        double best = nanosecondsPerCharacter(render, text, suffix, mode);
        for (int i = 1; i < runs; ++i)
            best = std::min(best, nanosecondsPerCharacter(render, text, suffix, mode));
        return best;
    }

    double median() const
    {
        if (recent.empty())
            return 0;
        std::vector<double> sorted = recent;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        return sorted[sorted.size() / 2];
    }

    double threshold(double lowest) const
    {
        const double base = recent.size() >= warmUp ? std::max(median(), lowest) : lowest;
        return factor * base;
    }

    Renderer render = wikiToHtml;
    double factor = 25;
    QString calibration;
    double floor = 0;
    std::vector<double> recent;
    size_t next = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static LinearityWatch watch;
    const fuzztext::Input input = fuzztext::decode(data, size);
    const QString suffix = suffixOf(input.options);
    const HrefMode mode = (input.options & 4u) ? HrefMode::FileLink : HrefMode::ViewLink;

    const QString html = wikiToHtml(input.text, suffix, mode);
    if (mode == HrefMode::ViewLink && wikiToHtml(input.text, suffix) != html)
        fuzztext::fail("the two-argument wikiToHtml differs from the editor's mode",
                       fuzztext::printable(input.text));

    if (input.text.size() <= referenceLimit) {
        std::vector<HrefMode> modes{mode};
        if (mode == HrefMode::ViewLink)
            modes.push_back(HrefMode::Verbatim);
        for (HrefMode compared : modes) {
            const QString actual =
                compared == mode ? html : wikiToHtml(input.text, suffix, compared);
            const QString expected = referenceWikiToHtml(input.text, suffix, compared);
            if (actual != expected) {
                const char *modeName = compared == HrefMode::FileLink   ? "file links"
                                       : compared == HrefMode::ViewLink ? "editor links"
                                                                        : "verbatim";
                fuzztext::fail("wikiToHtml differs from the reference renderer",
                               "suffix \"" + fuzztext::printable(suffix) + "\", " + modeName +
                                   "\n   input \"" + fuzztext::printable(input.text) +
                                   "\"\n  actual \"" + fuzztext::printable(actual) +
                                   "\"\nexpected \"" + fuzztext::printable(expected) + "\"");
            }
        }
    }

    if (input.text.size() >= timedFrom)
        watch.check(input.text, suffix, mode);
    return 0;
}
