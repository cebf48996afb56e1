#pragma once

#include "platform/session/recording/session_recorder.h"
#include "programs/run_session/run_session.h"

namespace garvok {

// How a session in the window or the terminal ended, written by the session's recorder, if
// any, as the replay runner logs it.
class RecordedEnding final : public SessionEnding {
public:
    explicit RecordedEnding(SessionRecorder* recorder) : recorder_(recorder) {}

    void exited(Nanoseconds at, int status) override {
        if (recorder_ != nullptr) {
            recorder_->program_ended(at, status);
        }
    }
    void failed(Nanoseconds at, const ServiceError& error) override {
        if (recorder_ != nullptr) {
            recorder_->program_failed(at, error.number(), error.what());
        }
    }

private:
    SessionRecorder* recorder_;
};

}  // namespace garvok
