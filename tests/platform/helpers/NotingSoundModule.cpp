// A stand-in for the sound module: writes to the file named by ORVINTA_TEST_SOUND_NOTES, one line
// each, on which thread it made its event sound and each sound it played.
#include "platform/EventSound.h"

#include <QFile>
#include <unistd.h>

namespace {

QByteArray where()
{
    return ::gettid() == ::getpid() ? " on the main thread" : " off the main thread";
}

void note(const QByteArray& line)
{
    QFile notes(qEnvironmentVariable("ORVINTA_TEST_SOUND_NOTES"));
    if (notes.open(QIODevice::Append))
        notes.write(line + where() + '\n');
}

class NotingEventSound : public platform::EventSound {
public:
    void play(const QString& eventId) override { note("played " + eventId.toUtf8()); }
};

} // namespace

extern "C" Q_DECL_EXPORT platform::EventSound* orvinta_sound_event_sound()
{
    note("made");
    return new NotingEventSound();
}
