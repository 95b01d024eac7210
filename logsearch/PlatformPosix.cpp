// The POSIX side of the platform layer.
#include "Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <utility>


namespace varn::platform {

namespace {

[[noreturn]] void ThrowErrno(int error) { throw ESystemError(std::strerror(error)); }

int Descriptor(TStream stream) { return stream == TStream::Out ? STDOUT_FILENO : STDERR_FILENO; }

#if defined(__linux__)
id_t ThisThread() { return static_cast<id_t>(::gettid()); }
#endif

}  // namespace

std::string ForDisplay(std::string_view text) { return std::string(text); }

TEntryKind EntryKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return TEntryKind::Missing;
    if (S_ISDIR(st.st_mode)) return TEntryKind::Directory;
    return S_ISREG(st.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

namespace {

TEntryIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

bool EntryIdentity(const std::string& path, TEntryIdentity& id) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    id = IdentityOf(st);
    return true;
}

TDirectoryCheck CheckDirectory(const std::string& path) {
    struct stat st;
    const int error = path.empty() ? ENOENT : ::stat(path.c_str(), &st) == 0 ? 0 : errno;
    if (error == 0)
        return {S_ISDIR(st.st_mode) ? TDirectoryFault::None : TDirectoryFault::NotADirectory, ""};
    const TDirectoryFault fault = error == ENOENT   ? TDirectoryFault::Missing
                                  : error == EACCES ? TDirectoryFault::NoPermission
                                                    : TDirectoryFault::Other;
    return {fault, std::strerror(error)};
}

std::vector<std::string> ListDirectory(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) ThrowErrno(errno);
    std::vector<std::string> names;
    for (;;) {
        errno = 0;  // readdir tells the end from a failure only by errno
        const dirent* e = ::readdir(d);
        if (!e) break;
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(d);
    if (error != 0) ThrowErrno(error);
    return names;
}

TFile::TFile(TFile&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}

TFile& TFile::operator=(TFile&& other) noexcept {
    if (this != &other) {
        Close();
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

TFile::~TFile() { Close(); }

void TFile::Close() {
    if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
}

bool TFile::IsOpen() const { return FHandle >= 0; }

TFile TFile::OpenForReading(const std::string& path) {
    // O_NONBLOCK so that a named pipe without a writer cannot hang the open.
    TFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.IsOpen()) ThrowErrno(errno);
    struct stat st;
    if (::fstat(file.FHandle, &st) != 0) ThrowErrno(errno);
    if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) throw ESystemError("Not a regular file");
    // O_NONBLOCK stays: it has no effect on a regular file's reads, and clearing it took two
    // more system calls a file (a tenth of those of a folder of many small logs).
    return file;
}

std::size_t TFile::Read(char* to, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(FHandle, to, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) ThrowErrno(errno);
    return static_cast<std::size_t>(n);
}

void TFile::Seek(std::uint64_t offset) {
    static_assert(sizeof(off_t) == 8, "64-bit file offsets");
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) ThrowErrno(EINVAL);
    if (::lseek(FHandle, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno);
}

bool TFile::CurrentSize(std::uint64_t& size) const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool TFile::Identity(TEntryIdentity& id) const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) return false;
    id = IdentityOf(st);
    return true;
}

bool TFile::LastWriteTime(std::chrono::system_clock::time_point& when) const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) return false;
    when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return true;
}

bool IsTerminal(TStream stream) { return ::isatty(Descriptor(stream)) == 1; }

bool IsPipe(TStream stream) {
    struct stat st;
    return ::fstat(Descriptor(stream), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool TerminalTakesEscapes(TStream) { return true; }

void SetUpStandardStreams() {}

void WriteAll(TStream stream, std::string_view utf8) {
    const char* p = utf8.data();
    std::size_t n = utf8.size();
    while (n > 0) {
        const ssize_t w = ::write(Descriptor(stream), p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EPIPE) throw EOutputClosed(std::strerror(errno));
            ThrowErrno(errno);
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

TSystemCodePage SystemCodePage(unsigned, const std::string& iconvName,
                               std::array<char32_t, 256>& table) {
    iconv_t cd = ::iconv_open("UTF-32LE", iconvName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return TSystemCodePage::Unknown;
    TSystemCodePage found = TSystemCodePage::Found;
    for (int b = 0; b < 256 && found == TSystemCodePage::Found; ++b) {
        char in[1] = {static_cast<char>(b)};
        unsigned char outBuf[16];
        char* ip = in;
        char* op = reinterpret_cast<char*>(outBuf);
        std::size_t il = 1, ol = sizeof outBuf;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
        table[b] = 0xFFFD;
        if (r != static_cast<std::size_t>(-1) && il == 0 && sizeof outBuf - ol == 4)
            table[b] = outBuf[0] | (outBuf[1] << 8) | (outBuf[2] << 16) | (char32_t(outBuf[3]) << 24);
        else if (r == static_cast<std::size_t>(-1) && errno == EINVAL)
            found = TSystemCodePage::MultiByte;  // the byte starts a longer sequence
    }
    ::iconv_close(cd);
    return found;
}

// Linux keeps a nice value for each thread, and a new thread starts with its creator's.
bool RunsUnderWine() { return false; }

void UseParentConsole() {}

void LowerThisThreadPriority() {
    const int nice = ThisThreadPriority();
    SetThisThreadPriority(std::min(nice + 5, 19));
}

int ThisThreadPriority() {
#if defined(__linux__)
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, ThisThread());
    return errno == 0 ? nice : 0;
#else
    return 0;
#endif
}

void SetThisThreadPriority(int priority) {
#if defined(__linux__)
    ::setpriority(PRIO_PROCESS, ThisThread(), priority);
#else
    (void)priority;
#endif
}

void OnInterrupt(std::function<void()> onInterrupt) {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    std::thread([interrupt, onInterrupt = std::move(onInterrupt)] {
        int received = 0;
        while (sigwait(&interrupt, &received) != 0) {
        }
        onInterrupt();
        // The next SIGINT gets the system's default: it ends the program.
        ::signal(SIGINT, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
        for (;;) ::pause();
    }).detach();
}

void* AllocatePages(std::size_t bytes) {
    void* pages = ::mmap(nullptr, std::max<std::size_t>(bytes, 1), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

void FreePages(void* pages, std::size_t bytes) noexcept { ::munmap(pages, std::max<std::size_t>(bytes, 1)); }

}  // namespace varn::platform
