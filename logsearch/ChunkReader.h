#pragma once
// Reads a file in large blocks and hands it out in chunks of whole lines. A line ends at
// CR, LF, CR LF or a NUL byte; the last line needs no line break. Memory stays bounded by
// the block size plus the longest line.
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "GzipStream.h"
#include "Platform.h"

namespace varn {

// Text of whole lines, followed by padding so that it can be scanned 64 bytes at a time.
// The bytes live in a realloc'd buffer: growing it for a long line neither zero-fills it nor,
// for large sizes, copies it (the pages are moved), so a line costs about its own size.
// Or they lie in a mapped view of the file (Show), which the text then keeps mapped: a view
// is unmapped once no text shows it and the reader has moved on to the next.
class TChunkText {
public:
    static constexpr std::size_t kPadding = 64;

    TChunkText() = default;
    TChunkText(TChunkText&& other) noexcept;
    TChunkText& operator=(TChunkText&& other) noexcept;
    ~TChunkText();

    const char* Data() const { return FShown ? FShown : FBytes; }
    char* Data() { return FBytes; }  // of the buffer: not for a shown view
    std::size_t Size() const { return FSize; }
    std::string_view View() const { return {Data(), FSize}; }
    // Zeroes the padding after the text, so scans past the end read defined bytes.
    void SetSize(std::size_t size);
    // Shows size bytes of a mapped view, from bytes, as the text; at least kPadding bytes of
    // the view follow them. The buffer is kept for the next text that is read.
    void Show(const char* bytes, std::size_t size, std::shared_ptr<const platform::TMappedView> view);
    // The view the text lies in; nullptr when it is in the buffer.
    const platform::TMappedView* Mapping() const { return FMapping.get(); }
    // Empties a text shown from a view and hands the view over: the caller decides when it
    // is let go (and unmapped, if no other text shows it). Null for a text in the buffer.
    std::shared_ptr<const platform::TMappedView> ReleaseView();
    // Makes room for size bytes of text (and the padding), keeping the first FSize bytes.
    void Reserve(std::size_t size);
    // Drops the text, and the buffer too when it is far larger than `size` needs: the room
    // a huge line took is not held on to for the ordinary lines after it.
    void Discard(std::size_t size);

private:
    char* FBytes = nullptr;
    std::size_t FCapacity = 0;
    std::size_t FSize = 0;
    const char* FShown = nullptr;  // the text, when it lies in FMapping
    std::shared_ptr<const platform::TMappedView> FMapping;
};

inline bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0'; }

// A line longer than maxLineSize bytes ends the search: ELogError (LineTooLong).
[[noreturn]] void ThrowLineTooLong(const std::string& path, std::size_t maxLineSize);

// Asked by the reader before each further block of a line that the first block did not
// end: a line can be gigabytes long, so this is where its owner holds the reading back
// (memory) or ends it (a stop request) instead of waiting for the whole line.
class IReadGate {
public:
    // lineSize: what the line will have grown to with the next block. May wait. False ends
    // the read: Next then throws EReadStopped.
    virtual bool MayGrow(std::size_t lineSize) = 0;

protected:
    ~IReadGate() = default;
};

// The read was ended by its gate, not by the file: what was read of the line is dropped.
class EReadStopped : public std::exception {
public:
    const char* what() const noexcept override { return "reading stopped"; }
};

// Reads an open file block by block and hands out its lines in chunks: every line of a
// chunk ends with its line end, except an unterminated last line of the file. A line
// that straddles two blocks is carried over into the next chunk, and so is the LF of a
// CR LF pair that a block boundary splits (it is dropped, not read as an empty line).
// The unterminated tail of a log that is still being written is not a line yet: a server
// flushes its log at any byte, so it may be cut inside the date or the item id. It is held
// back (not handed out) when the file's size differs from what was read once the end was
// reached (it grew, or was cut, while it was read) or the file was written within the last
// kLiveQuietTime (or has a write time in the future: a share's clock may be ahead). A
// finished file's last line needs no line end. A held tail stays the start of the next
// line: after Resume, reading goes on from where it stopped.
class TChunkReader {
public:
    static constexpr std::size_t kDefaultBlockSize = 1 << 20;
    // A log written more recently than this may still be written: its tail is held back.
    static constexpr std::chrono::seconds kLiveQuietTime{60};
    // Positions within a chunk are 32-bit: a longer line ends the search with an error
    // instead of being decoded wrongly. The margin leaves room for a block after it.
    static constexpr std::size_t kMaxLineSize = (std::size_t{1} << 32) - (std::size_t{64} << 20);
    // Mapped views of a large file (see MapWindows): their size, and how much of the file must
    // be left to read for another view to be mapped.
    static constexpr std::size_t kDefaultMapWindow = 16 << 20;
    static constexpr std::uint64_t kDefaultMapMinBytes = 4 << 20;

