#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace platform {

// Showing a file the desktop's way: opened with its default application, a quick look at it, or
// the file manager with it selected. None waits for the desktop to answer.
class FileViewer {
public:
    virtual ~FileViewer() = default;
    virtual void open(const QString& path) = 0;
    // The desktop's previewer when one is on the session bus, else the file opened with its
    // default application.
    virtual void preview(const QString& path) = 0;
    // The file selected in a file-manager window, else its folder opened.
    virtual void reveal(const QString& path) = 0;

    static std::shared_ptr<FileViewer> createDefault();
    // The same, opening files and folders through open where the desktop services are missing.
    static std::shared_ptr<FileViewer> create(std::function<void(const QUrl&)> open);
};

} // namespace platform
