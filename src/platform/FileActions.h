#pragma once

#include <QString>
#include <memory>

namespace platform {

// Hands a file to the desktop: opened with its default application, or shown selected in the
// file manager.
class FileActions {
public:
    virtual ~FileActions() = default;
    virtual void open(const QString& path) = 0;
    // Through the file manager's org.freedesktop.FileManager1 service; without one, the folder
    // holding the file is opened instead.
    virtual void reveal(const QString& path) = 0;

    static std::shared_ptr<FileActions> createDefault();
};

} // namespace platform
