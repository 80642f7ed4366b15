// Broken: HOST_PROCESS_CHANGED on every state event, whether or not the
// routine changed.
#include "broken_entry_points.h"
#include "module.h"

namespace {

class ChattyModule : public vorlix::Module {
public:
    using Module::Module;

    void pinStateChanged(vorlix::SEPin* pin) override {
        const vorlix::ProcessEntry before = instanceRecord()->process;
        Module::pinStateChanged(pin);
        if (instanceRecord()->process == before) callHost(vorlix::HOST_PROCESS_CHANGED, 0, 0, nullptr);
    }
};

}  // namespace

BROKEN_MODULE_ENTRY_POINTS(ChattyModule)
