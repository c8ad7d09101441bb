#include "platform/dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>

#include "platform/dos/path.h"

namespace dos {
namespace {

FileFailure lastFailure;

std::string Absolute(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    return std::string(cwd) + "/" + path;
}

// Notes the failure for messages and hands its error number on.
std::uint16_t Failed(std::uint16_t error, const std::string& path, const std::string& reason) {
    lastFailure = FileFailure{error, Absolute(path), reason};
    return error;
}

std::uint16_t Failed(std::uint16_t error, const std::string& path, int err) {
    return Failed(error, path, std::strerror(err));
}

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

// A name whose directory part does not exist is "path not found", as DOS tells them apart.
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

// Opens a regular file; a directory cannot be opened as a file under DOS.
std::uint16_t OpenHost(std::string_view name, int flags, int& fd, std::string& path) {
    path = HostPath(name);
    if (path.empty()) return Failed(FileNotFound, std::string(name), ENOENT);
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        return Failed(OpenError(path, err), path, err);
    }
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        fd = -1;
        return Failed(FileAccessDenied, path, EISDIR);
    }
    path = Absolute(path);
    lastFailure = FileFailure{};
    return 0;
}

bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

namespace {

constexpr std::size_t ReadAheadBytes = 64 * 1024;

std::uint16_t StartRecordFile(RecordFile& f, int fd, const std::string& path, std::uint16_t recordSize, bool canRead,
                              bool canWrite) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        return Failed(FileAccessDenied, path, err);
    }
    f.fd = fd;
    f.path = path;
    f.recordSize = recordSize == 0 ? 128 : recordSize;
    f.canRead = canRead;
    f.canWrite = canWrite;
    f.position = 0;
    f.size = st.st_size;
    return 0;
}

}  // namespace

std::uint16_t OpenRecordFile(RecordFile& f, std::string_view name, std::uint16_t recordSize, std::uint8_t openCode) {
    f = RecordFile{};
    int flags;
    switch (openCode & 0x07) {
        case 0:
            flags = O_RDONLY;
            break;
        case 1:
            flags = O_WRONLY;
            break;
        case 2:
            flags = O_RDWR;
            break;
        default:
            return InvalidAccessCode;
    }
    int fd = -1;
    std::string path;
    if (std::uint16_t e = OpenHost(name, flags, fd, path)) return e;
    return StartRecordFile(f, fd, path, recordSize, (openCode & 0x07) != 1, (openCode & 0x07) != 0);
}

std::uint16_t CreateRecordFile(RecordFile& f, std::string_view name, std::uint16_t recordSize) {
    f = RecordFile{};
    int fd = -1;
    std::string path;
    if (std::uint16_t e = OpenHost(name, O_RDWR | O_CREAT | O_TRUNC, fd, path)) return e;
    return StartRecordFile(f, fd, path, recordSize, true, true);
}

std::uint16_t CreateNewRecordFile(RecordFile& f, std::string_view name, std::uint16_t recordSize) {
    f = RecordFile{};
    int fd = -1;
    std::string path;
    if (std::uint16_t e = OpenHost(name, O_RDWR | O_CREAT | O_EXCL, fd, path)) return e;
    return StartRecordFile(f, fd, path, recordSize, true, true);
}

