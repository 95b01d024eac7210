#pragma once
// The one place that talks to the operating system: files, directories, the console,
// thread priorities and pages of memory. A POSIX side (PlatformPosix.cpp) and a Windows side
// (PlatformWindows.cpp) implement it.
//
// Paths and names are file-system text: the bytes the file system uses on POSIX, UTF-8 on
// Windows, converted from and to the wide names at this layer. A Windows name may hold an
// unpaired surrogate, which no UTF-8 can: it keeps the three bytes of its code unit (as
// CESU-8 and WTF-8 do), so that the file can be opened by that name, and ForDisplay shows
// it as U+FFFD.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace varn::platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
using TNativeHandle = void*;
#else
inline constexpr char kPathSeparator = '/';
using TNativeHandle = int;
#endif

#ifdef _WIN32
// Between the system's UTF-16 and file-system text; a byte that is not UTF-8 becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);
#endif

// File-system text as UTF-8 to show: an unpaired surrogate of a Windows name becomes U+FFFD.
// As it stands on POSIX.
std::string ForDisplay(std::string_view text);

// An operating system call failed; what() is the system's reason text.
class ESystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write to a pipe whose reader has gone (`... | head` after head has ended).
class EOutputClosed : public ESystemError {
public:
    using ESystemError::ESystemError;
};

enum class TEntryKind { Missing, Directory, File, Other };

// The kind of what path names, links followed.
TEntryKind EntryKind(const std::string& path);

// Why a path cannot be taken as a directory: None when it can (links followed). Reason is
// the system's text for Missing, NoPermission and Other.
enum class TDirectoryFault { None, Missing, NotADirectory, NoPermission, Other };
struct TDirectoryCheck {
    TDirectoryFault Fault = TDirectoryFault::None;
    std::string Reason;
};
TDirectoryCheck CheckDirectory(const std::string& path);

// What tells one file or directory from another: two paths of the same entry (through a
// link, or a folder given twice) have equal identities.
struct TEntryIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Index = 0;
    bool operator==(const TEntryIdentity&) const = default;
    auto operator<=>(const TEntryIdentity&) const = default;
};

// The identity of what path names, links followed; false when it cannot be told.
bool EntryIdentity(const std::string& path, TEntryIdentity& id);

// The names of every entry of a directory (not "." and ".."), in no particular order.
// Throws ESystemError when the directory cannot be opened or its listing fails.
std::vector<std::string> ListDirectory(const std::string& dir);

// A directory held open, so that the files in it are opened by their names: the system then
// does not look its path up again for each of them (a folder of hourly logs holds tens of
// thousands). On Windows it only keeps the path, which its files are opened by.
class TDirectory {
public:
    TDirectory() = default;
    TDirectory(TDirectory&& other) noexcept;
    TDirectory& operator=(TDirectory&& other) noexcept;
    TDirectory(const TDirectory&) = delete;
    TDirectory& operator=(const TDirectory&) = delete;
    ~TDirectory();

    // Throws ESystemError when path cannot be opened as a directory.
    static TDirectory Open(const std::string& path);
    bool IsOpen() const;

private:
    friend class TFile;
#ifdef _WIN32
    std::string FPath;
#else
    int FHandle = -1;
#endif
};

// A file open for reading; closed when the object goes.
class TFile {
public:
    TFile() = default;
    explicit TFile(TNativeHandle handle) : FHandle(handle) {}
    TFile(TFile&& other) noexcept;
    TFile& operator=(TFile&& other) noexcept;
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    ~TFile();

    // Opens a regular file for reading, shared with writers and deleters so that a log the
    // server still writes can be read. Anything else (a directory, a pipe, a device) and
    // every failure throw ESystemError; links are followed. Never waits for a writer.
    static TFile OpenForReading(const std::string& path);
    // The same for the file of that name in the directory (name holds no separator).
    static TFile OpenForReading(const TDirectory& dir, const std::string& name);

