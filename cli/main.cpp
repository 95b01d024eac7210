// varn-logsearch: the item log search on the command line.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Diagnostics.h"
#include "DuplicateSearch.h"
#include "Errors.h"
#include "ItemTypeText.h"
#include "LogFiles.h"
#include "LogLayout.h"
#include "OptionValues.h"
#include "PartnerSummary.h"
#include "Platform.h"
#include "SearchRun.h"
#include "StdoutSink.h"
#include "UsageErrors.h"

namespace {

constexpr int kFound = 0, kNotFound = 1, kTrouble = 2;
// Skipped lines named on stderr, about a screenful; the rest are counted.
constexpr std::uint64_t kSkippedLinesShown = 10;
// A closed output pipe ends the program quietly with what a shell shows for SIGPIPE (128 + 13):
// on POSIX the system does so itself, where SIGPIPE is not ignored.
constexpr int kOutputClosed = 141;
// Ctrl+C ends a watch with what a shell shows for SIGINT (128 + 2), after the lines found.
constexpr int kInterrupted = 130;

struct TOptions {
    std::vector<std::string> Dirs;
    std::string Types, CodePage = "CP1251";
    std::vector<std::string> Nicks;
    bool Recursive = false, Archives = false, Follow = false;
    bool NoDropGet = false, NoDeletedDeposit = false, NoBuySell = false, NoTradeStore = false,
         NoRelated = false, NoGetAdena = false;
    std::optional<bool> Progress;  // none: only on a terminal's stderr, stdout not a pipe
    std::string Items, From, To, Format = "text", AdenaMinutes;
    bool ShowPartner = false, Summary = false, SkipBadLines = false;
    bool Duplicates = false;
    std::string MemoryBudget = "256M";
};

void AddOptions(CLI::App& app, TOptions& o) {
    app.add_option("DIR", o.Dirs, "directories with the cached item log files, searched in this order")
        ->required();
    app.add_flag("-r,--recursive", o.Recursive, "also the log files of every sub-folder, in path order");
    app.add_flag("-z,--archives", o.Archives,
                 "also the gzip archives (*cached*.log.gz), read in place, each where its name "
                 "without .gz sorts among the logs");
    app.add_flag("-f,--follow", o.Follow,
                 "after the last file, keep watching: appended lines and new files are searched "
                 "as they come, until Ctrl+C");
    app.add_option("--nick", o.Nicks,
                   "nickname to search for, or several: A,B,C or a repeated --nick (default: every "
                   "character)")
        ->type_name("NAME")
        ->allow_extra_args(false)  // "--nick A B": B is the next directory, not a name
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--types", o.Types, "item types, e.g. 80,2626,365 (default: all)")
        ->type_name("LIST");
    app.add_flag("--no-drop-get", o.NoDropGet, "do not report drops and pick-ups");
    app.add_flag("--no-deleted-deposit", o.NoDeletedDeposit, "do not report deletions and deposits");
    app.add_flag("--no-buy-sell", o.NoBuySell, "do not report purchases and sales");
    app.add_flag("--no-trade-store", o.NoTradeStore, "do not report trades and private stores");
    app.add_flag("--no-related", o.NoRelated, "do not report related items");
    app.add_flag("--no-get-adena", o.NoGetAdena, "do not follow dropped adena amounts");
    app.add_option("--item", o.Items,
                   "the history of these items: every line of their ids, by anyone, in place of "
                   "the nickname search and its options")
        ->type_name("ID[,ID...]");
    app.add_flag("--duplicates", o.Duplicates,
                 "every item that was somewhere it could not be (a possible duplicate): its line "
                 "before and the conflicting line, in place of the nickname search");
    app.add_option("--memory-budget", o.MemoryBudget,
                   "most memory --duplicates keeps items in; above it the logs are read once per "
                   "group of items")
        ->capture_default_str()
        ->type_name("SIZE");
    app.add_option("--from", o.From, "only lines of this day or later (DD/MM/YYYY or YYYY-MM-DD)")
        ->type_name("DATE");
    app.add_option("--to", o.To, "only lines of this day or earlier (DD/MM/YYYY or YYYY-MM-DD)")
        ->type_name("DATE");
    app.add_option("--adena-minutes", o.AdenaMinutes,
                   "follow a dropped adena amount only this many minutes after its drop "
                   "(default: to the end of the search)")
        ->type_name("N");
    app.add_flag("--show-partner", o.ShowPartner,
                 "append the second character of a trade or private store to its text line");
    app.add_flag("--skip-bad-lines", o.SkipBadLines,
                 "go on past a line whose date cannot be read, as if it were absent, and name it on stderr");
    app.add_flag("--summary", o.Summary,
                 "in place of the report lines, one row for every other character the searched "
                 "ones dealt with, then the lines of each action");
    app.add_option("--format", o.Format,
                   "text (the report), tsv (a header row, then tab-separated records) or jsonl "
                   "(one JSON object a line)")
        ->capture_default_str()
        ->type_name("FORMAT");
    app.add_option("--codepage", o.CodePage, "code page of the log files")
        ->capture_default_str()
        ->type_name("NAME");
    // The last of the two given wins.
    app.add_flag_callback("--progress", [&o] { o.Progress = true; },
                          "show progress on stderr even when it is not a terminal or stdout is a pipe")
        ->trigger_on_parse();
    app.add_flag_callback("--no-progress", [&o] { o.Progress = false; }, "never show progress")
        ->trigger_on_parse();
    app.allow_windows_style_options(false);  // "/logs" is a directory on every system
    app.set_version_flag("--version", std::string("varn-logsearch ") + VARN_VERSION + "\nLicense: MIT");
    app.footer(
        "Output: the names of the log files, then the report lines and warnings, in UTF-8 on stdout;\n"
        "with --format tsv or jsonl, one record per report line (its warning a field of it).\n"
        "Exit status: 0 when something was reported, 1 when nothing was, 2 on an error,\n"
        "130 when Ctrl+C ended --follow.\n"
        "See varn-logsearch(1) for the output, examples and files.");
}

// The message, then why (where the message does not say it) and where, each on a line.
void PrintError(const varn::ELogError& e, const varn::TCodePage& codePage) {
    const varn::TErrorText text = varn::DescribeError(e, codePage);
    std::cerr << text.Message << '\n';
    if (!text.Reason.empty()) std::cerr << "  " << text.Reason << '\n';
    if (!text.Location.empty()) std::cerr << "  in " << text.Location << '\n';
}

// What a history cannot be combined with: every option of the nickname search.
constexpr const char* kSearchOnlyOptions[] = {"--nick", "--types", "--no-drop-get",
                                              "--no-deleted-deposit", "--no-buy-sell",
                                              "--no-trade-store", "--no-related", "--no-get-adena",
                                              "--adena-minutes", "--summary"};

// Reads the investigation options into the search and the output format; false after
// telling the user what is wrong with them.
bool ReadInvestigation(const CLI::App& app, const TOptions& o, varn::TSearchOptions& search,
                       std::optional<varn::TRecordFormat>& format) {
    const auto refuse = [](const std::string& error) {
        std::cerr << "varn-logsearch: " << error << '\n';
        return false;
    };
    if (o.Duplicates) {
        for (const char* option : kSearchOnlyOptions)
            if (app.count(option) > 0)
                return refuse(std::string("--duplicates judges every item, whoever's: it does not take ") + option);
        if (app.count("--item") > 0) return refuse("--duplicates judges every item: it does not take --item");
        if (app.count("--follow") > 0) return refuse("--duplicates reads the logs to their end: it does not take --follow");
    } else if (app.count("--memory-budget") > 0) {
        return refuse("--memory-budget is for --duplicates");
    }
    if (app.count("--item") > 0) {
        for (const char* option : kSearchOnlyOptions)
            if (app.count(option) > 0)
                return refuse(std::string("--item shows every line of the item, whoever's: it does "
                                          "not take ") + option);
        auto ids = varn::cli::ParseItemIds(o.Items);
        if (!ids.Error.empty()) return refuse(ids.Error);
        search.ItemIds = std::move(ids.Value);
    }
    if (app.count("--from") > 0) {
        const auto from = varn::cli::ParseDateOption("--from", o.From);
        if (!from.Error.empty()) return refuse(from.Error);
        search.From = from.Value;
    }
    if (app.count("--to") > 0) {
        const auto to = varn::cli::ParseDateOption("--to", o.To);
        if (!to.Error.empty()) return refuse(to.Error);
        search.To = to.Value;
    }
    if (search.From && search.To && search.From->Key() > search.To->Key())
        return refuse("--from " + o.From + " is after --to " + o.To);
    if (app.count("--adena-minutes") > 0) {
        const auto minutes = varn::cli::ParseAdenaMinutes(o.AdenaMinutes);
        if (!minutes.Error.empty()) return refuse(minutes.Error);
        search.AdenaMinutes = minutes.Value;
    }
    const auto parsed = varn::cli::ParseFormat(o.Format);
    if (!parsed.Error.empty()) return refuse(parsed.Error);
    format = parsed.Value;
    return true;
}

// What writes the search's output: the summary, records, or the text report.
std::unique_ptr<varn::IRecordPrinter> Printer(const TOptions& o, std::optional<varn::TRecordFormat> format,
                                              const varn::TSearchOptions& search) {
    if (o.Summary) return varn::MakeSummaryPrinter(format, search.NickName, search.CodePage);
    if (format) return varn::MakeRecordPrinter(*format, search.CodePage);
    return varn::MakeTextPrinter(search.CodePage, {.ShowPartner = o.ShowPartner});
}

int Search(const CLI::App& app, const TOptions& o) {
    varn::TSearchOptions search;
    std::optional<varn::TRecordFormat> format;
    if (!ReadInvestigation(app, o, search, format)) return kTrouble;
    const auto nicks = varn::cli::ParseNickNames(o.Nicks);
    if (!nicks.Error.empty()) {
        std::cerr << "varn-logsearch: " << nicks.Error << '\n';
        return kTrouble;
    }
    if (o.Summary && nicks.Value.empty()) {
        std::cerr << "varn-logsearch: --summary needs the characters of the case (--nick)\n";
        return kTrouble;
    }
    varn::TLogLayout layout{.Dirs = {}, .Recursive = o.Recursive, .Archives = o.Archives};
    for (const std::string& arg : o.Dirs) {
        const std::string dir = varn::cli::DirectoryFromArgument(arg);
        if (!varn::DirectoryExists(dir)) {
            std::cerr << "Enter the directory with Cached *.log files\n";
            varn::cli::ExplainDirectoryFault(std::cerr, dir);
            return kTrouble;
        }
        layout.Dirs.push_back(dir);
    }
    if (o.CodePage.empty()) {
        std::cerr << "varn-logsearch: --codepage needs the name of a code page\n";
        return kTrouble;
    }
    try {
        search.CodePage = varn::TCodePage(o.CodePage);
    } catch (const varn::ELogError& e) {
        std::cerr << "varn-logsearch: " << varn::DescribeError(e, search.CodePage).Message << '\n';
        return kTrouble;
    }

    // The search goes on as the filter reads the item types; what it ignores is named.
    if (const std::string note = varn::IgnoredItemTypesMessage(varn::ReadItemTypeText(o.Types)); !note.empty())
        std::cerr << "varn-logsearch: " << varn::platform::ForDisplay(note) << '\n';

    search.NickName = search.CodePage.FromUtf8(nicks.Value);
    search.SkipBadLines = o.SkipBadLines;
    search.ItemTypes = search.CodePage.FromUtf8(o.Types);
    search.Report = {.DropGet = !o.NoDropGet,
                     .DeletedDeposit = !o.NoDeletedDeposit,
                     .BuySell = !o.NoBuySell,
                     .TradeStore = !o.NoTradeStore,
                     .Related = !o.NoRelated,
                     .GetAdena = !o.NoGetAdena};
    const auto budget = varn::cli::ParseMemoryBudget(o.MemoryBudget);
    if (!budget.Error.empty()) {
        std::cerr << "varn-logsearch: " << budget.Error << '\n';
        return kTrouble;
    }
    // The nickname search or a history, or the duplicates search.
    std::optional<varn::TLogParser> parser;
    std::optional<varn::TDuplicateSearch> duplicates;
    if (o.Duplicates) duplicates.emplace(search, budget.Value);
    else parser.emplace(search);

    varn::TTerminalProgress progress;
    using varn::platform::IsTerminal;
    using varn::platform::TStream;
    // A pager reading a pipe shares the terminal: progress drawn there would garble it.
    // A watch has no end to show progress towards.
    const bool showProgress = !o.Follow &&
        o.Progress.value_or(IsTerminal(TStream::Err) && !varn::platform::IsPipe(TStream::Out));
    const bool stdoutOnTerminal = showProgress && IsTerminal(TStream::Out);
    varn::TStdoutSink out(Printer(o, format, search), stdoutOnTerminal ? &progress : nullptr);
    std::uint64_t skipped = 0;
    out.OnSkippedLine([&](const varn::ELogError& e) {
        if (++skipped > kSkippedLinesShown) return;
        if (showProgress) progress.Clear();
        PrintError(e, search.CodePage);
    });
    // The search's error, then the output's: a failed write of the lines found before a
    // search error is told too.
    std::vector<varn::ELogError> errors;
    // Ctrl+C stops a watch: what was found still goes out, and the status says so.
    static std::stop_source interrupted;  // the interrupt's thread may outlive this call
    if (o.Follow) varn::platform::OnInterrupt([] { interrupted.request_stop(); });
    try {
        try {
            varn::IProgress* const shown = showProgress ? &progress : nullptr;
            if (duplicates) duplicates->Run(layout, out, shown);
            else parser->Run(layout, out, shown, interrupted.get_token(),
                             o.Follow ? varn::TLogParser::TRunMode::Watch : varn::TLogParser::TRunMode::Search);
        } catch (const varn::ELogError& e) {
            errors.push_back(e);  // the lines found before it stay
        }
        out.Finish();  // the status tells of the output only once it is written
    } catch (const varn::platform::EOutputClosed&) {
        if (showProgress) progress.Finish();
        return kOutputClosed;
    } catch (const varn::ELogError& e) {
        errors.push_back(e);
    } catch (const std::exception& e) {
        if (showProgress) progress.Finish();
        std::cerr << "varn-logsearch: " << e.what() << '\n';
        return kTrouble;
    }
    if (showProgress) progress.Finish();
    for (const varn::ELogError& e : errors) PrintError(e, search.CodePage);
    if (o.SkipBadLines) {
        if (skipped > kSkippedLinesShown)
            std::cerr << "(" << skipped - kSkippedLinesShown << " more not shown)\n";
        std::cerr << "varn-logsearch: " << skipped << (skipped == 1 ? " line" : " lines")
                  << " with a bad date skipped\n";
    }
    if (!errors.empty()) return kTrouble;
    if (interrupted.stop_requested()) return kInterrupted;
    if (out.FileCount() == 0)
        for (const std::string& dir : layout.Dirs) varn::cli::ExplainNoLogFiles(std::cerr, dir, o.Archives);
    return (duplicates ? duplicates->SignCount() : parser->ReportCount()) > 0 ? kFound : kNotFound;
}

// The arguments as UTF-8, the program's name first.
int Main(const std::vector<std::string>& argv) {
    varn::platform::SetUpStandardStreams();
    CLI::App app{"Searches the game server's cached item logs (*cached*.log) of each DIR.", "varn-logsearch"};
    TOptions options;
    AddOptions(app, options);
    const std::vector<std::string> args = varn::cli::PreparedArguments(app, argv);
    try {
        app.parse(std::vector<std::string>(args.rbegin(), args.rend()));  // CLI11 takes them last first
    } catch (const CLI::Success& e) {  // --help, --version
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "varn-logsearch: " << varn::cli::UsageErrorMessage(app, args, e)
                  << "\nRun with --help for more information.\n";
        return kTrouble;
    }
    return Search(app, options);
}

}  // namespace

#ifdef _WIN32
// Windows hands over the command line in UTF-16; every character of it is kept.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(varn::platform::Utf8FromWide(argv[i]));
    return Main(std::move(args));
}
#else
int main(int argc, char** argv) { return Main(std::vector<std::string>(argv, argv + argc)); }
#endif
