#pragma once

#include <QObject>
#include <QString>
#include <optional>

// The parts of a Google service-account key the analytics requests need.
struct GAServiceAccount {
    QString clientEmail;
    QString privateKey;
    QString tokenUri;

    bool operator==(const GAServiceAccount&) const = default;
};

// Website analytics from Google. Reading the stored key and refreshing belong to the business
// feature; until that is built there is no readable account and starting does nothing.
class GoogleAnalyticsService : public QObject {
    Q_OBJECT
public:
    static GoogleAnalyticsService& shared();

    std::optional<GAServiceAccount> account() const;
    // Starts the periodic refresh; does nothing when it already runs.
    void start();
};
