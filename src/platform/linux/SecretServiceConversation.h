#pragma once

#include "platform/SecretStore.h"

#include <QByteArray>
#include <QString>

// The conversations with the keyring through the freedesktop Secret Service on the session bus.
// Each blocks its caller until the keyring has answered, the user has answered its prompt, or it
// gave up; any thread may hold one.
namespace platform::secretservice {

SecretStore::Lookup lookUp(const QString& service, const QString& account);
// Creates the item or replaces the value of the existing one.
SecretStore::Status write(const QString& service, const QString& account, const QByteArray& data);
// Ok also when there was no item.
SecretStore::Status erase(const QString& service, const QString& account);
// Whether the session has a secrets service, running or to be started by the bus.
bool present();

// From the moment the program is asked to quit (QuitSaves::begin), every lookup fails at once and
// a wait for an answer to one, or for a prompt, gives up, so that quitting never waits for a read;
// a write or removal asked for before goes on until the quit's deadline. Any thread.
void giveUpAtQuit();

} // namespace platform::secretservice
