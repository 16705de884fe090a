/*
 * Builds the teleprompter tab as two stacked pages, a reader with its controls and a plain text
 * editor, both working on the one script in the defaults. Typing or moving a slider writes a
 * setting; the defaults' change signal then runs loadSettings, which feeds the reader and sliders
 * and ends in refresh, where labels, icons and enabled states are brought up to date. Playback
 * goes through the shared store and the floating window through its controller, whose notification
 * sets m_floating. Button handlers therefore change the state and mostly leave the display to the
 * signals.
 */
#include "launchers/PrompterView.h"

#include "app/UiFont.h"
#include "launchers/PrompterControls.h"
#include "launchers/PrompterSettings.h"
#include "launchers/PrompterStore.h"
#include "launchers/PrompterWindowController.h"
#include "launchers/ScriptReader.h"
#include "launchers/TeleprompterLogic.h"
#include "launchers/ThinSlider.h"
#include "platform/Defaults.h"
#include "platform/Icons.h"
#include "platform/NotificationHub.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A small round dot that stands for a text size beside the size slider.
class Dot : public QWidget {
public:
    // The widget is as wide as the dot but 22 high, and paintEvent centres the dot in that height:
    // one 5 wide starts at 8.5.
    Dot(int diameter, QWidget* parent)
        : QWidget(parent)
        , m_diameter(diameter)
    {
        setFixedSize(diameter, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::PlaceholderText));
        p.drawEllipse(QRectF(0, (height() - m_diameter) / 2.0, m_diameter, m_diameter));
    }

private:
    int m_diameter;
};

// A small symbol beside a slider.
class Glyph : public QWidget {
public:
    Glyph(const QString& symbol, int size, QWidget* parent)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        setFixedSize(size, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        platform::Icons::paint(p, QRectF(0, (height() - width()) / 2.0, width(), width()), m_symbol,
            palette().color(QPalette::PlaceholderText));
    }

private:
    QString m_symbol;
};

} // namespace

