// varn-logsearch's --help, its manual page and its bash completion name the same options,
// and the page gives each option the words --help gives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Words that stand as options: "-h", "--nick"; not "pick-ups" or the "-name" of "--nick=-name".
std::set<std::string> OptionsIn(const std::string& text) {
    static const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
        found.insert((*it)[2].str());
    return found;
}

// The page as a reader sees its words: no macro names, escapes or font changes, blanks
// collapsed, lower case.
std::string PlainPage(const std::string& page) {
    std::string text = std::regex_replace(page, std::regex(R"((^|\n)\.[A-Za-z]+ ?)"), "$1");
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"("|\s+)"), " ");
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The description column of --help's option lines ("  --nick NAME     nickname to ...").
std::vector<std::string> HelpDescriptions(const std::string& help) {
    static const std::regex line(R"(\n  \S.*?\s{2,}(\S[^\n]*))");
    std::vector<std::string> found;
    for (std::sregex_iterator it(help.begin(), help.end(), line), end; it != end; ++it)
        found.push_back(PlainPage((*it)[1].str()));
    return found;
}

TEST(ManualPage, NamesEveryOptionOfHelpAndNoOther) {
    const auto help = varn::test::RunCli({"--help"});
    ASSERT_EQ(help.Status, 0);
    const std::set<std::string> helpOptions = OptionsIn(help.Out);
    ASSERT_TRUE(helpOptions.count("--nick") && helpOptions.count("-h") && helpOptions.count("--version"))
        << help.Out;

    const std::string page = std::regex_replace(ReadText(VARN_MANUAL_PAGE), std::regex(R"(\\-)"), "-");
    EXPECT_EQ(OptionsIn(page), helpOptions);
    const std::string completion = ReadText(VARN_BASH_COMPLETION);
    std::smatch offered;  // the words offered for "-", in the opts="..." list
    ASSERT_TRUE(std::regex_search(completion, offered, std::regex(R"re(opts="([^"]*)")re")));
    EXPECT_EQ(OptionsIn(offered[1].str()), helpOptions);
}

TEST(ManualPage, GivesEachOptionTheWordsOfHelp) {
    const auto help = varn::test::RunCli({"--help"});
    ASSERT_EQ(help.Status, 0);
    const std::vector<std::string> descriptions = HelpDescriptions(help.Out);
    ASSERT_EQ(descriptions.size(), 20u) << help.Out;  // DIR and 19 options

    const std::string page = PlainPage(ReadText(VARN_MANUAL_PAGE));
    for (const auto& d : descriptions) EXPECT_NE(page.find(d), std::string::npos) << d;
}

// SEE ALSO names pages man can open: each entry is a page with its section, "grep (1)".
TEST(ManualPage, SeeAlsoNamesOnlyPages) {
    const std::string page = ReadText(VARN_MANUAL_PAGE);
    const std::size_t from = page.find("\n.SH SEE ALSO\n");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = page.find("\n.SH ", from + 1);
    std::istringstream section(page.substr(from + 14, to - from - 14));
    static const std::regex entry(R"(\.BR [a-z0-9.\\-]+ \([1-8]\)[,.])");
    int entries = 0;
    for (std::string line; std::getline(section, line); ++entries)
        EXPECT_TRUE(std::regex_match(line, entry)) << line;
    EXPECT_GT(entries, 0);
}

}  // namespace
