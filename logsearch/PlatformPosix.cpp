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
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <utility>


namespace varn::platform {

namespace {

// Takes the code as an argument instead of reading errno, so a caller can save errno before a
// cleanup call that may change it, as ListDirectory does around closedir.
[[noreturn]] void ThrowErrno(int error) { throw ESystemError(std::strerror(error)); }

// Every stream other than Out goes to standard error.
int Descriptor(TStream stream) { return stream == TStream::Out ? STDOUT_FILENO : STDERR_FILENO; }

#if defined(__linux__)
// Linux's getpriority and setpriority act on a single thread when given its kernel thread id.
id_t ThisThread() { return static_cast<id_t>(::gettid()); }
#endif

}  // namespace

// POSIX names are plain bytes, so they are shown as they are.
std::string ForDisplay(std::string_view text) { return std::string(text); }

// stat follows symbolic links, so a link reports its target's kind. An empty path and any stat
// failure, including a refused permission, both give Missing.
TEntryKind EntryKind(const std::string& path) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return TEntryKind::Missing;
    if (S_ISDIR(st.st_mode)) return TEntryKind::Directory;
    return S_ISREG(st.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

namespace {

// Device plus inode names one file whatever path reaches it, for example a log renamed by
// rotation.
TEntryIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

// On failure returns false and leaves id untouched.
bool EntryIdentity(const std::string& path, TEntryIdentity& id) {
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    id = IdentityOf(st);
    return true;
}

// An empty path counts as ENOENT. For example, a path to a regular file gives NotADirectory with
// no reason text, and an EACCES from stat gives NoPermission with the strerror text.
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

// Names come in readdir order, unsorted, without "." and "..". Throws if the open or any read
// fails.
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
    // Saved before closedir, which may set errno itself.
    const int error = errno;
    ::closedir(d);
    if (error != 0) ThrowErrno(error);
    return names;
}

// The moved-from object is left with -1 and kNoSize, so its destructor closes nothing.
TFile::TFile(TFile&& other) noexcept
    : FSizeAtOpen(std::exchange(other.FSizeAtOpen, kNoSize)), FHandle(std::exchange(other.FHandle, -1)) {}

TFile& TFile::operator=(TFile&& other) noexcept {
    if (this != &other) {
        // Drops this object's own descriptor first so that it is not lost.
        Close();
        FSizeAtOpen = std::exchange(other.FSizeAtOpen, kNoSize);
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

TFile::~TFile() { Close(); }

void TFile::Close() {
    // Exchanging first leaves -1 behind, so a second Close or the destructor never closes a number
    // the system may have handed to another file.
    if (FHandle >= 0) ::close(std::exchange(FHandle, -1));
}

bool TFile::IsOpen() const { return FHandle >= 0; }

TDirectory::TDirectory(TDirectory&& other) noexcept : FHandle(std::exchange(other.FHandle, -1)) {}

TDirectory& TDirectory::operator=(TDirectory&& other) noexcept {
    if (this != &other) {
        if (FHandle >= 0) ::close(FHandle);
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

TDirectory::~TDirectory() {
    if (FHandle >= 0) ::close(FHandle);
}

bool TDirectory::IsOpen() const { return FHandle >= 0; }

// The handle serves only as a base for openat in OpenForReading, so names resolve inside the
// directory opened here even if its path is later renamed.
TDirectory TDirectory::Open(const std::string& path) {
#ifdef O_PATH
    constexpr int kOnlyToLookUp = O_PATH;  // needs no right to list it, as opening by path
#else
    constexpr int kOnlyToLookUp = O_RDONLY;
#endif
    TDirectory dir;
    dir.FHandle = ::open(path.c_str(), kOnlyToLookUp | O_DIRECTORY | O_CLOEXEC);
    if (dir.FHandle < 0) ThrowErrno(errno);
    return dir;
}

// AT_FDCWD makes openat resolve the path as a plain open would.
TFile TFile::OpenForReading(const std::string& path) { return OpenAt(AT_FDCWD, path); }

TFile TFile::OpenForReading(const TDirectory& dir, const std::string& name) { return OpenAt(dir.FHandle, name); }

TFile TFile::OpenAt(int dir, const std::string& path) {
    // O_NONBLOCK so that a named pipe without a writer cannot hang the open.
    TFile file(::openat(dir, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // file is a local, so every throw below closes the descriptor through its destructor.
    if (!file.IsOpen()) ThrowErrno(errno);
    struct stat st;
    // fstat on the descriptor, not the path, checks the very file that was opened.
    if (::fstat(file.FHandle, &st) != 0) ThrowErrno(errno);
    if (S_ISDIR(st.st_mode)) ThrowErrno(EISDIR);
    // Named pipes, devices and sockets end here.
    if (!S_ISREG(st.st_mode)) throw ESystemError("Not a regular file");
    file.FSizeAtOpen = static_cast<std::uint64_t>(st.st_size);  // spares a reader asking at once
    // O_NONBLOCK stays: it has no effect on a regular file's reads, and clearing it took two
    // more system calls a file (a tenth of those of a folder of many small logs).
    return file;
}

// Retries only when a signal interrupted the call. Returns 0 at end of file, and may return fewer
// bytes than asked.
std::size_t TFile::Read(char* to, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(FHandle, to, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) ThrowErrno(errno);
    return static_cast<std::size_t>(n);
}

void TFile::Seek(std::uint64_t offset) {
    // The range checks here and in ReadAt rely on a 64-bit off_t.
    static_assert(sizeof(off_t) == 8, "64-bit file offsets");
    // An offset such as 2^63 would turn negative in the cast, so it is refused with EINVAL.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) ThrowErrno(EINVAL);
    if (::lseek(FHandle, static_cast<off_t>(offset), SEEK_SET) < 0) ThrowErrno(errno);
}

// pread leaves the file position alone, so this does not disturb a sequential Read on the same
// file.
std::size_t TFile::ReadAt(std::uint64_t offset, char* to, std::size_t size) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) ThrowErrno(EINVAL);
    ssize_t n;
    do {
        n = ::pread(FHandle, to, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) ThrowErrno(errno);
    return static_cast<std::size_t>(n);
}

// The size now, which differs from FSizeAtOpen if the file grew or was cut since it was opened.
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

// duration_cast truncates the nanoseconds to the system clock's resolution.
bool TFile::LastWriteTime(std::chrono::system_clock::time_point& when) const {
    struct stat st {};
    if (::fstat(FHandle, &st) != 0) return false;
    when = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return true;
}

namespace {

// The views mapped now, where the bus error handler looks a faulting address up. A fixed
// table of atomics: the handler may run on any thread at any time, and can neither lock nor
// allocate. A slot is claimed (Used) before it is filled and its End is set last, cleared
// first: the handler never takes a slot being filled or emptied for a view.
struct TViewSlot {
    std::atomic<bool> Used{false};
    std::atomic<std::uintptr_t> Begin{0};
    std::atomic<std::uintptr_t> End{0};  // 0: no view
    // The file offset of the view's first byte; the handler adds a page's distance from Begin to
    // it.
    std::atomic<std::uint64_t> Offset{0};
    // The lowest file offset of a page found cut. The all-ones value set by Map means none yet.
    std::atomic<std::uint64_t> CutOffset{0};
    // Stored with release after CutOffset, so a reader whose acquire load sees true also sees the
    // offset.
    std::atomic<bool> Cut{false};
};
// At most this many views exist at once; Map returns nullptr beyond it.
constexpr std::size_t kViewSlots = 64;
TViewSlot gViews[kViewSlots];
// Once set, the handler matches no slot and passes every bus error on.
std::atomic<bool> gGuardOff{false};
struct sigaction gPreviousBusAction {};
// Set before any view exists; the handler uses it as a power-of-two mask.
std::size_t gPageSize = 0;

// A page of a view that the file was cut below: a page of zeros takes its place (mmap is a
// plain system call, safe here), the view is flagged, and the read goes on. Any other bus
// error goes to the handler there was before, or ends the program as it would have.
void OnBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (TViewSlot& slot : gViews) {
        if (gGuardOff.load(std::memory_order_relaxed)) break;
        // The acquire load of End pairs with Map's release store, so the Begin read next belongs
        // to that view. A slot whose End is 0 matches no address.
        const std::uintptr_t end = slot.End.load(std::memory_order_acquire);
        const std::uintptr_t begin = slot.Begin.load(std::memory_order_relaxed);
        if (address < begin || address >= end) continue;
        // With 4096-byte pages, address 0x7f0000001234 gives page 0x7f0000001000.
        const std::uintptr_t page = address & ~(gPageSize - 1);
        // MAP_FIXED swaps the missing file page for zeros in place. If that fails, the bus error
        // goes on as one this handler does not take.
        if (::mmap(reinterpret_cast<void*>(page), gPageSize, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        // For example, a view at file offset 8192 that faults at Begin+5000 with 4096-byte pages
        // gives page Begin+4096 and offset 12288.
        const std::uint64_t offset = slot.Offset.load(std::memory_order_relaxed) + (page - begin);
        std::uint64_t lowest = slot.CutOffset.load(std::memory_order_relaxed);
        // A failed exchange reloads lowest, so the loop keeps the minimum when threads fault in
        // the same view at once.
        while (offset < lowest && !slot.CutOffset.compare_exchange_weak(lowest, offset)) {
        }
        slot.Cut.store(true, std::memory_order_release);
        // Returning repeats the faulting read, which now finds zeros.
        return;
    }
    // A previous handler that was set to be ignored is skipped here and falls through to the
    // default action below.
    if (gPreviousBusAction.sa_flags & SA_SIGINFO) {
        if (gPreviousBusAction.sa_sigaction) return gPreviousBusAction.sa_sigaction(signal, info, context);
    } else if (gPreviousBusAction.sa_handler != SIG_DFL && gPreviousBusAction.sa_handler != SIG_IGN) {
        return gPreviousBusAction.sa_handler(signal);
    }
    // The default action, once this handler returns (the signal is blocked until then).
    struct sigaction fallback {};
    // The handler runs with SIGBUS blocked, so the raised signal arrives with the default action,
    // ending the program, only after the return.
    fallback.sa_handler = SIG_DFL;
    ::sigaction(SIGBUS, &fallback, nullptr);
    ::raise(SIGBUS);
}

void InstallBusErrorHandler() {
    gPageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    // SA_ONSTACK uses a thread's alternate signal stack if it has one. SA_RESTART resumes system
    // calls the signal interrupted.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &gPreviousBusAction);
}

}  // namespace

// Installs the handler once on first use. Returns nullptr for a zero size, an offset that is not a
// page multiple, no free slot, or a failed dup or mmap.
std::unique_ptr<TMappedView> TMappedView::Map(const TFile& file, std::uint64_t offset, std::size_t size) {
    static std::once_flag installed;
    std::call_once(installed, InstallBusErrorHandler);
    if (size == 0 || offset % gPageSize != 0) return nullptr;
    std::size_t slot = 0;
    for (bool free = false; slot < kViewSlots; ++slot, free = false)
        if (gViews[slot].Used.compare_exchange_strong(free, true)) break;
    if (slot == kViewSlots) return nullptr;
    // The duplicate descriptor is moved into the view and lives as long as it does.
    TFile own(::fcntl(file.FHandle, F_DUPFD_CLOEXEC, 0));
    void* data = own.IsOpen() ? ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.FHandle, static_cast<off_t>(offset))
                              : MAP_FAILED;
    if (data == MAP_FAILED) {
        gViews[slot].Used.store(false);
        return nullptr;
    }
    ::madvise(data, size, MADV_SEQUENTIAL);
    TViewSlot& s = gViews[slot];
    // Everything is filled in before End, so the handler never pairs this view's range with an
    // earlier view's offset or cut state.
    s.Cut.store(false);
    s.CutOffset.store(~std::uint64_t{0});
    s.Offset.store(offset);
    s.Begin.store(reinterpret_cast<std::uintptr_t>(data));
    s.End.store(reinterpret_cast<std::uintptr_t>(data) + size, std::memory_order_release);
    return std::unique_ptr<TMappedView>(
        new TMappedView(std::move(own), static_cast<const char*>(data), size, offset, slot));
}

TMappedView::~TMappedView() {
    // Clearing End first stops the handler matching the range before it is unmapped. Used is
    // released last, so Map cannot reuse the slot during munmap.
    gViews[FSlot].End.store(0, std::memory_order_release);
    ::munmap(const_cast<char*>(FData), FSize);
    gViews[FSlot].Used.store(false, std::memory_order_release);
}

bool TMappedView::Cut() const { return gViews[FSlot].Cut.load(std::memory_order_acquire); }

// Meaningful only once Cut is true; otherwise it is the all-ones value.
std::uint64_t TMappedView::CutOffset() const { return gViews[FSlot].CutOffset.load(std::memory_order_relaxed); }

std::size_t MapGranularity() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// It stays set for the rest of the program.
void DisableMappedViewGuardForTest() { gGuardOff.store(true); }

bool IsTerminal(TStream stream) { return ::isatty(Descriptor(stream)) == 1; }

bool IsPipe(TStream stream) {
    struct stat st;
    // Sockets count as pipes too.
    return ::fstat(Descriptor(stream), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

bool TerminalTakesEscapes(TStream) { return true; }

void SetUpStandardStreams() {}

// Loops over partial writes. EPIPE becomes EOutputClosed, so a reader that has gone can be told
// apart from other failures.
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

// Converts each byte on its own; the numeric code page is not used here.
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
        // Exactly four output bytes make one UTF-32LE character. For example, byte 0x41 in Latin-1
        // gives 41 00 00 00, that is U+0041.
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
    // Five levels weaker, capped at 19: a nice value of 0 becomes 5, and 17 becomes 19.
    SetThisThreadPriority(std::min(nice + 5, 19));
}

int ThisThreadPriority() {
#if defined(__linux__)
    // -1 is a valid nice value, so only errno tells a failure, which reports 0.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, ThisThread());
    return errno == 0 ? nice : 0;
#else
    return 0;
#endif
}

// A failure is ignored; elsewhere than Linux this does nothing.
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
    // Threads created after this inherit the blocked mask, so SIGINT is left for sigwait on the
    // helper thread. Threads started before the call keep their own masks.
    pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
    std::thread([interrupt, onInterrupt = std::move(onInterrupt)] {
        int received = 0;
        while (sigwait(&interrupt, &received) != 0) {
        }
        // Runs once, on the helper thread.
        onInterrupt();
        // The next SIGINT gets the system's default: it ends the program.
        ::signal(SIGINT, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &interrupt, nullptr);
        // Keeps the thread alive while the default action handles later interrupts.
        for (;;) ::pause();
    }).detach();
}

void* AllocatePages(std::size_t bytes) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
    flags |= MAP_POPULATE;
#endif
    // A zero request maps one byte, because mmap refuses a zero length. MAP_POPULATE faults the
    // pages in at once.
    void* pages = ::mmap(nullptr, std::max<std::size_t>(bytes, 1), PROT_READ | PROT_WRITE, flags, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return pages;
}

// Rounds the length the same way as AllocatePages, so munmap covers the same mapping.
void FreePages(void* pages, std::size_t bytes) noexcept { ::munmap(pages, std::max<std::size_t>(bytes, 1)); }

}  // namespace varn::platform