std::uint16_t ReadRecord(RecordFile& f, void* record) {
    if (f.fd < 0) return FileNotOpen;
    if (!f.canRead) return FileNotOpenForInput;
    const std::int64_t n = f.recordSize;
    const std::int64_t bufferEnd = f.readAheadStart + static_cast<std::int64_t>(f.readAhead.size());
    if (f.position < f.readAheadStart || f.position + n > bufferEnd) {
        f.readAhead.resize(std::max<std::size_t>(ReadAheadBytes, f.recordSize));
        std::size_t got = 0;
        for (;;) {
            ssize_t r = pread(f.fd, f.readAhead.data() + got, f.readAhead.size() - got, f.position + static_cast<off_t>(got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                f.readAhead.clear();
                return Failed(DiskReadError, f.path, errno);
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
            if (got >= static_cast<std::size_t>(n)) break;
        }
        f.readAhead.resize(got);
        f.readAheadStart = f.position;
        if (static_cast<std::int64_t>(got) < n)  // a partial record is not consumed
            return Failed(DiskReadError, f.path, "no whole record left to read");
    }
    std::memcpy(record, f.readAhead.data() + (f.position - f.readAheadStart), static_cast<std::size_t>(n));
    f.position += n;
    return 0;
}

std::uint16_t WriteRecord(RecordFile& f, const void* record) {
    if (f.fd < 0) return FileNotOpen;
    if (!f.canWrite) return FileNotOpenForOutput;
    const char* p = static_cast<const char*>(record);
    std::size_t left = f.recordSize;
    std::int64_t at = f.position;
    while (left > 0) {
        ssize_t w = pwrite(f.fd, p, left, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return Failed(DiskWriteError, f.path, w < 0 ? std::strerror(errno) : "nothing was written");
        p += w;
        at += w;
        left -= static_cast<std::size_t>(w);
    }
    f.readAhead.clear();
    f.position = at;
    f.size = std::max(f.size, at);
    return 0;
}

std::uint16_t ReadRecordBlock(RecordFile& f, std::int32_t index, std::int32_t count, std::string& bytes) {
    bytes.clear();
    if (f.fd < 0) return FileNotOpen;
    if (!f.canRead) return FileNotOpenForInput;
    if (index < 0 || count <= 0) return 0;
    const std::int64_t start = static_cast<std::int64_t>(index) * f.recordSize;
    const std::int64_t inFile = std::max<std::int64_t>(0, (f.size - start) / f.recordSize);
    bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(count, inFile) * f.recordSize));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t r = pread(f.fd, bytes.data() + got, bytes.size() - got, start + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            bytes.clear();
            return Failed(DiskReadError, f.path, errno);
        }
        if (r == 0) break;  // the file shrank since its size was read: what is there is kept
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got - got % f.recordSize);
    return 0;
}

std::uint16_t SeekRecord(RecordFile& f, std::int32_t index) {
    if (f.fd < 0) return FileNotOpen;
    if (index < 0) return DiskReadError;
    f.position = static_cast<std::int64_t>(index) * f.recordSize;
    return 0;
}

std::uint16_t RecordPosition(RecordFile& f, std::int32_t& index) {
    if (f.fd < 0) return FileNotOpen;
    index = static_cast<std::int32_t>(f.position / f.recordSize);
    return 0;
}

std::uint16_t RecordCount(RecordFile& f, std::int32_t& count) {
    if (f.fd < 0) return FileNotOpen;
    count = static_cast<std::int32_t>(f.size / f.recordSize);
    return 0;
}

std::uint16_t RecordEof(RecordFile& f, bool& eof) {
    if (f.fd < 0) return FileNotOpen;
    eof = f.size - f.position < static_cast<std::int64_t>(f.recordSize);
    return 0;
}

std::uint16_t CloseRecordFile(RecordFile& f) {
    if (f.fd < 0) return FileNotOpen;
    int r = close(f.fd);
    const int err = errno;
    const std::string path = f.path;
    f = RecordFile{};
    return r == 0 ? 0 : Failed(DiskWriteError, path, err);
}

