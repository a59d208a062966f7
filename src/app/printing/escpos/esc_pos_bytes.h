#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// ESC/POS byte streams as they leave the program. A GS v 0 raster block is
// 1D 76 30 m xL xH yL yH followed by (xL + 256 xH) × (yL + 256 yH) data bytes.

// Drops the one line feed that directly follows each raster block: the block
// already advances the paper, and the extra LF leaves a blank strip between
// rows.
QByteArray stripEscPosTrailingLfAfterGsV0Raster(const QByteArray& bytes);

// Chunks for a network printer: a raster block (with at most the one LF after
// it) travels as one chunk, whatever its length; other bytes in chunks of at
// most 1024.
QList<QByteArray> splitEscPosPayloadForNetworkSend(const QByteArray& bytes);

namespace escpos {

// The first position after a complete raster block that starts at pos, when
// one with a non-zero width and height does.
std::optional<qsizetype> _gsV0RasterBlockEnd(const QByteArray& bytes, qsizetype pos);

// Initialise, then pulse drawer pins 2 and 5: 50 ms on, 500 ms off each.
QByteArray _drawerKickBytes();

// True when a network chunk is a raster block (it is followed by a longer pause).
bool isRasterChunk(const QByteArray& chunk);

}  // namespace escpos
