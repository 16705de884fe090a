#pragma once

#include "platform/DelayedSave.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class SerialQueue;

// The user's settings: one JSON object in settings.json. Values keep their JSON kind so a read
// of the wrong kind gives the caller's default: Bool, integer, double, text, data, date, list
// and object are kept apart (a Bool is not a number, a number is not text, text is not data).
// Writes take effect in memory at once and reach the disk shortly after the first one not saved
// yet, however often they come, and at quit: the values are always where the writer can reach
// them without the main thread (QuitSaves). The file is
// serialised and written on a thread of its own; a write that fails is kept, retried, and reported
// through SaveProblems. A file that cannot be read, or is larger than settings ever grow (8 MiB), is
// moved aside and the settings start from their defaults. Temporary files of saves cut short in an
// earlier run are removed at load.
class Defaults : public QObject {
    Q_OBJECT
public:
    explicit Defaults(QString filePath, QObject* parent = nullptr);
    ~Defaults() override;

    // The process's settings in $XDG_CONFIG_HOME/Orvinta/settings.json.
    static Defaults& shared();

    bool contains(const QString& key) const;
    QJsonValue value(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    // An integral number that fits in 64 bits.
    std::optional<qint64> intValue(const QString& key) const;
    // Any finite number.
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    // A point in time written by setDate; a number or text under the key is no date.
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<QJsonArray> listValue(const QString& key) const;
    std::optional<QJsonObject> objectValue(const QString& key) const;

    bool boolValue(const QString& key, bool fallback) const { return boolValue(key).value_or(fallback); }
    qint64 intValue(const QString& key, qint64 fallback) const { return intValue(key).value_or(fallback); }
    double doubleValue(const QString& key, double fallback) const { return doubleValue(key).value_or(fallback); }
    QString stringValue(const QString& key, const QString& fallback) const { return stringValue(key).value_or(fallback); }

    void setBool(const QString& key, bool v) { set(key, QJsonValue(v)); }
    void setInt(const QString& key, qint64 v) { set(key, QJsonValue(v)); }
    void setDouble(const QString& key, double v);
    void setString(const QString& key, const QString& v) { set(key, QJsonValue(v)); }
    void setData(const QString& key, const QByteArray& v);
    void setDate(const QString& key, const QDateTime& v);
    void setList(const QString& key, const QJsonArray& v) { set(key, QJsonValue(v)); }
    void setObject(const QString& key, const QJsonObject& v);
    void remove(const QString& key);

    // Writes pending changes now and waits for them, at most for within (main thread); false when
    // they could not be written (they stay pending and are tried again).
    bool flush(std::chrono::milliseconds within = kFlushWait);
    // Whether a change has not reached the disk yet.
    bool hasUnsavedChanges() const;

    // For quitting, over every instance: asks for a write of what is not on disk; whether each
    // has been written or has failed since; and tells of those not written (true when none).
    static void commitAll();
    static bool allSettled();
    static bool reportUnsaved();

    // How long a flush waits for the writer (one stalled on a disk).
    static constexpr std::chrono::milliseconds kFlushWait { 4000 };
    const QString& filePath() const { return m_path; }
    // Where an unreadable settings file was moved, once it was.
    QString movedAsidePath() const;

signals:
    // A key's value changed (written or removed). Emitted on the main thread.
    void changed(const QString& key);

private:
    void set(const QString& key, const QJsonValue& v);
    void store(const QString& key, const std::optional<QJsonValue>& v);
    void load();
    // Asks the writer thread for a write of the latest values. Any thread.
    void requestWrite();
    // Writes the latest values unless they are on disk already; true when they are. Writer thread.
    bool write();
    // Moves an unreadable file out of the way, if one is there; false when it cannot be moved.
    bool moveAsideUnreadable(QString* error = nullptr);
    // Written, or failed since the write was asked for. m_mutex held.
    bool settledLocked() const;

    QString m_path;
    mutable std::mutex m_mutex;
    // Each value shared on its own, so that a change never copies the others.
    using Values = QMap<QString, QJsonValue>;
    Values m_values;
    // Counts changes to m_values; the values of m_saved are on disk.
    quint64 m_changes = 0;
    quint64 m_saved = 0;
    QString m_movedAside;
    // The file there could not be read nor moved aside yet: nothing may be written over it.
    bool m_unreadableInTheWay = false;
    bool m_writeQueued = false;
    bool m_writing = false;
    // The last write failed, and no write has been asked for since.
    bool m_failed = false;
    // Write attempts ended, for a flush to tell one that began after it asked.
    quint64 m_attempts = 0;
    DelayedSave m_save;
    QTimer m_retryTimer;
    // Last, so it finishes its work while everything it uses is still there.
    std::unique_ptr<SerialQueue> m_writer;
};

} // namespace platform
