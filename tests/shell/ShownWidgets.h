#pragma once

// The program's widgets as a test that runs the program in its own process finds them, and the
// common start of such a test.
#include "app/Animation.h"
#include "platform/Defaults.h"
#include "platform/GlobalHotKey.h"
#include "platform/Platform.h"
#include "platform/SecretStore.h"
#include "shell/ContentView.h"
#include "support/fakes/FakeGlobalHotKey.h"
#include "support/fakes/FakeSecretStore.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>

namespace testing::orvinta {

// The visible widget of type T that matches.
template <class T = QWidget>
T* shown(const std::function<bool(T*)>& match = {})
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (!match || match(t)))
            return t;
    return nullptr;
}

// The visible widget with that object name or accessible name.
inline QWidget* named(const QString& name)
{
    return shown<QWidget>([&](QWidget* w) { return w->objectName() == name || w->accessibleName() == name; });
}

// A user past the first run, with every tab on, no keyring and no global shortcut of the desktop.
inline void prepareLaunch(platform::Defaults& defaults)
{
    platform::Platform::install<platform::SecretStore>(std::make_shared<FakeSecretStore>());
    platform::Platform::install<platform::GlobalHotKey>(std::make_shared<FakeGlobalHotKey>());
    defaults.setBool("onboarding_done", true);
    defaults.setBool("welcome_shown", true);
    defaults.setString("disabled_tabs", "");
}

// The panel's open and close animation has come to rest, open: no spring moves and every eased
// value has reached its target.
inline bool settled(ContentView* view)
{
    for (const Spring* spring : view->findChildren<Spring*>(Qt::FindDirectChildrenOnly)) {
        if (spring->isRunning())
            return false;
    }
    for (const Tween* tween : view->findChildren<Tween*>(Qt::FindDirectChildrenOnly)) {
        if (std::abs(tween->value() - tween->target()) > 1e-9)
            return false;
    }
    return view->drawnSize().height() > 100;
}

} // namespace testing::orvinta
