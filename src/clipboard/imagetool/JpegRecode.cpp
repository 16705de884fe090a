#include "JpegRecode.h"

#include "AreaScaler.h"
#include "ExifOrientation.h"
#include "platform/BoundedRead.h"
#include "platform/ProcessMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace JpegRecode {

namespace {

// Progressive files keep all their coefficients in memory, at full size whatever the scale.
constexpr long kCoefficientLimit = 1024l << 20;
constexpr int kDefaultQuality = 75;

struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf* jump;
};

[[noreturn]] void fail(j_common_ptr info)
{
    // Prints the library's message, as its own handler would, then gives up on the picture.
    (*info->err->output_message)(info);
    std::longjmp(*reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// A counter set to this tells the other thread to give up.
constexpr unsigned kStopped = ~0u;
// Decoded rows in flight between the two threads.
constexpr unsigned kRingRows = 32;

// Everything a conversion holds, on the heap and owned by one pointer: libjpeg leaves by a long
// jump on error, which skips destructors in between, so nothing in those frames may need one.
// The decoder runs on the calling thread and hands rows to a second thread that shrinks and
// encodes them, so the two halves of the work overlap.
struct State {
    std::FILE* input = nullptr; // the source, read as the decoder goes
    std::jmp_buf decoderJump;
    std::jmp_buf encoderJump;
    jpeg_decompress_struct decoder {};
    jpeg_compress_struct encoder {};
    ErrorManager decoderErrors {};
    ErrorManager encoderErrors {};
    bool decoderMade = false;
    bool encoderMade = false;
    JOCTET* profile = nullptr;
    unsigned profileLength = 0;
    unsigned char* encoded = nullptr;
    unsigned long encodedLength = 0;

    // Settled by the decoder before the encoding thread starts.
    int quality = kDefaultQuality;
    int channels = 3;
    int orientation = 1;
    ImageToolCommand::Size decoded;
    ImageToolCommand::Size target;
    bool density = false;
    UINT8 densityUnit = 0;
    UINT16 densityX = 1;
    UINT16 densityY = 1;

    std::vector<std::uint8_t> ring; // kRingRows decoded rows
    std::atomic<unsigned> produced { 0 }; // rows the decoder has put in the ring
    std::atomic<unsigned> consumed { 0 }; // rows the encoder is done with
    bool encodedWhole = false; // written by the encoding thread, read after joining it
    std::thread encoding;
    std::optional<AreaScaler> scaler;
    std::vector<std::uint8_t> upright; // the whole output, when it has to be turned
    std::vector<std::uint8_t> turned; // a band of turned rows on their way to the encoder

    ~State()
    {
        stopEncoding();
        if (decoderMade)
            jpeg_destroy_decompress(&decoder);
        if (encoderMade)
            jpeg_destroy_compress(&encoder);
        std::free(profile);
        std::free(encoded);
        if (input)
            std::fclose(input);
    }

    void stopEncoding()
    {
        if (!encoding.joinable())
            return;
        produced.store(kStopped, std::memory_order_release);
        produced.notify_one();
        encoding.join();
    }
};

// Opens the source through the door (a regular file within the bound, opened without blocking)
// and reads it from its descriptor as the decoder goes, never mapped: a file cut short while it is
// converted gives the decoder an early end instead of a fault. isJpeg tells a regular file that
// starts as a JPEG.
bool openSource(const std::string& path, State& s, bool& isJpeg)
{
    const platform::BoundedRead::Opened file = platform::BoundedRead::open(path.c_str(), ImageToolCommand::kMaxSourceBytes);
    if (file.status != platform::BoundedRead::Status::Read)
        return false;
    std::uint8_t magic[3] {};
    isJpeg = ::pread(file.fd, magic, 3, 0) == 3 && magic[0] == 0xff && magic[1] == 0xd8 && magic[2] == 0xff;
    if (!isJpeg)
        return false;
    const int fd = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return false;
    s.input = ::fdopen(fd, "rb");
    if (!s.input) {
        ::close(fd);
        return false;
    }
    std::setvbuf(s.input, nullptr, _IOFBF, 1 << 16);
    return true;
}

bool writeAll(int fd, const unsigned char* data, unsigned long length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= (unsigned long)n;
    }
    return true;
}

int orientationOf(jpeg_decompress_struct& decoder)
{
    for (jpeg_saved_marker_ptr m = decoder.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return ExifOrientation::fromApp1(m->data, m->data_length);
    }
    return 1;
}

// The smallest DCT scale, in eighths, whose picture is at least `target` on both sides.
unsigned scaleFor(const jpeg_decompress_struct& decoder, ImageToolCommand::Size target)
{
    for (unsigned m = 1; m < 8; ++m) {
        const auto w = (std::uint64_t(decoder.image_width) * m + 7) / 8, h = (std::uint64_t(decoder.image_height) * m + 7) / 8;
        if (w >= std::uint64_t(target.width) && h >= std::uint64_t(target.height))
            return m;
    }
    return 8;
}

std::size_t decodedRowBytes(const State& s) { return std::size_t(s.decoded.width) * std::size_t(s.channels); }

void emitRow(State& s, const std::uint8_t* row, int y)
{
    if (!s.upright.empty()) {
        const std::size_t bytes = std::size_t(s.target.width) * std::size_t(s.channels);
        std::memcpy(s.upright.data() + std::size_t(y) * bytes, row, bytes);
        return;
    }
    JSAMPROW rows[1] = { const_cast<JSAMPROW>(row) };
    jpeg_write_scanlines(&s.encoder, rows, 1);
}

// The encoding thread: takes decoded rows from the ring, shrinks them, encodes the result.
void encodeRows(State& s)
{
    jpeg_compress_struct& c = s.encoder;
    if (setjmp(s.encoderJump)) {
        s.consumed.store(kStopped, std::memory_order_release);
        s.consumed.notify_one();
        return;
    }
    jpeg_create_compress(&c);
    s.encoderMade = true;
    jpeg_mem_dest(&c, &s.encoded, &s.encodedLength);
    const bool turns = ExifOrientation::swapsSides(s.orientation);
    c.image_width = JDIMENSION(turns ? s.target.height : s.target.width);
    c.image_height = JDIMENSION(turns ? s.target.width : s.target.height);
    c.input_components = s.channels;
    c.in_color_space = s.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.density) {
        c.density_unit = s.densityUnit;
        c.X_density = turns ? s.densityY : s.densityX;
        c.Y_density = turns ? s.densityX : s.densityY;
    }
    jpeg_start_compress(&c, TRUE);
    if (s.profile)
        jpeg_write_icc_profile(&c, s.profile, s.profileLength);

    int y = 0;
    for (unsigned r = 0; r < unsigned(s.decoded.height) && y < s.target.height; ++r) {
        unsigned ready = s.produced.load(std::memory_order_acquire);
        while (ready <= r) {
            s.produced.wait(ready, std::memory_order_acquire);
            ready = s.produced.load(std::memory_order_acquire);
        }
        if (ready == kStopped)
            return;
        const std::uint8_t* row = s.ring.data() + (r % kRingRows) * decodedRowBytes(s);
        const std::uint8_t* out = s.scaler ? s.scaler->addRow(row) : row;
        if (out)
            emitRow(s, out, y++);
        // The slot is free once its row is in the scaler's sums or written out.
        s.consumed.store(r + 1, std::memory_order_release);
        s.consumed.notify_one();
    }
    s.consumed.store(kStopped, std::memory_order_release);
    s.consumed.notify_one();
    if (y != s.target.height)
        return;
    if (!s.upright.empty()) {
        // Turned a band at a time: a full-size photo is not held twice.
        const int band = int(kRingRows);
        const std::size_t turnedRow = std::size_t(c.image_width) * std::size_t(s.channels);
        s.turned.resize(std::size_t(band) * turnedRow);
        for (int first = 0; first < int(c.image_height); first += band) {
            const int count = std::min(band, int(c.image_height) - first);
            ExifOrientation::applyRows(
                s.orientation, s.upright.data(), s.target.width, s.target.height, s.channels, first, count, s.turned.data());
            for (int r = 0; r < count; ++r) {
                JSAMPROW rows[1] = { s.turned.data() + std::size_t(r) * turnedRow };
                jpeg_write_scanlines(&c, rows, 1);
            }
        }
    }
    jpeg_finish_compress(&c);
    s.encodedWhole = true;
}

