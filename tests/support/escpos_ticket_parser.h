#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <stdexcept>

namespace test {

// A ticket as our builders write it, read strictly: ESC @, then raster
// blocks, separators and feeds, then ESC d n GS V 0 at the very end. Anything
// else throws TicketParseError naming the offset.
struct ParsedTicket {
    struct Block {
        enum Kind { raster, separator, feed } kind = raster;
        char alignDigit = '0';  // raster
        int widthBytes = 0;     // raster
        int height = 0;         // raster
        QByteArray data;        // raster
        int hyphens = 0;        // separator
        int lines = 0;          // feed
    };
    QList<Block> blocks;
    int finalFeed = 0;

    int count(Block::Kind kind) const;
    // Body feeds of exactly n lines.
    int feedsOf(int lines) const;
};

class TicketParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

ParsedTicket parseEscPosTicket(const QByteArray& bytes);

// What the paper would show: blocks stacked at their width (width in dots
// from the first block, or fallbackWidth), separators as dashed bands, feeds
// as 24 px per line.
QImage decodeTicketImage(const ParsedTicket& ticket, int fallbackWidth = 576);

// A P4 PBM of one raster block: its data is exactly the PBM body.
QByteArray rasterBlockAsPbm(const ParsedTicket::Block& block);

}  // namespace test
