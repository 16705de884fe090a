#include "productivity/TodosTool.h"

#include "platform/Defaults.h"
#include "productivity/TodosStore.h"
#include "productivity/TodosView.h"

namespace TodosTool {

AnyTool make()
{
    return { QStringLiteral("todos_tool"), QStringLiteral("To-Dos"),
        [](QWidget* parent) -> QWidget* { return new TodosView(TodosStore::shared(), platform::Defaults::shared(), parent); } };
}

} // namespace TodosTool
