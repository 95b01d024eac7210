/*
 * Inflates gzip archives in two layers. TGzipStream feeds raw bytes from the caller's file through
 * a fixed input buffer into zlib. It checks the magic bytes once and restarts inflate at each
 * member's end, so concatenated members read as one text. It holds a fault back until the text
 * before it has been handed out. TGzipReadAhead runs one TGzipStream on its own thread and queues
 * inflated blocks for Read to copy out. Read-aheads that share a TReadAheadRoom count their queued
 * bytes against its budget under its one mutex and condition variable; after StartReading, an
 * archive counts against its own limit instead.
 */
#include "GzipStream.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>
#include <vector>
#include <zlib.h>

#include "Errors.h"
#include "Platform.h"

namespace varn {

namespace {

// Compressed bytes fed to inflate per file read: 256 KiB.
constexpr std::size_t kInputBlock = 256 << 10;
// The text a read-ahead hands over at a time.
constexpr std::size_t kReadAheadBlock = 1 << 20;
// The two bytes that start every gzip member. Only the archive's first two bytes are checked here;
// inflate checks the headers of later members itself.
constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
// Window bits for inflate: 15 (the largest window) + 16 (a gzip header and trailer only).
constexpr int kGzipWindowBits = 15 + 16;

// Only the letters of text are lowered, so tail must be given in lower case: "LOG.GZ" ends with
// ".gz", but no text ends with ".GZ".
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    const std::string_view end = text.substr(text.size() - tail.size());
    return std::equal(end.begin(), end.end(), tail.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a + 32) : a) == b;
    });
}

}  // namespace

bool IsGzipPath(std::string_view path) { return EndsWithNoCase(path, ".gz"); }

struct TGzipStream::TState {
    z_stream Stream{};
    std::vector<unsigned char> Input = std::vector<unsigned char>(kInputBlock);
    bool Started = false;    // the magic bytes were checked
    bool InMember = true;    // inflate is inside a member (its end not yet seen)
    bool Finished = false;   // the file ended after a member's end
    std::exception_ptr Error;  // what went wrong after some text of a read came
};

TGzipStream::TGzipStream(std::string path) : FPath(std::move(path)), FState(std::make_unique<TState>()) {
    // inflateReset keeps the window bits set here, so every later member is also decoded as gzip.
    if (inflateInit2(&FState->Stream, kGzipWindowBits) != Z_OK) throw std::bad_alloc();
}

TGzipStream::~TGzipStream() { inflateEnd(&FState->Stream); }

// Every fault of the archive becomes an ELogError of kind Read that names the path.
void TGzipStream::Fail(const std::string& what) const { throw ELogError(TErrorKind::Read, FPath, what); }

// A zero-byte read is the file's end: avail_in stays 0, and Inflate decides whether ending there
// is allowed.
bool TGzipStream::Fill(platform::TFile& file) {
    std::size_t n;
    try {
        n = file.Read(reinterpret_cast<char*>(FState->Input.data()), FState->Input.size());
    } catch (const platform::ESystemError& e) {
        throw ELogError(TErrorKind::Read, FPath, e.what());
    }
    FState->Stream.next_in = FState->Input.data();
    FState->Stream.avail_in = static_cast<uInt>(n);
    return n > 0;
}

std::size_t TGzipStream::Read(platform::TFile& file, char* to, std::size_t want) {
    // A fault kept by the previous call is thrown now, and cleared, so it is thrown only once.
    if (FState->Error) std::rethrow_exception(std::exchange(FState->Error, nullptr));
    std::size_t got = 0;
    try {
        Inflate(file, to, want, got);
    } catch (const ELogError&) {
        // Only ELogError is held back, and only when some text came. With nothing inflated it is
        // thrown at once, and other exceptions such as bad_alloc pass straight through.
        if (got == 0) throw;
        FState->Error = std::current_exception();  // the text before it is handed out first
    }
    return got;
}

void TGzipStream::Inflate(platform::TFile& file, char* to, std::size_t want, std::size_t& got) {
    TState& s = *FState;
    z_stream& z = s.Stream;
    // A member may end partway through this loop; the bytes after it start the next member on a
    // later pass.
    while (got < want && !s.Finished) {
        if (z.avail_in == 0 && !Fill(file)) {
            // Running out of file is an error before any byte came, or while inflate is still
            // inside a member. Only after a member's end is it the end of the text.
            if (!s.Started) Fail("The archive is empty: not a gzip file.");
            if (s.InMember) Fail("The archive is truncated: it ends inside its compressed data.");
            s.Finished = true;
            break;
        }
        if (!s.Started) {
            // Two bytes are enough to tell gzip from anything else; a read this short is the file's end.
            if (z.avail_in < 2 || z.next_in[0] != kGzipMagic[0] || z.next_in[1] != kGzipMagic[1])
                Fail("Not a gzip file.");
            s.Started = true;
        }
        if (!s.InMember) {
            // More bytes after a member's end: the next member.
            inflateReset(&z);
            s.InMember = true;
        }
        z.next_out = reinterpret_cast<unsigned char*>(to + got);
        // avail_out is zlib's unsigned int, so one call is capped at 1 GiB; the loop asks again
        // for the rest.
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(want - got, 1u << 30));
        const uInt before = z.avail_out;
        const int status = inflate(&z, Z_NO_FLUSH);
        // got counts what inflate wrote even when the status is an error, so text before a corrupt
        // spot is still returned.
        got += before - z.avail_out;
        switch (status) {
            case Z_OK:
            // Z_BUF_ERROR means no progress was possible; the loop refills the input and tries
            // again.
            case Z_BUF_ERROR: break;  // more input or room needed
            // A member ended. If more bytes follow, the next pass resets inflate for them;
            // otherwise the next failing Fill sets Finished.
            case Z_STREAM_END: s.InMember = false; break;
            case Z_MEM_ERROR: throw std::bad_alloc();
            default:
                Fail(std::string("The archive is corrupt: ") + (z.msg ? z.msg : "bad compressed data") + '.');
        }
    }
}

