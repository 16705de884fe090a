#include "app/AskSupport.h"

#include "platform/LanguageModel.h"
#include "platform/Platform.h"

AskSupport& AskSupport::shared()
{
    static auto* support = new AskSupport;
    return *support;
}

bool AskSupport::isSupportedSystem()
{
    AskSupport& support = shared();
    support.check();
    return support.supported();
}

void AskSupport::check()
{
    if (m_running)
        return;
    m_running = std::make_unique<QObject>();
    using Availability = platform::LanguageModel::Availability;
    platform::Platform::get<platform::LanguageModel>().checkAvailability(m_running.get(), [this](const Availability& a) {
        if (QObject* done = m_running.release())
            done->deleteLater();
        const bool supported = a.kind == Availability::Kind::available;
        const bool first = !m_answered;
        const bool changed = supported != m_supported;
        m_answered = true;
        m_supported = supported;
        if (first)
            emit answeredChanged();
        if (changed)
            emit supportedChanged(supported);
    });
}
