#pragma once
// varn-logsearch's arguments before and after CLI11 reads them: the spellings CLI11 does not
// know, the unknown option a user should be told of, and the directory argument as meant.
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}

namespace varn::cli {

// Windows splits a command line by its own rule, in which \" is a quote.
#ifdef _WIN32
inline constexpr bool kWindowsCommandLine = true;
#else
inline constexpr bool kWindowsCommandLine = false;
#endif

// The arguments for app to parse, the program's name (first in argv) left out:
// "--opt=" becomes "--opt" "" (CLI11 would take the next argument as the value), and "/?"
// standing as an option becomes "--help". After "--" every argument stays as it is.
std::vector<std::string> PreparedArguments(const CLI::App& app, const std::vector<std::string>& argv);

// Whether the option takes a value ("--nick NAME"), not a flag ("--no-buy-sell").
bool TakesValue(const CLI::Option& option);

// The arguments as CLI11 reads them: each option as typed up to any "=" (Option null when
// app does not know it) with its value, and the positional arguments, in the user's order.
struct TGivenOption {
    std::string Name;
    const CLI::Option* Option = nullptr;
    std::string Value;
    bool HasValue = false;  // "--opt=v" or "--opt v"; a flag given alone has none
};
struct TGivenArguments {
    std::vector<TGivenOption> Options;
    std::vector<std::string> Positionals;
};
TGivenArguments GivenArguments(const CLI::App& app, const std::vector<std::string>& args);

// The first argument that stands as an option ("--Nick", "-V", "--bogus=1") and that app
// does not know, as typed up to any "="; "" when there is none. An option's value is never
// one, whatever it begins with, nor is anything after "--".
std::string FirstUnknownOption(const CLI::App& app, const std::vector<std::string>& args);

// The option app knows whose name differs from this one only in ASCII case, or "".
std::string OptionSpelledAlike(const CLI::App& app, const std::string& name);

// The directory the user meant. By the Windows rule, "D:\logs\" (quoted because of a blank
// or by habit) arrives as D:\logs" since \" is a quote: a stray quote at the end stands for
// the \ it followed, and blanks after it (cmd.exe leaves those before a "> file") are
// dropped. No Windows name holds a quote or ends in a blank, so nothing else is lost.
std::string DirectoryFromArgument(std::string arg, bool windowsCommandLine = kWindowsCommandLine);

}  // namespace varn::cli
