/*
 * Runs one scripted session on a headless host and turns its end into an exit status. The
 * session's ending is logged through the same host, so it lands in the caller's log.
 */
#include "programs/garvok-replay/replay_runner.h"

#include <array>

#include "platform/session/script/replay_log.h"
#include "programs/run_session/run_session.h"

namespace garvok {

namespace {

// The log's last line: "exit N" or "error N MESSAGE" (the host logs "stop" itself).
class LoggedEnding final : public SessionEnding {
public:
    explicit LoggedEnding(HeadlessHost& host) : host_(host) {}

    void exited(Nanoseconds, int status) override {
        std::array<char, 16> text{};
        host_.log(exit_line(status, text));
    }
    void failed(Nanoseconds, const ServiceError& error) override {
        std::array<char, 96> text{};
        host_.log(service_error_line(error.number(), error.what(), text));
    }

private:
    HeadlessHost& host_;
};

}  // namespace

int run_replay(const ReplayScript& script, ReplayLog& log) {
    // Lives only for this call: the caller gets the status and the log, not the last screen.
    Display display;
    return run_replay(script, log, display);
}

int run_replay(const ReplayScript& script, ReplayLog& log, Display& display) {
    HeadlessHost host(script, &log);
    host.log("start");
    LoggedEnding ending(host);
    const SessionEnd end = run_session(host, display, &ending);
    say_error_line(end);
    // A stop takes precedence: 3 is returned whatever end.status holds.
    return end.stopped ? kReplayStopped : end.status;
}

}  // namespace garvok
