#include "ContentViewFixture.h"
#include "TabContent.h"

#include "app/UiFont.h"
#include "platform/Platform.h"
#include "shell/PanelHeader.h"
#include "shell/PlaceholderToolView.h"
#include "support/Contrast.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>
#include <cmath>
#include <functional>

namespace {

using testing::orvinta::contrast;

// The panel over a grey desktop; only the part in area (all of it when area is empty).
QImage picture(ContentView& view, const QRect& area = QRect())
{
    const QRect part = area.isEmpty() ? view.rect() : area;
    QImage image(part.size(), QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    view.render(&image, QPoint(), QRegion(part), QWidget::DrawChildren);
    return image;
}

// A control that shows a text, with a way to take the text away (and put it back) so the pixels
// behind the text can be seen, and the width the text needs where it must not be cut.
struct TextControl {
    QWidget* widget;
    QString text;
    std::function<void(bool blank)> setBlank;
    // Room the text has and the room it needs; no check when both are 0.
    QSizeF room;
    QSizeF needed;
};

QList<TextControl> textControls(QWidget* root)
{
    QList<TextControl> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const QFontMetricsF fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            const QString text = label->text();
            const QSizeF needed = label->wordWrap() ? QSizeF(0, label->heightForWidth(label->width()))
                                                    : QSizeF(fm.horizontalAdvance(text), fm.height());
            out << TextControl { w, text, [label, text](bool b) { label->setText(b ? QString() : text); },
                QSizeF(label->wordWrap() ? 0 : label->contentsRect().width(), label->contentsRect().height()), needed };
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
            const QString text = button->text();
            QSizeF room = button->size();
            if (auto* push = qobject_cast<QPushButton*>(button)) {
                QStyleOptionButton opt;
                opt.initFrom(push);
                opt.text = text;
                room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).size();
            }
            const double icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            out << TextControl { w, text, [button, text](bool b) { button->setText(b ? QString() : text); }, room,
                QSizeF(fm.horizontalAdvance(text) + icon, fm.height()) };
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->currentIndex() >= 0) {
            const int index = combo->currentIndex();
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
            out << TextControl { w, combo->currentText(), [combo, index](bool b) { combo->setCurrentIndex(b ? -1 : index); },
                field.size(), QSizeF(fm.horizontalAdvance(combo->currentText()), fm.height()) };
        } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
            const QString text = field->text();
            const QString placeholder = field->placeholderText();
            if (text.isEmpty() && placeholder.isEmpty())
                continue;
            out << TextControl { w, text.isEmpty() ? placeholder : text,
                [field, text, placeholder](bool b) {
                    field->setPlaceholderText(b ? QString() : placeholder);
                    field->setText(b ? QString() : text);
                },
                QSizeF(0, field->contentsRect().height()), QSizeF(0, fm.height()) };
        } else if (auto* editor = qobject_cast<QPlainTextEdit*>(w); editor && !editor->toPlainText().isEmpty()) {
            const QString text = editor->toPlainText();
            out << TextControl { w, text, [editor, text](bool b) { editor->setPlainText(b ? QString() : text); }, {}, {} };
        }
    }
    return out;
}

// The highest contrast between a pixel of the text and the same pixel without the text, over
// the control's part of the picture; 0 when the text changes no pixel.
double textContrast(ContentView& view, const TextControl& control)
{
    QWidget* top = control.widget->window();
    const QRectF inTop(control.widget->mapTo(top, QPointF(0, 0)), QSizeF(control.widget->size()));
    const QRect area = view.graphicsView()->mapFromScene(top->graphicsProxyWidget()->mapToScene(inTop)).boundingRect()
                           .intersected(view.rect());
    const QImage with = picture(view, area);
    control.setBlank(true);
    const QImage without = picture(view, area);
    control.setBlank(false);
    double best = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, contrast(with.pixelColor(x, y), without.pixelColor(x, y)));
    return best;
}

const QString kScratch = QStringLiteral("Call the printer people\nBuy stamps");

struct Subject {
    const char* name;
    std::function<void()> prepare;
};

} // namespace