    bool IsOpen() const;
    // Reads up to `size` bytes; 0 at the end of the file. Throws ESystemError.
    std::size_t Read(char* to, std::size_t size);
    // Moves the read position to offset bytes from the start. Throws ESystemError.
    void Seek(std::uint64_t offset);
    // Reads up to `size` bytes from offset on, in one call, leaving the read position
    // wherever the system does; 0 at or past the end. Throws ESystemError.
    std::size_t ReadAt(std::uint64_t offset, char* to, std::size_t size);
    // The size the file has now; false when it cannot be told.
    bool CurrentSize(std::uint64_t& size) const;
    // The size the open found when it checked what it opened; false when it told none (on
    // Windows, or for an adopted handle). Only as current as the open.
    bool SizeAtOpen(std::uint64_t& size) const {
        size = FSizeAtOpen;
        return FSizeAtOpen != kNoSize;
    }
    // The identity of the open file (see EntryIdentity); false when it cannot be told.
    bool Identity(TEntryIdentity& id) const;
    // When the file was last written; false when it cannot be told.
    bool LastWriteTime(std::chrono::system_clock::time_point& when) const;

private:
    friend class TMappedView;
#ifndef _WIN32
    static TFile OpenAt(int dir, const std::string& path);  // dir: a descriptor or AT_FDCWD
#endif
    void Close();
    static constexpr std::uint64_t kNoSize = ~std::uint64_t{0};
    std::uint64_t FSizeAtOpen = kNoSize;
#ifdef _WIN32
    TNativeHandle FHandle = nullptr;
#else
    TNativeHandle FHandle = -1;
#endif
};

// A read-only view of part of an open file whose pages are read in place, without copying
// them. A file cut below a mapped page would end the program when that page is read (SIGBUS):
// here such a page reads as zeros instead, and the view records that it was cut (Cut,
// CutOffset), so that what was read from it can be dropped. POSIX only: on Windows a file
// with a mapped view cannot be cut (SetEndOfFile fails), which would make a server's own
// cut or rotation of its log fail while a search reads it, so nothing is mapped there.
class TMappedView {
public:
    // Maps size bytes of the file from offset (a multiple of MapGranularity); nullptr when it
    // cannot be mapped (or too many views are mapped at once), for the caller to read instead.
    static std::unique_ptr<TMappedView> Map(const TFile& file, std::uint64_t offset, std::size_t size);
    TMappedView(const TMappedView&) = delete;
    TMappedView& operator=(const TMappedView&) = delete;
    ~TMappedView();

    const char* Data() const { return FData; }
    std::size_t Size() const { return FSize; }
    std::uint64_t Offset() const { return FOffset; }
    // A page of the view was found cut from the file (it read as zeros). Once true, stays so.
    bool Cut() const;
    // The file offset of the lowest page found cut (the file ended at or below it then);
    // meaningful once Cut() is true.
    std::uint64_t CutOffset() const;
    // The size the file has now; false when it cannot be told.
    bool FileSize(std::uint64_t& size) const { return FFile.CurrentSize(size); }

private:
    TMappedView(TFile file, const char* data, std::size_t size, std::uint64_t offset, std::size_t slot)
        : FFile(std::move(file)), FData(data), FSize(size), FOffset(offset), FSlot(slot) {}
    TFile FFile;  // its own handle: the reader may have closed its own by the time the size is asked
    const char* FData;
    std::size_t FSize;
    std::uint64_t FOffset;
    std::size_t FSlot;  // in the table of views that the fault handler looks faults up in
};

// Where views may start: a multiple of this (the page size); 0 when nothing can be mapped.
std::size_t MapGranularity();

// Tests only: a cut page then ends the program with SIGBUS, as an unguarded mapping would.
void DisableMappedViewGuardForTest();

// The standard streams of the program.
enum class TStream { Out, Err };

// True when the stream is an interactive terminal (a console on Windows).
bool IsTerminal(TStream stream);

// True when the stream is a pipe (or a socket): its reader may be a pager on the terminal.
bool IsPipe(TStream stream);

// True when the terminal on the stream erases a line on "\r\033[K": every POSIX terminal;
// on Windows, blanks are used instead.
bool TerminalTakesEscapes(TStream stream);

