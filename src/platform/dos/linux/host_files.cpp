// Host files on Linux: the open every file operation shares, the calls record and text files
// are made of, the directory search and the check that a file could be written. Linux has no
// sharing modes: nodes coordinate through the record lock alone.
#include "platform/dos/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/files.h"
#include "platform/dos/handles.h"
#include "platform/dos/linux/thread_timer.h"
#include "platform/dos/path.h"

// A save file may pass 2 GiB on a 32-bit machine too (there: -D_FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "off_t must have 64 bits");

namespace dos {
namespace {

std::uint16_t FromErrno(int err) {
    switch (err) {
        case ENOENT:
            return FileNotFound;
        case ENOTDIR:
            return PathNotFound;
        case EMFILE:
        case ENFILE:
            return TooManyOpenFiles;
        case EBADF:
            return InvalidFileHandle;
        default:
            return FileAccessDenied;
    }
}

// The DOS error number of a failed open: a name whose directory part does not exist is "path not
// found", as DOS tells them apart.
std::uint16_t OpenError(const std::string& path, int err) {
    if (err == ENOENT) {
        std::size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st {};
            if (stat(path.substr(0, slash).c_str(), &st) != 0) return PathNotFound;
        }
    }
    return FromErrno(err);
}

// What a name that is not a regular file shows instead, as the sysop reads it.
std::string NotAFile(mode_t mode) {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISLNK(mode)) return "Is a symbolic link, which is not followed for this file";
    if (S_ISFIFO(mode)) return "Is a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "Is a device, not a regular file";
    if (S_ISSOCK(mode)) return "Is a socket, not a regular file";
    return "Is not a regular file";
}

// What the name shows now (the link itself with Links::Refuse); false when there is nothing.
bool Look(const std::string& path, Links links, mode_t& mode) {
    struct stat st {};
    const int r = links == Links::Refuse ? lstat(path.c_str(), &st) : stat(path.c_str(), &st);
    mode = st.st_mode;
    return r == 0;
}

int FlagsOf(HostMode mode) {
    int flags = mode.access == HostAccess::Read ? O_RDONLY : mode.access == HostAccess::Write ? O_WRONLY : O_RDWR;
    switch (mode.create) {
        case HostCreate::Existing:
            break;
        case HostCreate::Truncate:
            flags |= O_CREAT | O_TRUNC;
            break;
        case HostCreate::New:
            flags |= O_CREAT | O_EXCL;
            break;
        case HostCreate::OpenOrCreate:
            flags |= O_CREAT;
            break;
    }
    if (mode.append) flags |= O_APPEND;
    return flags | O_CLOEXEC;
}

// A call interrupted by a signal is made again.
template <typename Call>
long Retried(Call call) {
    for (;;) {
        ssize_t n = call();
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

}  // namespace

std::string LastHostReason() { return std::strerror(errno); }

std::uint16_t OpenHost(std::string_view name, HostMode mode, int& fd, std::string& path, Links links) {
    path = HostPath(name);
    if (path.empty()) return Failed(FileNotFound, std::string(name), std::strerror(ENOENT));
    mode_t what = 0;
    if (Look(path, links, what) && !S_ISREG(what)) return Failed(FileAccessDenied, path, NotAFile(what));
    // What was looked at may have been replaced since: the open neither waits (a FIFO would hold
    // it until a writer came) nor takes a terminal, and what it opened is looked at again.
    // O_NONBLOCK changes nothing for a regular file.
    const int linkFlag = links == Links::Refuse ? O_NOFOLLOW : 0;
    fd = OwnHandle(open(path.c_str(), FlagsOf(mode) | O_NONBLOCK | O_NOCTTY | linkFlag, 0666));
    if (fd < 0) {
        const int err = errno;
        // A create that finds the name taken, a link that is not followed, a FIFO without a
        // reader: the host's reason would not say what is in the way.
        if (Look(path, links, what) && !S_ISREG(what)) return Failed(FileAccessDenied, path, NotAFile(what));
        return Failed(OpenError(path, err), path, std::strerror(err));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        what = st.st_mode;
        close(fd);
        fd = -1;
        return Failed(FileAccessDenied, path, NotAFile(what));
    }
    path = AbsoluteHostPath(path);
    ClearFailure();
    return 0;
}

long HostReadAt(int fd, void* buffer, std::size_t size, std::int64_t at) {
    return Retried([&] { return pread(fd, buffer, size, static_cast<off_t>(at)); });
}

long HostWriteAt(int fd, const void* buffer, std::size_t size, std::int64_t at) {
    return Retried([&] { return pwrite(fd, buffer, size, static_cast<off_t>(at)); });
}

long HostRead(int fd, void* buffer, std::size_t size, void (*check)()) {
    return Retried([&] {
        check();
        return read(fd, buffer, size);
    });
}

long HostWrite(int fd, const void* buffer, std::size_t size) {
    return Retried([&] { return write(fd, buffer, size); });
}

bool HostSize(int fd, std::int64_t& size) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}

