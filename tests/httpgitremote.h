/*
 * Answers HTTP requests one at a time on a thread of its own, so the caller may block in a sync
 * while the peer works. That thread reads a whole request, compares its Authorization header, then
 * either refuses it or passes it to a new backend process and turns the CGI output into an HTTP
 * response. The port, the counters and the stop flag are atomics because both threads use them.
 * Construction waits for the listening attempt, and destruction joins the thread.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>

// The bare repositories under a folder served over HTTP on the loopback, behind a user name
// and password (Basic authentication), by `git http-backend` as the CGI program: the peer of
// a sync over http://. Each request gets its own connection, closed after the answer.
class HttpGitRemote
{
public:
    HttpGitRemote(const QString &root, const QByteArray &user, const QByteArray &password)
        : root(root), user(user), expected("Basic " + (user + ':' + password).toBase64())
    {
        // Started in the body, not the initialiser list: serve() uses members declared after the
        // thread, which must be initialised first.
        thread.reset(QThread::create([this] { serve(); }));
        thread->start();
        // Blocks until serve() has tried to listen, so port() and url() are settled once the
        // constructor returns.
        started.acquire();
    }
    ~HttpGitRemote()
    {
        // Must precede the wait, or the loop would never end. An idle loop notices within about 50
        // ms; a request in progress is finished first.
        stopping = true;
        thread->wait();
    }

    // 0 when the loopback could not be listened on.
    int port() const { return listening; }
    QString url(const QString &repository) const
    {
        // Carries no user name or password: the client has to supply them separately.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(listening).arg(repository);
    }
    // Requests answered « 401 » (no or wrong password), and requests served.
    int refused() const { return refusals; }
    int served() const { return answered; }

private:
    void serve()
    {
        // Created here rather than as a member, so the server and its sockets belong to the thread
        // that waits on them.
        QTcpServer server;
        // Port 0 lets the system pick a free one.
        if (server.listen(QHostAddress::LocalHost, 0))
            listening = server.serverPort();
        // Released after a failed listen too, otherwise the constructor would hang.
        started.release();
        while (!stopping && listening) {
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            answer(*socket);
            socket->disconnectFromHost();
            // The disconnect may already be complete, and Qt warns when asked to wait on an
            // unconnected socket.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(2000);
        }
    }

    // The body of a chunked request once it is complete.
    static bool dechunk(const QByteArray &raw, QByteArray *body)
    {
        // Each call decodes again from the start, so what an incomplete attempt left is dropped.
        // For "5\r\nhello\r\n0\r\n\r\n", the first chunk moves at from 0 to 3 to 10, and the last
        // size line to 13; 15 bytes complete the body.
        body->clear();
        int at = 0;
        for (;;) {
            const int end = raw.indexOf("\r\n", at);
            if (end < 0)
                return false;
            bool ok = false;
            // The size is hexadecimal and may be followed by an extension: "1a;x=y" gives 26.
            const int size = raw.mid(at, end - at).split(';').first().trimmed().toInt(&ok, 16);
            if (!ok)
                return false;
            at = end + 2;
            if (size == 0)
                return raw.size() >= at + 2;
            if (raw.size() < at + size + 2)
                return false;
            *body += raw.mid(at, size);
            at += size + 2;
        }
    }

    void answer(QTcpSocket &socket)
    {
        QByteArray data;
        while (!data.contains("\r\n\r\n")) {
            if (!socket.waitForReadyRead(5000))
                return;
            data += socket.readAll();
        }
        const int headEnd = data.indexOf("\r\n\r\n");
        const QList<QByteArray> lines = data.left(headEnd).split('\n');
        // The last read may have brought the start of the body along with the headers.
        QByteArray raw = data.mid(headEnd + 4);
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        if (request.size() < 2)
            return;
        QHash<QByteArray, QByteArray> headers;
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // Names are lowercased because HTTP ignores their case; the lookups below use
            // lowercase.
            if (colon > 0)
                headers.insert(lines[i].left(colon).trimmed().toLower(),
                               lines[i].mid(colon + 1).trimmed());
        }
        // The body is read even if the request will be refused: closing a socket with unread data
        // can reset the connection and lose the answer.
        QByteArray body;
        if (headers.value("transfer-encoding").toLower() == "chunked") {
            while (!dechunk(raw, &body)) {
                if (!socket.waitForReadyRead(5000))
                    return;
                raw += socket.readAll();
            }
        } else {
            const int length = headers.value("content-length", "0").toInt();
            while (raw.size() < length) {
                if (!socket.waitForReadyRead(5000))
                    return;
                raw += socket.readAll();
            }
            body = raw.left(length);
        }

        QByteArray reply;
        if (headers.value("authorization") != expected) {
            ++refusals;
            reply = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"wiki\"\r\n"
                    "Content-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            ++answered;
            reply = runBackend(request[0], request[1], headers, body);
        }
        socket.write(reply);
        // Without an event loop, write() only fills a buffer; this drains it before serve()
        // disconnects.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(5000)) {
        }
    }

    QByteArray runBackend(const QByteArray &method, const QByteArray &target,
                          const QHash<QByteArray, QByteArray> &headers, const QByteArray &body)
    {
        const int question = target.indexOf('?');
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GIT_PROJECT_ROOT"), root);
        // Otherwise http-backend serves only repositories that contain a git-daemon-export-ok
        // file.
        environment.insert(QStringLiteral("GIT_HTTP_EXPORT_ALL"), QStringLiteral("1"));
        environment.insert(QStringLiteral("GATEWAY_INTERFACE"), QStringLiteral("CGI/1.1"));
        environment.insert(QStringLiteral("REQUEST_METHOD"), QString::fromLatin1(method));
        // The target "/remote.git/info/refs?service=git-upload-pack" is split into the path
        // "/remote.git/info/refs" and the query "service=git-upload-pack".
        environment.insert(QStringLiteral("PATH_INFO"),
                           QString::fromUtf8(question < 0 ? target : target.left(question)));
        environment.insert(
            QStringLiteral("QUERY_STRING"),
            QString::fromUtf8(question < 0 ? QByteArray() : target.mid(question + 1)));
        environment.insert(QStringLiteral("CONTENT_TYPE"),
                           QString::fromLatin1(headers.value("content-type")));
        // Taken from the decoded body, as a chunked request states no length.
        environment.insert(QStringLiteral("CONTENT_LENGTH"), QString::number(body.size()));
        // By default http-backend accepts pushes only when a remote user is set.
        environment.insert(QStringLiteral("REMOTE_USER"), QString::fromUtf8(user));
        environment.insert(QStringLiteral("REMOTE_ADDR"), QStringLiteral("127.0.0.1"));
        if (headers.contains("content-encoding"))
            environment.insert(QStringLiteral("HTTP_CONTENT_ENCODING"),
                               QString::fromLatin1(headers.value("content-encoding")));
        QProcess backend;
        backend.setProcessEnvironment(environment);
        backend.start(QStringLiteral("git"), {QStringLiteral("http-backend")});
        if (!backend.waitForStarted(10000))
            return "HTTP/1.1 500 No backend\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        backend.write(body);
        // Signals end of input to the backend.
        backend.closeWriteChannel();
        backend.waitForFinished(60000);
        const QByteArray out = backend.readAllStandardOutput();
        const int headEnd = out.indexOf("\r\n\r\n");
        // CGI programs may leave out the status on success; "Status: 404 Not Found" replaces this
        // with "404 Not Found".
        QByteArray status = "200 OK";
        QByteArray head;
        for (const QByteArray &line : out.left(headEnd < 0 ? 0 : headEnd).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("status:"))
                status = trimmed.mid(7).trimmed();
            else if (!trimmed.isEmpty() && !trimmed.toLower().startsWith("content-length:"))
                head += trimmed + "\r\n";
        }
        const QByteArray content = headEnd < 0 ? QByteArray() : out.mid(headEnd + 4);
        return "HTTP/1.1 " + status + "\r\n" + head +
               "Content-Length: " + QByteArray::number(content.size()) +
               "\r\nConnection: close\r\n\r\n" + content;
    }

    QString root;
    QByteArray user;
    QByteArray expected;
    std::unique_ptr<QThread> thread;
    QSemaphore started;
    std::atomic<bool> stopping{false};
    std::atomic<int> listening{0};
    std::atomic<int> refusals{0};
    std::atomic<int> answered{0};
};
