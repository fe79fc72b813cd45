// History and sync against the git command doing the same work, as the medians of alternating
// pairs (Pluvo, git, Pluvo, git...) in one run, both columns printed:
//   - the commit of one saved page in a wiki of 100,000 pages, against `git add PAGE && git
//     commit` (and what the window's thread spends on it: posting the request);
//   - a sync receiving and sending 1,000 changed pages of a 10,000-page wiki, against
//     `git pull --no-rebase && git push` on repositories of their own, alike;
//   - the history of a page with 1,000 versions: the versions read, and the dialog shown, as it
//     is and after one more version (each run adds as many versions as pairs).
//
//   bench_history [--pages N] [--sync-pages N] [--changed N] [--versions N] [--pairs N]
//                 [--dir DIR] [--only commit|sync|history]
//
// The wikis are made once under DIR (default /tmp/pluvo-bench/history) and kept between runs.
#include "app/historydialog.h"
#include "history/gitrepository.h"
#include "history/historyworker.h"
#include "history/wikisync.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Processor time of this process (all its threads), in milliseconds.
double cpuMs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool run(const QString &dir, const QStringList &arguments, QByteArray *out = nullptr)
{
    QProcess git;
    git.setWorkingDirectory(dir);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Banc"));
    environment.insert(QStringLiteral("GIT_AUTHOR_EMAIL"), QStringLiteral("banc@example.invalid"));
    environment.insert(QStringLiteral("GIT_COMMITTER_NAME"), QStringLiteral("Banc"));
    environment.insert(QStringLiteral("GIT_COMMITTER_EMAIL"),
                       QStringLiteral("banc@example.invalid"));
    git.setProcessEnvironment(environment);
    git.start(QStringLiteral("git"), arguments);
    if (!git.waitForFinished(-1) || git.exitStatus() != QProcess::NormalExit ||
        git.exitCode() != 0) {
        std::fprintf(stderr, "git %s failed in %s:\n%s\n",
                     qPrintable(arguments.join(QLatin1Char(' '))), qPrintable(dir),
                     git.readAllStandardError().constData());
        return false;
    }
    if (out)
        *out = git.readAllStandardOutput();
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QString title(int i)
{
    return QStringLiteral("Page %1").arg(i, 6, 10, QLatin1Char('0'));
}

QByteArray pageText(int i, int version)
{
    QByteArray text = "Page " + QByteArray::number(i) + "\n";
    for (int line = 0; line < 6; ++line)
        text += "Une ligne de texte du potager, numéro " + QByteArray::number(line) + ".\n";
    if (version > 0)
        text += "Version " + QByteArray::number(version) + ".\n";
    return text;
}

// A wiki of count pages with every page committed and packed, as in a repository that has
// lived a while; made once.
bool makeWiki(const QString &dir, int count)
{
    if (QFile::exists(dir + QStringLiteral("/.pluvo-bench-done")))
        return true;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i)
        writeFile(dir + QLatin1Char('/') + title(i), pageText(i, 0));
    // No automatic gc in the background: the measures would share the machine with it.
    if (!run(dir, {"init", "-q", "-b", "master"}) ||
        !run(dir, {"config", "core.autocrlf", "false"}) || !run(dir, {"config", "gc.auto", "0"}) ||
        !run(dir, {"add", "-A"}) || !run(dir, {"commit", "-q", "-m", "début"}) ||
        !run(dir, {"gc", "-q"}))
        return false;
    writeFile(dir + QStringLiteral("/.pluvo-bench-done"), "");
    run(dir, {"config", "status.showUntrackedFiles", "no"});
    return true;
}

GitAuthor benchAuthor()
{
    GitAuthor author;
    author.name = QStringLiteral("Banc");
    author.email = QStringLiteral("banc@example.invalid");
    author.machine = QStringLiteral("banc");
    return author;
}

void printPairs(const char *what, const std::vector<double> &ours, const std::vector<double> &git,
                const char *goal)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        ratios.push_back(ours[i] / git[i]);
    std::printf("  %-44s %10.1f ms\n", (QByteArray(what) + " Pluvo").constData(), median(ours));
    std::printf("  %-44s %10.1f ms\n", (QByteArray(what) + " git").constData(), median(git));
    std::printf("  median ratio of the pairs: %.2f (%s)\n", median(ratios), goal);
}

