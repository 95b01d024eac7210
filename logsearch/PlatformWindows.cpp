// The Windows side of the platform layer: wide paths throughout, UTF-8 outside.
#include "Platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

#include "Utf8.h"

namespace varn::platform {

namespace {

// The three bytes a lone surrogate takes in file-system text: ED A0..BF 80..BF.
bool IsEncodedSurrogate(std::string_view s, std::size_t i) {
    return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xED &&
           (static_cast<unsigned char>(s[i + 1]) & 0xE0) == 0xA0 &&
           (static_cast<unsigned char>(s[i + 2]) & 0xC0) == 0x80;
}

void AppendUtf16(std::wstring& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
    } else {
        out += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (NextUtf8(utf8, i, c)) {
            AppendUtf16(wide, c);
        } else if (IsEncodedSurrogate(utf8, i)) {
            wide += static_cast<wchar_t>(0xD000 | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F));
            i += 3;
        } else {
            wide += L'\xFFFD';
            ++i;
        }
    }
    return wide;
}

// A surrogate pair is one character; an unpaired surrogate keeps its own three bytes, so
// that the name comes back to the same wide name when the file is opened.
std::string Utf8FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        AppendUtf8CodePoint(out, c);
    }
    return out;
}

std::string ForDisplay(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (IsEncodedSurrogate(text, i)) {
            shown += "\xEF\xBF\xBD";
            i += 3;
        } else {
            shown += text[i++];
        }
    }
    return shown;
}

namespace {

// The system's text for an error code, without the line break it ends with.
std::string Reason(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = n > 0 ? std::wstring(text, n) : L"Error " + std::to_wstring(error);
    if (text) ::LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    return Utf8FromWide(reason);
}

[[noreturn]] void ThrowLastError() { throw ESystemError(Reason(::GetLastError())); }

HANDLE Handle(TStream stream) {
    return ::GetStdHandle(stream == TStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE h) {
    DWORD mode;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

}  // namespace

TEntryKind EntryKind(const std::string& path) {
    if (path.empty()) return TEntryKind::Missing;
    // GetFileAttributesW tells of a link itself; opening it follows it to its target.
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return TEntryKind::Missing;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    if (!known) return TEntryKind::Other;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return TEntryKind::Directory;
    return type == FILE_TYPE_DISK ? TEntryKind::File : TEntryKind::Other;
}

namespace {

bool IdentityOf(HANDLE h, TEntryIdentity& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info)) return false;
    id = {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

bool EntryIdentity(const std::string& path, TEntryIdentity& id) {
    if (path.empty()) return false;
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = IdentityOf(h, id);
    ::CloseHandle(h);
    return known;
}

TDirectoryCheck CheckDirectory(const std::string& path) {
    if (path.empty()) return {TDirectoryFault::Missing, Reason(ERROR_PATH_NOT_FOUND)};
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    DWORD error = ERROR_SUCCESS;
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
    } else {
        if (!::GetFileInformationByHandle(h, &info)) error = ::GetLastError();
        ::CloseHandle(h);
    }
    if (error == ERROR_SUCCESS)
        return {info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? TDirectoryFault::None
                                                                 : TDirectoryFault::NotADirectory,
                ""};
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    const TDirectoryFault fault = missing                         ? TDirectoryFault::Missing
                                  : error == ERROR_ACCESS_DENIED ? TDirectoryFault::NoPermission
                                                                 : TDirectoryFault::Other;
    return {fault, Reason(error)};
}

std::vector<std::string> ListDirectory(const std::string& dir) {
    const std::wstring pattern = WideFromUtf8(dir) + L"\\*";
    WIN32_FIND_DATAW found;
    const HANDLE h = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<std::string> names;
    if (h == INVALID_HANDLE_VALUE) {
        // A drive's root has no "." entry, so an empty one finds nothing at all.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
        ThrowLastError();
    }
    DWORD error = ERROR_SUCCESS;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(h, &found) || (error = ::GetLastError()) != ERROR_NO_MORE_FILES);
    ::FindClose(h);
    if (error != ERROR_NO_MORE_FILES) throw ESystemError(Reason(error));
    return names;
}

TFile::TFile(TFile&& other) noexcept
    : FSizeAtOpen(std::exchange(other.FSizeAtOpen, kNoSize)), FHandle(std::exchange(other.FHandle, nullptr)) {}

TFile& TFile::operator=(TFile&& other) noexcept {
    if (this != &other) {
        Close();
        FSizeAtOpen = std::exchange(other.FSizeAtOpen, kNoSize);
        FHandle = std::exchange(other.FHandle, nullptr);
    }
    return *this;
}

TFile::~TFile() { Close(); }

void TFile::Close() {
    if (FHandle) ::CloseHandle(std::exchange(FHandle, nullptr));
}

bool TFile::IsOpen() const { return FHandle != nullptr; }

TDirectory::TDirectory(TDirectory&& other) noexcept = default;
TDirectory& TDirectory::operator=(TDirectory&& other) noexcept = default;
TDirectory::~TDirectory() = default;

bool TDirectory::IsOpen() const { return !FPath.empty(); }

TDirectory TDirectory::Open(const std::string& path) {
    TDirectory dir;  // its files' opens tell what is wrong with it
    dir.FPath = path;
    return dir;
}

TFile TFile::OpenForReading(const TDirectory& dir, const std::string& name) {
    return OpenForReading(dir.FPath + kPathSeparator + name);
}

TFile TFile::OpenForReading(const std::string& path) {
    // Shared for reading, writing and deleting: the server keeps today's log open for
    // writing, and rotates old ones away, while we read.
    const HANDLE h = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) ThrowLastError();
    TFile file(h);
    // A directory cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so the open above has
    // already refused it; pipes and devices are refused here.
    if (::GetFileType(h) != FILE_TYPE_DISK) throw ESystemError("Not a regular file");
    return file;
}

