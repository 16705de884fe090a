#include "platform/HeifImage.h"

#include <QByteArray>
#include <QLibrary>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <libheif/heif.h>

namespace platform::HeifImage {

namespace {

#define ORVINTA_LIBHEIF_FUNCTIONS(X)                                                                             \
    X(heif_check_filetype) X(heif_context_alloc) X(heif_context_free)                                            \
    X(heif_context_read_from_memory_without_copy) X(heif_context_get_primary_image_handle)                       \
    X(heif_image_handle_release) X(heif_image_handle_get_width) X(heif_image_handle_get_height)                  \
    X(heif_image_handle_has_alpha_channel) X(heif_decode_image) X(heif_image_get_width) X(heif_image_get_height) \
    X(heif_image_get_plane_readonly) X(heif_image_release) X(heif_context_get_encoder_for_format)                \
    X(heif_encoder_set_lossy_quality) X(heif_encoder_release) X(heif_image_create) X(heif_image_add_plane)       \
    X(heif_image_get_plane) X(heif_context_encode_image) X(heif_context_write)

struct LibHeif {
#define ORVINTA_LIBHEIF_MEMBER(name) decltype(&::name) name = nullptr;
    ORVINTA_LIBHEIF_FUNCTIONS(ORVINTA_LIBHEIF_MEMBER)
#undef ORVINTA_LIBHEIF_MEMBER
};

// Bound on first use, from any thread; null when the library cannot be loaded.
const LibHeif* lib()
{
    static const LibHeif* loaded = []() -> const LibHeif* {
        auto* library = new QLibrary(QStringLiteral("heif"), 1);
        if (!library->load()) {
            qWarning("Orvinta: could not load libheif: %s", qPrintable(library->errorString()));
            return nullptr;
        }
        auto* functions = new LibHeif;
        bool complete = true;
#define ORVINTA_LIBHEIF_BIND(name)                                                                               \
    functions->name = reinterpret_cast<decltype(&::name)>(library->resolve(#name));                              \
    complete = complete && functions->name;
        ORVINTA_LIBHEIF_FUNCTIONS(ORVINTA_LIBHEIF_BIND)
#undef ORVINTA_LIBHEIF_BIND
        if (!complete) {
            delete functions;
            return nullptr;
        }
        // Plugins (newer libheif versions) register themselves here; older ones lack the call.
        if (auto init = reinterpret_cast<heif_error (*)(heif_init_params*)>(library->resolve("heif_init")))
            init(nullptr);
        return functions;
    }();
    return loaded;
}

// Releases a libheif object when it goes out of scope.
template <class T, class Release>
struct Owned {
    T* p = nullptr;
    Release release = nullptr;
    ~Owned()
    {
        if (p && release)
            release(p);
    }
};

heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata)
{
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error { heif_error_Ok, heif_suberror_Unspecified, "" };
}

} // namespace

bool isHeif(const QByteArray& head)
{
    // "ftyp" at offset 4 with a HEIF brand; libheif knows the brands.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return false;
    const LibHeif* heif = lib();
    if (!heif)
        return false;
    const heif_filetype_result kind
        = heif->heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

QImage read(const QByteArray& file, qint64 maxPixels)
{
    const LibHeif* heif = lib();
    if (!heif)
        return {};
    Owned<heif_context, decltype(&::heif_context_free)> context { heif->heif_context_alloc(), heif->heif_context_free };
    // The context reads the bytes in place; they outlive it here.
    if (!context.p
        || heif->heif_context_read_from_memory_without_copy(context.p, file.constData(), size_t(file.size()), nullptr).code)
        return {};
    Owned<heif_image_handle, decltype(&::heif_image_handle_release)> handle { nullptr, heif->heif_image_handle_release };
    if (heif->heif_context_get_primary_image_handle(context.p, &handle.p).code)
        return {};
    const qint64 pixels = qint64(heif->heif_image_handle_get_width(handle.p)) * heif->heif_image_handle_get_height(handle.p);
    if (pixels <= 0 || pixels > maxPixels)
        return {};
    const bool alpha = heif->heif_image_handle_has_alpha_channel(handle.p);
    Owned<heif_image, decltype(&::heif_image_release)> image { nullptr, heif->heif_image_release };
    if (heif->heif_decode_image(handle.p, &image.p, heif_colorspace_RGB,
            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code)
        return {};
    const int width = heif->heif_image_get_width(image.p, heif_channel_interleaved);
    const int height = heif->heif_image_get_height(image.p, heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif->heif_image_get_plane_readonly(image.p, heif_channel_interleaved, &stride);
    if (!plane || width <= 0 || height <= 0)
        return {};
    QImage out(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (out.isNull())
        return {};
    const qsizetype rowBytes = qsizetype(width) * (alpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(out.scanLine(y), plane + qsizetype(y) * stride, size_t(rowBytes));
    return out;
}

std::optional<QByteArray> encode(const QImage& picture, int quality)
{
    const LibHeif* heif = lib();
    if (!heif || picture.isNull())
        return std::nullopt;
    const bool alpha = picture.hasAlphaChannel();
    const QImage source = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    Owned<heif_context, decltype(&::heif_context_free)> context { heif->heif_context_alloc(), heif->heif_context_free };
    Owned<heif_encoder, decltype(&::heif_encoder_release)> encoder { nullptr, heif->heif_encoder_release };
    if (!context.p || heif->heif_context_get_encoder_for_format(context.p, heif_compression_HEVC, &encoder.p).code)
        return std::nullopt;
    heif->heif_encoder_set_lossy_quality(encoder.p, std::clamp(quality, 1, 100));
    Owned<heif_image, decltype(&::heif_image_release)> image { nullptr, heif->heif_image_release };
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (heif->heif_image_create(source.width(), source.height(), heif_colorspace_RGB, chroma, &image.p).code
        || heif->heif_image_add_plane(image.p, heif_channel_interleaved, source.width(), source.height(), 8).code)
        return std::nullopt;
    int stride = 0;
    uint8_t* plane = heif->heif_image_get_plane(image.p, heif_channel_interleaved, &stride);
    if (!plane)
        return std::nullopt;
    const qsizetype rowBytes = qsizetype(source.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, source.constScanLine(y), size_t(rowBytes));
    if (heif->heif_context_encode_image(context.p, image.p, encoder.p, nullptr, nullptr).code)
        return std::nullopt;
    QByteArray out;
    heif_writer writer { 1, &appendTo };
    if (heif->heif_context_write(context.p, &writer, &out).code || out.isEmpty())
        return std::nullopt;
    return out;
}

} // namespace platform::HeifImage
