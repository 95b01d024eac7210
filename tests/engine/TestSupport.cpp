/*
 * Builds comma-separated item log lines, makes temporary directories whose files look finished or
 * still being written, and runs the built varn-logsearch as a child process whose stdout and
 * stderr go to files or a pipe. On POSIX a child is started either through std::system with a
 * shell command of single-quoted words or through fork and execv; on Windows through
 * CreateProcessW with inheritable handles and a command line quoted by the C run-time rule. Each
 * runner makes its own TTempDir for the captured files, reads them back after the child has ended
 * and returns its exit status with them.
 */
#include "TestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "Platform.h"

#ifdef _WIN32
#include <windows.h>

#include <functional>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace varn::test {

std::string MakeLine(const TLine& l) {
    // Twenty-seven columns, filler "0" unless set below; joined they give 26 commas and no
    // trailing one.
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
    // rfind at position 0 only matches a prefix, so a report line that merely contains "file:" is
    // kept.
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
    // create_directory returns false when the name already exists, so a clash draws another random
    // number; other failures throw.
    for (;;) {
        FPath = std::filesystem::temp_directory_path() / ("varn-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(FPath)) break;
    }
    // Only the owner may read, write or enter the directory.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

TTempDir::~TTempDir() {
    std::error_code ec;
    // Owner rights are added back first so remove_all can still enter a directory a test locked;
    // errors go to ec so the destructor never throws.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

void TTempDir::Write(const std::string& name, const std::string& bytes) const {
    // WriteLive's stream is closed when it returns, so the bytes are flushed before the time is
    // set and no later write can freshen it.
    WriteLive(name, bytes);
    AgeFile(FPath / PathOf(name));
}

void TTempDir::WriteLive(const std::string& name, const std::string& bytes) const {
    std::ofstream f(FPath / PathOf(name), std::ios::binary);
    f << bytes;
}

void AgeFile(const std::filesystem::path& path) {
    std::error_code ignored;  // not a file (a fixture's directory or link): nothing to age
    // The error_code overload leaves a failed call without effect and without an exception.
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1), ignored);
}

void TTempDir::WriteLines(const std::string& name, const std::vector<std::string>& lines,
                          const std::string& eol) const {
    std::string s;
    // Every line gets eol, the last one too, so the file ends terminated.
    for (const auto& l : lines) s += l + eol;
    Write(name, s);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

namespace {


#ifdef _WIN32
// One argument as the C run time splits a command line: quoted, with the backslashes
// before a quote doubled.
std::wstring Quote(const std::wstring& arg) {
    // Backslashes are held back until the next character shows what they precede. For a\"b: one
    // backslash is held, the quote gets 2*1+1 = 3 backslashes before it, giving "a\\\"b".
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
    // bInheritHandle TRUE lets the child receive the handle; both share modes let this process
    // read the file while the child writes it.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The program's command line: its quoted name, then these arguments as they stand.
std::wstring CommandLine(const std::wstring& arguments) {
    return Quote(platform::WideFromUtf8(VARN_LOGSEARCH_EXE)) + L" " + arguments;
}

std::wstring CommandLine(const std::vector<std::string>& args) {
    std::wstring line;
    // Each argument is quoted separately and joined by single spaces.
    for (const auto& a : args) line += (line.empty() ? L"" : L" ") + Quote(platform::WideFromUtf8(a));
    return CommandLine(line);
}

// Starts the program with these (inheritable) handles as stdout and stderr, closes them in
// this process and waits for the program while `meanwhile` runs; its exit status.
int RunWith(std::wstring line, HANDLE out, HANDLE err, const std::function<void()>& meanwhile = {},
            const std::string& workDir = "") {
    const std::wstring exe = platform::WideFromUtf8(VARN_LOGSEARCH_EXE);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = Inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::wstring dir = platform::WideFromUtf8(workDir);
    // bInheritHandles TRUE passes the three handles; the line is taken by value because
    // CreateProcessW may write into its buffer.
    const bool started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                        nullptr, dir.empty() ? nullptr : dir.c_str(), &start, &process);
    if (!started) std::fprintf(stderr, "CreateProcessW failed (error %lu)\n", GetLastError());
    // The parent's copies are closed even when the start failed; a pipe's reader only sees its end
    // once no write handle is left open here.
    for (HANDLE h : {start.hStdInput, start.hStdOutput, start.hStdError}) CloseHandle(h);
    // meanwhile runs before the wait so a pipe is drained while the child writes, and the child
    // does not block on a full pipe.
    if (meanwhile) meanwhile();
    // When nothing started, 0xFFFFFFFF is returned, which is -1 as an int.
    DWORD status = static_cast<DWORD>(-1);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    return static_cast<int>(status);
}

int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::string& workDir) {
    return RunWith(CommandLine(args), Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS),
                   Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS), {}, workDir);
}

