#include "panel/ScratchpadTool.h"
#include "panel/ScratchpadView.h"
#include "platform/Defaults.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(ScratchpadViewTest, WordCountSplitsAtEveryKindOfWhiteSpace)
{
    const struct {
        const char16_t* text;
        qint64 words;
    } rows[] = {
        { u"", 0 },
        { u"one", 1 },
        { u"two  words", 2 },
        { u"\n\n\n", 0 },
        { u"  leading and trailing  ", 3 },
        { u"tab\tand\nline\r\nbreaks", 4 },
        { u"no\u00a0break\u2003em\u2028line", 4 },
    };
    for (const auto& r : rows)
        EXPECT_EQ(ScratchpadView::wordCount(QString::fromUtf16(r.text)), r.words) << QString::fromUtf16(r.text).toStdString();
}

TEST(ScratchpadViewTest, EditsAreStoredAtOnceAndCounted)
{
    platform::Defaults defaults(testing::orvinta::homeDir() + "/settings.json");
    defaults.setString("scratchpad_text", "kept from before");
    ScratchpadView view(defaults);
    EXPECT_EQ(view.editor()->toPlainText(), "kept from before");
    EXPECT_EQ(view.countLabel()->text(), "3 words");

    view.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view.editor(), " and more");
    EXPECT_EQ(defaults.stringValue("scratchpad_text", QString()), "kept from before and more");
    EXPECT_EQ(view.countLabel()->text(), "5 words");

    view.editor()->clear();
    EXPECT_EQ(defaults.stringValue("scratchpad_text", QString("x")), "");
    EXPECT_EQ(view.countLabel()->text(), "0 words");
}

TEST(ScratchpadViewTest, PinReplacesAnyModeAndUnpinGoesToNone)
{
    platform::Defaults defaults(testing::orvinta::homeDir() + "/settings.json");
    defaults.setString("live_activity", "clock");
    ScratchpadView view(defaults);
    EXPECT_EQ(view.pinButton()->text(), "Pin to notch");
    QTest::mouseClick(view.pinButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue("live_activity", QString()), "scratch");
    EXPECT_EQ(view.pinButton()->text(), "Unpin from notch");
    QTest::mouseClick(view.pinButton(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringValue("live_activity", QString()), "none");
    EXPECT_EQ(view.pinButton()->text(), "Pin to notch");
    // Another writer (a settings page) is followed too.
    defaults.setString("live_activity", "scratch");
    EXPECT_EQ(view.pinButton()->text(), "Unpin from notch");
}

TEST(ScratchpadToolTest, Identity)
{
    const AnyTool tool = ScratchpadTool::make();
    EXPECT_EQ(tool.id, "scratchpad_tool");
    EXPECT_EQ(tool.name, "Scratchpad");
    std::unique_ptr<QWidget> view(tool.view(nullptr));
    EXPECT_NE(dynamic_cast<ScratchpadView*>(view.get()), nullptr);
}
