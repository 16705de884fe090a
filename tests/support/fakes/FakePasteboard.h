#pragma once

#include "platform/Pasteboard.h"

#include <QMap>

namespace testing::orvinta {

// A clipboard held in memory. copy…() stand for another program's copies and are announced;
// write…() are the program's own and are logged. Counts how often its change count is read.
class FakePasteboard : public platform::Pasteboard {
public:
    struct Content {
        QStringList types;
        QMap<QString, QByteArray> data;
        QStringList files;
        std::optional<QImage> image;
        std::optional<QString> text;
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
    int writes() const { return m_writes; }
    int countReads() const { return m_countReads; }

    qint64 changeCount() const override
    {
        ++m_countReads;
        return m_count;
    }
    QStringList types() const override { return m_content.types; }
    QByteArray data(const QString& type) const override { return m_content.data.value(type); }
    QStringList filePaths() const override { return m_content.files; }
    std::optional<QImage> image() const override { return m_content.image; }
    std::optional<QString> text() const override { return m_content.text; }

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
};

} // namespace testing::orvinta
