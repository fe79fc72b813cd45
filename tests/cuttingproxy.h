#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A TCP relay on the loopback in front of a server of this machine (a git daemon): it passes
// the bytes both ways, and cuts a connection (a reset, as a network that fails) once the client
// and the server have passed more than a number of bytes on it, when its request names the
// program to run ("git-receive-pack": a push; "git-upload-pack": a fetch). Only the first such
// connection after cutNext() is cut; the others go through whole. One connection at a time, in a
// thread of its own.
class CuttingProxy
{
public:
    CuttingProxy(int serverPort, const QByteArray &cutRequest, qint64 cutAfter)
        : serverPort(serverPort), cutRequest(cutRequest), cutAfter(cutAfter)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (listener < 0 ||
            ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        listening = ntohs(address.sin_port);
        thread = std::thread([this] { serve(); });
    }
    ~CuttingProxy()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        if (listener >= 0)
            ::close(listener);
    }

    // 0 when the loopback could not be listened on.
    int port() const { return listening; }
    // The connections cut so far.
    int cuts() const { return cutCount; }
    // The next connection of the request is cut.
    void cutNext() { cutting = true; }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void serve()
    {
        while (!stopping) {
            pollfd waiting{listener, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = loopback(serverPort);
            if (server >= 0 &&
                ::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                relay(client, server);
            if (server >= 0)
                ::close(server);
            ::close(client);
        }
    }

    // Closes the socket with a reset rather than an orderly end.
    static void reset(int socket)
    {
        linger abrupt{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    }

    void relay(int client, int server)
    {
        QByteArray request;
        bool matches = false;
        qint64 sent = 0;
        char buffer[16384];
        while (!stopping) {
            pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(ends, 2, 50) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
                if (got <= 0)
                    return;
                if (i == 0 && request.size() < 512) {
                    request += QByteArray(buffer, int(got));
                    matches = request.contains(cutRequest);
                }
                sent += got;
                if (matches && cutting && sent > cutAfter) {
                    cutting = false;
                    ++cutCount;
                    reset(client);
                    reset(server);
                    return;
                }
                const int to = i == 0 ? server : client;
                for (ssize_t done = 0; done < got;) {
                    const ssize_t written =
                        ::send(to, buffer + done, size_t(got - done), MSG_NOSIGNAL);
                    if (written <= 0)
                        return;
                    done += written;
                }
            }
        }
    }

    int serverPort;
    QByteArray cutRequest;
    qint64 cutAfter;
    int listener = -1;
    int listening = 0;
    std::atomic<bool> stopping{false};
    std::atomic<bool> cutting{false};
    std::atomic<int> cutCount{0};
    std::thread thread;
};
