#include "uLogParser.h"

#include "ActionCatalogue.h"
#include "Errors.h"
#include "LineReader.h"
#include "LogFiles.h"
#include "TextPrimitives.h"

namespace varn {

namespace {

constexpr std::int32_t kAdena = 57;
constexpr std::string_view kItemWarning = "!!!!!!! Warning : Another user get dropped item(s) !";
constexpr std::string_view kAdenaWarning = "!!!!!!! Warning : May be another user get dropped adena !";
constexpr int kStopCheckLines = 4096;

}  // namespace

TLogParser::TLogParser(const TCodePage& codePage) : FCodePage(codePage) {
    FActionCodes.reserve(std::size(kActionCatalogue));
    FActionNames.reserve(std::size(kActionCatalogue));
    for (const auto& row : kActionCatalogue) {
        FActionCodes.push_back(IntToStr(row.Code));
        FActionNames.push_back(FCodePage.FromUtf8(row.Description));
    }
}

void TLogParser::BuildItemTypes(std::string_view rest) {
    FItemTypes.clear();
    FItemTypeSet.clear();
    auto add = [this](std::int32_t type) {
        FItemTypes.push_back(IntToStr(type));
        FItemTypeSet.insert(type);
    };
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::int32_t type = StrToIntDef(Trim(rest.substr(0, comma)), 0);
        if (type > 0) add(type);
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    // With "get adena" a filtered search also shows adena, even when already listed.
    if (FGetAdena && !FItemTypes.empty()) add(kAdena);
}

void TLogParser::BeginFile() {
    FNickName = FCodePage.LowerCase(Trim(FNickName));
}

void TLogParser::ScanLines(const std::vector<std::string>& lines) {
    BeginFile();
    for (const auto& line : lines) ScanLine(line);
}

bool TLogParser::IsNickName(std::string_view storedName) const {
    const std::string_view name = Trim(storedName);
    if (name.size() != FNickName.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (FCodePage.Lower(static_cast<unsigned char>(name[i])) !=
            static_cast<unsigned char>(FNickName[i]))
            return false;
    return true;
}

bool TLogParser::SelectLine(const TLogRecord& rec) const {
    const bool nameOk = FNickName.empty() || IsNickName(rec.CharName.View()) ||
                        IsNickName(rec.PeerName.View());
    const bool typeOk = FItemTypes.empty() || FItemTypeSet.count(rec.ItemType) != 0;
    return (nameOk && typeOk) || FTrackedIds.Contains(rec.ItemId) ||
           (FGetAdena && rec.ItemType == kAdena && FTrackedAdena.Contains(rec.Amount));
}

void TLogParser::AppendReportLine(const TLogRecord& rec, std::string_view actionText,
                                  std::int32_t shownAmount) {
    FLine.clear();
    FLine.append(rec.DateText.View()).append(" ").append(rec.TimeText.View());
    FLine.append(" : char ").append(rec.CharName.View()).append(" (").append(rec.CharInfo.View());
    FLine.append(actionText);
    AppendInt(FLine, rec.ItemType);
    FLine.append(" (");
    AppendInt(FLine, shownAmount);
    FLine.append(") [id: ");
    AppendInt(FLine, rec.ItemId);
    FLine.append("]");
    FOutput->AddLine(FLine);
    ++FReportCount;
}

void TLogParser::Warn(std::string_view warning) {
    FOutput->AddLine(warning);
    FOutput->AddLine({});
}

void TLogParser::ReportLine(const TLogRecord& rec) {
    struct Case {
        bool enabled;
        std::string_view text;
        bool negate;
        bool stopsFollowing;
    };
    Case c;
    switch (rec.Action) {
        case 901: c = {FBuySell, ") buy item ", false, true}; break;
        case 902: c = {FBuySell, ") sell item ", true, true}; break;
        case 903: c = {FDeletedDeposit, ") item in deposit ", true, true}; break;
        case 906: c = {FDropGet, ") get item ", false, false}; break;
        case 907: c = {FDeletedDeposit, ") deleted item ", true, false}; break;
        case 908: c = {FDropGet, ") dropped item ", true, false}; break;
        case 909: c = {FTradeStore, ") trade give item ", true, true}; break;
        case 910: c = {FTradeStore, ") trade get item ", true, true}; break;
        case 931: c = {FTradeStore, ") private store sell item ", true, true}; break;
        case 932: c = {FTradeStore, ") private store buy item ", true, true}; break;
        case 940: c = {FRelated, ") related item ", true, true}; break;
        default: return;
    }
    if (!c.enabled) return;

    const std::int32_t shown = c.negate ? Negate(rec.Amount) : rec.Amount;
    AppendReportLine(rec, c.text, shown);

    if (c.stopsFollowing) FTrackedIds.RemoveOne(rec.ItemId);
    if (rec.Action == 908) {
        FTrackedIds.Add(rec.ItemId);
        if (rec.ItemType == kAdena) FTrackedAdena.Add(shown);
    } else if (rec.Action == 906) {
        const bool anotherUser = !IsNickName(rec.CharName.View());
        if (rec.ItemType == kAdena) {
            if (FTrackedAdena.Contains(rec.Amount) && anotherUser) Warn(kAdenaWarning);
        } else if (anotherUser) {
            Warn(kItemWarning);
        }
    }
}

void TLogParser::Run(const std::string& dir, const std::string& nickName,
                     const std::string& itemTypes, ILogOutput& output, IProgress* progress,
                     std::stop_token stop) {
    FOutput = &output;
    FProgress = progress;
    BuildItemTypes(itemTypes);

    const std::vector<std::string> names = ListLogFiles(dir);
    for (const auto& name : names) FOutput->AddFileName(name);
    if (FProgress) {
        try {
            FProgress->SetRange(static_cast<int>(names.size()));
        } catch (...) {
            FProgress = nullptr;  // a bar that refuses its range is not used again
        }
    }

    FNickName = nickName;
    std::uint64_t bytesBefore = 0;
    int done = 0;
    for (const auto& name : names) {
        if (stop.stop_requested()) return;
        ++done;
        const std::string path = LogFilePath(dir, name);
        TLineReader reader(OpenLogFile(path), path);
        BeginFile();
        std::int64_t lineNo = 0;
        std::string_view line;
        try {
            while (reader.Next(line)) {
                ++lineNo;
                ScanLine(line);
                if (lineNo % kStopCheckLines == 0) {
                    if (stop.stop_requested()) return;
                    if (FProgress) FProgress->BytesRead(bytesBefore + reader.BytesRead());
                }
            }
        } catch (ELogError& e) {
            e.SetLocation(path, lineNo);
            throw;
        }
        bytesBefore += reader.BytesRead();
        if (FProgress) {
            FProgress->BytesRead(bytesBefore);
            FProgress->SetPosition(done);
        }
    }
}

}  // namespace varn