// Reads from the pipe until a line has come or the writer has gone, then closes it.
std::string ReadFirstLineAndClose(HANDLE pipe) {
    std::string got;
    char buf[4096];
    DWORD n = 0;
    // Stops on the first newline, a failed read or a zero-byte read; got may hold more than one
    // line.
    while (got.find('\n') == std::string::npos && ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
        got.append(buf, n);
    CloseHandle(pipe);
    return got;
}
#else
std::string Quote(const std::string& s) {
    // Each ' becomes '\'' (close, escaped quote, reopen): it's gives 'it'\''s'.
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q.append("'\\''");
        else q.push_back(c);
    }
    return q + "'";
}

int Run(const std::vector<std::string>& args, const std::filesystem::path& out,
        const std::filesystem::path& err, const std::string& workDir) {
    // The cd runs in the same shell as the program, so only the child changes directory.
    std::string cmd = workDir.empty() ? "" : "cd " + Quote(workDir) + " && ";
    cmd += Quote(VARN_LOGSEARCH_EXE);
    for (const auto& a : args) cmd.append(" ").append(Quote(a));
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int status = std::system(cmd.c_str());
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads from the pipe until a line has come or the writer has gone, then closes it.
std::string ReadFirstLineAndClose(int pipe) {
    std::string got;
    char buf[4096];
    ssize_t n = 0;
    while (got.find('\n') == std::string::npos && (n = read(pipe, buf, sizeof buf)) > 0)
        got.append(buf, static_cast<std::size_t>(n));
    close(pipe);
    return got;
}
#endif

}  // namespace

TCliResult RunCli(const std::vector<std::string>& args, const std::string& stdoutTarget,
                  const std::string& workDir) {
    TTempDir tmp;
    // With a stdoutTarget the output is left where it went and Out stays empty.
    const std::filesystem::path out = stdoutTarget.empty() ? tmp.Path() / "stdout" : PathOf(stdoutTarget);
    const std::filesystem::path err = tmp.Path() / "stderr";
    TCliResult r;
    for (int attempt = 1;; ++attempt) {
        r.Status = Run(args, out, err, workDir);
        r.Out = stdoutTarget.empty() ? ReadWholeFile(out) : "";
        r.Err = ReadWholeFile(err);
#ifdef _WIN32
        // Under wine a process now and then fails to start at all: exit status 0xFFFFFFFF
        // and not a byte written (the program itself always writes something). Said, and
        // tried once more; a program that really ends so fails the second time as well.
        std::error_code unknownSize;
        // file_size with an error code gives the maximum value, not 0, when out is missing, so
        // only an existing empty file counts.
        const bool neverRan = r.Status == -1 && r.Err.empty() && std::filesystem::file_size(out, unknownSize) == 0;
        if (neverRan && attempt == 1) {
            std::fprintf(stderr, "varn-logsearch did not start (status -1, nothing written): run again\n");
            continue;
        }
#endif
        return r;
    }
}

TCliResult RunCliIntoClosedPipe(const std::vector<std::string>& args, bool ignoreBrokenPipeSignal) {
    TTempDir tmp;
    const std::filesystem::path err = tmp.Path() / "stderr";
    TCliResult r;
#ifdef _WIN32
    (void)ignoreBrokenPipeSignal;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return r;
    // Were the read end inherited, closing it here would not break the pipe, since the child would
    // still hold a copy.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);  // else the pipe never closes
    r.Status = RunWith(CommandLine(args), writeEnd, Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS),
                       [&] { r.Out = ReadFirstLineAndClose(readEnd); });
#else
    std::vector<char*> argv{const_cast<char*>(VARN_LOGSEARCH_EXE)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string errPath = err.string();
    int fds[2];
    if (pipe(fds) != 0) return r;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        // The stderr file is created with owner-only rights and put on descriptor 2.
        dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
        dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
        signal(SIGPIPE, ignoreBrokenPipeSignal ? SIG_IGN : SIG_DFL);  // kept across exec
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent drops its write end so reading ends once the child has gone or closed stdout.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return r;
    }
    // Read before waitpid, so the child is not left blocked on a full pipe.
    r.Out = ReadFirstLineAndClose(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A signal gives 128 plus its number: SIGPIPE, 13 on Linux, gives 141.
    r.Status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
#endif
    // stderr is read only after the child has ended, so it is complete.
    r.Err = ReadWholeFile(err);
    return r;
}

#ifdef _WIN32
TCliResult RunCliCommandLine(const std::string& arguments) {
    TTempDir tmp;
    const std::filesystem::path out = tmp.Path() / "stdout", err = tmp.Path() / "stderr";
    TCliResult r;
    // The text goes after the quoted program name untouched, so the child splits it by the Windows
    // rule itself.
    r.Status = RunWith(CommandLine(platform::WideFromUtf8(arguments)),
                       Inheritable(out, GENERIC_WRITE, CREATE_ALWAYS),
                       Inheritable(err, GENERIC_WRITE, CREATE_ALWAYS));
    r.Out = ReadWholeFile(out);
    r.Err = ReadWholeFile(err);
    return r;
}
#endif

}  // namespace varn::test
