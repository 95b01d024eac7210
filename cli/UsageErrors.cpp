/*
 * Turns a CLI11 parse error into a message that names the option or argument as the user typed it.
 * An unknown option is checked first. After that the error's type picks one helper that scans the
 * given arguments or the app's options. Each helper returns an empty string when it finds nothing
 * to say, and CLI11's own text is used instead.
 */
#include "UsageErrors.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "Arguments.h"

namespace varn::cli {

namespace {

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

std::string QuotedList(const std::vector<std::string>& texts) {
    std::string list;
    // The separator is empty only before the first item, so {a, b} becomes "a", "b" with each item
    // quoted.
    for (const std::string& text : texts) list.append(list.empty() ? "" : ", ").append(Quoted(text));
    return list;
}

// A count of 2 gives "twice" and 3 gives "3 times". Other counts are not expected, since only
// repeats reach here.
std::string Times(std::size_t count) { return count == 2 ? "twice" : std::to_string(count) + " times"; }

std::string UnknownOption(const CLI::App& app, const std::string& name) {
    const std::string alike = OptionSpelledAlike(app, name);
    return "unknown option " + name + (alike.empty() ? "" : " (did you mean " + alike + "?)");
}

// An option that takes one value, given with none: only the last argument can be.
std::string ValueMissing(const TGivenArguments& given) {
    // Only the first such option, in the order given, is named.
    for (const TGivenOption& o : given.Options)
        if (o.Option != nullptr && TakesValue(*o.Option) && !o.HasValue)
            return o.Name + " needs a value (" + o.Option->get_type_name() + ")";
    return "";
}

// An option that takes one value, given more than once.
std::string GivenTooOften(const TGivenArguments& given) {
    // Gathers every value given for each value-taking option, keyed by option, so a repeat can
    // list them all.
    std::map<const CLI::Option*, std::vector<std::string>> values;
    for (const TGivenOption& o : given.Options)
        if (o.Option != nullptr && TakesValue(*o.Option)) values[o.Option].push_back(o.Value);
    for (const TGivenOption& o : given.Options) {
        // Only options whose policy is Throw count as repeated. TakeAll options such as --nick may
        // repeat freely.
        if (o.Option == nullptr || o.Option->get_multi_option_policy() != CLI::MultiOptionPolicy::Throw) continue;
        const std::vector<std::string>& all = values[o.Option];
        // A maximum below 1 is raised to one value. Example: --from given twice holds 2 values
        // against a limit of 1, giving "--from is given twice (...)".
        if (all.size() > static_cast<std::size_t>(std::max(1, o.Option->get_items_expected_max())))
            return o.Name + " is given " + Times(all.size()) + " (" + QuotedList(all) + "): give it once";
    }
    return "";
}

// A flag given a value CLI11 cannot read as on or off ("--no-buy-sell=maybe").
std::string FlagWithValue(const TGivenArguments& given) {
    for (const TGivenOption& o : given.Options) {
        if (o.Option == nullptr || TakesValue(*o.Option) || !o.HasValue) continue;
        try {
            // This helper is used only to see whether it throws on a value it cannot read as on or
            // off.
            CLI::detail::to_flag_value(o.Value);
        } catch (const std::exception&) {
            return o.Name + " takes no value (given " + Quoted(o.Value) + ")";
        }
    }
    return "";
}

// The arguments and options that must be given and were not: "DIR is required (the ...)".
std::string Missing(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options())
        if (option->get_required() && option->count() == 0)
            return option->get_name() + " is required (" + option->get_description() + ")";
    return "";
}

// Positional arguments past those the command line takes: a name with blanks, unquoted.
std::string Unexpected(const CLI::App& app, const TGivenArguments& given) {
    std::size_t taken = 0;
    std::string lastTaker;
    for (const CLI::Option* option : app.get_options())
        if (option->get_positional()) {
            // A negative maximum counts as zero. Example: two positionals taking one each give
            // taken = 2, so a third argument is extra and is placed after the second one given.
            taken += static_cast<std::size_t>(std::max(0, option->get_items_expected_max()));
            lastTaker = option->get_name();
        }
    if (given.Positionals.size() <= taken) return "";
    const std::vector<std::string> extra(given.Positionals.begin() + static_cast<std::ptrdiff_t>(taken),
                                         given.Positionals.end());
    // With no positional taken, there is nothing to place the extras after.
    const std::string after = taken == 0 ? "" : " after " + lastTaker + " " + Quoted(given.Positionals[taken - 1]);
    return (extra.size() == 1 ? "unexpected argument " : "unexpected arguments ") + QuotedList(extra) + after +
           " (a name with blanks needs quotes)";
}

}  // namespace

std::string UsageErrorMessage(const CLI::App& app, const std::vector<std::string>& args,
                              const CLI::ParseError& error) {
    // An unknown option first, wherever it stands: CLI11 may name another fault before it.
    if (const std::string unknown = FirstUnknownOption(app, args); !unknown.empty())
        return UnknownOption(app, unknown);
    const TGivenArguments given = GivenArguments(app, args);
    std::string message;
    // An ArgumentMismatch is either a value left out or a repeat; the missing value is tried
    // first.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        message = ValueMissing(given);
        if (message.empty()) message = GivenTooOften(given);
    } else if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        message = FlagWithValue(given);
    } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        message = Missing(app);
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        message = Unexpected(app, given);
    }
    // Falls back to CLI11's text when no helper recognised the fault.
    return message.empty() ? error.what() : message;
}

}  // namespace varn::cli
