#include "platform/EventSound.h"
#include "platform/linux/sound/SoundModule.h"

#include <canberra.h>

namespace platform {

namespace {

// libcanberra finds the event in the user's sound theme (falling back to freedesktop's) and
// plays it through the sound server. The context is made at the first sound, not at start-up.
class CanberraEventSound : public EventSound {
public:
    ~CanberraEventSound() override
    {
        if (m_context)
            ca_context_destroy(m_context);
    }

    void play(const QString& eventId) override
    {
        if (!m_context && ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return;
        }
        const QByteArray id = eventId.toUtf8();
        ca_context_play(m_context, 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_APPLICATION_NAME, "Orvinta", nullptr);
    }

private:
    ca_context* m_context = nullptr;
};

} // namespace

std::unique_ptr<EventSound> sound::makeCanberraEventSound()
{
    return std::make_unique<CanberraEventSound>();
}

} // namespace platform
