#include "capture/MirrorView.h"

#include "app/UiFont.h"
#include "capture/MirrorPreview.h"
#include "capture/MirrorService.h"
#include "platform/Icons.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

MirrorView::MirrorView(platform::Camera& camera, QWidget* parent)
    : QWidget(parent)
    , m_camera(camera)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);
}

MirrorView::~MirrorView() = default;

void MirrorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_service) {
        m_service = std::make_unique<MirrorService>(m_camera);
        connect(m_service.get(), &MirrorService::changed, this, &MirrorView::refresh);
        // The prompt: symbol, text and a button, centred.
        m_prompt = new QWidget(m_pages);
        m_prompt->setMinimumHeight(150);
        auto* prompt = new QVBoxLayout(m_prompt);
        prompt->setSpacing(10);
        prompt->setAlignment(Qt::AlignCenter);
        auto* symbol = new QLabel(m_prompt);
        symbol->setPixmap(platform::Icons::pixmap(QStringLiteral("camera.fill"), 22, QColor(255, 255, 255, 128), devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        m_promptText = new QLabel(m_prompt);
        m_promptText->setFont(UiFont::font(12));
        m_promptText->setAlignment(Qt::AlignCenter);
        m_promptText->setWordWrap(true);
        m_promptButton = new QPushButton(m_prompt);
        connect(m_promptButton, &QPushButton::clicked, this, [this] {
            if (m_service->access() == MirrorService::Access::notDetermined)
                m_service->requestAccess();
            else
                m_service->openPrivacySettings();
        });
        prompt->addWidget(symbol);
        prompt->addWidget(m_promptText);
        prompt->addWidget(m_promptButton, 0, Qt::AlignCenter);
        m_pages->addWidget(m_prompt);

        m_mirror = new QWidget(m_pages);
        auto* mirror = new QVBoxLayout(m_mirror);
        mirror->setContentsMargins(0, 0, 0, 0);
        mirror->setSpacing(8);
        m_preview = new MirrorPreview(*m_service, m_mirror);
        auto* note = new QLabel(QStringLiteral("The camera is on only while this tab is open. Nothing is recorded."), m_mirror);
        note->setFont(UiFont::font(9));
        note->setAlignment(Qt::AlignCenter);
        QPalette faint = note->palette();
        faint.setColor(QPalette::WindowText, QColor(255, 255, 255, 153));
        note->setPalette(faint);
        mirror->addWidget(m_preview);
        mirror->addWidget(note);
        mirror->addStretch(1);
        m_pages->addWidget(m_mirror);
    }
    refresh();
    m_service->start();
}

void MirrorView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_service)
        m_service->stop();
}

void MirrorView::refresh()
{
    switch (m_service->access()) {
    case MirrorService::Access::authorized:
        m_pages->setCurrentWidget(m_mirror);
        return;
    case MirrorService::Access::notDetermined:
        m_promptText->setText(QStringLiteral("Check your look before a call. Orvinta asks for the camera only now."));
        m_promptButton->setText(QStringLiteral("Turn on camera"));
        break;
    case MirrorService::Access::denied:
        m_promptText->setText(QStringLiteral("Camera access is off for Orvinta."));
        m_promptButton->setText(QStringLiteral("Open Settings"));
        break;
    }
    m_pages->setCurrentWidget(m_prompt);
}
