#include "panel/ScratchpadView.h"

#include "panel/LiveModeSetting.h"
#include "platform/Defaults.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTextKey = QStringLiteral("scratchpad_text");
const QString kScratch = QStringLiteral("scratch");

// The soft rounded field the editor sits in.
class EditorFrame : public QWidget {
public:
    explicit EditorFrame(QWidget* editor, QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(120);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
        layout->addWidget(editor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.06f));
    }
};

QFont captionFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(10);
    return f;
}

} // namespace

qint64 ScratchpadView::wordCount(const QString& text)
{
    qint64 count = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

ScratchpadView::ScratchpadView(platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_editor = new QPlainTextEdit(this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The editor's own background is hidden: the frame's soft fill shows through.
    m_editor->viewport()->setAutoFillBackground(false);
    column->addWidget(new EditorFrame(m_editor, this));

    auto* row = new QHBoxLayout();
    m_count = new QLabel(this);
    m_count->setFont(captionFont(font()));
    QPalette captionPalette = m_count->palette();
    captionPalette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, 0.5f));
    m_count->setPalette(captionPalette);
    row->addWidget(m_count);
    row->addStretch(1);
    m_pin = new QPushButton(this);
    m_pin->setFont(captionFont(font()));
    row->addWidget(m_pin);
    column->addLayout(row);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_editor->toPlainText();
        if (text != m_defaults.stringValue(kTextKey, QString()))
            m_defaults.setString(kTextKey, text);
        m_count->setText(QStringLiteral("%1 words").arg(wordCount(text)));
    });
    connect(m_pin, &QPushButton::clicked, this, [this] { LiveModeSetting::toggle(m_defaults, kScratch); });
    connect(&m_defaults, &platform::Defaults::changed, this, &ScratchpadView::reload);

    reload(kTextKey);
    reload(LiveModeSetting::kKey);
    m_count->setText(QStringLiteral("%1 words").arg(wordCount(m_editor->toPlainText())));
}

void ScratchpadView::reload(const QString& key)
{
    if (key == kTextKey) {
        const QString text = m_defaults.stringValue(kTextKey, QString());
        if (m_editor->toPlainText() != text)
            m_editor->setPlainText(text);
    } else if (key == LiveModeSetting::kKey) {
        const bool pinned = LiveModeSetting::read(m_defaults) == kScratch;
        m_pin->setText(pinned ? QStringLiteral("Unpin from notch") : QStringLiteral("Pin to notch"));
    }
}
