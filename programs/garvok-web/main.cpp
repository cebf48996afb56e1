// garvok.js and garvok.wasm: the game in a browser page, with the canvas as its screen, Web
// Audio as its speaker and the page's keys, taps and buttons as its keyboard. Each session (the
// player's own game, or a recording watched) runs the program from its start with a display and
// a console of its own; the page starts one afresh to watch a recording, to go to a moment of
// it, or to play again after watching.

#include "platform/hosts/page/web_host.h"
#include "programs/run_session/run_session.h"

namespace {

using namespace garvok;

// The page is told the end while the session's display still shows the last screen, so that
// the canvas keeps it.
class PageEnding final : public SessionEnding {
public:
    explicit PageEnding(WebHost& host) : host_(host) {}

    void exited(Nanoseconds, int status) override { host_.program_ended(status); }
    void failed(Nanoseconds, const ServiceError& error) override {
        host_.program_failed(error.number(), error.what());
    }
    void stopped() override { host_.watch_ended(); }

private:
    WebHost& host_;
};

// Runs one session; whether the page asked for another.
bool run_page_session(WebHost& host, int& status) {
    PageEnding ending(host);
    try {
        const SessionEnd end = run_session(host, &ending);
        say_error_line(end);
        status = end.stopped ? 0 : end.status;
    } catch (const RestartRequest&) {
        return true;
    }
    return false;
}

}  // namespace

int main() {
    WebHost host;
    int status = 0;
    while (run_page_session(host, status)) {
    }
    return status;
}
