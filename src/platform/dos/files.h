// platform/dos: what DOS gave the program, and the ground every other platform folder stands
// on. Files with DOS open codes and error numbers (files.h, open_codes.h), DOS names found
// whatever their letter case (path.h), the handles the program inherits (handles.h), the
// command-line arguments (args.h), the exit chain and run-time errors (exit.h), Ctrl-Break and
// hang-up signals (signals.h), counted texts (counted_text.h) and code page 437 (cp437.h), the
// character set that both the screen and the lines speak.
//
// DOS files on Linux: record files opened with DOS open codes, text files read line by line
// with the DOS line rules, a directory search, and each failure as its DOS or I/O error number.
// Names are DOS names: both separators work, and a name that does not exist as written is found
// whatever its letter case (platform/dos/path.h). Every operation returns 0 or an error number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/counted_text.h"
#include "platform/dos/open_codes.h"

namespace dos {

inline constexpr std::uint16_t FileNotFound = 2;
inline constexpr std::uint16_t PathNotFound = 3;
inline constexpr std::uint16_t TooManyOpenFiles = 4;
inline constexpr std::uint16_t FileAccessDenied = 5;
inline constexpr std::uint16_t InvalidFileHandle = 6;
inline constexpr std::uint16_t InvalidAccessCode = 12;
inline constexpr std::uint16_t LockViolation = 33;
inline constexpr std::uint16_t DiskReadError = 100;   // read past the end of a typed file
inline constexpr std::uint16_t DiskWriteError = 101;
inline constexpr std::uint16_t FileNotOpen = 103;
inline constexpr std::uint16_t FileNotOpenForInput = 104;
inline constexpr std::uint16_t FileNotOpenForOutput = 105;

struct RecordFile {
    int fd = -1;
    std::uint16_t recordSize = 128;
    bool canRead = false;
    bool canWrite = false;
    // Position and size are kept here, and reads come from a read-ahead buffer, so that walking
    // a file of many records costs few system calls.
    std::int64_t position = 0;
    std::int64_t size = 0;
    std::string readAhead;
    std::int64_t readAheadStart = 0;
};

// Opens an existing file for records of recordSize bytes.
std::uint16_t OpenRecordFile(RecordFile& f, std::string_view name, std::uint16_t recordSize, std::uint8_t openCode);
// Creates the file (empty) or empties an existing one, for reading and writing.
std::uint16_t CreateRecordFile(RecordFile& f, std::string_view name, std::uint16_t recordSize);
// Creates a new empty file for reading and writing; fails (FileAccessDenied) when it exists, so
// two nodes creating the same file at once cannot wipe each other's records.
std::uint16_t CreateNewRecordFile(RecordFile& f, std::string_view name, std::uint16_t recordSize);
// Reads one whole record; a short or missing record is DiskReadError.
std::uint16_t ReadRecord(RecordFile& f, void* record);
std::uint16_t WriteRecord(RecordFile& f, const void* record);
std::uint16_t SeekRecord(RecordFile& f, std::int32_t index);
std::uint16_t RecordPosition(RecordFile& f, std::int32_t& index);
std::uint16_t RecordCount(RecordFile& f, std::int32_t& count);  // whole records in the file
// End of file: no whole record left to read at the current position.
std::uint16_t RecordEof(RecordFile& f, bool& eof);
std::uint16_t CloseRecordFile(RecordFile& f);
// A lock on the whole file, shared between processes (the DOS record lock). Waits up to
// timeoutMs for another holder; LockViolation when it was not granted in time.
std::uint16_t LockRecordFile(RecordFile& f, bool exclusive, std::uint32_t timeoutMs);
std::uint16_t UnlockRecordFile(RecordFile& f);
// Cuts the file at the current position (the DOS truncate).
std::uint16_t TruncateRecordFile(RecordFile& f);

struct TextFile {
    int fd = -1;
    bool forInput = false;
    bool atCtrlZ = false;
    std::string buffer;       // input: bytes read ahead; output: bytes not yet written
    std::size_t position = 0;  // input: next byte in buffer
    bool hostEnd = false;      // input: the host file has no more bytes
    bool lineFeedEnds = false;  // input: a line feed alone also ends a line (files from Unix)
};

std::uint16_t OpenTextRead(TextFile& f, std::string_view name);
std::uint16_t OpenTextAppend(TextFile& f, std::string_view name);
std::uint16_t CreateText(TextFile& f, std::string_view name);
// True at the end of the file or at a Ctrl-Z (code 26).
bool TextEof(TextFile& f);
// One line: it ends at a carriage return, which may be followed by a line feed that is skipped
// with it; a line feed alone does not end a line; Ctrl-Z ends the file; a longer line is cut to
// 255 bytes and the rest of it is skipped. At the end of the file the line is empty. With
// lineFeedEnds set (after the open), a line feed alone ends a line as well.
std::uint16_t ReadTextLine(TextFile& f, Text& line);
std::uint16_t WriteText(TextFile& f, std::string_view bytes);
std::uint16_t WriteTextLine(TextFile& f, std::string_view bytes);  // bytes and CR LF
std::uint16_t FlushText(TextFile& f);
std::uint16_t CloseText(TextFile& f);

// Directory search for one name, any attributes (hidden, read-only, system).
bool FindFile(std::string_view name);

}  // namespace dos
