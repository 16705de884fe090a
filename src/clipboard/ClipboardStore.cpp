#include "clipboard/ClipboardStore.h"

ClipboardStore& ClipboardStore::shared()
{
    static auto* store = new ClipboardStore();
    return *store;
}

void ClipboardStore::start() { }
