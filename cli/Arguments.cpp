#include "Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <utility>

namespace varn::cli {

namespace {

std::string AsciiLowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return s;
}

bool StandsAsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// An option given without "=" that takes a value: CLI11 takes the next argument as its value,
// whatever it begins with.
bool TakesNextArgument(const CLI::App& app, const std::string& arg) {
    const CLI::Option* option = app.get_option_no_throw(arg);
    return option != nullptr && TakesValue(*option);
}

}  // namespace

// A flag's type size is one too (its "=value"), but it expects no item.
bool TakesValue(const CLI::Option& option) { return option.get_items_expected_max() > 0; }

std::vector<std::string> PreparedArguments(const CLI::App& app, const std::vector<std::string>& argv) {
    std::vector<std::string> args;
    bool optionsEnded = false, valueNext = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        std::string arg = argv[i];
        if (optionsEnded || std::exchange(valueNext, false)) {
            args.push_back(std::move(arg));
            continue;
        }
        if (arg == "--") optionsEnded = true;
        // "/?" asks for help on Windows; no one names a POSIX directory so, and "-- /?" still can.
        if (arg == "/?") arg = "--help";
        const bool emptyValue = arg.size() > 3 && arg.starts_with("--") && arg.back() == '=';
        if (emptyValue && TakesNextArgument(app, arg.substr(0, arg.size() - 1))) {
            arg.pop_back();
            args.push_back(std::move(arg));
            args.emplace_back();
            continue;
        }
        valueNext = StandsAsOption(arg) && TakesNextArgument(app, arg);
        args.push_back(std::move(arg));
    }
    return args;
}

TGivenArguments GivenArguments(const CLI::App& app, const std::vector<std::string>& args) {
    TGivenArguments given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            given.Positionals.insert(given.Positionals.end(), args.begin() + i + 1, args.end());
            break;
        }
        if (!StandsAsOption(arg)) {
            given.Positionals.push_back(arg);
            continue;
        }
        const std::size_t equals = arg.find('=');
        TGivenOption option;
        option.Name = arg.substr(0, equals);
        option.Option = app.get_option_no_throw(option.Name);
        if (equals != std::string::npos) {
            option.Value = arg.substr(equals + 1);
            option.HasValue = true;
        } else if (i + 1 < args.size() && TakesNextArgument(app, option.Name)) {
            option.Value = args[++i];
            option.HasValue = true;
        }
        given.Options.push_back(std::move(option));
    }
    return given;
}

std::string FirstUnknownOption(const CLI::App& app, const std::vector<std::string>& args) {
    for (const TGivenOption& given : GivenArguments(app, args).Options) {
        if (given.Option != nullptr) continue;
        // Short flags run together ("-hx"): CLI11 reads the first and answers for the rest.
        const std::string& name = given.Name;
        if (name[1] != '-' && app.get_option_no_throw(name.substr(0, 2)) != nullptr) continue;
        return name;
    }
    return "";
}

std::string OptionSpelledAlike(const CLI::App& app, const std::string& name) {
    const std::string lower = AsciiLowerCase(name);
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& l : option->get_lnames())
            if ("--" + AsciiLowerCase(l) == lower) return "--" + l;
        for (const std::string& s : option->get_snames())
            if ("-" + AsciiLowerCase(s) == lower) return "-" + s;
    }
    return "";
}

std::string DirectoryFromArgument(std::string arg, bool windowsCommandLine) {
    if (!windowsCommandLine) return arg;
    // The blanks before a redirection stay inside the open quotes: "D:\logs\" > found.txt
    const std::size_t end = arg.find_last_not_of(" \t");
    if (end != std::string::npos && arg[end] == '"') {
        arg.resize(end + 1);
        arg.back() = '\\';
    }
    return arg;
}

}  // namespace varn::cli
