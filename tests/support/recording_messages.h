/*
 * Replaces the message presenter while it lives: the constructor installs it and the destructor
 * removes it. Each box is first appended to shown, then onShow runs, then the next queued answer
 * is taken. With the queue empty, YesNo boxes get Yes and any other box gets Ok.
 */
#pragma once
#include "platform/ui/message_box.h"

#include <deque>
#include <vector>

// Records every message box and answers from a queue (Yes when the queue is empty).
class RecordingMessages : public widgets::MessagePresenter {
  public:
    RecordingMessages() { widgets::setMessagePresenter(this); }
    ~RecordingMessages() override { widgets::setMessagePresenter(nullptr); }

    widgets::BoxResult show(const widgets::MessageRequest& request) override {
        shown.push_back(request);
        // onShow runs before the answer is chosen, so it may queue the answer for this very box.
        if (onShow)
            onShow(request);
        if (answers.empty())
            return request.buttons == widgets::BoxButtons::YesNo ? widgets::BoxResult::Yes
                                                                 : widgets::BoxResult::Ok;
        const widgets::BoxResult r = answers.front();
        answers.pop_front();
        return r;
    }

    std::vector<widgets::MessageRequest> shown;
    std::deque<widgets::BoxResult> answers;
    std::function<void(const widgets::MessageRequest&)> onShow;
};
