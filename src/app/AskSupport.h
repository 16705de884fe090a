#pragma once

#include <QObject>
#include <memory>

// Whether the assistant can run here: a local model server answered with at least one model.
// Checked in the background, never blocking; the answer changes the tab list.
class AskSupport : public QObject {
    Q_OBJECT
public:
    static AskSupport& shared();

    // The last answer, false until one came; also starts a new check.
    static bool isSupportedSystem();

    bool supported() const { return m_supported; }
    // A check has answered since launch; until then "not supported" only means "not known yet".
    bool answered() const { return m_answered; }
    // Asks the model server again, unless a check is already on its way.
    void check();

signals:
    void supportedChanged(bool supported);
    // The first answer came.
    void answeredChanged();

private:
    AskSupport() = default;

    bool m_supported = false;
    bool m_answered = false;
    std::unique_ptr<QObject> m_running;
};
