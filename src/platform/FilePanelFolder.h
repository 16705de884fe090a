#pragma once

#include "platform/FilePanel.h"

#include <QString>
#include <QStringList>

namespace platform {

class Defaults;

// The folder an open panel starts in: the folder of the last choice made with the same request,
// while it is there, else the request's own start (pictures or home).
namespace FilePanelFolder {

QString start(const FilePanel::Request& request, const Defaults& defaults);
// Keeps the folder of the chosen files for the next request; a cancelled choice keeps nothing.
void remember(const FilePanel::Request& request, const QStringList& chosen, Defaults& defaults);

} // namespace FilePanelFolder

} // namespace platform
