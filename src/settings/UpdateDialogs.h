#pragma once

class AppUpdater;
class LiveActivityCenter;

// The windows of update checks: the offer of a newer release, and the alerts of a check the
// user asked for (up to date, failed). Each closes the panel first so it is never hidden.
namespace UpdateDialogs {
void attach(AppUpdater& updater, const LiveActivityCenter& center);
}
