#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// The open panel: asks the user for files to open in a window of its own above the panel, the
// desktop's file chooser where there is one.
class FilePanel {
public:
    struct Request {
        QString title;
        // What the filter is called, and the file name patterns it lets through ("*.json").
        QString filterName;
        QStringList patterns;
        bool multiple = false;
        // Where the first choice starts: the user's pictures folder, or the home folder.
        enum class StartIn { home, pictures } startIn = StartIn::home;
        // The setting that keeps the folder of the last choice, where the next one starts.
        QString folderKey;
    };
    // The chosen files' local paths; empty when the user cancelled.
    using Done = std::function<void(const QStringList& paths)>;

    virtual ~FilePanel() = default;
    // Shows the panel and returns at once; done is called once, on the main thread, when the
    // user has answered.
    virtual void open(const Request& request, Done done) = 0;

    static std::shared_ptr<FilePanel> createDefault();
};

} // namespace platform