PrompterView::PrompterView(
    platform::Defaults& defaults, PrompterStore& store, PrompterWindowController& window, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_store(store)
    , m_window(window)
    , m_floating(window.isShown())
{
    // The reader page needs 124 for the box, 10 of spacing and 38 for the controls, 172 in all, so
    // it fits in this fixed height.
    setFixedHeight(178);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_modes = new QStackedWidget(this);
    outer->addWidget(m_modes);

    // Reader.
    auto* readerPage = new QWidget(m_modes);
    auto* readerColumn = new QVBoxLayout(readerPage);
    readerColumn->setContentsMargins(0, 0, 0, 0);
    readerColumn->setSpacing(10);
    m_box = new QStackedWidget(readerPage);
    m_box->setFixedHeight(kBoxHeight);
    m_placeholder = new QLabel(QStringLiteral("Paste your script here, then press play. Use the slider to set the pace."), m_box);
    m_placeholder->setFont(UiFont::font(17, QFont::Medium));
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setWordWrap(true);
    m_placeholder->setMaximumWidth(400);
    auto* placeholderBox = new QWidget(m_box);
    auto* placeholderRow = new QHBoxLayout(placeholderBox);
    placeholderRow->setContentsMargins(0, 0, 0, 0);
    placeholderRow->addWidget(m_placeholder, 0, Qt::AlignCenter);
    m_reader = new ScriptReader(m_store, { 10, 20, 40, 0.88, false }, m_box);
    // Order matters: refresh picks index 0, the placeholder, for an empty script and index 1, the
    // reader, otherwise.
    m_box->addWidget(placeholderBox);
    m_box->addWidget(m_reader);
    readerColumn->addWidget(m_box);

    auto* controls = new QWidget(readerPage);
    controls->setFixedHeight(38);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addStretch();
    m_edit = new PrompterCircleButton(QStringLiteral("pencil"), 30, 0.10, QStringLiteral("Edit script"), controls);
    m_play = new PrompterCircleButton(QStringLiteral("play.fill"), 36, 0.30, QStringLiteral("Play"), controls);
    m_restart = new PrompterCircleButton(
        QStringLiteral("arrow.counterclockwise"), 30, 0.10, QStringLiteral("Back to the start"), controls);
    // Takes over three widgets made without a parent: each is given the new box as its parent,
    // which then owns and deletes it.
    auto sliderRow = [controls](QWidget* left, ThinSlider* slider, QWidget* right) {
        auto* box = new QWidget(controls);
        auto* r = new QHBoxLayout(box);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        left->setParent(box);
        slider->setParent(box);
        right->setParent(box);
        slider->setFixedWidth(120);
        r->addWidget(left);
        r->addWidget(slider);
        r->addWidget(right);
        return box;
    };
    m_speed = new ThinSlider(10, 120);
    m_size = new ThinSlider(14, 40);
    m_underCamera = new PrompterCircleButton(
        QStringLiteral("rectangle.topthird.inset.filled"), 26, 0.08, QStringLiteral("Show under the camera"), controls);
    row->addWidget(m_edit);
    row->addWidget(m_play);
    row->addWidget(m_restart);
    row->addWidget(sliderRow(new Glyph(QStringLiteral("tortoise.fill"), 10, nullptr), m_speed,
        new Glyph(QStringLiteral("hare.fill"), 10, nullptr)));
    row->addWidget(sliderRow(new Dot(5, nullptr), m_size, new Dot(9, nullptr)));
    row->addWidget(m_underCamera);
    row->addStretch();
    readerColumn->addWidget(controls);
    // Index 0, the page shown at first; the editor added below becomes index 1, which editing()
    // and the Edit and Done handlers count on.
    m_modes->addWidget(readerPage);

    // Editor.
    auto* editorPage = new QWidget(m_modes);
    auto* editorColumn = new QVBoxLayout(editorPage);
    editorColumn->setContentsMargins(0, 0, 0, 0);
    editorColumn->setSpacing(8);
    m_editor = new QPlainTextEdit(editorPage);
    m_editor->setFont(UiFont::font(13));
    m_editor->setAccessibleName(QStringLiteral("Script"));
    // The hint lies over the editor outside any layout, so it must let mouse events through, and
    // refresh has to size it and hide it once there is text.
    m_editorHint = new QLabel(QStringLiteral("Paste or type your script here"), m_editor);
    m_editorHint->setFont(UiFont::font(13));
    m_editorHint->setForegroundRole(QPalette::PlaceholderText);
    m_editorHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_editorHint->move(12, 8);
    editorColumn->addWidget(m_editor, 1);
    auto* footer = new QWidget(editorPage);
    footer->setFixedHeight(28);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    m_footer = new QLabel(footer);
    m_footer->setFont(UiFont::font(11));
    m_footer->setForegroundRole(QPalette::PlaceholderText);
    m_underCameraPill = new PrompterPill(QStringLiteral("Under camera"), QStringLiteral("rectangle.topthird.inset.filled"), footer);
    m_done = new PrompterPill(QStringLiteral("Done"), QStringLiteral("checkmark"), footer);
    footerRow->addWidget(m_footer);
    footerRow->addStretch();
    footerRow->addWidget(m_underCameraPill);
    footerRow->addWidget(m_done);
    editorColumn->addWidget(footer);
    m_modes->addWidget(editorPage);

    loadSettings();
    // Filled before textChanged is connected, so opening the tab doesn't write the script back to
    // the defaults.
    m_editor->setPlainText(script());

    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        m_modes->setCurrentIndex(1);
        // toggle() would start a stopped script, so it is called only while running: opening the
        // editor pauses playback and never starts it.
        if (m_store.running())
            m_store.toggle(speed(), m_reader->maxOffset());
    });
    // The store needs this reader's speed and limit to freeze the position on a pause: from 0 at
    // speed 40, a pause after 3 seconds keeps 120, or the limit if that is smaller.
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_store.toggle(speed(), m_reader->maxOffset()); });
    connect(m_restart, &QAbstractButton::clicked, this, [this] {
        m_store.restart();
        m_reader->update();
    });
    connect(m_speed, &ThinSlider::valueChanged, this, [this](double v) { m_defaults.setDouble(PrompterSettings::kSpeed, v); });
    connect(m_size, &ThinSlider::valueChanged, this, [this](double v) { m_defaults.setDouble(PrompterSettings::kSize, v); });
    connect(m_underCamera, &QAbstractButton::clicked, this, &PrompterView::toggleFloating);
    connect(m_underCameraPill, &QAbstractButton::clicked, this, &PrompterView::toggleFloating);
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_modes->setCurrentIndex(0); });
    // Writes only when the text differs from the saved script, so text that came in from the
    // defaults isn't saved back.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_editor->toPlainText() != script())
            m_defaults.setString(PrompterSettings::kScript, m_editor->toPlainText());
    });
    // Takes in a script changed elsewhere. The comparison also keeps the echo of the user's own
    // typing away from setPlainText, which would move the cursor to the start and clear the undo
    // history.
    connect(&m_defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == PrompterSettings::kScript && m_editor->toPlainText() != script())
            m_editor->setPlainText(script());
        if (key.startsWith(QStringLiteral("prompter_")))
            loadSettings();
    });
    connect(&m_store, &PrompterStore::runningChanged, this, &PrompterView::refresh);
    // The window can also be closed from its own bar, so m_floating follows the controller's
    // notification and not the clicks on this tab's buttons.
    platform::NotificationHub::shared().observe(PrompterSettings::kWindowChanged, this, [this] {
        m_floating = m_window.isShown();
        refresh();
    });
}