bool HostTruncate(int fd, std::int64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }

bool HostClose(int fd) { return close(fd) == 0; }

// Open-file-description locks: a lock belongs to the open, not to the process.
namespace {

// One request for the lock: F_OFD_SETLK tries once, F_OFD_SETLKW waits in the kernel until the
// holders let go or a signal comes.
HostLock SetLock(int fd, bool exclusive, int command) {
    struct flock lk {};
    lk.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;  // the whole file, however far it grows
    if (fcntl(fd, command, &lk) == 0) return HostLock::Granted;
    switch (errno) {
        case EAGAIN:
        case EACCES:
        case EINTR:
            return HostLock::Held;
        case ENOLCK:
        case EINVAL:
        case EOPNOTSUPP:
        case ENOSYS:
            return HostLock::NoLocks;
        default:
            return HostLock::Failed;
    }
}

extern "C" void OnLockTimer(int) {}

// A timer that sends this thread SIGALRM at the end of a blocking lock wait, so that the wait in
// the kernel ends there; after its first expiry it goes on every millisecond, in case the first
// came just before the wait began. The handler it replaced comes back when it ends.
class LockTimer {
public:
    explicit LockTimer(std::uint32_t ms) {
        struct sigaction sa {};
        sa.sa_handler = OnLockTimer;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: the signal ends the wait
        sigaction(SIGALRM, &sa, &previous_);
        if (!MakeThreadTimer(SIGALRM, timer_)) return;
        armed_ = true;
        struct itimerspec when {};
        when.it_value.tv_sec = ms / 1000;
        when.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000 + 1;  // never all zero: that disarms
        when.it_interval.tv_nsec = 1'000'000;
        timer_settime(timer_, 0, &when, nullptr);
    }
    ~LockTimer() {
        if (armed_) timer_delete(timer_);
        sigaction(SIGALRM, &previous_, nullptr);
    }
    LockTimer(const LockTimer&) = delete;
    LockTimer& operator=(const LockTimer&) = delete;

    bool armed() const { return armed_; }

private:
    struct sigaction previous_ {};
    timer_t timer_{};
    bool armed_ = false;
};

}  // namespace

HostLock HostTryLock(int fd, bool exclusive) { return SetLock(fd, exclusive, F_OFD_SETLK); }

HostLock HostWaitLock(int fd, bool exclusive, std::uint32_t timeoutMs) {
    const LockTimer timer(timeoutMs);
    if (!timer.armed()) {  // no timer to end a wait in the kernel: a millisecond, and once more
        const timespec ms{0, 1'000'000};
        nanosleep(&ms, nullptr);
        return SetLock(fd, exclusive, F_OFD_SETLK);
    }
    return SetLock(fd, exclusive, F_OFD_SETLKW);
}

bool HostUnlock(int fd) {
    struct flock lk {};
    lk.l_type = F_UNLCK;
    lk.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool FindFile(std::string_view name) {
    std::string path = HostPath(name);
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::uint16_t CheckWritable(std::string_view name, Links links) {
    const std::string path = HostPath(name);
    if (path.empty()) return FileNotFound;
    mode_t mode = 0;
    if (Look(path, links, mode)) {
        int fd = -1;
        std::string opened;
        if (std::uint16_t e = OpenHost(name, HostMode{HostAccess::Write}, fd, opened, links)) return e;
        close(fd);
        return 0;
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The effective user decides, as it does for the create itself; a read-only mount is
    // refused here too.
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
    const int err = errno;
    return Failed(OpenError(path, err), path, std::strerror(err));
}

}  // namespace dos
