#pragma once

#include "clipboard/ImageFormat.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace platform {
class ChildProcess;
}

// One line of the converter's results.
struct ConvertedImage {
    QUuid id;
    // The output's name on success, the source's on failure.
    QString name;
    // The output; none on failure.
    std::optional<QUrl> url;
    // "1.9 MB → 488 KB  −75%", or "Could not convert this file".
    QString detail;
    bool ok = false;
};

// Converts picture files beside their sources through the image tool, one child process per
// file, a few at a time. Every output takes a fresh "-converted" name, reserved before the tool
// runs, so nothing is ever replaced. Main thread only; results arrive newest first.
class ImageConverter : public QObject {
    Q_OBJECT
public:
    static constexpr int maxResults = 20;

    // helperPath: the image tool; jobs: how many run at once.
    ImageConverter(platform::ChildProcess& child, QString helperPath, int jobs = 4, QObject* parent = nullptr);
    ~ImageConverter() override;
    static ImageConverter& shared();

    const QList<ConvertedImage>& results() const { return m_results; }
    // Files taken and not finished yet.
    int busy() const { return m_busy; }

    // Starts one job per picture file among urls (others are skipped) and returns at once.
    void convert(const QList<QUrl>& urls, ImageFormat format, int quality, int maxDimension);
    void clearResults();
    // Blocks until every started job has finished (results may still be on their way).
    void waitForJobs();

    // One job: reserves the output name, runs the tool on the source and says how it went.
    static ConvertedImage convertOne(platform::ChildProcess& child, const QString& helperPath, const QString& source,
        ImageFormat format, int quality, int maxDimension);
    // Creates the first free "-converted" name beside source as an empty file; none when no
    // name could be created.
    static std::optional<QString> reserveOutput(const QString& source, ImageFormat format);

signals:
    void resultsChanged();
    void busyChanged();

private:
    void finish(const ConvertedImage& result);

    platform::ChildProcess& m_child;
    QString m_helper;
    QThreadPool m_pool;
    QList<ConvertedImage> m_results;
    int m_busy = 0;
};
