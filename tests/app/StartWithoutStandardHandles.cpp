// Starts a program as Windows starts a window program from a console: with no standard
// handles of its own, in the console of its parent. The window program's --help must still
// reach that console. Prints nothing itself; its status is the program's.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t* argv[]) {
    if (argc < 2) return 100;
    std::wstring command;
    for (int i = 1; i < argc; ++i) command += (i > 1 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // and every handle null
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 101;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 102;
    ::GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
