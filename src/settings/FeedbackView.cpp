#include "settings/FeedbackView.h"

#include "app/PaintHelpers.h"
#include "app/RoundedFill.h"
#include "app/SegmentedControl.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "settings/FeedbackKind.h"
#include "settings/FeedbackSender.h"
#include "settings/MailFallbackNote.h"
#include "settings/WhiteCapsuleButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

const QString kKindKey = QStringLiteral("feedback_kind");
const QString kDraftKey = QStringLiteral("feedback_draft");
const QString kEmailKey = QStringLiteral("feedback_email");
// The picker's segments, in order; "general" is reachable from the about page only.
const QStringList kSegmentKinds { QStringLiteral("bug"), QStringLiteral("feature") };

void clearField(QWidget* field)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, PaintHelpers::faintText());
    field->setPalette(p);
    field->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

FeedbackView::FeedbackView(platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    using PaintHelpers::pixelFont;
    using PaintHelpers::white;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A little tighter than the 10 the form was drawn with, so Send is not cut by the panel.
    column->setSpacing(7);

    m_kind = new SegmentedControl({ QStringLiteral("Bug"), QStringLiteral("Feature") }, this);
    m_kind->setFixedWidth(160);
    column->addWidget(m_kind, 0, Qt::AlignHCenter);
    connect(m_kind, &SegmentedControl::activated, this, [this](int index) {
        m_defaults.setString(kKindKey, kSegmentKinds.value(index));
        refresh();
    });

    auto* messageBox = new RoundedFill(white(0.1), 10, this);
    auto* messageLayout = new QVBoxLayout(messageBox);
    messageLayout->setContentsMargins(6, 6, 6, 6);
    m_message = new QPlainTextEdit(messageBox);
    m_message->setObjectName(QStringLiteral("feedbackMessage"));
    m_message->setFrameShape(QFrame::NoFrame);
    m_message->setFont(pixelFont(font(), 12));
    m_message->viewport()->setAutoFillBackground(false);
    clearField(m_message);
    m_message->setPlainText(defaults.stringValue(kDraftKey, QString()));
    messageLayout->addWidget(m_message);
    // 70 with its inset, so the whole form fits the panel without scrolling.
    messageBox->setFixedHeight(70);
    column->addWidget(messageBox);
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        m_defaults.setString(kDraftKey, m_message->toPlainText());
        refresh();
    });

    auto* emailRow = new RoundedFill(white(0.1), 10, this);
    auto* emailLayout = new QHBoxLayout(emailRow);
    emailLayout->setContentsMargins(10, 8, 10, 8);
    emailLayout->setSpacing(8);
    auto* envelope = new QLabel(emailRow);
    envelope->setPixmap(platform::Icons::pixmap(QStringLiteral("envelope"), 11, white(0.5), devicePixelRatioF()));
    emailLayout->addWidget(envelope);
    m_email = new QLineEdit(emailRow);
    m_email->setObjectName(QStringLiteral("feedbackEmail"));
    m_email->setFrame(false);
    m_email->setFont(pixelFont(font(), 12));
    m_email->setPlaceholderText(QStringLiteral("Your email, if you'd like a reply"));
    clearField(m_email);
    m_email->setText(defaults.stringValue(kEmailKey, QString()));
    emailLayout->addWidget(m_email, 1);
    column->addWidget(emailRow);
    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_defaults.setString(kEmailKey, text); });

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_opened = new QLabel(QStringLiteral("Opened a draft in your mail app. Press Send there."), this);
    m_opened->setFont(pixelFont(font(), 11));
    QPalette op = m_opened->palette();
    op.setColor(QPalette::WindowText, PaintHelpers::faintText());
    m_opened->setPalette(op);
    m_opened->hide();
    bottom->addWidget(m_opened);
    m_failed = new MailFallbackNote(11, this);
    m_failed->setPalette(op);
    m_failed->hide();
    bottom->addWidget(m_failed, 1);
    bottom->addStretch(1);
    m_send = new WhiteCapsuleButton(QStringLiteral("Send"), 12, 18, 6, this);
    m_send->setObjectName(QStringLiteral("feedbackSend"));
    bottom->addWidget(m_send);
    column->addLayout(bottom);
    column->addStretch(1);
    connect(m_send, &QAbstractButton::clicked, this, &FeedbackView::send);

    refresh();
}

void FeedbackView::send()
{
    const FeedbackKind kind = FeedbackKinds::fromStored(m_defaults.stringValue(kKindKey, QStringLiteral("feature")));
    m_opened->hide();
    m_failed->hide();
    FeedbackSender::open(kind, m_defaults.stringValue(kDraftKey, QString()), m_defaults.stringValue(kEmailKey, QString()),
        this, [this](bool opened) { (opened ? static_cast<QWidget*>(m_opened) : m_failed)->show(); });
}

void FeedbackView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The confirmation belongs to this visit of the tab only.
    m_opened->hide();
    m_failed->hide();
}

void FeedbackView::refresh()
{
    const QString raw = m_defaults.stringValue(kKindKey, QStringLiteral("feature"));
    m_kind->setCurrentIndex(int(kSegmentKinds.indexOf(raw)));
    m_message->setPlaceholderText(FeedbackKinds::question(FeedbackKinds::fromStored(raw)));
    m_send->setEnabled(!m_message->toPlainText().trimmed().isEmpty());
}
