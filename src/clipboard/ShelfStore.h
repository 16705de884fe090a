#pragma once

#include "clipboard/ShelfLogic.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
class Clock;
class Defaults;
class NearbyShare;
struct NearbyDevice;
}

// The file shelf: paths of dropped files and folders (never the files themselves), oldest first,
// each kept for the chosen retention and dropped once its file is gone. Saved in shelf_entries on
// every change; an older shelf_files list is read when that is missing or unreadable.
// Main thread only.
class ShelfStore : public QObject {
    Q_OBJECT
public:
    // Picks the device to send to when several are reachable; none cancels.
    using DevicePicker = std::function<std::optional<QString>(const QList<platform::NearbyDevice>&)>;

    ShelfStore(platform::Defaults& defaults, platform::Clock& clock, platform::NearbyShare& nearby,
        QObject* parent = nullptr);
    static ShelfStore& shared();

    const QList<ShelfEntry>& entries() const { return m_entries; }
    // Replaces the whole list (the tab's "Clear shelf"), then saves.
    void setEntries(const QList<ShelfEntry>& entries);
    QList<QUrl> files() const;
    ShelfRetention retention() const;

    void purge();
    void add(const QUrl& url);
    // Files put on the shelf together (one drop) share one time, so they read alike and go alike.
    void add(const QList<QUrl>& urls);
    void remove(const QUrl& url);
    std::optional<QString> timeLeft(const QUrl& url) const;
    // The remaining-time texts of several files, all as of one moment: files added together read
    // the same.
    QList<std::optional<QString>> timesLeft(const QList<QUrl>& urls) const;
    void save();
    // Sends the files to a reachable paired device, asking pick when there are several; done
    // hears later whether all were taken: false when there is nothing to send, no device, or the
    // device refused a file.
    void sendToDevice(const QList<QUrl>& urls, const DevicePicker& pick, std::function<void(bool)> done);

signals:
    void entriesChanged();

private:
    void load();
    void publish(const QList<ShelfEntry>& entries);

    platform::Defaults& m_defaults;
    platform::Clock& m_clock;
    platform::NearbyShare& m_nearby;
    QList<ShelfEntry> m_entries;
};
