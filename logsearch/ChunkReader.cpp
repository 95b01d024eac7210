#include "ChunkReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "Errors.h"

namespace varn {

namespace {

// Where the text after the last line end of [from, to) starts; from when there is none.
// Ordinary lines end near the back. A block inside a long line has no line end at all,
// which memchr (vectorised) shows many times sooner than a loop over its bytes.
const char* AfterLastLineEnd(const char* from, const char* to) {
    constexpr std::size_t kNearBack = 4096;
    const char* nearBack = to - std::min(kNearBack, static_cast<std::size_t>(to - from));
    const char* p = to;
    while (p > nearBack && !IsLineEnd(p[-1])) --p;
    if (p > nearBack) return p;
    const auto rest = static_cast<std::size_t>(nearBack - from);
    if (!std::memchr(from, '\n', rest) && !std::memchr(from, '\r', rest) &&
        !std::memchr(from, '\0', rest))
        return from;
    while (p > from && !IsLineEnd(p[-1])) --p;
    return p;
}

}  // namespace

void ThrowLineTooLong(const std::string& path, std::size_t maxLineSize) {
    throw ELogError(TErrorKind::LineTooLong, path,
                    "More than " + std::to_string(maxLineSize) + " bytes without a line end.");
}

TChunkText::TChunkText(TChunkText&& other) noexcept
    : FBytes(std::exchange(other.FBytes, nullptr)),
      FCapacity(std::exchange(other.FCapacity, 0)),
      FSize(std::exchange(other.FSize, 0)),
      FShown(std::exchange(other.FShown, nullptr)),
      FMapping(std::move(other.FMapping)) {}

TChunkText& TChunkText::operator=(TChunkText&& other) noexcept {
    if (this != &other) {
        std::free(FBytes);
        FBytes = std::exchange(other.FBytes, nullptr);
        FCapacity = std::exchange(other.FCapacity, 0);
        FSize = std::exchange(other.FSize, 0);
        FShown = std::exchange(other.FShown, nullptr);
        FMapping = std::move(other.FMapping);
    }
    return *this;
}

TChunkText::~TChunkText() { std::free(FBytes); }

std::shared_ptr<const platform::TMappedView> TChunkText::ReleaseView() {
    if (!FShown) return nullptr;
    FShown = nullptr;
    FSize = 0;
    return std::exchange(FMapping, nullptr);
}

void TChunkText::SetSize(std::size_t size) {
    ReleaseView();  // the view goes now, unless another text shows it
    FSize = size;
    if (FBytes) std::memset(FBytes + size, 0, kPadding);
}

void TChunkText::Show(const char* bytes, std::size_t size, std::shared_ptr<const platform::TMappedView> view) {
    FShown = bytes;
    FSize = size;
    FMapping = std::move(view);
}

void TChunkText::Reserve(std::size_t size) {
    ReleaseView();
    if (FCapacity >= size + kPadding) return;
    const std::size_t capacity = std::max(size + kPadding, 2 * FCapacity);
    char* bytes = static_cast<char*>(std::realloc(FBytes, capacity));
    if (!bytes) throw std::bad_alloc();
    FBytes = bytes;
    FCapacity = capacity;
}

void TChunkText::Discard(std::size_t size) {
    ReleaseView();
    FSize = 0;
    if (FCapacity > 4 * (size + kPadding)) {
        std::free(std::exchange(FBytes, nullptr));
        FCapacity = 0;
    }
}

TChunkReader::TChunkReader(platform::TFile file, std::string path, std::size_t blockSize,
                           std::size_t maxLineSize)
    : FFile(std::move(file)),
      FPath(std::move(path)),
      FGzip(IsGzipPath(FPath) ? std::make_unique<TGzipStream>(FPath) : nullptr),
      FBlockSize(std::max<std::size_t>(blockSize, 1)),
      FMaxLineSize(maxLineSize) {}

TChunkReader::TChunkReader(std::unique_ptr<TGzipReadAhead> ahead, std::string path,
                           std::size_t blockSize, std::size_t maxLineSize)
    : FPath(std::move(path)),
      FAhead(std::move(ahead)),
      FBlockSize(std::max<std::size_t>(blockSize, 1)),
      FMaxLineSize(maxLineSize) {}

std::size_t TChunkReader::ReadBlock(char* to, std::size_t want) {
    if (FReadError) std::rethrow_exception(std::exchange(FReadError, nullptr));
    // The block is filled until the file gives nothing more, so that the chunk holding the
    // end of a small file already knows it is the last one. A read that fails after some
    // bytes came hands those out first, as a short read followed by the failing one would.
    FUnread = false;
    std::size_t got = 0;
    std::optional<std::uint64_t> sizeAfter;
    while (got < want) {
        std::size_t n;
        try {
            try {
                n = FAhead ? FAhead->Read(to + got, want - got)
                    : FGzip ? FGzip->Read(FFile, to + got, want - got)
                            : FFile.Read(to + got, want - got);
            } catch (const platform::ESystemError& e) {
                throw ELogError(TErrorKind::Read, FPath, e.what());
            }
        } catch (const ELogError&) {
            auto error = std::current_exception();
            if (got == 0) std::rethrow_exception(error);
            FReadError = error;
            break;
        }
        if (n == 0) {
            FEof = true;
            break;
        }
        got += n;
        // A plain file that gave fewer bytes than asked for had no more when it was read,
        // unless it grew since or the read stopped short: its size now tells, and is the
        // size the read is checked against for a cut, so that the read which would only
        // give 0 is saved (a system call of the few each of thousands of small files costs).
        std::uint64_t size;
        if (got < want && !IsArchive() && FFile.CurrentSize(size) && size <= FBytesRead + got) {
            sizeAfter = size;
            FEof = true;
            break;
        }
    }
    const std::uint64_t start = FBytesRead;
    FBytesRead += got;
    return std::min<std::uint64_t>(got, TextBefore(start, sizeAfter));
}

std::uint64_t TChunkReader::TextBefore(std::uint64_t start, std::optional<std::uint64_t> sizeAfter) {
    // A file cut while it is read has no text past its new end, although a read racing the
    // cut may have given bytes from there (on some file systems zeros, which would end a
    // line in the middle). The size is told after the read, so such bytes are always seen.
    std::uint64_t size = 0;
    if (sizeAfter) size = *sizeAfter;
    else if (IsArchive() || !FFile.CurrentSize(size)) return FBytesRead - start;
    if (size >= FBytesRead) return FBytesRead - start;
    FEof = true;
    return size > start ? size - start : 0;
}

bool TChunkReader::SizeBeforeReading(std::uint64_t& size) const {
    return (FUnread && !IsArchive() && FFile.SizeAtOpen(size)) || CurrentSize(size);
}

bool TChunkReader::TailUnfinished() const {
    if (IsArchive()) return false;  // an archive is a finished log
    std::uint64_t size;
    if (FFile.CurrentSize(size) && size != FBytesRead) return true;
    std::chrono::system_clock::time_point written;
    return FFile.LastWriteTime(written) && written > std::chrono::system_clock::now() - kLiveQuietTime;
}

void TChunkReader::MapWindows(std::size_t windowBytes, std::uint64_t minBytes) {
    if (IsArchive()) return;
    FMapWindow = windowBytes;
    FMapMinBytes = minBytes;
}

bool TChunkReader::MapWindowAt(std::uint64_t offset) {
    FWindow.reset();  // the texts that show it keep it mapped until they are done
    const std::size_t page = platform::MapGranularity();
    // A file too small to map when it was opened is read without asking again: mapping one
    // that grew meanwhile would change nothing but the cost. A size that allows a view is
    // asked now, for the view to stay within the file.
    const std::uint64_t least = offset + std::max<std::uint64_t>(FMapMinBytes, 1);
    std::uint64_t size;
    if (FUnread && FFile.SizeAtOpen(size) && size < least) return false;
    if (page == 0 || !FFile.CurrentSize(size) || size < least) return false;
    // Whole pages of the file only: the page a file ends in is left to the read.
    const std::uint64_t start = offset - offset % page;
    const std::uint64_t end = std::min<std::uint64_t>(start + FMapWindow, size - size % page);
    if (end < offset + FBlockSize + TChunkText::kPadding) return false;
    FWindow = platform::TMappedView::Map(FFile, start, static_cast<std::size_t>(end - start));
    return FWindow != nullptr;
}

bool TChunkReader::StopMapping() {
    FMapWindow = 0;
    FWindow.reset();
    // Mapped text is never read through the file: it still stands at its start, where a file
    // too small to map (most of a folder of small logs) is read from without a seek.
    if (FBytesRead == 0) return false;
    try {
        FFile.Seek(FBytesRead);
    } catch (const platform::ESystemError& e) {
        throw ELogError(TErrorKind::Read, FPath, e.what());
    }
    return false;
}

bool TChunkReader::NextMapped(TChunkText& out) {
    // A chunk is at most a block of lines from the view, followed by its padding there; a new
    // view is mapped from the page the next line starts in once the view ends within that.
    const std::uint64_t pos = FBytesRead;
    const auto holds = [&] {
        return FWindow && pos + FBlockSize + TChunkText::kPadding <= FWindow->Offset() + FWindow->Size();
    };
    if (!holds() && (!MapWindowAt(pos) || !holds())) return StopMapping();
    const char* from = FWindow->Data() + (pos - FWindow->Offset());
    const char* cut = AfterLastLineEnd(from, from + FBlockSize);
    if (cut == from) return StopMapping();  // a line longer than a block grows in the buffer
    if (cut[-1] == '\r' && cut[0] == '\n') ++cut;  // a CR LF pair stays in one chunk
    const auto size = static_cast<std::size_t>(cut - from);
    FUnread = false;
    out.Show(from, size, FWindow);
    FTextOffset = pos;
    FBytesRead = pos + size;
    return true;
}

void TChunkReader::StartAt(std::uint64_t offset, bool afterCR) {
    FMapWindow = 0;
    FWindow.reset();
    try {
        if (FAhead) FFile = std::exchange(FAhead, nullptr)->TakeFile();  // inflated here from now on
        if (IsGzipPath(FPath)) {
            // An archive's text is found by inflating it from its start.
            FFile.Seek(0);
            FGzip = std::make_unique<TGzipStream>(FPath);
            FGzip->Skip(FFile, offset);
        } else {
            FFile.Seek(offset);
        }
    } catch (const platform::ESystemError& e) {
        throw ELogError(TErrorKind::Read, FPath, e.what());
    }
    FUnread = false;
    FBytesRead = FTextOffset = offset;
    FPendingCR = afterCR;
    FCarry.clear();
    FEof = false;
}

bool TChunkReader::Resume() {
    std::uint64_t size;
    if (FFile.CurrentSize(size) && size < FBytesRead) return false;
    FEof = false;
    return true;
}

bool TChunkReader::Next(TChunkText& out, IReadGate* gate, std::size_t at, std::size_t firstRead) {
    if (FEof) return false;
    // Mapped lines never leave a carried piece of a line nor a CR whose LF is still to come.
    if (FMapWindow != 0) {
        if (at != 0 || !FCarry.empty() || FPendingCR) StopMapping();
        else if (NextMapped(out)) return true;
    }
    if (at == 0) out.Discard(FCarry.size() + FBlockSize);
    out.Reserve(at + FCarry.size() + firstRead);
    std::memcpy(out.Data() + at, FCarry.data(), FCarry.size());
    std::size_t size = at + FCarry.size();
    FTextOffset = FBytesRead - FCarry.size();
    FCarry.clear();
    for (std::size_t want = firstRead;; want = FBlockSize) {
        out.Reserve(size + want);
        char* fresh = out.Data() + size;
        std::size_t n = ReadBlock(fresh, want);
        if (FPendingCR && n > 0) {
            FPendingCR = false;
            if (fresh[0] == '\n') {
                std::memmove(fresh, fresh + 1, --n);
                ++FTextOffset;  // the carry is empty after a CR: the text starts after the LF
            }
        }
        // Cut after the last line end of the fresh bytes (the carried start has none).
        const std::size_t end = size + n;
        const auto cut = static_cast<std::size_t>(
            AfterLastLineEnd(out.Data() + size, out.Data() + end) - out.Data());
        if (cut <= size && end - at > FMaxLineSize)
            ThrowLineTooLong(FPath, FMaxLineSize);
        if (FEof) {
            // The rest is the file's unterminated last line, unless it is still being written.
            const std::size_t lastLine = cut > size ? cut : at;
            std::size_t textEnd = end;
            if (lastLine < end && TailUnfinished()) {
                FCarry.assign(out.Data() + lastLine, end - lastLine);
                textEnd = lastLine;
            }
            // A CR at the end may be followed by its LF once the file grows (see Resume).
            if (textEnd > at) FPendingCR = FCarry.empty() && out.Data()[textEnd - 1] == '\r';
            out.SetSize(textEnd);
            return out.Size() > at;
        }
        if (cut > size) {
            FCarry.assign(out.Data() + cut, end - cut);
            FPendingCR = cut == end && out.Data()[cut - 1] == '\r';
            out.SetSize(cut);
            return true;
        }
        size = end;  // no line end yet: the line goes on in the next block
        if (gate && !gate->MayGrow(size + FBlockSize)) {
            FEof = true;  // the rest of the file is not read
            out.SetSize(at);
            throw EReadStopped();
        }
    }
}

}  // namespace varn