std::uint16_t LockRecordFile(RecordFile& f, bool exclusive, std::uint32_t timeoutMs, LockService service) {
    if (f.fd < 0) return FileNotOpen;
    struct flock lk {};
    lk.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 0;  // the whole file, however far it grows
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Open-file-description locks: each open of the file holds its own lock, so two nodes
        // in one process (tests) exclude each other as two processes do.
        if (fcntl(f.fd, F_OFD_SETLK, &lk) == 0) {
            // Another holder may have changed the file before the lock was granted.
            struct stat st {};
            if (fstat(f.fd, &st) == 0) f.size = st.st_size;
            f.readAhead.clear();
            return 0;
        }
        switch (errno) {
            case EAGAIN:
            case EACCES:
            case EINTR:
                break;  // held by another: wait
            case ENOLCK:
            case EINVAL:
            case EOPNOTSUPP:
            case ENOSYS:
                return Failed(InvalidFunction, f.path, errno);  // a network or FUSE file system without locks
            default:
                return Failed(LockViolation, f.path, errno);
        }
        if (std::chrono::steady_clock::now() >= deadline) return Failed(LockViolation, f.path, EAGAIN);
        if (service != nullptr) service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::uint16_t UnlockRecordFile(RecordFile& f) {
    if (f.fd < 0) return FileNotOpen;
    struct flock lk {};
    lk.l_type = F_UNLCK;
    lk.l_whence = SEEK_SET;
    if (fcntl(f.fd, F_OFD_SETLK, &lk) != 0) return LockViolation;
    return 0;
}

std::uint16_t TruncateRecordFile(RecordFile& f) {
    if (f.fd < 0) return FileNotOpen;
    if (!f.canWrite) return FileNotOpenForOutput;
    if (ftruncate(f.fd, f.position) != 0) return DiskWriteError;
    f.size = f.position;
    f.readAhead.clear();
    return 0;
}

// Text files.

std::uint16_t OpenTextRead(TextFile& f, std::string_view name) {
    f = TextFile{};
    int fd = -1;
    if (std::uint16_t e = OpenHost(name, O_RDONLY, fd, f.path)) return e;
    f.fd = fd;
    f.forInput = true;
    return 0;
}

std::uint16_t OpenTextAppend(TextFile& f, std::string_view name) {
    f = TextFile{};
    int fd = -1;
    if (std::uint16_t e = OpenHost(name, O_WRONLY | O_APPEND, fd, f.path)) return e;
    f.fd = fd;
    return 0;
}

std::uint16_t CreateTextForAppend(TextFile& f, std::string_view name) {
    f = TextFile{};
    int fd = -1;
    if (std::uint16_t e = OpenHost(name, O_WRONLY | O_CREAT | O_APPEND, fd, f.path)) return e;
    f.fd = fd;
    return 0;
}

namespace {

// Makes at least one unread byte available; false at the end of the host file.
bool Fill(TextFile& f) {
    if (f.position < f.buffer.size()) return true;
    if (f.hostEnd) return false;
    f.buffer.resize(4096);
    f.position = 0;
    for (;;) {
        ssize_t r = read(f.fd, f.buffer.data(), f.buffer.size());
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            f.buffer.clear();
            f.hostEnd = true;
            return false;
        }
        f.buffer.resize(static_cast<std::size_t>(r));
        return true;
    }
}

constexpr char CtrlZ = 26;

}  // namespace

bool TextEof(TextFile& f) {
    if (f.fd < 0 || !f.forInput) return true;
    if (f.atCtrlZ || !Fill(f)) return true;
    if (f.buffer[f.position] == CtrlZ) {
        f.atCtrlZ = true;
        return true;
    }
    return false;
}

std::uint16_t ReadTextLine(TextFile& f, Text& line) {
    line.clear();
    if (f.fd < 0) return FileNotOpen;
    if (!f.forInput) return FileNotOpenForInput;
    while (!TextEof(f)) {
        char c = f.buffer[f.position++];
        if (c == '\r') {
            if (!TextEof(f) && f.buffer[f.position] == '\n') ++f.position;
            break;
        }
        if (c == '\n') break;
        line.push_back(c);  // beyond 255 bytes the rest of the line is dropped
    }
    return 0;
}

std::uint16_t WriteText(TextFile& f, std::string_view bytes) {
    if (f.fd < 0) return FileNotOpen;
    if (f.forInput) return FileNotOpenForOutput;
    f.buffer.append(bytes);
    if (f.buffer.size() >= 4096) return FlushText(f);
    return 0;
}

std::uint16_t WriteTextLine(TextFile& f, std::string_view bytes) {
    if (std::uint16_t e = WriteText(f, bytes)) return e;
    return WriteText(f, "\r\n");
}

std::uint16_t FlushText(TextFile& f) {
    if (f.fd < 0) return FileNotOpen;
    if (f.forInput) return 0;
    bool ok = WriteAll(f.fd, f.buffer.data(), f.buffer.size());
    f.buffer.clear();
    return ok ? 0 : Failed(DiskWriteError, f.path, errno);
}

std::uint16_t CloseText(TextFile& f) {
    if (f.fd < 0) return FileNotOpen;
    std::uint16_t e = FlushText(f);
    if (close(f.fd) != 0 && e == 0) e = Failed(DiskWriteError, f.path, errno);
    f = TextFile{};
    return e;
}

bool FindFile(std::string_view name) {
    std::string path = HostPath(name);
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::uint16_t CheckWritable(std::string_view name) {
    const std::string path = HostPath(name);
    if (path.empty()) return FileNotFound;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        int fd = -1;
        std::string opened;
        if (std::uint16_t e = OpenHost(name, O_WRONLY, fd, opened)) return e;
        close(fd);
        return 0;
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    // The effective user decides, as it does for the create itself; a read-only mount is
    // refused here too.
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
    const int err = errno;
    return Failed(OpenError(path, err), path, err);
}

const FileFailure& LastFileFailure() { return lastFailure; }
void ClearFileFailure() { lastFailure = FileFailure{}; }

}  // namespace dos
