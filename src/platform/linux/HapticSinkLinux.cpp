#include "platform/HapticSink.h"

namespace platform {

namespace {

class SilentHapticSink : public HapticSink {
public:
    void perform(HapticPattern) override { }
};

} // namespace

std::shared_ptr<HapticSink> HapticSink::createDefault()
{
    return std::make_shared<SilentHapticSink>();
}

} // namespace platform
