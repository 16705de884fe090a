#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace testing::orvinta {

// Stands in for the desktop's mail program: every mailto address handed over is kept.
class MailOpener : public QObject {
    Q_OBJECT
public:
    MailOpener() { QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this, "open"); }
    ~MailOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

} // namespace testing::orvinta
