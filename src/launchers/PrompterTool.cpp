/*
 * Builds the teleprompter's tool entry; its factory creates a PrompterView on the shared defaults,
 * store and window controller, so views made by it drive one playback position.
 */
#include "launchers/PrompterTool.h"

#include "launchers/PrompterStore.h"
#include "launchers/PrompterView.h"
#include "launchers/PrompterWindowController.h"
#include "platform/Defaults.h"

namespace PrompterTool {

AnyTool make()
{
    return { QStringLiteral("prompter_tool"), QStringLiteral("Teleprompter"), [](QWidget* parent) -> QWidget* {
                return new PrompterView(platform::Defaults::shared(), PrompterStore::shared(),
                    PrompterWindowController::shared(), parent);
            } };
}

} // namespace PrompterTool
