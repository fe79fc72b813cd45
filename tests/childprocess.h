#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Child processes of the test suites: programs run to their end, this test program run again
// to play a part of its own, and a writer that keeps a FIFO from blocking a test for ever.

// What a program run to its end left.
struct ProcessRun
{
    bool finished = false; // it ended by itself in time, without a crash
    int exitCode = -1;     // when it finished
    QByteArray out;        // its standard output
    QByteArray err;        // its standard error

    // The outputs in the locale's encoding, as the programs write them.
    QString outText() const { return QString::fromLocal8Bit(out); }
    QString errText() const { return QString::fromLocal8Bit(err); }

    // How it ended and all it wrote, for the message of a failed check.
    QString diagnostics() const
    {
        return QStringLiteral("%1, code %2\n--- output\n%3--- errors\n%4")
            .arg(finished ? QStringLiteral("finished") : QStringLiteral("crashed or killed"))
            .arg(exitCode)
            .arg(outText(), errText());
    }
};

// Runs a program in the environment of the test with the variables added, and waits for its
// end: after timeout milliseconds it is killed. The process, when given, is the QProcess to
// run it with (one that prepares the child in a way of its own).
inline ProcessRun runProcess(const QString &program, const QStringList &arguments,
                             const QMap<QString, QString> &variables = {}, int timeout = 120000,
                             QProcess *process = nullptr)
{
    QProcess own;
    QProcess &child = process ? *process : own;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
    const bool done = child.waitForFinished(timeout);
    if (!done) {
        child.kill();
        child.waitForFinished();
    }
    ProcessRun run;
    run.out = child.readAllStandardOutput();
    run.err = child.readAllStandardError();
    run.finished = done && child.exitStatus() == QProcess::NormalExit;
    if (run.finished)
        run.exitCode = child.exitCode();
    return run;
}

// Runs this test program again with the variables added to its environment: its main() sees
// the variables and plays the part they name instead of running the tests. (As another user:
// OtherUser::runThisTest of otheruser.h.)
inline ProcessRun runThisTest(const QMap<QString, QString> &variables, int timeout = 300000)
{
    return runProcess(QCoreApplication::applicationFilePath(), {}, variables, timeout);
}

// A child process that, after a few seconds, opens the FIFO for writing again and again and
// writes a few bytes into it: a reader that waits on the FIFO by mistake is let go, and the
// test fails instead of hanging. It goes with the object, or with the test, or after a
// minute and a half.
class FifoWriter
{
public:
    explicit FifoWriter(const QString &path, unsigned seconds = 3)
    {
        const QByteArray name = QFile::encodeName(path);
        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid != 0)
            return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            _exit(0);
        ::sleep(seconds);
        for (int tries = 0; tries < 900; ++tries) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                (void)!::write(fd, "lu", 2);
                ::close(fd);
            }
            ::usleep(100000);
        }
        _exit(0);
    }
    ~FifoWriter() { stop(); }
    FifoWriter(const FifoWriter &) = delete;
    FifoWriter &operator=(const FifoWriter &) = delete;

    bool started() const { return pid > 0; }

    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
};
