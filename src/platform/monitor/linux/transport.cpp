// The monitor's connections on Linux: a Unix-domain sequenced-packet socket run/node<N>.sock in
// the game directory (the folder mode 0700, the socket 0600), one message a packet, so that a
// message arrives whole or not at all. The node lets in its own user and root (SO_PEERCRED); the
// monitor takes for a node only a socket in a run folder of a user it trusts that no other user
// can write into, served by a process of a user it trusts. Another user could otherwise put a
// socket there that answers as a node and reads every key, chat text included.
#include "platform/monitor/transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/clock/event_wait.h"
#include "platform/dos/handles.h"
#include "platform/dos/signals.h"
#include "platform/monitor/linux/endpoint.h"
#include "platform/monitor/node_server.h"
#include "platform/monitor/run_folder_names.h"

namespace monitor {
namespace {

std::string Errno() { return std::strerror(errno); }

// The program's effective user, asked of the kernel directly: glibc's geteuid sits alone in a
// 64 KiB block of its code that nothing else a node runs touches, and a node would map the
// block for this one question. Where the kernel keeps a 16-bit call under the plain name
// (32-bit ARM, as on a Raspberry Pi, and x86), the 32-bit one: the 16-bit one answers 65534
// for every user above 65535.
uid_t EffectiveUser() {
#ifdef SYS_geteuid32
    return static_cast<uid_t>(syscall(SYS_geteuid32));
#else
    return static_cast<uid_t>(syscall(SYS_geteuid));
#endif
}

sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), std::min(path.size(), sizeof a.sun_path - 1));
    return a;
}

struct Listener {
    int fd = -1;
    bool wakes = false;  // a monitor that calls sends SIGIO
    std::string path;  // absolute, so the socket is removed whatever the current directory is then
};

Listener listener;

std::string Mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Everything in the folder that fd holds: what another user could put there while it was open
// to them (a socket that answers as this node) must go.
bool Empty(int folder, std::string& failed) {
    int listing = dup(folder);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (d == nullptr) {
        if (listing >= 0) close(listing);
        failed = Errno();
        return false;
    }
    bool emptied = true;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (unlinkat(folder, name.c_str(), 0) == 0) continue;
        if (errno == EISDIR && unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0) continue;
        failed = name + ": " + Errno();
        emptied = false;
        break;
    }
    closedir(d);
    return emptied;
}

// The run folder, private to this node's user: one of another user is refused, and one that
// others could write into is made private and emptied (or refused when it cannot be).
bool MakeRunFolder(std::vector<std::string>& notes) {
    const std::string run = RunFolder;
    if (mkdir(RunFolder, 0700) != 0 && errno != EEXIST) {
        notes.push_back("cannot make the folder " + run + ": " + Errno());
        return false;
    }
    int folder = open(RunFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (folder < 0 || fstat(folder, &st) != 0) {
        notes.push_back(run + " is not a folder: " + Errno());
        if (folder >= 0) close(folder);
        return false;
    }
    if (st.st_uid != EffectiveUser()) {
        notes.push_back(run + " belongs to user " + std::to_string(st.st_uid) +
                        ", not to this node's user: this node runs unmonitored (remove the folder)");
        close(folder);
        return false;
    }
    bool ok = true;
    if ((st.st_mode & 0777) != 0700 && fchmod(folder, 0700) != 0) {
        notes.push_back("cannot make " + run + " private: " + Errno());
        ok = false;
    } else if ((st.st_mode & 022) != 0) {
        std::string failed;
        if (Empty(folder, failed)) {
            notes.push_back(run + " could be written by other users (mode " + Mode(st.st_mode) +
                            "): made private and emptied");
        } else {
            notes.push_back(run + " could be written by other users (mode " + Mode(st.st_mode) +
                            ") and cannot be emptied (" + failed + "): this node runs unmonitored");
            ok = false;
        }
    }
    close(folder);
    return ok;
}

// A socket of that name that nobody answers on was left by a node that was killed.
bool TakeOverName(const std::string& path, int node, std::vector<std::string>& notes) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return true;
    if (!S_ISSOCK(st.st_mode)) {
        notes.push_back(path + " is in the way and is not a socket");
        return false;
    }
    // Never taken for a running node: another user's socket would be shown the sysop's keys.
    if (st.st_uid != EffectiveUser()) {
        notes.push_back(path + " belongs to user " + std::to_string(st.st_uid) +
                        ", not to this node's user: this node runs unmonitored (remove the socket)");
        return false;
    }
    int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        notes.push_back("cannot make a socket to ask whether node " + std::to_string(node) +
                        " is already running: " + Errno() + "; this node runs unmonitored");
        return false;
    }
    sockaddr_un a = AddressOf(path);
    bool live = connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EAGAIN;
    close(probe);
    if (live) {
        notes.push_back("node " + std::to_string(node) +
                        " is already running in this directory; this one runs unmonitored");
        return false;
    }
    if (unlink(path.c_str()) != 0) {
        notes.push_back("cannot remove the stale " + path + ": " + Errno());
        return false;
    }
    return true;
}

constexpr const char* Trusted = "neither you, the owner of the door directory nor root";

// A run folder that another user owns, or may write into, may hold a socket of theirs.
bool RunFolderTrusted(bool& none, std::string& reason) {
    none = false;
    struct stat st {};
    if (lstat(RunFolder, &st) != 0) {
        none = errno == ENOENT;
        reason = std::string(RunFolder) + ": " + std::strerror(errno);
        return none;
    }
    const std::string run = RunFolder;
    if (!S_ISDIR(st.st_mode)) {
        reason = run + " is not a folder";
        return false;
    }
    if (!TrustedUser(st.st_uid)) {
        reason = run + " belongs to user " + std::to_string(st.st_uid) + ", who is " + Trusted;
        return false;
    }
    if ((st.st_mode & 022) != 0) {
        reason = run + " can be written by other users (mode " + Mode(st.st_mode) + ")";
        return false;
    }
    return true;
}

}  // namespace

