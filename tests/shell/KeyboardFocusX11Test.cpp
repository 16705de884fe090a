// Where typing goes in the panel on a real display: keys pressed through XTest after an action
// land in the field the user expects, through the panel's scene and proxy.
#include "ContentViewFixture.h"

#include "launchers/EmojiView.h"
#include "media/AudioSymbolButton.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "productivity/NotesView.h"
#include "support/fakes/FakePasteboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

using testing::orvinta::waitUntil;

namespace {

bool xdotool(const QStringList& arguments) { return QProcess::execute("xdotool", arguments) == 0; }

// The panel's widgets live in its scene, not below the view.
template <typename T> T* shownIn(ContentView&)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

class KeyboardFocusX11Test : public ContentViewFixture {
protected:
    // The panel showing the tool in a window of its own that has the keyboard.
    void showTool(const QString& toolID)
    {
        defaults.setString("selected_tab", "home");
        make(homeShowing(toolID));
        showOpen();
        view->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == view.get(); }));
    }

    // A real click through the X server at the widget's middle on screen.
    bool click(QWidget* widget)
    {
        const QPoint at = view->graphicsView()->viewport()->mapToGlobal(onScreen(*view, widget));
        return xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) }) && xdotool({ "click", "1" });
    }
};

} // namespace

TEST_F(KeyboardFocusX11Test, NewNotePutsTheCaretInTheNewNote)
{
    showTool("notes_tool");
    if (HasFatalFailure())
        return;
    NotesView* notes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notes = shownIn<NotesView>(*view)) != nullptr; }));
    // Both ways to a new note: the empty editor's button, then the header's.
    for (QWidget* button : { static_cast<QWidget*>(notes->emptyNewButton()), static_cast<QWidget*>(notes->newButton()) }) {
        SCOPED_TRACE(button->metaObject()->className());
        view->setFocus();
        ASSERT_TRUE(click(button));
        ASSERT_TRUE(waitUntil([&] { return notes->editor()->hasFocus(); }));
        ASSERT_TRUE(xdotool({ "type", "--delay", "30", "Buy milk" }));
        EXPECT_TRUE(waitUntil([&] { return notes->editor()->toPlainText() == "Buy milk"; }))
            << notes->editor()->toPlainText().toStdString();
        notes->editor()->clear();
    }
}

TEST_F(KeyboardFocusX11Test, TheEmojiTabTypesIntoItsSearchAndReturnTakesTheFirstMatch)
{
    auto pasteboard = std::make_shared<testing::orvinta::FakePasteboard>();
    platform::Platform::install<platform::Pasteboard>(pasteboard);
    showTool("emoji_tool");
    if (HasFatalFailure())
        return;
    EmojiView* emoji = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (emoji = shownIn<EmojiView>(*view)) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return emoji->searchField()->hasFocus(); }));
    ASSERT_TRUE(xdotool({ "type", "--delay", "30", "rocket" }));
    ASSERT_TRUE(waitUntil([&] { return emoji->query() == "rocket"; })) << emoji->query().toStdString();
    ASSERT_FALSE(emoji->shown().isEmpty());
    const EmojiItem first = emoji->shown().first();
    ASSERT_TRUE(xdotool({ "key", "Return" }));
    ASSERT_TRUE(waitUntil([&] { return emoji->copied().has_value(); }));
    EXPECT_EQ(*emoji->copied(), first);
    EXPECT_EQ(pasteboard->text(), first.emoji);
}