    // Reads the open file; path names it in error messages. A path ending in ".gz" is a gzip
    // archive: its text is read, streamed (offsets and sizes are then the text's), and it is
    // never taken for a file still being written.
    TChunkReader(platform::TFile file, std::string path, std::size_t blockSize = kDefaultBlockSize,
                 std::size_t maxLineSize = kMaxLineSize);
    // Reads an archive's text as it is inflated ahead on another thread.
    TChunkReader(std::unique_ptr<TGzipReadAhead> ahead, std::string path,
                 std::size_t blockSize = kDefaultBlockSize, std::size_t maxLineSize = kMaxLineSize);
    TChunkReader(const TChunkReader&) = delete;
    TChunkReader& operator=(const TChunkReader&) = delete;

    // Hands out the lines of a plain file in place, from mapped views of windowBytes each,
    // while at least minBytes of it are left, instead of copying them into the chunk's text.
    // The rest (and the end of the file, a line longer than a block, a file that cannot be
    // mapped, an archive) is read. A view is mapped over the current file: a file cut below it
    // reads as zeros there, which the view records (see TMappedView) for the search to drop.
    void MapWindows(std::size_t windowBytes, std::uint64_t minBytes);
    // Goes on reading the file from offset, where a line begins (afterCR: the byte before
    // it is a CR, so an LF there ends no line). Throws ELogError (Read).
    void StartAt(std::uint64_t offset, bool afterCR);
    // Replaces the text of out by the next lines; false when the file has no more.
    // A read error, or a line longer than the maximum, throws ELogError (Read, LineTooLong). The gate, when
    // given, is asked before each further block of a line longer than a block.
    bool Next(TChunkText& out, IReadGate* gate = nullptr) { return Next(out, gate, 0, FBlockSize); }
    // The same, but the lines are put after the first `at` bytes of out, which are kept, and
    // the first read asks for at most firstRead bytes: a small file then joins the text of
    // others in one chunk without growing it past a block. False when nothing came after at.
    bool Next(TChunkText& out, IReadGate* gate, std::size_t at, std::size_t firstRead);
    // The size the file has now; false when it cannot be told.
    // (An archive's text has no size until it is read: false.)
    bool CurrentSize(std::uint64_t& size) const { return !IsArchive() && FFile.CurrentSize(size); }
    // The same, but while nothing has been read yet, the size the open found: as good for
    // deciding where a file is read (packed with others, mapped or not), since a file that
    // grew meanwhile is read on and one that was cut ends where it was cut, as ever.
    bool SizeBeforeReading(std::uint64_t& size) const;
    const platform::TFile& File() const { return FFile; }
    // The file has been read to its end: the text Next gave last was its last.
    bool AtEnd() const { return FEof; }
    // Bytes after the last line end that were held back as a line still being written.
    std::size_t HeldBytes() const { return FEof ? FCarry.size() : 0; }
    // After the end: reads on from where the last read stopped (what the file gained since),
    // the held tail first. False when the file is now shorter than what was read of it.
    bool Resume();
    std::uint64_t BytesRead() const { return FBytesRead; }
    // Where in the file the text Next gave last begins.
    std::uint64_t TextOffset() const { return FTextOffset; }

private:
    bool IsArchive() const { return FGzip || FAhead; }
    // Reads up to `want` bytes; sets FEof when the file ends within them.
    std::size_t ReadBlock(char* to, std::size_t want);
    // How many of the bytes read from start on are still the file's text (all of them
    // unless the file was cut below them meanwhile, which ends the read). sizeAfter: the
    // file's size told after the last read, when ReadBlock has already asked for it.
    std::uint64_t TextBefore(std::uint64_t start, std::optional<std::uint64_t> sizeAfter);
    // The tail after the last line end is not a line yet: the file changed size while it
    // was read, or was written too recently to be finished.
    bool TailUnfinished() const;
    // Shows the next lines in place, in a view of the file; false when they are to be read
    // (from now on: the read goes on from where the mapped lines ended).
    bool NextMapped(TChunkText& out);
    bool MapWindowAt(std::uint64_t offset);
    bool StopMapping();

    platform::TFile FFile;
    std::string FPath;
    std::unique_ptr<TGzipStream> FGzip;  // an archive's text, read from FFile
    std::unique_ptr<TGzipReadAhead> FAhead;  // or inflated ahead (FFile then empty)
    std::size_t FBlockSize;
    std::size_t FMaxLineSize;
    std::string FCarry;       // the start of a line that the last block cut
    bool FPendingCR = false;  // the last block ended with CR: a leading LF belongs to it
    bool FEof = false;
    std::exception_ptr FReadError;  // a read that failed after part of a block was read
    bool FUnread = true;  // nothing read, mapped or sought since the file was opened
    std::uint64_t FBytesRead = 0;
    std::uint64_t FTextOffset = 0;
    std::size_t FMapWindow = 0;  // 0: read
    std::uint64_t FMapMinBytes = 0;
    std::shared_ptr<const platform::TMappedView> FWindow;  // the view lines are shown from
};

}  // namespace varn