std::size_t TFile::Read(char* to, std::size_t size) {
    constexpr std::size_t kMaxRead = 1u << 30;  // ReadFile takes a 32-bit count
    DWORD n = 0;
    if (!::ReadFile(FHandle, to, static_cast<DWORD>(size < kMaxRead ? size : kMaxRead), &n, nullptr))
        ThrowLastError();
    return n;
}

void TFile::Seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || !::SetFilePointerEx(FHandle, to, nullptr, FILE_BEGIN))
        ThrowLastError();
}

std::size_t TFile::ReadAt(std::uint64_t offset, char* to, std::size_t size) {
    constexpr std::size_t kMaxRead = 1u << 30;
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) throw ESystemError(Reason(ERROR_NEGATIVE_SEEK));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    // A handle opened for synchronous reading reads at the given offset and waits.
    if (!::ReadFile(FHandle, to, static_cast<DWORD>(size < kMaxRead ? size : kMaxRead), &n, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
        ThrowLastError();
    }
    return n;
}

bool TFile::CurrentSize(std::uint64_t& size) const {
    LARGE_INTEGER n;
    if (!::GetFileSizeEx(FHandle, &n)) return false;
    size = static_cast<std::uint64_t>(n.QuadPart);
    return true;
}

bool TFile::Identity(TEntryIdentity& id) const { return IdentityOf(FHandle, id); }

bool TFile::LastWriteTime(std::chrono::system_clock::time_point& when) const {
    // 100 ns ticks since 1601-01-01; the system clock counts from 1970-01-01.
    constexpr std::int64_t kTicksTo1970 = 116444736000000000;
    FILETIME written;
    if (!::GetFileTime(FHandle, nullptr, nullptr, &written)) return false;
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{written.dwHighDateTime} << 32) |
                                                 written.dwLowDateTime) - kTicksTo1970;
    when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(ticks)));
    return true;
}

bool IsTerminal(TStream stream) { return IsConsole(Handle(stream)); }

bool IsPipe(TStream stream) { return ::GetFileType(Handle(stream)) == FILE_TYPE_PIPE; }

namespace {

UINT gConsoleCodePage = 0;  // the console's own, put back at exit

void RestoreConsoleCodePage() { ::SetConsoleOutputCP(gConsoleCodePage); }

}  // namespace

