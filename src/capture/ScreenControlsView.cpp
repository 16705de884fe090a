#include "capture/ScreenControlsView.h"

#include "app/UiFont.h"
#include "capture/CaptureButton.h"
#include "capture/CaptureLogic.h"
#include "capture/CaptureService.h"
#include "capture/RecentCaptureRow.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kSaveKey = QStringLiteral("shot_save");
constexpr int kShownRows = 5;
const QColor kRecordRed(255, 69, 58);

// Text of w in white at alpha, over the panel's dark surface.
void fade(QWidget* w, double alpha)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(alpha)));
    w->setPalette(p);
}

} // namespace

ScreenControlsView::ScreenControlsView(CaptureService& capture, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_capture(capture)
    , m_defaults(defaults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    for (CaptureMode mode : CaptureModes::all()) {
        auto* b = new CaptureButton(CaptureModes::icon(mode), CaptureModes::title(mode), this);
        connect(b, &QAbstractButton::clicked, this, [this, mode] { m_capture.shoot(mode, m_defaults.boolValue(kSaveKey, false)); });
        buttons->addWidget(b, 1);
        m_buttons << b;
    }
    auto* record = new CaptureButton(QStringLiteral("record.circle"), QStringLiteral("Record"), this);
    connect(record, &QAbstractButton::clicked, this, [this] { m_capture.toggleRecording(); });
    buttons->addWidget(record, 1);
    m_buttons << record;
    column->addLayout(buttons);

    m_save = new QCheckBox(QStringLiteral("Save screenshots to Desktop (otherwise copy)"), this);
    m_save->setFont(UiFont::font(10));
    m_save->setChecked(m_defaults.boolValue(kSaveKey, false));
    connect(m_save, &QCheckBox::toggled, this, [this](bool on) {
        if (on != m_defaults.boolValue(kSaveKey, false))
            m_defaults.setBool(kSaveKey, on);
    });
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kSaveKey)
            m_save->setChecked(m_defaults.boolValue(kSaveKey, false));
    });
    column->addWidget(m_save);

    m_notice = new QWidget(this);
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(6);
    auto* lock = new QLabel(m_notice);
    lock->setPixmap(platform::Icons::pixmap(QStringLiteral("lock.fill"), 10, QColor(255, 255, 255, 153), devicePixelRatioF()));
    auto* noticeText = new QLabel(QStringLiteral("Screen capture is off for this copy of Orvinta."), m_notice);
    noticeText->setFont(UiFont::font(10));
    fade(noticeText, 0.6);
    auto* allow = new QPushButton(QStringLiteral("Allow"), m_notice);
    allow->setFont(UiFont::font(10));
    connect(allow, &QPushButton::clicked, this, [this] { m_capture.requestAccess(); });
    notice->addWidget(lock);
    notice->addWidget(noticeText);
    notice->addStretch(1);
    notice->addWidget(allow);
    column->addWidget(m_notice);

    m_status = new QLabel(this);
    m_status->setFont(UiFont::font(10));
    m_status->setWordWrap(true);
    fade(m_status, 0.6);
    column->addWidget(m_status);

    auto* heading = new QLabel(QStringLiteral("Recent"), this);
    heading->setFont(UiFont::font(12, QFont::DemiBold));
    heading->setContentsMargins(0, 4, 0, 0);
    fade(heading, 0.6);
    column->addWidget(heading);

    m_empty = new QLabel(QStringLiteral("Captures saved to your Desktop show up here."), this);
    m_empty->setFont(UiFont::font(10));
    fade(m_empty, 0.6);
    column->addWidget(m_empty);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(6);
    column->addLayout(m_rowsLayout);

    connect(&m_capture, &CaptureService::changed, this, &ScreenControlsView::refresh);
    // A permission granted elsewhere shows up without any action; the redraw also moves the ages on.
    m_accessTimer.setInterval(2000);
    connect(&m_accessTimer, &QTimer::timeout, this, [this] { m_capture.setHasAccess(CaptureService::screenCaptureAllowed()); });
    m_accessTimer.start();
    m_capture.setHasAccess(CaptureService::screenCaptureAllowed());
    refresh();
}

void ScreenControlsView::refresh()
{
    CaptureButton* record = m_buttons.last();
    if (m_capture.recording()) {
        record->setText(QStringLiteral("Stop ") + CaptureLogic::clockText(m_capture.seconds()));
        record->setSymbol(QStringLiteral("stop.circle.fill"));
        record->setTint(kRecordRed);
    } else {
        record->setText(QStringLiteral("Record"));
        record->setSymbol(QStringLiteral("record.circle"));
        record->setTint(std::nullopt);
    }
    m_notice->setVisible(!m_capture.hasAccess());
    m_status->setText(m_capture.status());
    m_status->setVisible(!m_capture.status().isEmpty());
    rebuildRows();
    const QDateTime now = platform::Platform::get<platform::Clock>().now();
    for (RecentCaptureRow* row : m_rows)
        row->refreshAge(now);
}

void ScreenControlsView::rebuildRows()
{
    const QStringList shown = m_capture.recent().mid(0, kShownRows);
    m_empty->setVisible(shown.isEmpty());
    if (shown == m_shown)
        return;
    // Rows are kept by path, so a thumbnail already made is not made again.
    QList<RecentCaptureRow*> rows;
    for (const QString& path : shown) {
        auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](RecentCaptureRow* r) { return r->path() == path; });
        if (it != m_rows.end()) {
            rows << *it;
            m_rows.erase(it);
        } else {
            rows << new RecentCaptureRow(path, [this, path] { m_capture.forget(path); }, this);
        }
    }
    for (RecentCaptureRow* gone : m_rows)
        gone->deleteLater();
    for (RecentCaptureRow* row : rows) {
        m_rowsLayout->removeWidget(row);
        m_rowsLayout->addWidget(row);
        row->show();
    }
    m_rows = rows;
    m_shown = shown;
}
