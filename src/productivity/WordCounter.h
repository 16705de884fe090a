#pragma once

#include <QObject>
#include <QString>

// The word count of the text being edited, kept up to date as it changes. A short text is counted
// at once; a long one on a worker thread, one count at a time, the latest text next: typing in a
// note of many megabytes then never waits for its count.
class WordCounter : public QObject {
    Q_OBJECT
public:
    // Texts up to this many code units are counted on the spot.
    static constexpr qsizetype kInlineLength = 256 * 1024;

    explicit WordCounter(QObject* parent = nullptr);

    void count(const QString& text);
    // The count of the latest text counted.
    qint64 words() const { return m_words; }

signals:
    void counted();

private:
    void start(const QString& text);

    qint64 m_words = 0;
    bool m_running = false;
    // The latest text given while a count ran, counted next.
    QString m_next;
    bool m_hasNext = false;
};
