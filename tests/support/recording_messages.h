#pragma once
#include "platform/ui/message_box.h"

#include <deque>
#include <vector>

// Records every message box and answers from a queue (Yes when the queue is empty).
class RecordingMessages : public ui::MessagePresenter {
  public:
    RecordingMessages() { ui::setMessagePresenter(this); }
    ~RecordingMessages() override { ui::setMessagePresenter(nullptr); }

    ui::BoxResult show(const ui::MessageRequest& request) override {
        shown.push_back(request);
        if (onShow)
            onShow(request);
        if (answers.empty())
            return request.buttons == ui::BoxButtons::YesNo ? ui::BoxResult::Yes
                                                            : ui::BoxResult::Ok;
        const ui::BoxResult r = answers.front();
        answers.pop_front();
        return r;
    }

    std::vector<ui::MessageRequest> shown;
    std::deque<ui::BoxResult> answers;
    std::function<void(const ui::MessageRequest&)> onShow;
};
