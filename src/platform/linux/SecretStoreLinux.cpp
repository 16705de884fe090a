#include "platform/SecretStore.h"

#include "platform/RunThenCallback.h"
#include "platform/SerialQueue.h"
#include "platform/linux/SecretServiceConversation.h"

#include <QObject>
#include <memory>

namespace platform {

namespace {

using namespace secretservice;

class SecretServiceStore : public SecretStore {
public:
    Lookup find(const QString& service, const QString& account) override { return lookUp(service, account); }

    // The conversation runs on a queue of its own, one at a time, so that a keyring that hangs
    // or waits for the user never stalls the main thread and never shows two prompts at once.
    void findLater(const QString& service, const QString& account, QObject* context,
        std::function<void(const Lookup&)> done) override
    {
        later([service, account] { return lookUp(service, account); }, context, std::move(done));
    }

    void storeLater(const QString& service, const QString& account, const QByteArray& data, QObject* context,
        std::function<void(Status)> done) override
    {
        later([service, account, data] { return write(service, account, data); }, context, std::move(done));
    }

    void removeLater(const QString& service, const QString& account, QObject* context,
        std::function<void(Status)> done) override
    {
        later([service, account] { return erase(service, account); }, context, std::move(done));
    }

    void availableLater(QObject* context, std::function<void(bool)> done) override
    {
        later([] { return present(); }, context, std::move(done));
    }

    Status store(const QString& service, const QString& account, const QByteArray& data) override
    {
        return write(service, account, data);
    }

    Status remove(const QString& service, const QString& account) override { return erase(service, account); }

    bool available() override { return present(); }

private:
    template <class Work, class Done>
    static void later(Work work, QObject* context, Done done)
    {
        giveUpAtQuit();
        runThenCallback(SerialQueue::named(QStringLiteral("orvinta.keychain")), std::move(work), context, std::move(done));
    }
};

} // namespace

std::shared_ptr<SecretStore> SecretStore::createDefault()
{
    return std::make_shared<SecretServiceStore>();
}

} // namespace platform