std::string SocketName(int node) { return std::string(RunFolder) + "/node" + std::to_string(node) + ".sock"; }

bool PeerAllowed(std::uint32_t peerUid, std::uint32_t ownUid) { return peerUid == ownUid || peerUid == 0; }

bool TrustedUser(std::uint32_t uid) {
    struct stat here {};
    return uid == EffectiveUser() || uid == 0 || (stat(".", &here) == 0 && uid == here.st_uid);
}

namespace transport {

int WaitOn(Link link, bool forRoom, short* wanted) {
    *wanted = static_cast<short>(POLLIN | (forRoom ? POLLOUT : 0));
    return link;
}

Sent Send(Link link, std::string_view message) {
    ssize_t n = send(link, message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(message.size())) return Sent::Whole;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR)) return Sent::Full;
    return Sent::Gone;
}

Got Receive(Link link, std::string& message, std::size_t max, std::size_t& length) {
    message.resize(max);
    // MSG_TRUNC: the packet's whole length, so that an oversized one is seen as such.
    ssize_t n = recv(link, message.data(), message.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        message.clear();
        return Got::Nothing;
    }
    if (n <= 0) {  // the other side has gone (an empty packet reads the same, and ends it too)
        message.clear();
        return Got::Gone;
    }
    length = static_cast<std::size_t>(n);
    message.resize(std::min(length, max));
    return Got::Message;
}

void Close(Link link) {
    if (link >= 0) close(link);
}

bool Listen(int node, std::vector<std::string>& notes) {
    if (!MakeRunFolder(notes)) return false;
    std::string path = SocketName(node);
    if (!TakeOverName(path, node, notes)) return false;
    int fd = dos::OwnHandle(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd < 0) {
        notes.push_back("cannot make a socket: " + Errno());
        return false;
    }
    // A monitor that calls wakes a node that sleeps in its caller's read: set before anyone can.
    const bool wakes = signals::WakeOnInput(fd);
    sockaddr_un a = AddressOf(path);
    mode_t old = umask(0177);  // the socket is born 0600, never briefly open to others
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    umask(old);
    if (bound != 0 || listen(fd, MaxMonitors) != 0) {
        notes.push_back("cannot listen on " + path + ": " + Errno());
        if (bound == 0) unlink(path.c_str());
        close(fd);
        return false;
    }
    char cwd[4096];
    listener.path = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : path;
    listener.fd = fd;
    listener.wakes = wakes;
    return true;
}

int ListenerWaitOn(short* wanted) {
    *wanted = static_cast<short>(listener.wakes ? POLLIN | events::Signalled : POLLIN);
    return listener.fd;
}

Link Accept(Peer& peer) {
    int fd = dos::OwnHandle(accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd < 0) return -1;
    ucred cred{};
    socklen_t size = sizeof cred;
    peer = Peer{};
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) {
        peer.refusal = "its user is unknown: " + Errno();
        return fd;
    }
    peer.pid = cred.pid;
    if (!PeerAllowed(cred.uid, EffectiveUser()))
        peer.refusal = "user " + std::to_string(cred.uid) + " is neither this node's user nor root";
    return fd;
}

void StopListening() {
    if (listener.fd < 0) return;
    close(listener.fd);
    unlink(listener.path.c_str());
    listener = Listener{};
}

bool NodesListed(std::vector<int>& nodes, std::string& reason) {
    nodes.clear();
    bool none = false;
    if (!RunFolderTrusted(none, reason)) return false;
    if (none) return true;
    DIR* dir = opendir(RunFolder);
    if (dir == nullptr) {
        if (errno == ENOENT) return true;
        reason = std::string(RunFolder) + ": " + std::strerror(errno);
        return false;
    }
    while (dirent* e = readdir(dir)) {
        int node = 0;
        if (NodeOfRunName(e->d_name, ".sock", node)) nodes.push_back(node);
    }
    closedir(dir);
    return true;
}

Link Connect(int node, Reached& how, std::string& reason) {
    how = Reached::NotRunning;
    bool none = false;
    if (!RunFolderTrusted(none, reason)) {
        how = Reached::Refused;
        return -1;
    }
    std::string path = SocketName(node);
    if (none) {
        reason = "node " + std::to_string(node) + " is not running";
        return -1;
    }
    int fd = dos::OwnHandle(socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (fd < 0) {
        reason = Errno();
        return -1;
    }
    sockaddr_un a = AddressOf(path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        bool gone = errno == ECONNREFUSED || errno == ENOENT;  // no socket, or one left by a killed node
        reason = gone ? "node " + std::to_string(node) + " is not running" : path + ": " + Errno();
        if (!gone) how = Reached::Refused;
        close(fd);
        return -1;
    }
    // Before anything is read from it or sent to it: who serves it.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !TrustedUser(peer.uid)) {
        reason = path + " is served by process " + std::to_string(peer.pid) + " of user " + std::to_string(peer.uid) +
                 ", who is " + Trusted;
        how = Reached::Refused;
        close(fd);
        return -1;
    }
    how = Reached::Connected;
    return fd;
}

bool MessageWithin(Link link, int ms) {
    pollfd p{link, POLLIN, 0};
    return ms > 0 && poll(&p, 1, ms) > 0;
}

}  // namespace transport
}  // namespace monitor