// A console may accept the switch to terminal sequences and still print them (wine's does):
// blanks erase a line on every console.
bool TerminalTakesEscapes(TStream) { return false; }

void SetUpStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Messages go to stderr as UTF-8 bytes: a console shows them right in code page 65001.
    if (!IsTerminal(TStream::Err) || gConsoleCodePage != 0) return;
    gConsoleCodePage = ::GetConsoleOutputCP();
    if (::SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreConsoleCodePage);
}

void UseParentConsole() {
    const auto missing = [](TStream stream) {
        const HANDLE h = Handle(stream);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    const bool out = missing(TStream::Out), err = missing(TStream::Err);
    if (!out && !err) return;
    // Refused with "access denied" when the process has a console already (wine gives
    // one to a window program started from a console): that one serves as well.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) return;
    const HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    if (out) ::SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (err) ::SetStdHandle(STD_ERROR_HANDLE, console);
}

void WriteAll(TStream stream, std::string_view utf8) {
    const HANDLE h = Handle(stream);
    if (IsConsole(h)) {
        // Characters, not bytes: the console shows them whatever its code page.
        const std::wstring text = WideFromUtf8(utf8);
        std::size_t done = 0;
        while (done < text.size()) {
            DWORD n = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 15));
            if (!::WriteConsoleW(h, text.data() + done, chunk, &n, nullptr)) ThrowLastError();
            done += n;
        }
        return;
    }
    while (!utf8.empty()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1u << 30));
        if (!::WriteFile(h, utf8.data(), chunk, &n, nullptr)) {
            // Windows has no SIGPIPE: a pipe whose reader has gone is told by these.
            const DWORD error = ::GetLastError();
            if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
                throw EOutputClosed(Reason(error));
            throw ESystemError(Reason(error));
        }
        utf8.remove_prefix(n);
    }
}

TSystemCodePage SystemCodePage(unsigned number, const std::string&,
                               std::array<char32_t, 256>& table) {
    CPINFO info;
    if (number == 0 || !::GetCPInfo(number, &info)) return TSystemCodePage::Unknown;
    if (info.MaxCharSize != 1) return TSystemCodePage::MultiByte;
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out = 0;
        table[b] = ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &in, 1, &out, 1) == 1 ? out : 0xFFFD;
    }
    return TSystemCodePage::Found;
}

bool RunsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

void LowerThisThreadPriority() {
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

int ThisThreadPriority() { return ::GetThreadPriority(::GetCurrentThread()); }

void SetThisThreadPriority(int priority) {
    if (priority != THREAD_PRIORITY_ERROR_RETURN) ::SetThreadPriority(::GetCurrentThread(), priority);
}

namespace {

std::function<void()>* gOnInterrupt = nullptr;  // lives as long as the program
std::atomic<bool> gInterrupted{false};

// Runs on a thread the system starts for the event; FALSE hands it to the default handler,
// which ends the program.
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (gInterrupted.exchange(true)) return FALSE;
    (*gOnInterrupt)();
    return TRUE;
}

}  // namespace

void OnInterrupt(std::function<void()> onInterrupt) {
    gOnInterrupt = new std::function<void()>(std::move(onInterrupt));
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// Nothing is mapped on Windows: a file with a mapped view cannot be cut (SetEndOfFile fails
// with ERROR_USER_MAPPED_FILE), so a search would make the server's own cut or rotation of
// its log fail. Files are read.
std::unique_ptr<TMappedView> TMappedView::Map(const TFile&, std::uint64_t, std::size_t) { return nullptr; }
TMappedView::~TMappedView() = default;
bool TMappedView::Cut() const { return false; }
std::uint64_t TMappedView::CutOffset() const { return 0; }
std::size_t MapGranularity() { return 0; }
void DisableMappedViewGuardForTest() {}

void* AllocatePages(std::size_t bytes) {  // the pages come as they are touched
    void* pages = ::VirtualAlloc(nullptr, std::max<std::size_t>(bytes, 1), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!pages) throw std::bad_alloc();
    return pages;
}

void FreePages(void* pages, std::size_t) noexcept { ::VirtualFree(pages, 0, MEM_RELEASE); }

}  // namespace varn::platform
