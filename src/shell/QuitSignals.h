#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a request to quit (QuitPath), so that whatever is due is
// saved before the process ends: a desktop session that ends sends SIGHUP after SIGTERM.
namespace QuitSignals {

// After QuitPath::install.
void install();

} // namespace QuitSignals
