#include "settings/OnboardingView.h"

#include "app/Haptics.h"
#include "app/PaintHelpers.h"
#include "panel/LiveActivityCenter.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "settings/FeatureMarquee.h"
#include "settings/WhiteCapsuleButton.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* text(const QString& content, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(content, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    return label;
}

} // namespace

QList<QPair<QString, QString>> OnboardingView::features()
{
    return {
        { "play.circle.fill", "Now Playing & lyrics" },
        { "sparkles", "Ask Tova" },
        { "tray.and.arrow.down.fill", "File shelf & phone sharing" },
        { "doc.on.clipboard.fill", "Clipboard history" },
        { "chart.bar.fill", "Live AI usage" },
        { "calendar", "Calendar" },
        { "checklist", "Reminders & To-Dos" },
        { "cloud.sun.fill", "Weather & forecast" },
        { "chart.line.uptrend.xyaxis", "Stocks" },
        { "dollarsign.circle.fill", "Revenue & analytics" },
        { "timer", "Timers & Pomodoro" },
        { "camera.fill", "Mirror" },
        { "text.alignleft", "Teleprompter" },
        { "keyboard", "Shortcuts" },
        { "cpu", "System monitor" },
        { "arrow.left.arrow.right", "Unit converter" },
    };
}

QIcon OnboardingView::appIcon()
{
    const QImage image = platform::Icons::drawnSvg(QStringLiteral(":/AppIcon.svg"), QSize(256, 256));
    if (image.isNull())
        return QApplication::windowIcon();
    return QIcon(QPixmap::fromImage(image));
}

OnboardingView::OnboardingView(platform::Defaults& defaults, LiveActivityCenter& center, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_center(center)
{
    using PaintHelpers::pixelFont;
    using PaintHelpers::white;
    setFixedHeight(232);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* welcome = new QWidget(this);
    welcome->setFixedWidth(270);
    auto* column = new QVBoxLayout(welcome);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    column->addStretch(1);
    auto* icon = new QLabel(welcome);
    icon->setObjectName(QStringLiteral("onboardingIcon"));
    icon->setPixmap(appIcon().pixmap(QSize(54, 54), devicePixelRatioF()));
    icon->setFixedSize(54, 54);
    icon->setScaledContents(true);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(text(QStringLiteral("Welcome to"), pixelFont(font(), 12, QFont::Medium), white(0.7), welcome));
    column->addWidget(text(QStringLiteral("Orvinta"), pixelFont(font(), 22, QFont::Bold), Qt::white, welcome));

    auto* step = new QVBoxLayout;
    step->setSpacing(12);
    step->addWidget(text(QStringLiteral("The notch, finally put to work."), pixelFont(font(), 11), white(0.6), welcome));
    auto* start = new WhiteCapsuleButton(QStringLiteral("Get Started"), 13, 20, 8, welcome);
    start->setObjectName(QStringLiteral("onboardingFinish"));
    start->setTrailingSymbol(QStringLiteral("arrow.right"), 11);
    step->addWidget(start, 0, Qt::AlignHCenter);
    column->addLayout(step);
    column->addStretch(1);
    row->addWidget(welcome);
    connect(start, &QAbstractButton::clicked, this, [this] {
        finish();
        // Haptics play at most one tap per 0.08 s, so only finish()'s tap is felt.
        Haptics::tap(platform::HapticPattern::Generic);
    });

    row->addWidget(new FeatureMarquee(32, features(), this), 1);
}

void OnboardingView::finish()
{
    m_defaults.setBool(QStringLiteral("onboarding_done"), true);
    m_center.setPinned(false);
    Haptics::tap(platform::HapticPattern::Generic);
}
