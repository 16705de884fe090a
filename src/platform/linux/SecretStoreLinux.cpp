#include "platform/SecretStore.h"

#include "platform/QuitSaves.h"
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

    // Quitting waits for a write already asked for, within its bound, and names it when it
    // cannot: a key the user just typed is not dropped without a word.
    void storeLater(const QString& service, const QString& account, const QByteArray& data, QObject* context,
        std::function<void(Status)> done) override
    {
        const auto save = counted(QStringLiteral("the key “%1” for the keyring").arg(account));
        later([service, account, data, save] { return saved(*save, write(service, account, data)); }, context,
            std::move(done));
    }

    void removeLater(const QString& service, const QString& account, QObject* context,
        std::function<void(Status)> done) override
    {
        const auto save = counted(QStringLiteral("the removal of the key “%1” from the keyring").arg(account));
        later([service, account, save] { return saved(*save, erase(service, account)); }, context, std::move(done));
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
    static std::shared_ptr<QuitSaves::Save> counted(const QString& what)
    {
        return std::make_shared<QuitSaves::Save>(what);
    }

    // Without a keyring the key lives in memory for this run, as the user was told: nothing is
    // lost that was meant to be kept.
    static Status saved(QuitSaves::Save& save, Status status)
    {
        if (status != Status::Failed)
            save.succeeded();
        return status;
    }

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
