#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// One recent capture: thumbnail, kind and age, then copy (pictures only), open, show in the file
// manager and remove from the list.
class RecentCaptureRow : public QWidget {
    Q_OBJECT
public:
    RecentCaptureRow(const QString& path, std::function<void()> onRemove, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    bool isMovie() const { return m_movie; }
    bool hasThumbnail() const { return !m_thumb.isNull(); }
    // Sets the age text against now.
    void refreshAge(const QDateTime& now);

    QLabel* kindLabel() const { return m_kind; }
    QLabel* ageLabel() const { return m_age; }
    // None for a movie.
    QToolButton* copyButton() const { return m_copy; }
    QToolButton* openButton() const { return m_open; }
    QToolButton* revealButton() const { return m_reveal; }
    QToolButton* removeButton() const { return m_remove; }

private:
    class Thumb;
    void loadThumb();
    void copyImage();

    QString m_path;
    bool m_movie;
    QDateTime m_date;
    QImage m_thumb;
    Thumb* m_thumbView;
    QLabel* m_kind;
    QLabel* m_age;
    QToolButton* m_copy = nullptr;
    QToolButton* m_open;
    QToolButton* m_reveal;
    QToolButton* m_remove;
};
