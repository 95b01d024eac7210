#pragma once
// The item log search engine: one parser per search.
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "CodePage.h"
#include "CountedSet.h"
#include "LogRecord.h"
#include "SearchOptions.h"
#include "SearchSink.h"

namespace varn {

struct TChunk;
using TStringList = std::vector<std::string>;

class TLogParser {
public:
    // One search for what the options ask; the parser keeps its own copy of them.
    explicit TLogParser(TSearchOptions options);

    // Searches the "*cached*.log" files of dir.
    // Errors (ELogError and its kinds) end the search and carry the file and line.
    // A stop request ends the search quietly between lines.
    void Run(const std::string& dir, ILogOutput& output, IProgress* progress,
             std::stop_token stop = {});

    // The steps of Run, open for tests and for callers that feed lines themselves.
    void SetOutput(ILogOutput& output) { FOutput = &output; }
    void ScanLines(const std::vector<std::string>& lines);
    void ScanLine(std::string_view line) {
        DecodeLine(FRecord, line);
        if (SelectLine(FRecord)) ReportLine(FRecord);
    }
    bool SelectLine(const TLogRecord& rec) const;
    void ReportLine(const TLogRecord& rec);

    // Threads that decode lines during Run: 0 (the default) one per core and one more, 1
    // decodes on the calling thread. Selection and reporting stay in file and line order either way.
    void SetDecodeThreads(unsigned threads) { FDecodeThreads = threads; }
    // Bytes read from a file at a time.
    void SetBlockSize(std::size_t bytes) { FBlockSize = bytes; }

    const TSearchOptions& Options() const { return FOptions; }
    const TStringList& ActionCodes() const { return FActionCodes; }
    const TStringList& ActionNames() const { return FActionNames; }
    const TStringList& ItemTypes() const { return FItemTypes; }
    const std::string& NickName() const { return FNickName; }
    const TCountedSet& TrackedIds() const { return FTrackedIds; }
    const TCountedSet& TrackedAdena() const { return FTrackedAdena; }
    // Report lines written so far (warnings and the file listing not counted).
    std::uint64_t ReportCount() const { return FReportCount; }

private:
    struct TReportCase;
    static const TReportCase* FindReportCase(std::int32_t action);
    static constexpr std::int32_t kFirstReported = 901, kLastReported = 940;  // action codes
    void BuildItemTypes(std::string_view itemTypes);
    void NoteReportedActions();
    bool IsReported(std::int32_t action) const;
    bool SameName(std::string_view storedName, std::string_view nickName) const;
    bool IsNickName(std::string_view storedName) const { return SameName(storedName, FNickName); }
    template <class ItemTypeOf>
    bool PassesNameAndType(std::string_view charName, std::string_view peerName,
                           ItemTypeOf itemType) const;
    bool IsFollowed(std::int32_t itemId, bool adenaType, std::int32_t amount) const;
    bool CanFollow() const { return FOptions.Report.DropGet; }  // only reported drops start a following
    void DigestChunk(TChunk& chunk) const;
    bool IsMarked(const TChunk& chunk) const;
    void DigestLines(TChunk& chunk) const;        // inlined into both copies below
    void DigestLinesPopcnt(TChunk& chunk) const;  // compiled with the population count
    // False when the line's date is bad: the search ends there.
    bool DigestLine(TChunk& chunk, std::size_t begin, std::size_t end, std::uint32_t index,
                    bool marked) const;
    void ConsumeChunk(const TChunk& chunk, const std::string& path, std::int64_t& fileLines);
    void AppendReportLine(const TLogRecord& rec, std::string_view actionText,
                          std::int32_t shownAmount);
    void Warn(std::string_view warning);

    const TSearchOptions FOptions;
    ILogOutput* FOutput = nullptr;
    IProgress* FProgress = nullptr;
    TStringList FActionCodes;
    TStringList FActionNames;
    TCountedSet FTrackedIds;
    TStringList FItemTypes;
    std::unordered_set<std::int32_t> FItemTypeSet;
    TCountedSet FTrackedAdena;
    std::string FNickName;  // trimmed and lower-cased
    std::uint64_t FReportedActions = 0;  // bit (code - kFirstReported) of each reported action

    TLogRecord FRecord;
    std::string FLine;  // reused for every report line
    std::uint64_t FReportCount = 0;
    unsigned FDecodeThreads = 0;
    std::size_t FBlockSize = 1 << 20;
};

}  // namespace varn
