#include "productivity/WordCounter.h"

#include "platform/MainQueue.h"
#include "productivity/NotesLogic.h"

#include <QPointer>
#include <QThreadPool>
#include <utility>

WordCounter::WordCounter(std::function<QString()> source, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
{
}

void WordCounter::textChanged()
{
    if (m_running) {
        m_stale = true;
        return;
    }
    const QString text = m_source();
    if (text.size() > kInlineLength) {
        start(text);
        return;
    }
    m_words = NotesLogic::wordCount(text);
    emit counted();
}

void WordCounter::start(const QString& text)
{
    m_running = true;
    QPointer<WordCounter> self(this);
    QThreadPool::globalInstance()->start([self, text] {
        const qint64 words = NotesLogic::wordCount(text);
        platform::MainQueue::async([self, words] {
            if (!self)
                return;
            self->m_running = false;
            // The text changed meanwhile: this count is out of date already.
            if (std::exchange(self->m_stale, false)) {
                self->textChanged();
                return;
            }
            self->m_words = words;
            emit self->counted();
        });
    });
}
