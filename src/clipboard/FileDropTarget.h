#pragma once

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <functional>
#include <utility>

// A widget that takes files dropped on it: drags carrying local files are accepted and mark it
// targeted while they hover (subclasses draw that), and a drop hands the files to onDrop. The
// drop is always reported as taken. Every move is answered too: inside the panel's scene each
// move arrives as a fresh, unanswered event, and one left unanswered refuses the drag.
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
        m_offered = localFiles(event->mimeData());
        if (m_offered.isEmpty())
            return;
        event->acceptProposedAction();
        setTargeted(true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (!m_offered.isEmpty())
            event->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { setTargeted(false); }
    // Another program's files are read once, as the drag comes in: over the panel's scene the drop
    // may find them no longer to be had.
    void dropEvent(QDropEvent* event) override
    {
        setTargeted(false);
        event->acceptProposedAction();
        QList<QUrl> files = localFiles(event->mimeData());
        if (files.isEmpty())
            files = std::exchange(m_offered, {});
        if (onDrop)
            onDrop(files);
    }

private:
    void setTargeted(bool on)
    {
        m_targeted = on;
        this->update();
    }
    bool m_targeted = false;
    QList<QUrl> m_offered;
};
