#include "productivity/WordCounter.h"

#include "platform/MainQueue.h"
#include "productivity/NotesLogic.h"

#include <QPointer>
#include <QThreadPool>
#include <utility>

WordCounter::WordCounter(QObject* parent)
    : QObject(parent)
{
}

void WordCounter::count(const QString& text)
{
    if (text.size() <= kInlineLength && !m_running) {
        m_words = NotesLogic::wordCount(text);
        emit counted();
        return;
    }
    if (m_running) {
        m_next = text;
        m_hasNext = true;
        return;
    }
    start(text);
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
            // A newer text came meanwhile: this count is already out of date.
            if (self->m_hasNext) {
                self->m_hasNext = false;
                self->count(std::exchange(self->m_next, QString()));
                return;
            }
            self->m_words = words;
            emit self->counted();
        });
    });
}
