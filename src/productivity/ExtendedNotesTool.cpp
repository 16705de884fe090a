/*
 * Describes the notes tool with two strings and a factory; the views it makes share one store.
 */
#include "productivity/ExtendedNotesTool.h"

#include "productivity/NotesStore.h"
#include "productivity/NotesView.h"

namespace ExtendedNotesTool {

AnyTool make()
{
    return { QStringLiteral("notes_tool"), QStringLiteral("Notes"),
        [](QWidget* parent) -> QWidget* { return new NotesView(NotesStore::shared(), parent); } };
}

} // namespace ExtendedNotesTool
