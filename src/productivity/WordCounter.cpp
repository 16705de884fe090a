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

void WordCounter::restart()
{
    ++m_text;
    const bool known = m_words.has_value();
    m_words.reset();
    if (known)
        emit counted();
    textChanged();
}

void WordCounter::start(const QString& text)
{
    m_running = true;
    platform::runThenCallback([text] { return NotesLogic::wordCount(text); }, this, [this, of = m_text](qint64 words) {
        m_running = false;
        // A count of the same text a few edits ago is shown while the next one runs: nearer the
        // truth than none. One of another text never is.
        if (of == m_text) {
            m_words = words;
            emit counted();
        }
        if (std::exchange(m_stale, false))
            textChanged();
    });
}
