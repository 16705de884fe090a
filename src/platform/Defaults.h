#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QTimer>
#include <mutex>
#include <optional>

namespace platform {

// The user's settings: one JSON object in settings.json. Values keep their JSON kind so a read
// of the wrong kind gives the caller's default: Bool, integer, double, text, data, date, list
// and object are kept apart (a Bool is not a number, a number is not text, text is not data).
// Writes take effect in memory at once and reach the disk shortly after, and at quit.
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

    // Writes pending changes now.
    void flush();
    const QString& filePath() const { return m_path; }
    // Where an unreadable settings file was moved at start, if it was.
    const QString& movedAsidePath() const { return m_movedAside; }

signals:
    // A key's value changed (written or removed). Emitted on the main thread.
    void changed(const QString& key);

private:
    void set(const QString& key, const QJsonValue& v);
    void store(const QString& key, const std::optional<QJsonValue>& v);
    void load();

    QString m_path;
    QString m_movedAside;
    bool m_writable = true;
    mutable std::mutex m_mutex;
    QJsonObject m_values;
    bool m_dirty = false;
    QTimer m_saveTimer;
};

} // namespace platform
