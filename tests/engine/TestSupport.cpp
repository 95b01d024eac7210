#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "Platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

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

std::filesystem::path PathOf(std::string_view text) {
#ifdef _WIN32
    return platform::WideFromUtf8(text);
#else
    return std::filesystem::path(text);
#endif
}

std::string TextOf(const std::filesystem::path& path) {
#ifdef _WIN32
    return platform::Utf8FromWide(path.native());
#else
    return path.native();
#endif
}

TTempDir::TTempDir() {
    std::random_device random;
    for (;;) {
        FPath = std::filesystem::temp_directory_path() / ("varn-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(FPath)) break;
    }
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

TTempDir::~TTempDir() {
    std::error_code ec;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(FPath / PathOf(name), std::ios::binary);
    f << bytes;
}

void TTempDir::WriteLines(const std::string& name, const std::vector<std::string>& lines,
                          const std::string& eol) const {
    std::string s;
    for (const auto& l : lines) s += l + eol;
    Write(name, s);
}

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

#ifdef _WIN32
// One argument as the C run time splits a command line: quoted, with the backslashes
// before a quote doubled.
std::wstring Quote(const std::wstring& arg) {
    std::wstring q = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        q.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        q.push_back(c);
    }
    q.append(2 * slashes, L'\\');
    return q + L"\"";
}

HANDLE Inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err) {
    const std::wstring exe = platform::WideFromUtf8(VARN_LOGSEARCH_EXE);
    std::wstring line = Quote(exe);
    for (const auto& a : args) line += L" " + Quote(platform::WideFromUtf8(a));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    start.hStdOutput = Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS);
    start.hStdError = Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
    DWORD status = static_cast<DWORD>(-1);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) CloseHandle(h);
    return static_cast<int>(status);
}
#else
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q.append("'\\''");
        else q.push_back(c);
    }
    return q + "'";
}

int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err) {
    std::string cmd = Quote(VARN_LOGSEARCH_EXE);
    for (const auto& a : args) cmd.append(" ").append(Quote(a));
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

TCliResult RunCli(const std::vector<std::string>& args, const std::string& stdoutTarget) {
    TTempDir tmp;
    const std::filesystem::path out = stdoutTarget.empty() ? tmp.Path() / "stdout" : PathOf(stdoutTarget);
    const std::filesystem::path err = tmp.Path() / "stderr";
    TCliResult r;
    r.Status = Run(args, out, err);
    r.Out = stdoutTarget.empty() ? Slurp(out) : "";
    r.Err = Slurp(err);
    return r;
}

}  // namespace varn::test
