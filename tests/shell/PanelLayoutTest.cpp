// Every tool is laid out within the panel's content area: never wider than the
// area, and a column taller than the area shows a scroll bar, so no line is out of reach unseen.
#include "ContentViewFixture.h"
#include "TabContent.h"

#include "app/UiFont.h"
#include "platform/Platform.h"
#include "shell/PlaceholderToolView.h"
#include "support/fakes/FakeSystemLevels.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class PanelLayoutTest : public ContentViewFixture, public ::testing::WithParamInterface<AppTheme> {
protected:
    void SetUp() override
    {
        UiFont::install();
        platform::Platform::install<platform::OutputVolume>(output);
        platform::Platform::install<platform::Backlight>(backlight);
        themes.setCurrentTheme(GetParam());
    }

    void checkFits(const std::string& where)
    {
        QWidget* content = testing::orvinta::tabContent(*view);
        ASSERT_TRUE(content) << where;
        auto* area = qobject_cast<QScrollArea*>(content->parentWidget()->parentWidget());
        ASSERT_TRUE(area) << where;
        QApplication::processEvents();
        const QWidget* viewport = area->viewport();
        EXPECT_LE(content->width(), viewport->width())
            << where << " is laid out " << content->width() << " wide in an area of " << viewport->width();
        if (content->height() > viewport->height()) {
            EXPECT_TRUE(area->verticalScrollBar()->isVisible())
                << where << " is " << content->height() << " high in an area of " << viewport->height() << " with no scroll bar";
        }
    }

    std::shared_ptr<testing::orvinta::FakeOutputVolume> output = std::make_shared<testing::orvinta::FakeOutputVolume>();
    std::shared_ptr<testing::orvinta::FakeBacklight> backlight = std::make_shared<testing::orvinta::FakeBacklight>();
};

} // namespace

TEST_P(PanelLayoutTest, EveryToolFitsTheAreaOrScrolls)
{
    QWidget scratch;
    QStringList toolIDs;
    for (const AnyTool& tool : ToolRegistry::build())
        if (!qobject_cast<PlaceholderToolView*>(tool.view(&scratch)))
            toolIDs << tool.id;
    ASSERT_GE(toolIDs.size(), 7);
    // The clipboard's paused notice adds a line above its cards.
    for (bool paused : { false, true }) {
        platform::Defaults::shared().setBool("clip_paused", paused);
        for (const QString& id : toolIDs) {
            if (paused && id != "clipboard_tool")
                continue;
            make(homeShowing(id));
            showOpen();
            checkFits(AppThemes::toRaw(GetParam()).toStdString() + " " + id.toStdString() + (paused ? " paused" : ""));
            view.reset();
            center.setPanelOpen(false);
        }
    }
    platform::Defaults::shared().setBool("clip_paused", false);
}

// Only the glass theme lays the tools out differently; the other three share the minimal layout.
INSTANTIATE_TEST_SUITE_P(EveryLayout, PanelLayoutTest, ::testing::Values(AppTheme::Minimal, AppTheme::Glass),
    [](const ::testing::TestParamInfo<AppTheme>& info) { return AppThemes::toRaw(info.param).toStdString(); });