QString PrompterView::script() const
{
    return m_defaults.stringValue(PrompterSettings::kScript, QString());
}

double PrompterView::speed() const
{
    return m_defaults.doubleValue(PrompterSettings::kSpeed, PrompterSettings::kDefaultSpeed);
}

double PrompterView::fontSize() const
{
    return m_defaults.doubleValue(PrompterSettings::kSize, PrompterSettings::kDefaultSize);
}

bool PrompterView::editing() const
{
    return m_modes->currentIndex() == 1;
}

void PrompterView::loadSettings()
{
    m_reader->setScript(script());
    m_reader->setSpeed(speed());
    m_reader->setFontSize(fontSize());
    m_speed->setValue(speed());
    m_size->setValue(fontSize());
    refresh();
}

void PrompterView::refresh()
{
    const QString text = script();
    m_box->setCurrentIndex(text.isEmpty() ? 0 : 1);
    const bool running = m_store.running();
    m_play->setSymbol(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
        running ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // The box goes by whether the script is empty, the under camera buttons by its word count. A
    // script that holds characters but no counted words shows the reader and leaves those buttons
    // off.
    const int words = TeleprompterLogic::words(text);
    m_underCamera->setEnabled(words > 0);
    m_underCamera->setFill(m_floating ? 0.25 : 0.08);
    m_underCameraPill->setEnabled(words > 0);
    m_underCameraPill->setText(m_floating ? QStringLiteral("Hide under camera") : QStringLiteral("Under camera"));
    // The pill's sizeHint depends on its title, so the layout has to be told to ask for it again.
    m_underCameraPill->updateGeometry();
    QString footer = QString::number(words) + QStringLiteral(" words");
    // The time is added only when readingTime gives one; otherwise the footer ends after the word
    // count.
    if (const auto time = TeleprompterLogic::readingTime(text, 150))
        footer += QStringLiteral(" · about ") + *time;
    m_footer->setText(footer);
    m_editorHint->setVisible(text.isEmpty());
    m_editorHint->adjustSize();
}

// m_floating isn't set here: show() returns without posting when it finds no screen, and the
// buttons then keep their old state.
void PrompterView::toggleFloating()
{
    if (m_window.isShown())
        m_window.hide();
    else
        m_window.show();
}
