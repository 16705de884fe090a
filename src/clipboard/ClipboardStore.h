#pragma once

#include "clipboard/ClipCapture.h"
#include "clipboard/ClipItem.h"
#include "platform/DelayedSave.h"
#include "platform/JsonFileStore.h"

#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <chrono>
#include <functional>
#include <optional>

namespace platform {
class Clock;
class Defaults;
class Pasteboard;
class Workspace;
}

// The clipboard history: watches the clipboard from launch, turns each new copy into a clip
// (files, then a picture, then text or a link), keeps the newest 150 (pinned clips always stay)
// and at most 25 pictures, and copies clips back. Texts longer than the "clip_max_text_bytes"
// setting (UTF-8 bytes, default 1 MiB) are not recorded. Each copy is read off the main thread,
// under one short deadline: a program that took the clipboard and does not answer is skipped.
// The list is loaded from clipboard/history.json off the main thread (copies made meanwhile stay
// on top) and saved there 0.5 s after the first change not saved yet; pictures are PNG files
// beside it, each written whole and synced, off the main thread, before the clip that names it
// joins the list. Main thread only.
class ClipboardStore : public QObject {
    Q_OBJECT
public:
    static constexpr int maxItems = 150;
    static constexpr int maxImages = 25;
    static constexpr std::chrono::milliseconds saveDelay { 500 };
    // How long the program that holds the clipboard has to answer for one copy.
    static constexpr std::chrono::milliseconds readDeadline { 3000 };
    static constexpr qint64 defaultMaxTextBytes = 1024 * 1024;
    static constexpr int justCopiedMs = 1200;

    // folder is made (owner only) whenever it is used. The history starts loading at once, and
    // what the clipboard holds now is never recorded.
    ClipboardStore(platform::Pasteboard& pasteboard, platform::Workspace& workspace, platform::Defaults& defaults,
        platform::Clock& clock, QString folder, QObject* parent = nullptr);
    ~ClipboardStore() override;

    static ClipboardStore& shared();

    const QList<ClipItem>& items() const { return m_items; }
    std::optional<QUuid> justCopied() const { return m_justCopied; }

    // Starts watching the clipboard: each copy another program makes is looked at once, as soon
    // as it is announced (nothing runs while nobody copies). A second call does nothing.
    void start();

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

    // One look at the clipboard; runs after every announced change once started. The copy is
    // read off the main thread and recorded when it is in.
    void poll();
    // Writes a pending save now and waits until it is on disk (within JsonFileStore's bound).
    void flush();

    // Applications whose copies are never recorded.
    static const QSet<QString>& ignoredApps();

signals:
    void itemsChanged();
    void justCopiedChanged();

private:
    // Who copied: the application in front when the copy was announced.
    struct Source {
        QString name;
        std::optional<QString> bundle;
    };

    void load();
    void finishLoading(QList<ClipItem> loaded);
    // A copy read, with the file its picture was saved to.
    struct Read {
        std::optional<ClipCapture::Found> found;
        std::optional<QString> imageFile;
    };

    void read(const Source& source);
    void record(const ClipCapture::Found& found, const std::optional<QString>& imageFile, const Source& source);
    // Writes a picture into folder under a new name; none when it could not. Any thread.
    static std::optional<QString> saveImage(const QString& folder, const QByteArray& png);
    void add(ClipItem item);
    void trim();
    void scheduleSave();
    // Hands the history, as it is now, to the file, to be written at once.
    void writeSave();
    std::function<QJsonDocument()> snapshot() const;
    void deleteImage(const std::optional<QString>& name) const;
    // What follows a clip put back on the clipboard: the mark, and the write not taken as a copy.
    void copied(const QUuid& id);
    void setJustCopied(std::optional<QUuid> id);

    platform::Pasteboard& m_pasteboard;
    platform::Workspace& m_workspace;
    platform::Defaults& m_defaults;
    platform::Clock& m_clock;
    QString m_folder;
    platform::JsonFileStore m_file;
    platform::DelayedSave m_save;
    QList<ClipItem> m_items;
    std::optional<QUuid> m_justCopied;
    bool m_watching = false;
    qint64 m_lastChange = 0;
    bool m_loaded = false;
    bool m_changedWhileLoading = false;
    // Keys taken while the history loads, forgotten in it once it is in.
    QStringList m_forgottenWhileLoading;
    // One copy is read at a time; the newest change announced meanwhile is read next.
    bool m_reading = false;
    // Keys taken while a copy is read: the copy may be one of them.
    QStringList m_forgottenWhileReading;
    std::optional<Source> m_nextRead;
    // Counts our own writes to the clipboard: a copy read across one may be ours.
    quint64 m_ownWrites = 0;
};
