#pragma once

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <functional>

// A widget that takes files dropped on it: drags carrying local files are accepted and mark it
// targeted while they hover (subclasses draw that), and a drop hands the files to onDrop. The
// drop is always reported as taken.
template <class Base>
class FileDropTarget : public Base {
public:
    std::function<void(const QList<QUrl>&)> onDrop;

    explicit FileDropTarget(QWidget* parent)
        : Base(parent)
    {
        this->setAcceptDrops(true);
    }
    bool isTargeted() const { return m_targeted; }

    // The local files a drag carries.
    static QList<QUrl> localFiles(const QMimeData* data)
    {
        QList<QUrl> out;
        if (!data || !data->hasUrls())
            return out;
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                out << url;
        }
        return out;
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (localFiles(event->mimeData()).isEmpty())
            return;
        event->acceptProposedAction();
        setTargeted(true);
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }
    void dropEvent(QDropEvent* event) override
    {
        setTargeted(false);
        event->acceptProposedAction();
        if (onDrop)
            onDrop(localFiles(event->mimeData()));
    }

private:
    void setTargeted(bool on)
    {
        m_targeted = on;
        this->update();
    }
    bool m_targeted = false;
};