Outcome run(State& s, const ImageToolRequest& request)
{
    jpeg_decompress_struct& d = s.decoder;
    for (ErrorManager* errors : { &s.decoderErrors, &s.encoderErrors }) {
        jpeg_std_error(&errors->manager);
        errors->manager.error_exit = fail;
    }
    s.decoderErrors.jump = &s.decoderJump;
    s.encoderErrors.jump = &s.encoderJump;
    d.err = &s.decoderErrors.manager;
    s.encoder.err = &s.encoderErrors.manager;
    if (setjmp(s.decoderJump)) {
        s.stopEncoding();
        return Outcome::Failed;
    }

    jpeg_create_decompress(&d);
    s.decoderMade = true;
    d.mem->max_memory_to_use = kCoefficientLimit;
    jpeg_stdio_src(&d, s.input);
    jpeg_save_markers(&d, JPEG_APP0 + 1, 0xffff);
    jpeg_save_markers(&d, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&d, TRUE);
    // Printing inks (CMYK, YCCK) and anything unusual go the general way.
    const bool gray = d.jpeg_color_space == JCS_GRAYSCALE;
    if (!gray && d.jpeg_color_space != JCS_YCbCr && d.jpeg_color_space != JCS_RGB)
        return Outcome::NotHandled;
    // Colour goes through RGB: libjpeg converts to and from it with SIMD, where it would pass
    // YCbCr through sample by sample.
    d.out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    s.channels = gray ? 1 : 3;
    s.orientation = orientationOf(d);
    s.quality = request.quality.value_or(kDefaultQuality);
    jpeg_read_icc_profile(&d, &s.profile, &s.profileLength);

    // No more pixels than the program decodes anywhere, whatever the size asked: the header's
    // word is taken before any decoding.
    if (std::uint64_t(d.image_width) * d.image_height > ImageToolCommand::kMaxSourcePixels) {
        ImageToolCommand::complain(request.source + ": " + ImageToolCommand::kTooManyPixelsText);
        return Outcome::Refused;
    }
    // The cap applies to the stored picture: turning does not change its longer side.
    const ImageToolCommand::Size stored { int(d.image_width), int(d.image_height) };
    s.target = ImageToolCommand::capped(stored, request.maxSide);
    d.scale_num = s.target == stored ? 8 : scaleFor(d, s.target);
    d.scale_denom = 8;
    jpeg_calc_output_dimensions(&d);
    // Rows stream through, so only a picture that must be turned is held whole; the cap keeps
    // that, and a giant picture's sums, within bounds.
    if (std::uint64_t(d.output_width) * d.output_height > ImageToolCommand::kMaxPixels) {
        ImageToolCommand::complain(ImageToolCommand::kTooLargeText);
        return Outcome::TooLarge;
    }
    jpeg_start_decompress(&d);
    s.decoded = { int(d.output_width), int(d.output_height) };
    s.density = d.saw_JFIF_marker;
    s.densityUnit = d.density_unit;
    s.densityX = d.X_density;
    s.densityY = d.Y_density;

    // All the memory this conversion will touch, mapped at once rather than a fault a page: the
    // ring and the libraries' row buffers, the encoded file (enough for all but the finest
    // qualities, past which it faults in as usual) and, when turning, two copies of the output.
    const std::size_t pixels = std::size_t(s.target.width) * std::size_t(s.target.height);
    const std::size_t channels = std::size_t(s.channels);
    platform::ProcessMemory::prefaultHeap(std::size_t(s.decoded.width + s.target.width) * channels * 96
        + pixels * channels / 8 + (s.orientation != 1 ? pixels * channels : 0));
    if (s.decoded != s.target)
        s.scaler.emplace(s.decoded.width, s.decoded.height, s.target.width, s.target.height, s.channels);
    if (s.orientation != 1)
        s.upright.resize(pixels * channels);
    s.ring.resize(kRingRows * decodedRowBytes(s));
    try {
        s.encoding = std::thread(encodeRows, std::ref(s));
    } catch (const std::system_error&) {
        return Outcome::Failed;
    }

    for (unsigned r = 0; r < unsigned(s.decoded.height); ++r) {
        unsigned done = s.consumed.load(std::memory_order_acquire);
        while (done != kStopped && r - done >= kRingRows) {
            s.consumed.wait(done, std::memory_order_acquire);
            done = s.consumed.load(std::memory_order_acquire);
        }
        if (done == kStopped)
            break;
        JSAMPROW rows[1] = { s.ring.data() + (r % kRingRows) * decodedRowBytes(s) };
        jpeg_read_scanlines(&d, rows, 1);
        s.produced.store(r + 1, std::memory_order_release);
        s.produced.notify_one();
    }
    s.encoding.join();
    // libjpeg fills what a damaged or cut-off file lacks with grey and only warns.
    const bool damaged = d.err->num_warnings > 0;
    jpeg_abort_decompress(&d);
    if (damaged)
        return Outcome::Failed;
    return s.encodedWhole ? Outcome::Done : Outcome::Failed;
}

} // namespace

Outcome convert(const ImageToolRequest& request, int output)
{
    auto state = std::make_unique<State>();
    bool isJpeg = false;
    if (!openSource(request.source, *state, isJpeg))
        return isJpeg ? Outcome::Failed : Outcome::NotHandled;
    if (!isJpeg)
        return Outcome::NotHandled;
    const Outcome outcome = run(*state, request);
    if (outcome != Outcome::Done)
        return outcome;
    return writeAll(output, state->encoded, state->encodedLength) ? Outcome::Done : Outcome::Failed;
}

} // namespace JpegRecode
