#include "productivity/WordCounter.h"

#include "platform/RunThenCallback.h"
#include "productivity/NotesLogic.h"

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
    platform::runThenCallback([text] { return NotesLogic::wordCount(text); }, this, [this](qint64 words) {
        m_running = false;
        // The text changed meanwhile: this count is out of date already.
        if (std::exchange(m_stale, false)) {
            textChanged();
            return;
        }
        m_words = words;
        emit counted();
    });
}
