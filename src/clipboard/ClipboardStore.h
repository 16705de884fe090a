#pragma once

#include "clipboard/ClipItem.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <memory>
#include <optional>

class QImage;

namespace platform {
class Clock;
class Defaults;
class JsonFileStore;
class Pasteboard;
class Workspace;
}

// The clipboard history: watches the clipboard from launch, turns each new copy into a clip
// (files, then a picture, then text or a link), keeps the newest 150 (pinned clips always stay)
// and at most 25 pictures, and copies clips back. Texts longer than the "clip_max_text_bytes"
// setting (UTF-8 bytes, default 1 MiB) are not recorded. The list is saved to
// clipboard/history.json 0.5 s after the last change, so a burst of changes is written once and
// copies made one after another are each on disk before the next; pictures are PNG files beside
// it. Main thread only.
class ClipboardStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxItems = 150;
    static constexpr int maxImages = 25;
    // Shorter than the gap between one copy and the next a user makes: steady copying never keeps
    // the history from the disk.
    static constexpr int saveDelayMs = 500;
    static constexpr qint64 defaultMaxTextBytes = 1024 * 1024;
    static constexpr int justCopiedMs = 1200;

    // folder is made (owner only) whenever it is used. The history is loaded at once, and what
    // the clipboard holds now is never recorded.
    ClipboardStore(platform::Pasteboard& pasteboard, platform::Workspace& workspace, platform::Defaults& defaults,
        platform::Clock& clock, QString folder, QObject* parent = nullptr);
    ~ClipboardStore() override;

    static ClipboardStore& shared();

    const QList<ClipItem>& items() const { return m_items; }
    std::optional<QUuid> justCopied() const { return m_justCopied; }

    // Starts watching the clipboard: each copy another program makes is looked at once, as soon
    // as it is announced (nothing runs while nobody copies). A second call does nothing.
    void start();
    bool isWatching() const { return m_watching; }

    // Puts the clip back on the clipboard. A picture whose file is gone leaves the clipboard as
    // it was and marks nothing.
    void copy(const ClipItem& item);
    // Deletes the clip and its picture.
    void remove(const ClipItem& item);
    void togglePin(const ClipItem& item);
    // Deletes every unpinned clip.
    void clear();
    // Drops the clips that hold secret (a key the panel took from the clipboard), pinned ones too,
    // and writes the history without them at once.
    void forget(const QString& secret);

    // The clipboard folder, made on the way.
    QString folder() const;
    // The full path of a clip's picture; empty when it has none.
    QString imagePath(const ClipItem& item) const;

    // One look at the clipboard; runs after every announced change once started.
    void poll();
    // Writes a pending save now and waits until it is on disk.
    void flush();
    // Where an unreadable history was moved at load, if it was.
    const QString& movedAsidePath() const { return m_movedAside; }

    // Applications whose copies are never recorded, and clipboard formats that mark a copy as
    // not to be kept (passwords, transient or generated content).
    static const QSet<QString>& ignoredApps();
    static const QStringList& ignoredTypes();

signals:
    void itemsChanged();
    void justCopiedChanged();

private:
    void load();
    bool isConcealed() const;
    void add(ClipItem item);
    std::optional<ClipItem> saveImage(const QImage& image, const QString& source, const std::optional<QString>& bundle);
    void trim();
    void scheduleSave();
    void writeSave();
    void deleteImage(const std::optional<QString>& name) const;
    void setJustCopied(std::optional<QUuid> id);

    platform::Pasteboard& m_pasteboard;
    platform::Workspace& m_workspace;
    platform::Defaults& m_defaults;
    platform::Clock& m_clock;
    QString m_folder;
    std::unique_ptr<platform::JsonFileStore> m_file;
    QList<ClipItem> m_items;
    std::optional<QUuid> m_justCopied;
    bool m_watching = false;
    QTimer m_saveTimer;
    qint64 m_lastChange = 0;
    QString m_movedAside;
};
