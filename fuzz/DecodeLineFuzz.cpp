// The line decoder with the selection and report step, as a search runs them. The input is
// one byte of option flags, a nickname line and an item-type line (UTF-8, converted as the
// command line converts them), then log lines. Every line written must be a report line, a
// warning or the empty line after a warning, and converts to UTF-8 for printing.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CodePage.h"
#include "Errors.h"
#include "FuzzOptions.h"
#include "SearchRun.h"
#include "TextReport.h"

namespace {

constexpr std::string_view kConvertTail = "' is not a valid integer value";

bool IsWarning(std::string_view line) {
    return line == "!!!!!!! Warning : Another user get dropped item(s) !" ||
           line == "!!!!!!! Warning : May be another user get dropped adena !";
}

class TCheckedOutput : public varn::TTextLineOutput {
public:
    explicit TCheckedOutput(const varn::TCodePage& codePage) : FCodePage(codePage) {}
    void AddFileName(std::string_view, std::string_view) override { std::abort(); }
    void AddLine(std::string_view line, const varn::TLineOrigin&) override {
        const bool report = line.find(" : char ") != std::string_view::npos && line.ends_with(']');
        if (report) ++Reports;
        else if (!line.empty() && !IsWarning(line)) std::abort();
        FUtf8.clear();
        FCodePage.AppendUtf8(FUtf8, line);
        if (FUtf8.size() < line.size()) std::abort();
    }
    std::uint64_t Reports = 0;

private:
    const varn::TCodePage& FCodePage;
    std::string FUtf8;
};

// Lines end where the file reader ends them, so no line holds a CR, LF or NUL.
std::string_view TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find_first_of(std::string_view("\r\n\0", 3));
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const varn::TCodePage& codePage = varn::TCodePage::Default();
    const unsigned flags = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string nick = codePage.FromUtf8(TakeLine(rest));
    const std::string types = codePage.FromUtf8(TakeLine(rest));
    varn::TLogParser parser({.NickName = nick, .ItemTypes = types, .Report = ReportOptions(flags)});
    TCheckedOutput out(codePage);
    parser.SetOutput(out);
    while (!rest.empty()) {
        const std::string_view line = TakeLine(rest);
        try {
            parser.ScanLine(line);
        } catch (const varn::ELogError& e) {
            // A bad date ends a real search; here the next line goes on, to reach more states.
            const std::string_view what = e.what();
            if (!what.starts_with('\'') || !what.ends_with(kConvertTail)) std::abort();
        }
    }
    if (parser.ReportCount() != out.Reports) std::abort();
    return 0;
}
