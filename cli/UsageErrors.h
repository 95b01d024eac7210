#pragma once
// What varn-logsearch says when CLI11 refuses its command line: the same fault in the
// program's own words, naming the option or argument as the user typed it.
#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace varn::cli {

// The message for error, raised by app on args (as PreparedArguments gave them), without
// the program's name: "unknown option --Nick (did you mean --nick?)", "--nick is given twice
// ...". CLI11's own words only where none of ours fit.
std::string UsageErrorMessage(const CLI::App& app, const std::vector<std::string>& args,
                              const CLI::ParseError& error);

}  // namespace varn::cli
