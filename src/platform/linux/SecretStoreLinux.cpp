#include "platform/SecretStore.h"

// GLib has a struct field named "signals", which Qt's keyword macro would rewrite.
#undef signals
#include <gio/gio.h>
#include <libsecret/secret.h>

namespace platform {

namespace {

const char* const kSecretsBusName = "org.freedesktop.secrets";

const SecretSchema* schema()
{
    static const SecretSchema s = [] {
        SecretSchema out {};
        out.name = "com.orvinta.Keychain";
        out.flags = SECRET_SCHEMA_NONE;
        out.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        out.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        out.attributes[2] = { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING };
        return out;
    }();
    return &s;
}

// Calls a method of the bus daemon; nullptr on any error.
GVariant* askBus(GDBusConnection* bus, const char* method, GVariant* args)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_clear_error(&error);
    return reply;
}

bool secretsRunning(GDBusConnection* bus)
{
    GVariant* reply = askBus(bus, "NameHasOwner", g_variant_new("(s)", kSecretsBusName));
    if (!reply)
        return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

bool secretsActivatable(GDBusConnection* bus)
{
    GVariant* reply = askBus(bus, "ListActivatableNames", nullptr);
    if (!reply)
        return false;
    bool found = false;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const gchar* name = nullptr;
    while (g_variant_iter_loop(names, "&s", &name))
        found = found || g_strcmp0(name, kSecretsBusName) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return found;
}

class LibsecretStore : public SecretStore {
public:
    Lookup find(const QString& service, const QString& account) override
    {
        GError* error = nullptr;
        SecretValue* value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service",
            service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
        if (error)
            return { failure(error), {} };
        if (!value)
            return { Status::NotFound, {} };
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        Lookup out { Status::Ok, QByteArray(bytes, qsizetype(length)) };
        secret_value_unref(value);
        return out;
    }

    Status store(const QString& service, const QString& account, const QByteArray& data) override
    {
        SecretValue* value = secret_value_new(data.constData(), data.size(), "text/plain");
        const QByteArray label = QString("Orvinta: %1").arg(account).toUtf8();
        GError* error = nullptr;
        const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT,
            label.constData(), value, nullptr, &error, "service", service.toUtf8().constData(), "account",
            account.toUtf8().constData(), nullptr);
        secret_value_unref(value);
        if (error)
            return failure(error);
        return ok ? Status::Ok : Status::Failed;
    }

    Status remove(const QString& service, const QString& account) override
    {
        GError* error = nullptr;
        secret_password_clear_sync(schema(), nullptr, &error, "service", service.toUtf8().constData(), "account",
            account.toUtf8().constData(), nullptr);
        if (error)
            return failure(error);
        return Status::Ok;
    }

    bool available() override
    {
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            g_clear_error(&error);
            return false;
        }
        const bool result = secretsRunning(bus) || secretsActivatable(bus);
        g_object_unref(bus);
        return result;
    }

private:
    // A failed call means "no store here" only when the session has no secrets service at all.
    Status failure(GError* error)
    {
        g_clear_error(&error);
        return available() ? Status::Failed : Status::Unavailable;
    }
};

} // namespace

std::shared_ptr<SecretStore> SecretStore::createDefault()
{
    return std::make_shared<LibsecretStore>();
}

} // namespace platform
