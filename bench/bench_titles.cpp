// Searches the titles of a large wiki as « Aller à la page… » does, against the floor of one
// pass over the titles (a case-insensitive QString::contains on each), in alternating pairs.
//
//   bench_titles [--titles N] [--rounds N]
#include "core/titlefinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

// Takes a copy, so sorting leaves the caller's samples in the order they were measured. It needs
// at least one value: 3, 1, 2 gives 2, and 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
static double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int titleCount = 100000;
    int rounds = 21;
    // Options go by pairs of name and value: a last name without a value is ignored, and an
    // unknown pair is skipped.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--titles"))
            titleCount = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
    }

    const QStringList words{"Église", "Saint", "Médard", "été", "rue",   "des",  "Tomates",
                            "jardin", "école", "Hôtel",  "de",  "ville", "café", "Noël"};
    // The fixed seed gives the same titles from one run to the next, so that timings can be
    // compared.
    std::mt19937 random(24);
    QStringList titles;
    for (int i = 0; i < titleCount; ++i) {
        QStringList parts;
        const int n = 1 + int(random() % 4);
        for (int w = 0; w < n; ++w)
            parts << words.at(int(random() % words.size()));
        // The index at the end keeps titles distinct even when the same words are drawn again.
        titles << parts.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::number(i);
    }

    QElapsedTimer timer;
    timer.start();
    const TitleFinder finder(titles);
    const double buildMs = timer.nsecsElapsed() / 1e6;

    std::printf("%d titles, folded in %.1f ms\n", titleCount, buildMs);
    std::printf("%-12s %12s %12s %8s\n", "typed", "floor ms", "find ms", "ratio");
    for (const QString &typed : {QStringLiteral("e"), QStringLiteral("med"),
                                 QStringLiteral("hotel de"), QStringLiteral("zzz")}) {
        std::vector<double> floor, find, ratio;
        // Being volatile, it forces the hit counts to be used, so the compiler cannot drop the
        // searches being timed.
        volatile int sink = 0;
        // Both searches run in each round, so a slowdown of the machine weighs on the two alike;
        // the ratio is taken per round, then its median.
        for (int r = 0; r < rounds; ++r) {
            timer.restart();
            int hits = 0;
            for (const QString &title : titles)
                hits += title.contains(typed, Qt::CaseInsensitive);
            floor.push_back(timer.nsecsElapsed() / 1e6);
            timer.restart();
            sink = sink + finder.find(typed, 50).size() + hits;
            find.push_back(timer.nsecsElapsed() / 1e6);
            // The lower bound of 1e-6 ms avoids a division by zero when the clock sees no time
            // pass.
            ratio.push_back(find.back() / std::max(floor.back(), 1e-6));
        }
        std::printf("%-12s %12.2f %12.2f %8.2f\n", qPrintable(typed), median(floor), median(find),
                    median(ratio));
    }
    return 0;
}
