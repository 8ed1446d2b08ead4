// The PNG pieces the image generators share.
#include "tests/png_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace png {

void putU32BigEndian(Bytes& out, std::uint32_t value) {
    // The shift must be signed so that it can reach -8 and end the loop. 300 is written as 00 00
    // 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    putU32BigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC leaves the length out.
    const std::size_t crcStart = out.size();
    // type + 4 drops the array's terminating zero.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32BigEndian(out, static_cast<std::uint32_t>(
                             crc32(0L, out.data() + crcStart, static_cast<uInt>(out.size() - crcStart))));
}

Bytes deflateBytes(const Bytes& input, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The bound depends on the initialised stream and is large enough for a single deflate call to
    // finish.
    Bytes out(deflateBound(&stream, static_cast<uLong>(input.size())));
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // total_out is read before deflateEnd, which in turn runs before the throw so that zlib's
    // state is freed on failure too.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

} // namespace png
