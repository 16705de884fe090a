#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The word count of the text being edited, kept up to date as it changes. A short text is counted
// at once; a long one on a worker thread, one count at a time, the text as it is by then next:
// typing in a note of many megabytes never waits for its count, and no text is held waiting.
class WordCounter : public QObject {
    Q_OBJECT
public:
    // Texts up to this many code units are counted on the spot.
    static constexpr qsizetype kInlineLength = 256 * 1024;

    // source gives the text, read when a count starts.
    explicit WordCounter(std::function<QString()> source, QObject* parent = nullptr);

    // The text was edited: the count follows.
    void textChanged();
    // The source now gives another text altogether (another note): no count is known until its
    // first one is in, and a count of the text before is never given for it.
    void restart();
    // The count of the text as last counted; a few edits behind while a long text is counted
    // again. None until the first count of this text is in.
    std::optional<qint64> words() const { return m_words; }

signals:
    void counted();

private:
    void start(const QString& text);

    std::function<QString()> m_source;
    std::optional<qint64> m_words;
    // Which text the counts are of: restart() moves on to the next.
    quint64 m_text = 0;
    bool m_running = false;
    // The text changed while a count ran.
    bool m_stale = false;
};