// Prepares the standard streams for UTF-8 text: on Windows stdout and stderr are switched
// to binary mode, so that "\n" stays "\n" in files and pipes, and a console shows UTF-8
// until the program exits. Nothing to do on POSIX.
void SetUpStandardStreams();

// A window program started from a console has no standard streams of its own on Windows:
// this gives the missing ones the console of the process that started it, so that an
// answer to --help reaches the console it was asked on. Streams redirected to a file or a
// pipe stay as they are; nothing happens without such a console, nor on POSIX.
void UseParentConsole();

// Writes UTF-8 text whole to a stream: as it stands to a file or a pipe, as characters to
// a console (so that Cyrillic shows right whatever the console's code page).
// Throws EOutputClosed when the stream is a pipe nobody reads any more (on POSIX only where
// SIGPIPE is ignored: otherwise the system ends the program), ESystemError on other failures.
void WriteAll(TStream stream, std::string_view utf8);

// The Unicode character of each byte of a code page the system knows (by iconv's name on
// POSIX, by its number on Windows), U+FFFD where a byte has none. The built-in tables come
// first (CodePage.cpp); this is for the others.
enum class TSystemCodePage { Found, Unknown, MultiByte };
TSystemCodePage SystemCodePage(unsigned number, const std::string& iconvName,
                               std::array<char32_t, 256>& table);

// Calls onInterrupt once, on a thread of its own, when the user interrupts the program with
// Ctrl+C (SIGINT on POSIX; the console's Ctrl+C or Ctrl+Break on Windows); a second one ends
// the program as if none were caught. Call it before starting other threads: on POSIX they
// take over the caller's blocked SIGINT, so that only the waiting thread receives it.
void OnInterrupt(std::function<void()> onInterrupt);

// True when the program runs under wine (a Windows build on another system). Wine's own
// font rasteriser drops thin letters of small fonts, so the window draws its text itself there.
bool RunsUnderWine();

// Puts the calling thread below normal priority, so that a search never delays the window.
void LowerThisThreadPriority();

// The calling thread's priority, and setting it: the search's worker threads take their
// starting thread's priority (on Windows a new thread does not inherit it).
int ThisThreadPriority();
void SetThisThreadPriority(int priority);

// Memory straight from the system (whole pages), zero-filled by it and given back to it when
// freed: for a table of hundreds of megabytes that grows and is dropped, which the C library's
// heap would otherwise keep (glibc raises its threshold for such blocks once one is freed, and
// serves the next ones, up to 32 MiB, from heaps it does not give back). The pages are there
// at once (Linux: one call, not a fault a page later while other threads compete for the
// processor; elsewhere they come as they are touched). Throws std::bad_alloc.
void* AllocatePages(std::size_t bytes);
void FreePages(void* pages, std::size_t bytes) noexcept;

// A fixed number of T in AllocatePages' memory, all bytes zero at first (T's zero bytes must
// be a valid T: no constructor runs).
template <class T>
class TPageArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    TPageArray() = default;
    explicit TPageArray(std::size_t size) : FData(static_cast<T*>(AllocatePages(size * sizeof(T)))), FSize(size) {}
    TPageArray(TPageArray&& other) noexcept
        : FData(std::exchange(other.FData, nullptr)), FSize(std::exchange(other.FSize, 0)) {}
    TPageArray& operator=(TPageArray&& other) noexcept {
        TPageArray gone(std::move(*this));
        FData = std::exchange(other.FData, nullptr);
        FSize = std::exchange(other.FSize, 0);
        return *this;
    }
    ~TPageArray() {
        if (FData) FreePages(FData, FSize * sizeof(T));
    }

    std::size_t size() const { return FSize; }
    T& operator[](std::size_t i) { return FData[i]; }
    const T& operator[](std::size_t i) const { return FData[i]; }
    T* begin() { return FData; }
    T* end() { return FData + FSize; }
    const T* begin() const { return FData; }
    const T* end() const { return FData + FSize; }

private:
    T* FData = nullptr;
    std::size_t FSize = 0;
};

}  // namespace varn::platform
