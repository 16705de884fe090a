#include "platform/linux/LibCrypto.h"

#include <QLibrary>
#include <QtGlobal>
#include <openssl/opensslv.h>

namespace platform {

const LibCrypto* LibCrypto::get()
{
    static const LibCrypto* loaded = []() -> const LibCrypto* {
        // The library the headers above describe, by its versioned name: the unversioned one
        // exists only where the development files are installed.
        auto* library = new QLibrary(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        if (!library->load()) {
            qWarning("Orvinta: could not load libcrypto: %s", qPrintable(library->errorString()));
            return nullptr;
        }
        auto* functions = new LibCrypto;
        bool complete = true;
#define ORVINTA_LIBCRYPTO_BIND(name)                                                                             \
    functions->name = reinterpret_cast<decltype(&::name)>(library->resolve(#name));                              \
    complete = complete && functions->name;
        ORVINTA_LIBCRYPTO_FUNCTIONS(ORVINTA_LIBCRYPTO_BIND)
#undef ORVINTA_LIBCRYPTO_BIND
        if (!complete) {
            qWarning("Orvinta: libcrypto lacks a function the program needs");
            delete functions;
            return nullptr;
        }
        // Kept for the life of the process, like the library.
        return functions;
    }();
    return loaded;
}

} // namespace platform
