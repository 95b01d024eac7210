#include "TestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace varn::test {

std::string MakeLine(const TLine& l) {
    std::vector<std::string> c(27, "0");
    c[0] = l.Date;
    c[1] = std::to_string(l.Action);
    c[9] = "acc";
    c[10] = "10.0.0.1";
    c[19] = std::to_string(l.ItemType);
    c[20] = std::to_string(l.Amount);
    c[22] = l.Name;
    c[23] = l.Info;
    c[24] = l.Peer;
    c[25] = "";
    c[26] = std::to_string(l.ItemId);
    std::string s;
    for (std::size_t i = 0; i < c.size(); ++i) s += (i ? "," : "") + c[i];
    return s;
}

std::vector<std::string> TCollect::Reports() const {
    std::vector<std::string> r;
    for (const auto& l : Lines)
        if (l.rfind("file:", 0) != 0) r.push_back(l);
    return r;
}

TTempDir::TTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "varn-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
}

TTempDir::~TTempDir() {
    std::error_code ec;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(FPath / name, std::ios::binary);
    f << bytes;
}

void TTempDir::WriteLines(const std::string& name, const std::vector<std::string>& lines,
                          const std::string& eol) const {
    std::string s;
    for (const auto& l : lines) s += l + eol;
    Write(name, s);
}

namespace {

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q.append("'\\''");
        else q.push_back(c);
    }
    return q + "'";
}

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace

TCliResult RunCli(const std::vector<std::string>& args, const std::string& stdoutTarget) {
    TTempDir tmp;
    const std::string out = (tmp.Path() / "stdout").string(), err = (tmp.Path() / "stderr").string();
    std::string cmd = Quote(VARN_LOGSEARCH_EXE);
    for (const auto& a : args) cmd.append(" ").append(Quote(a));
    cmd += " >" + Quote(stdoutTarget.empty() ? out : stdoutTarget) + " 2>" + Quote(err) +
           " </dev/null";
    const int status = std::system(cmd.c_str());
    TCliResult r;
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.Out = Slurp(out);
    r.Err = Slurp(err);
    return r;
}

}  // namespace varn::test
