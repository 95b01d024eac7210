#pragma once
// Reads a gzip archive as the text it holds, a block at a time, from a file the caller owns:
// memory stays a fixed input buffer and the inflate state whatever the archive's size.
// Members one after the other are read as one text (a multi-member archive, as `cat a.gz
// b.gz` makes). zlib is used here and nowhere else.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform.h"

namespace varn {

// The path ends in ".gz" (ASCII case ignored): it is read through a TGzipStream.
bool IsGzipPath(std::string_view path);

class TGzipStream {
public:
    // path names the archive in error messages.
    explicit TGzipStream(std::string path);
    TGzipStream(const TGzipStream&) = delete;
    TGzipStream& operator=(const TGzipStream&) = delete;
    ~TGzipStream();

    // Up to `want` bytes of the text, read on from the file; 0 at the end of the last member.
    // An archive that is not gzip, is corrupt or ends early throws ELogError (Read) saying so;
    // a failing read of the file throws ELogError (Read) with the system's reason. Text that
    // came before the fault is returned first; the next read throws.
    std::size_t Read(platform::TFile& file, char* to, std::size_t want);
    // Reads and drops `count` bytes of the text: the way to a line in an archive. False when
    // the text ends first.
    bool Skip(platform::TFile& file, std::uint64_t count);

private:
    struct TState;
    [[noreturn]] void Fail(const std::string& what) const;
    // Inflates into to until want bytes came (counted in got) or the text ends.
    void Inflate(platform::TFile& file, char* to, std::size_t want, std::size_t& got);
    // Refills the input from the file; false at its end.
    bool Fill(platform::TFile& file);

    std::string FPath;
    std::unique_ptr<TState> FState;
};

// The room that archives inflated ahead share: the text they hold for their readers, in all,
// stays within its budget (and a block each), whatever the archives' sizes. The archive being
// read has a few blocks of room of its own besides, so that it never waits for those after it.
class TReadAheadRoom {
public:
    explicit TReadAheadRoom(std::size_t budget) : FBudget(budget) {}

private:
    friend class TGzipReadAhead;
    std::mutex FMutex;  // guards this and the state of every read-ahead that shares it
    std::condition_variable FChanged;
    std::size_t FBudget;
    std::size_t FHeld = 0;
    // Blocks read whole, filled again by any archive: a block allocated by one thread and
    // freed by another would leave the allocator holding twice the room.
    std::vector<std::unique_ptr<char[]>> FFree;
};

// An archive's text inflated on a thread of its own, ahead of its reader: the archives after
// the one being read inflate while it is read, several at once. The thread waits while the
// room is full.
class TGzipReadAhead {
public:
    // Text the archive being read may hold, apart from the shared room.
    static constexpr std::size_t kReadingBytes = 4 << 20;

    // Inflates the open file from its start; path names it in error messages.
    TGzipReadAhead(platform::TFile file, std::string path, std::shared_ptr<TReadAheadRoom> room);
    TGzipReadAhead(const TGzipReadAhead&) = delete;
    TGzipReadAhead& operator=(const TGzipReadAhead&) = delete;
    ~TGzipReadAhead();  // stops and joins the thread

    // The archive is the one being read: it inflates into room of its own from now on.
    void StartReading();
    // As TGzipStream::Read, waiting for the text when none is ready yet.
    std::size_t Read(char* to, std::size_t want);
    // Stops inflating and hands back the file, read up to anywhere.
    platform::TFile TakeFile();

private:
    struct TBlock {
        std::unique_ptr<char[]> Bytes;
        std::size_t Size = 0;
        bool Shared = false;  // counted in the shared room, not the reading archive's
    };
    void Inflate();  // the thread
    bool HasRoom() const;  // under the room's lock
    void Stop();

    platform::TFile FFile;
    TGzipStream FStream;
    std::shared_ptr<TReadAheadRoom> FRoom;
    // Under FRoom->FMutex:
    std::deque<TBlock> FReady;                   // inflated, in order, not yet read whole
    std::size_t FFront = 0;                      // bytes of the first ready block already read
    std::size_t FOwnHeld = 0;                    // ready bytes not in the shared room
    bool FReading = false;
    bool FEnd = false;  // the thread inflated the last text (or failed)
    bool FStop = false;
    std::exception_ptr FError;  // thrown once the text before it is read
    std::thread FThread;        // last: it uses all of the above
};

}  // namespace varn
