/*
 * Scans a printer byte stream from front to back and steps over each complete raster block in one
 * jump, so its image data is not mistaken for commands or line feeds. One pass drops the line feed
 * behind a block; the other cuts the stream into chunks, which isRasterChunk can then tell apart
 * by their first bytes. The bytes of an incomplete block pass through as ordinary ones.
 */
#include "app/printing/escpos/esc_pos_bytes.h"

#include <utility>

namespace {

constexpr qsizetype kNetworkChunk = 1024;

// Needs all eight header bytes inside the array, so the size fields at p + 4 to p + 7 can be read
// without a further bounds check.
bool rasterHeaderAt(const QByteArray& b, qsizetype p) {
    return p + 7 < b.size() && static_cast<quint8>(b[p]) == 0x1D &&
           static_cast<quint8>(b[p + 1]) == 0x76 && static_cast<quint8>(b[p + 2]) == 0x30;
}

// Width in bytes × height in rows; at most 65535 × 65535, so no overflow in 64 bits.
qint64 rasterDataLength(const QByteArray& b, qsizetype p) {
    const auto at = [&](qsizetype i) { return static_cast<qint64>(static_cast<quint8>(b[i])); };
    const qint64 width = at(p + 4) + 256 * at(p + 5);
    const qint64 height = at(p + 6) + 256 * at(p + 7);
    return width * height;
}

}  // namespace

namespace escpos {

std::optional<qsizetype> _gsV0RasterBlockEnd(const QByteArray& bytes, qsizetype pos) {
    if (pos < 0 || !rasterHeaderAt(bytes, pos)) return std::nullopt;
    const auto at = [&](qsizetype i) { return static_cast<quint8>(bytes[i]); };
    const int width = at(pos + 4) + 256 * at(pos + 5);
    const int height = at(pos + 6) + 256 * at(pos + 7);
    if (width == 0 || height == 0) return std::nullopt;
    // Widened before multiplying, since 65535 × 65535 does not fit an int. With size bytes 48 00
    // 02 00, 72 × 2 = 144 data bytes follow and the end is pos + 152.
    const qint64 end = pos + 8 + qint64(width) * height;
    if (end > bytes.size()) return std::nullopt;
    return static_cast<qsizetype>(end);
}

QByteArray _drawerKickBytes() {
    static const char kick[] = {0x1B,       0x40, 0x1B, 0x70, 0x00, 0x19,
                                char(0xFA), 0x1B, 0x70, 0x01, 0x19, char(0xFA)};
    return QByteArray(kick, sizeof kick);
}

bool isRasterChunk(const QByteArray& chunk) {
    return chunk.size() >= 8 && static_cast<quint8>(chunk[0]) == 0x1D &&
           static_cast<quint8>(chunk[1]) == 0x76 && static_cast<quint8>(chunk[2]) == 0x30;
}

}  // namespace escpos

QByteArray stripEscPosTrailingLfAfterGsV0Raster(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype p = 0;
    while (p < bytes.size()) {
        if (rasterHeaderAt(bytes, p)) {
            // A zero width or height counts here as a block of just the eight header bytes,
            // whereas _gsV0RasterBlockEnd rejects it.
            const qint64 end = p + 8 + rasterDataLength(bytes, p);
            if (end <= bytes.size()) {
                out.append(bytes.constData() + p, static_cast<qsizetype>(end - p));
                p = static_cast<qsizetype>(end);
                if (p < bytes.size() && bytes[p] == '\n') ++p;
                continue;
            }
        }
        out.append(bytes[p]);
        ++p;
    }
    return out;
}

QList<QByteArray> splitEscPosPayloadForNetworkSend(const QByteArray& bytes) {
    QList<QByteArray> chunks;
    QByteArray current;
    const auto close = [&] {
        if (!current.isEmpty()) chunks.append(std::exchange(current, {}));
    };
    qsizetype p = 0;
    while (p < bytes.size()) {
        if (const auto end = escpos::_gsV0RasterBlockEnd(bytes, p)) {
            // Flushes the bytes gathered so far first, so that the chunks joined together give the
            // input back in order.
            close();
            qsizetype stop = *end;
            if (stop < bytes.size() && bytes[stop] == '\n') ++stop;
            chunks.append(bytes.mid(p, stop - p));
            p = stop;
            continue;
        }
        current.append(bytes[p]);
        if (current.size() >= kNetworkChunk) close();
        ++p;
    }
    close();
    return chunks;
}