class PanelReadabilityTest : public ContentViewFixture, public ::testing::WithParamInterface<AppTheme> {
protected:
    void SetUp() override
    {
        UiFont::install();
        platform::Platform::install<platform::OutputVolume>(output);
        platform::Platform::install<platform::Backlight>(backlight);
    }

    // Every text control in the open panel: readable against what is behind it, and not cut.
    void checkEveryText(const std::string& where)
    {
        QList<QWidget*> roots { view->header() };
        if (testing::orvinta::tabContent(*view))
            roots << testing::orvinta::tabContent(*view);
        if (view->settingsPage())
            roots << view->settingsPage();
        int checked = 0;
        for (QWidget* root : roots) {
            for (const TextControl& control : textControls(root)) {
                if (control.widget->visibleRegion().isEmpty())
                    continue; // scrolled out of the content area
                const std::string what = where + " " + control.widget->metaObject()->className() + " \""
                    + control.text.toStdString() + "\"";
                // A control that cannot be used is drawn faded on purpose, as contrast rules allow.
                if (control.widget->isEnabled()) {
                    EXPECT_GE(textContrast(*view, control), 4.5) << what;
                }
                if (control.room.width() > 0) {
                    EXPECT_LE(control.needed.width(), control.room.width() + 0.5) << what << " is cut at the side";
                }
                if (control.room.height() > 0) {
                    EXPECT_LE(control.needed.height(), control.room.height() + 0.5) << what << " is cut at the top or bottom";
                }
                ++checked;
            }
        }
        EXPECT_GT(checked, 0) << where;
        // For looking at the panel by eye: ORVINTA_SCREENSHOTS=<folder> keeps each picture.
        if (const QString folder = qEnvironmentVariable("ORVINTA_SCREENSHOTS"); !folder.isEmpty())
            picture(*view).copy(QRect(150, 0, 662, 540)).save(folder + "/" + QString::fromStdString(where).replace(' ', '-') + ".png");
    }

    std::shared_ptr<testing::orvinta::FakeOutputVolume> output = std::make_shared<testing::orvinta::FakeOutputVolume>();
    std::shared_ptr<testing::orvinta::FakeBacklight> backlight = std::make_shared<testing::orvinta::FakeBacklight>();
};

TEST_P(PanelReadabilityTest, EveryLandedViewIsReadable)
{
    QList<Subject> subjects {
        { "first-run page", [this] { defaults.setBool("onboarding_done", false); } },
        { "settings page", [this] { center.setSettingsOpen(true); } },
        { "expanded now playing", [this] { lyrics.setExpanded(true); } },
    };
    // Every tool of the registry that has its own view, each alone in the home tab.
    QWidget scratch;
    QStringList toolIDs;
    for (const AnyTool& tool : ToolRegistry::build())
        if (!qobject_cast<PlaceholderToolView*>(tool.view(&scratch)))
            toolIDs << tool.id;
    ASSERT_GE(toolIDs.size(), 7);

    {
        const AppTheme theme = GetParam();
        const std::string themeName = AppThemes::toRaw(theme).toStdString();
        themes.setCurrentTheme(theme);
        for (const QString& id : toolIDs) {
            defaults.setBool("onboarding_done", true);
            center.setSettingsOpen(false);
            lyrics.setExpanded(false);
            // The tools keep their settings in the program's own store.
            platform::Defaults::shared().setString("scratchpad_text", kScratch);
            make(homeShowing(id));
            showOpen();
            checkEveryText(themeName + " " + id.toStdString());
            view.reset();
            center.setPanelOpen(false);
        }
        for (const Subject& subject : subjects) {
            defaults.setBool("onboarding_done", true);
            center.setSettingsOpen(false);
            lyrics.setExpanded(false);
            subject.prepare();
            make();
            showOpen();
            checkEveryText(themeName + " " + subject.name);
            view.reset();
            center.setPanelOpen(false);
        }
        center.setPanelOpen(false);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTheme, PanelReadabilityTest, ::testing::Values(AppTheme::Minimal, AppTheme::Playful, AppTheme::Neon, AppTheme::Glass),
    [](const ::testing::TestParamInfo<AppTheme>& info) { return AppThemes::toRaw(info.param).toStdString(); });