bool TGzipStream::Skip(platform::TFile& file, std::uint64_t count) {
    // The scratch buffer is at most 1 MiB, whatever count is; exceptions from Read pass through.
    std::vector<char> scratch(std::min<std::uint64_t>(count, 1 << 20));
    while (count > 0) {
        const std::size_t n = Read(file, scratch.data(), std::min<std::uint64_t>(count, scratch.size()));
        if (n == 0) return false;
        count -= n;
    }
    return true;
}

TGzipReadAhead::TGzipReadAhead(platform::TFile file, std::string path,
                               std::shared_ptr<TReadAheadRoom> room)
    : FFile(std::move(file)), FStream(std::move(path)), FRoom(std::move(room)) {
    // The thread runs at its starter's priority (a window lowers its search's; Windows
    // threads do not inherit it).
    const int priority = platform::ThisThreadPriority();
    // The priority is read on the starting thread and applied inside the new one.
    FThread = std::thread([this, priority] {
        platform::SetThisThreadPriority(priority);
        Inflate();
    });
}

TGzipReadAhead::~TGzipReadAhead() {
    // Once the thread is joined, unread blocks counted in the shared room give their bytes back,
    // and waiting read-aheads are woken to use them. Blocks counted as the reader's own were never
    // in the room.
    Stop();
    std::lock_guard lock(FRoom->FMutex);
    for (const TBlock& block : FReady)
        if (block.Shared) FRoom->FHeld -= block.Size;
    FRoom->FChanged.notify_all();
}

void TGzipReadAhead::Stop() {
    {
        std::lock_guard lock(FRoom->FMutex);
        FStop = true;
    }
    // The flag is set under the lock before the wake-up, so both the thread waiting for room and a
    // reader waiting for text see it.
    FRoom->FChanged.notify_all();
    if (FThread.joinable()) FThread.join();
}

void TGzipReadAhead::StartReading() {
    {
        std::lock_guard lock(FRoom->FMutex);
        FReading = true;
    }
    // HasRoom now checks the archive's own limit, which may let its waiting thread go on.
    FRoom->FChanged.notify_all();
}

platform::TFile TGzipReadAhead::TakeFile() {
    // The thread is joined first, so it no longer reads from FFile while the file is handed out.
    Stop();
    return std::move(FFile);
}

bool TGzipReadAhead::HasRoom() const {
    // Either limit lets one block in when nothing is held, so a block never waits forever on a
    // budget smaller than itself. With kReadingBytes at 4 MiB and 1 MiB blocks, the archive being
    // read holds up to four blocks.
    if (FReading) return FOwnHeld + kReadAheadBlock <= kReadingBytes || FOwnHeld == 0;
    return FRoom->FHeld + kReadAheadBlock <= FRoom->FBudget || FRoom->FHeld == 0;
}

void TGzipReadAhead::Inflate() {
    for (;;) {
        std::unique_ptr<char[]> bytes;
        {
            std::unique_lock lock(FRoom->FMutex);
            FRoom->FChanged.wait(lock, [&] { return FStop || HasRoom(); });
            if (FStop) return;
            // A buffer freed by any read-ahead is reused before a new one is allocated.
            if (!FRoom->FFree.empty()) {
                bytes = std::move(FRoom->FFree.back());
                FRoom->FFree.pop_back();
            }
        }
        if (!bytes) bytes.reset(new char[kReadAheadBlock]);
        std::size_t n = 0;
        std::exception_ptr error;
        try {
            // Inflating runs without the lock, so the other read-aheads and the reader go on
            // meanwhile.
            n = FStream.Read(FFile, bytes.get(), kReadAheadBlock);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(FRoom->FMutex);
            if (n > 0) {
                // Counted where there was room when it was asked for.
                FReady.push_back({std::move(bytes), n, !FReading});
                (FReading ? FOwnHeld : FRoom->FHeld) += n;
            } else {
                // Nothing came: either the end of the text, or a fault with no text before it,
                // which Read throws once the queue is empty.
                FEnd = true;
                FError = error;
            }
        }
        FRoom->FChanged.notify_all();
        if (n == 0) return;
    }
}

std::size_t TGzipReadAhead::Read(char* to, std::size_t want) {
    std::unique_lock lock(FRoom->FMutex);
    FRoom->FChanged.wait(lock, [&] { return !FReady.empty() || FEnd || FStop; });
    if (FReady.empty()) {
        // The fault is thrown once; calls after it return 0.
        if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
        return 0;
    }
    std::size_t got = 0;
    while (got < want && !FReady.empty()) {
        TBlock& block = FReady.front();
        const std::size_t n = std::min(want - got, block.Size - FFront);
        std::memcpy(to + got, block.Bytes.get() + FFront, n);
        got += n;
        FFront += n;
        // The block was read only in part, and FFront keeps the place for the next call.
        if (FFront < block.Size) break;
        (block.Shared ? FRoom->FHeld : FOwnHeld) -= block.Size;
        FRoom->FFree.push_back(std::move(block.Bytes));
        FReady.pop_front();
        FFront = 0;
    }
    lock.unlock();
    // Notifies after unlocking: the freed room may let this thread or another one inflate again.
    FRoom->FChanged.notify_all();
    return got;
}

}  // namespace varn