// One saved page committed in a wiki of `pages` pages.
void benchCommit(const QString &root, int pages, int pairs)
{
    const QString pluvoDir = root + QStringLiteral("/commit-%1-pluvo").arg(pages);
    const QString gitDir = root + QStringLiteral("/commit-%1-git").arg(pages);
    std::printf("commit of one saved page in a wiki of %d pages (%d alternating pairs)\n", pages,
                pairs);
    if (!makeWiki(pluvoDir, pages) || !makeWiki(gitDir, pages))
        return;
    GitRepository repository;
    QString error;
    if (!repository.open(pluvoDir, false, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return;
    }
    static int version = int(QDateTime::currentSecsSinceEpoch() % 100000);
    std::vector<double> ours;
    std::vector<double> floor;
    std::vector<double> withScan;
    std::vector<double> request;
    HistoryWorker worker;
    for (int pair = 0; pair < pairs; ++pair) {
        ++version;
        const int page = (pair * 7919) % pages;
        writeFile(pluvoDir + QLatin1Char('/') + title(page), pageText(page, version));
        ours.push_back(elapsedMs([&] {
            repository.commitPages({title(page)}, benchAuthor(),
                                   GitRepository::messageFor({title(page)}), &error);
        }));
        writeFile(gitDir + QLatin1Char('/') + title(page), pageText(page, version));
        floor.push_back(elapsedMs([&] {
            run(gitDir, {"add", title(page)});
            run(gitDir, {"commit", "-q", "-m", "Pluvo : page"});
        }));
        // What the worker then does: the scan of pages changed by other programs.
        QStringList others;
        withScan.push_back(
            elapsedMs([&] { repository.commitChanges(benchAuthor(), &others, &error); }));
        // What a save costs the window's thread: posting the request to the worker.
        request.push_back(elapsedMs([&] { worker.requestCommit(title(page)); }));
    }
    printPairs("commit of the saved page,", ours, floor, "goal: at most 1.5");
    std::printf("  %-44s %10.1f ms\n", "then the scan for other programs' changes",
                median(withScan));
    std::printf("  %-44s %10.3f ms\n", "on the window's thread (request posted)", median(request));
}

// A sync that receives `changed` pages and sends `changed` others, in wikis of `pages` pages.
void benchSync(const QString &root, int pages, int changed, int pairs)
{
    std::printf("sync receiving and sending %d changed pages of a %d-page wiki (%d pairs)\n",
                changed, pages, pairs);
    const QString seed = root + QStringLiteral("/sync-%1-seed").arg(pages);
    if (!makeWiki(seed, pages))
        return;
    // Per side: a bare remote, the machine that syncs (b) and the one whose changes it
    // receives (a).
    auto prepare = [&](const QString &side) {
        const QString base = root + QStringLiteral("/sync-%1-%2").arg(pages).arg(side);
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        run(base, {"clone", "-q", "--bare", seed, "remote.git"});
        run(base, {"clone", "-q", "remote.git", "a"});
        run(base, {"clone", "-q", "remote.git", "b"});
        return base;
    };
    const QString pluvoBase = prepare(QStringLiteral("pluvo"));
    const QString gitBase = prepare(QStringLiteral("git"));
    std::vector<double> ours;
    std::vector<double> floor;
    int round = 0;
    auto change = [&](const QString &dir, int from, int version) {
        for (int i = from; i < from + changed; ++i)
            writeFile(dir + QLatin1Char('/') + title(i % pages), pageText(i % pages, version));
        run(dir, {"add", "-A"});
        run(dir, {"commit", "-q", "-m", "modifications"});
    };
    QString error;
    for (int pair = 0; pair < pairs; ++pair) {
        ++round;
        for (const QString &base : {pluvoBase, gitBase}) {
            change(base + QStringLiteral("/a"), 0, round);
            run(base + QStringLiteral("/a"), {"push", "-q", "origin", "master"});
            change(base + QStringLiteral("/b"), pages / 2, round);
        }
        GitRepository repository;
        repository.open(pluvoBase + QStringLiteral("/b"), false, &error);
        SyncOptions options;
        options.url = pluvoBase + QStringLiteral("/remote.git");
        options.author = benchAuthor();
        SyncResult result;
        ours.push_back(elapsedMs([&] { result = syncWiki(repository, options); }));
        if (!result.ok || result.received.size() != changed || result.sent.size() != changed)
            std::fprintf(stderr, "sync: ok %d, %d received, %d sent: %s\n", int(result.ok),
                         int(result.received.size()), int(result.sent.size()),
                         qPrintable(result.error));
        const QString b = gitBase + QStringLiteral("/b");
        floor.push_back(elapsedMs([&] {
            run(b, {"pull", "-q", "--no-rebase", "--no-edit", "origin", "master"});
            run(b, {"push", "-q", "origin", "master"});
        }));
        for (const QString &base : {pluvoBase, gitBase})
            run(base + QStringLiteral("/a"),
                {"pull", "-q", "--no-rebase", "--no-edit", "origin", "master"});
    }
    printPairs("sync,", ours, floor, "goal: at most 1.5");
}

// The history of a page with `versions` versions, in a wiki of 1,000 pages where other pages
// change between them.
void benchHistory(const QString &root, int versions, int pairs)
{
    const QString dir = root + QStringLiteral("/history-%1").arg(versions);
    std::printf("history of a page with %d versions\n", versions);
    if (!QFile::exists(dir + QStringLiteral("/.pluvo-bench-versions"))) {
        if (!makeWiki(dir, 1000))
            return;
        GitRepository repository;
        QString error;
        repository.open(dir, false, &error);
        for (int v = 1; v < versions; ++v) {
            writeFile(dir + QLatin1Char('/') + title(0), pageText(0, v));
            writeFile(dir + QLatin1Char('/') + title(1 + v % 999), pageText(1 + v % 999, v));
            repository.commitPages({title(0), title(1 + v % 999)}, benchAuthor(),
                                   QStringLiteral("v"), &error);
        }
        writeFile(dir + QStringLiteral("/.pluvo-bench-versions"), "");
    }
    std::vector<double> list;
    std::vector<double> shown;
    std::vector<double> shownAfterSave;
    std::vector<double> listCpu;
    std::vector<double> shownCpu;
    int found = 0;
    // The first read of the page's history finds its blob in every commit; the next ones read
    // that from the repository's folder and look only at the commits made since.
    QDir(dir + QStringLiteral("/.git/pluvo")).removeRecursively();
    const double first = elapsedMs([&] {
        GitRepository repository;
        QString error;
        repository.open(dir, false, &error);
        found = repository.versions(title(0), &error).size();
    });
    std::printf("  %-44s %10.1f ms (%d versions)\n", "first read of the versions", first, found);
    for (int pair = 0; pair < pairs; ++pair) {
        double cpu = cpuMs();
        list.push_back(elapsedMs([&] {
            GitRepository repository;
            QString error;
            repository.open(dir, false, &error);
            found = repository.versions(title(0), &error).size();
        }));
        listCpu.push_back(cpuMs() - cpu);
        cpu = cpuMs();
        auto showDialog = [&] {
            HistoryDialog dialog(dir, title(0));
            dialog.show();
            QCoreApplication::processEvents();
            found = dialog.versionCount();
        };
        shown.push_back(elapsedMs(showDialog));
        // The usual way to the dialog: a save, then its history.
        GitRepository repository;
        QString error;
        repository.open(dir, false, &error);
        writeFile(dir + QLatin1Char('/') + title(0), pageText(0, versions + pair + 1));
        repository.commitPages({title(0)}, benchAuthor(), QStringLiteral("v"), &error);
        shownAfterSave.push_back(elapsedMs(showDialog));
    }
    std::printf("  %-44s %10.1f ms (%d versions)\n", "versions read again (open + walk)",
                median(list), found);
    std::printf("  %-44s %10.1f ms (goal: under 100)\n",
                "dialog shown with its list and first diff", median(shown));
    std::printf("  %-44s %10.1f ms (goal: under 100)\n", "the same after a new version",
                median(shownAfterSave));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int pages = 100000;
    int syncPages = 10000;
    int changed = 1000;
    int versions = 1000;
    int pairs = 5;
    QString dir = QStringLiteral("/tmp/pluvo-bench/history");
    QString only;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (name == QLatin1String("--pages"))
            pages = value.toInt();
        else if (name == QLatin1String("--sync-pages"))
            syncPages = value.toInt();
        else if (name == QLatin1String("--changed"))
            changed = value.toInt();
        else if (name == QLatin1String("--versions"))
            versions = value.toInt();
        else if (name == QLatin1String("--pairs"))
            pairs = std::max(1, value.toInt());
        else if (name == QLatin1String("--dir"))
            dir = value;
        else if (name == QLatin1String("--only"))
            only = value;
    }
    QDir().mkpath(dir);
    if (only.isEmpty() || only == QLatin1String("commit"))
        benchCommit(dir, pages, pairs);
    if (only.isEmpty() || only == QLatin1String("sync"))
        benchSync(dir, syncPages, changed, pairs);
    if (only.isEmpty() || only == QLatin1String("history"))
        benchHistory(dir, versions, pairs);
    return 0;
}
