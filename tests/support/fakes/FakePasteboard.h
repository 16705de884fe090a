#pragma once

#include "platform/Pasteboard.h"

#include <QMap>

namespace testing::orvinta {

// A clipboard held in memory. copy…() stand for another program's copies and are announced;
// write…() are the program's own and are logged. Counts how often its change count is read, and
// how many looks at it were started.
class FakePasteboard : public platform::Pasteboard {
public:
    struct Content {
        QStringList types;
        QMap<QString, QByteArray> data;
        QStringList files;
        std::optional<QImage> image;
        std::optional<QString> text;
    };

    // A look at what the clipboard held when it started; one of a silent owner answers nothing.
    class Reading : public platform::PasteboardReading {
    public:
        Reading(Content content, bool answers)
            : m_content(std::move(content))
            , m_answers(answers)
        {
        }
        QStringList types() override { return m_answers ? m_content.types : QStringList(); }
        std::optional<QByteArray> data(const QString& type, qint64 maxBytes) override
        {
            if (!m_answers || !m_content.data.contains(type) || m_content.data.value(type).size() > maxBytes)
                return std::nullopt;
            return m_content.data.value(type);
        }
        QStringList filePaths() override { return m_answers ? m_content.files : QStringList(); }
        std::optional<QImage> image() override { return m_answers ? m_content.image : std::nullopt; }
        BoundedText textUpTo(qint64 maxBytes) override
        {
            const std::optional<QString>& text = m_content.text;
            if (!m_answers || !text)
                return {};
            if (text->size() > maxBytes || text->toUtf8().size() > maxBytes)
                return { std::nullopt, true };
            return { text, false };
        }
        bool answered() const override { return m_answers; }

    private:
        Content m_content;
        bool m_answers;
    };

    // Another program copied content.
    void copy(Content content)
    {
        m_content = std::move(content);
        ++m_count;
        emit changed();
    }
    void copyText(const QString& text, QStringList extraTypes = {})
    {
        extraTypes.prepend("text/plain");
        copy({ extraTypes, {}, {}, std::nullopt, text });
    }
    const Content& content() const { return m_content; }
    // The picture it holds now, as a test of what the program wrote reads it.
    const std::optional<QImage>& image() const { return m_content.image; }
    int writes() const { return m_writes; }
    int countReads() const { return m_countReads; }
    int readingsStarted() const { return m_readings; }
    // Whether the program that copied answers when asked for its copy.
    void setAnswers(bool answers) { m_answers = answers; }

    qint64 changeCount() const override
    {
        ++m_countReads;
        return m_count;
    }
    std::optional<QString> text() const override { return m_content.text; }
    std::unique_ptr<platform::PasteboardReading> startReading(std::chrono::milliseconds) override
    {
        ++m_readings;
        return std::make_unique<Reading>(m_content, m_answers);
    }

    void writeText(const QString& text) override { write({ { "text/plain" }, {}, {}, std::nullopt, text }); }
    void writeImage(const QImage& image) override { write({ { "image/png" }, {}, {}, image, std::nullopt }); }
    void writeFiles(const QStringList& paths) override { write({ { "text/uri-list" }, {}, paths, std::nullopt, std::nullopt }); }
    void clear() override { write({}); }

private:
    void write(Content content)
    {
        m_content = std::move(content);
        ++m_count;
        ++m_writes;
    }

    Content m_content;
    qint64 m_count = 0;
    int m_writes = 0;
    mutable int m_countReads = 0;
    int m_readings = 0;
    bool m_answers = true;
};

} // namespace testing::orvinta
