// windows.h first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine/base/wide_text.h"
#include "programs/program_start/program_start.h"

namespace garvok {

namespace {

// With no console to write to: standard error goes to a file deleted when it is closed, read
// back for the message box. The program's name is the box's title.
std::FILE* kept_errors = nullptr;
std::wstring box_title;

bool has_handle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A stream the program was given (a file, a pipe) carries bytes; one on the console, text.
void keep_bytes(std::FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}

void keep_errors_for_a_box() {
    wchar_t folder[MAX_PATH + 1] = {};
    wchar_t path[MAX_PATH + 1] = {};
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"gvk", 0, path) == 0) {
        return;
    }
    // 'D': deleted when closed, however the program ends.
    kept_errors = _wfreopen(path, L"w+bD", stderr);
}

void set_up_standard_streams() {
    const bool given_input = has_handle(STD_INPUT_HANDLE);
    const bool given_output = has_handle(STD_OUTPUT_HANDLE);
    const bool given_errors = has_handle(STD_ERROR_HANDLE);
    if (given_input) {
        keep_bytes(stdin);
    }
    if (given_output) {
        keep_bytes(stdout);
    }
    if (given_errors) {
        keep_bytes(stderr);
    }
    if (given_output && given_errors) {
        return;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) != 0) {
        SetConsoleOutputCP(CP_UTF8);
        if (!given_output) {
            _wfreopen(L"CONOUT$", L"w", stdout);
        }
        if (!given_errors) {
            _wfreopen(L"CONOUT$", L"w", stderr);
        }
        return;
    }
    if (!given_errors) {
        keep_errors_for_a_box();
    }
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index) {
        // A name that is not valid UTF-16 (a lone surrogate) comes through with U+FFFD in its
        // place, and so names no file.
        std::optional<std::string> argument = utf8_text(wide[index]);
        arguments.push_back(argument ? *argument : std::string("\xEF\xBF\xBD"));
    }
    LocalFree(wide);
    return arguments;
}

}  // namespace

ProgramArguments start_program(const char* program_name, int argc, char** argv) {
    set_up_standard_streams();
    box_title = wide_text(program_name).value_or(L"Garvok");
    return ProgramArguments(utf8_arguments(argc, argv));
}

int end_program(int status) {
    if (kept_errors == nullptr || status == 0) {
        return status;
    }
    std::fflush(kept_errors);
    std::rewind(kept_errors);
    std::string said;
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, kept_errors)) > 0 && said.size() < 65536) {
        said.append(buffer, read);
    }
    if (!said.empty()) {
        const std::wstring text = wide_text(said).value_or(L"The program failed.");
        MessageBoxW(nullptr, text.c_str(), box_title.c_str(), MB_OK | MB_ICONERROR);
    }
    return status;
}

bool standard_output_open() {
    return has_handle(STD_OUTPUT_HANDLE) || _fileno(stdout) >= 0;
}

}  // namespace garvok
