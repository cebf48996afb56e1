// garvok: the game in a window, with the speaker on the audio device, the keyboard and game
// controllers. Its options set up the machine and the tools around the game (a recording, a
// log); run without any, it reads and writes no files.

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "game/program.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/error.h"
#include "platform/headless/replay_script.h"
#include "platform/sdl/desktop_identity.h"
#include "platform/sdl/sdl_host.h"
#include "platform/sdl/window_error.h"
#include "programs/car_icon/car_icon.h"
#include "programs/garvok/command_line.h"
#include "programs/garvok/session_recorder.h"

namespace {

using namespace garvok;

constexpr int kPlatformFailed = 1;
constexpr int kBadCommandLine = 2;

// A file the session is written to, named as the command line gave it.
class OutputFile {
public:
    explicit OutputFile(const std::string& path) : path_(path) {
        if (!path.empty()) {
            file_ = std::fopen(path.c_str(), "w");
            error_ = file_ == nullptr ? errno : 0;
        }
    }
    ~OutputFile() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* get() const { return file_; }
    // Whether it could not be opened, or not everything could be written; says so on stderr.
    bool failed() {
        if (file_ != nullptr && (std::fflush(file_) != 0 || std::ferror(file_) != 0)) {
            error_ = errno != 0 ? errno : EIO;
        }
        if (path_.empty() || error_ == 0) {
            return false;
        }
        std::fprintf(stderr, "garvok: cannot write '%s': %s\n", quoted_script_text(path_).c_str(),
                     std::strerror(error_));
        return true;
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    int error_ = 0;
};

// Whether two open files are one, however their names were spelt.
bool same_file(std::FILE* a, std::FILE* b) {
    struct stat first {};
    struct stat second {};
    return a != nullptr && b != nullptr && fstat(fileno(a), &first) == 0 &&
           fstat(fileno(b), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

int play(const GarvokOptions& options, SessionRecorder* recorder) {
    SdlHostOptions host_options;
    host_options.scale = options.scale;
    host_options.fullscreen = options.fullscreen;
    host_options.mute = options.mute;
    host_options.monochrome = options.monochrome;
    host_options.observer = recorder;
    try {
        set_desktop_id(GARVOK_APP_ID);
        SdlHost host(host_options);
        const IconImage icon = render_car_icon(kWindowIconSize);
        host.set_icon(icon.rgba, icon.size);
        Display display(&host);
        host.attach(display);
        Console console(host);
        try {
            const int status = run_game(display, console);
            if (recorder != nullptr) {
                recorder->program_ended(host.now(), status);
            }
            return status;
        } catch (const ServiceError& error) {
            if (recorder != nullptr) {
                recorder->program_failed(host.now(), error.number(), error.what());
            }
            return report_service_error(display, error);
        }
    } catch (const WindowError& error) {
        std::fprintf(stderr, "garvok: %s\n", error.what());
        return kPlatformFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const GarvokCommand command = parse_command_line(argc, argv);
    switch (command.action) {
        case GarvokCommand::Action::Help: std::fputs(usage_text(), stdout); return 0;
        case GarvokCommand::Action::Version: std::fputs(version_line(), stdout); return 0;
        case GarvokCommand::Action::Refuse:
            std::fprintf(stderr, "garvok: %s\nTry 'garvok --help' for more information.\n",
                         command.error.c_str());
            return kBadCommandLine;
        case GarvokCommand::Action::Play: break;
    }
    const GarvokOptions& options = command.options;
    // The files are opened before the window, so that a bad name costs no window.
    OutputFile script(options.record);
    OutputFile log(options.log);
    if (script.failed() || log.failed()) {
        return kBadCommandLine;
    }
    if (same_file(script.get(), log.get())) {
        std::fprintf(stderr,
                     "garvok: --record and --log name the same file\n"
                     "Try 'garvok --help' for more information.\n");
        return kBadCommandLine;
    }
    std::optional<SessionRecorder> recorder;
    if (script.get() != nullptr || log.get() != nullptr) {
        recorder.emplace(script.get(), log.get(), options.monochrome);
    }
    const int status = play(options, recorder ? &*recorder : nullptr);
    const bool script_failed = script.failed();
    const bool log_failed = log.failed();
    return script_failed || log_failed ? kBadCommandLine : status;
}
