/*
 * Reads a ticket's printer bytes into a list of blocks and can draw that list as an image. The
 * parser walks the bytes once through a cursor, and each pass of its loop consumes one whole
 * block, returns at the closing feed and cut, or throws with a byte offset. Its result feeds the
 * image decoder, which turns raster blocks into PBM for Qt to load and stacks them with drawn
 * bands for separators and feeds.
 */
#include "support/escpos_ticket_parser.h"

#include <QPainter>
#include <string>

namespace test {

namespace {

// Compared as a whole, so a separator that differs in a single byte is not recognised.
constexpr unsigned char kSeparatorHead[] = {0x1B, 0x61, 0x30, 0x1B, 0x4D, 0x00, 0x1D, 0x21,
                                            0x00, 0x1C, 0x2E, 0x1B, 0x45, 0x00, 0x1B, 0x56,
                                            0x00, 0x1D, 0x42, 0x00, 0x1B, 0x2D, 0x00};

[[noreturn]] void fail(qsizetype at, const std::string& what) {
    throw TicketParseError("ticket byte " + std::to_string(at) + ": " + what);
}

// Keeps a reference, so the byte array must outlive the reader. Indexes are relative to pos and
// at() does no bounds check of its own: test left() or startsWith() first.
class Reader {
public:
    explicit Reader(const QByteArray& b) : b_(b) {}
    qsizetype pos = 0;
    bool atEnd() const { return pos >= b_.size(); }
    qsizetype left() const { return b_.size() - pos; }
    // The unsigned cast keeps bytes from 0x80 up positive, so they compare equal to the hex
    // constants.
    int at(qsizetype i) const { return static_cast<quint8>(b_[pos + i]); }
    bool startsWith(std::initializer_list<int> bytes) const {
        if (left() < qsizetype(bytes.size())) return false;
        qsizetype i = 0;
        for (int v : bytes)
            if (at(i++) != v) return false;
        return true;
    }
    QByteArray take(qsizetype n) {
        QByteArray out = b_.mid(pos, n);
        pos += n;
        return out;
    }

private:
    const QByteArray& b_;
};

}  // namespace

int ParsedTicket::count(Block::Kind kind) const {
    int n = 0;
    for (const Block& b : blocks) n += b.kind == kind ? 1 : 0;
    return n;
}

// The feed before the cut is held in finalFeed, not in blocks, so it is not counted here.
int ParsedTicket::feedsOf(int lines) const {
    int n = 0;
    for (const Block& b : blocks) n += b.kind == Block::feed && b.lines == lines ? 1 : 0;
    return n;
}

ParsedTicket parseEscPosTicket(const QByteArray& bytes) {
    ParsedTicket out;
    Reader r(bytes);
    if (!r.startsWith({0x1B, 0x40})) fail(0, "no ESC @ at the start");
    r.pos = 2;
    while (true) {
        if (r.atEnd()) fail(r.pos, "no feed and cut at the end");
        // Must come before the general feed branch, which would take ESC d n as a body feed and
        // leave the cut bytes unrecognised. Requiring exactly 6 bytes left means nothing may
        // follow the cut.
        if (r.left() == 6 && r.startsWith({0x1B, 0x64}) && r.at(3) == 0x1D && r.at(4) == 0x56 &&
            r.at(5) == 0x30) {
            out.finalFeed = r.at(2);
            return out;
        }
        // A separator also starts with ESC a, so the bytes after the alignment digit decide which
        // of the two it is.
        if (r.startsWith({0x1B, 0x61}) && r.left() >= 11 && r.at(3) == 0x1D && r.at(4) == 0x76 &&
            r.at(5) == 0x30) {
            ParsedTicket::Block b;
            b.kind = ParsedTicket::Block::raster;
            if (r.at(2) < 0x30 || r.at(2) > 0x32) fail(r.pos + 2, "alignment is not '0' to '2'");
            b.alignDigit = static_cast<char>(r.at(2));
            if (r.at(6) != 0) fail(r.pos + 6, "raster mode is not 0");
            // Sizes are low byte first: 0x48 0x00 gives 72 bytes, or 576 dots, per row.
            b.widthBytes = r.at(7) + 256 * r.at(8);
            b.height = r.at(9) + 256 * r.at(10);
            if (b.widthBytes == 0 || b.height == 0) fail(r.pos, "empty raster block");
            // Widened before multiplying, since two 16-bit sizes can exceed an int.
            const qsizetype length = qsizetype(b.widthBytes) * b.height;
            r.pos += 11;
            if (r.left() < length) fail(r.pos, "raster data runs past the end");
            b.data = r.take(length);
            if (!r.atEnd() && r.at(0) == 0x0A) fail(r.pos, "line feed after a raster block");
            out.blocks.append(b);
            continue;
        }
        if (r.left() >= qsizetype(sizeof kSeparatorHead) &&
            std::equal(
                std::begin(kSeparatorHead), std::end(kSeparatorHead), bytes.constData() + r.pos,
                [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); })) {
            r.pos += sizeof kSeparatorHead;
            ParsedTicket::Block b;
            b.kind = ParsedTicket::Block::separator;
            // The number of hyphens is recorded, not checked; even zero is accepted.
            while (!r.atEnd() && r.at(0) == '-') {
                ++b.hyphens;
                ++r.pos;
            }
            if (r.atEnd() || r.at(0) != 0x0A) fail(r.pos, "separator without its line feed");
            ++r.pos;
            out.blocks.append(b);
            continue;
        }
        if (r.startsWith({0x1B, 0x64}) && r.left() >= 3) {
            ParsedTicket::Block b;
            b.kind = ParsedTicket::Block::feed;
            b.lines = r.at(2);
            if (b.lines == 0) fail(r.pos, "feed of 0 lines");
            r.pos += 3;
            out.blocks.append(b);
            continue;
        }
        fail(r.pos, "unexpected byte");
    }
}

// Widths are whole bytes, so PBM rows need no padding: 72 bytes by 100 rows gives the header "P4",
// "576 100".
QByteArray rasterBlockAsPbm(const ParsedTicket::Block& block) {
    return QByteArray("P4\n") + QByteArray::number(block.widthBytes * 8) + ' ' +
           QByteArray::number(block.height) + '\n' + block.data;
}

QImage decodeTicketImage(const ParsedTicket& ticket, int fallbackWidth) {
    constexpr int kFeedLine = 24;
    constexpr int kSeparatorBand = 24;
    int width = fallbackWidth;
    for (const auto& b : ticket.blocks)
        if (b.kind == ParsedTicket::Block::raster) {
            width = b.widthBytes * 8;
            break;
        }
    QList<QImage> parts;
    for (const auto& b : ticket.blocks) {
        if (b.kind == ParsedTicket::Block::raster) {
            QImage block;
            if (!block.loadFromData(rasterBlockAsPbm(b), "PBM"))
                throw TicketParseError("bad block");
            parts.append(block.convertToFormat(QImage::Format_RGB32));
        } else if (b.kind == ParsedTicket::Block::separator) {
            QImage band(width, kSeparatorBand, QImage::Format_RGB32);
            band.fill(Qt::white);
            QPainter p(&band);
            // Dashes of 8 px with 4 px gaps, on rows 11 and 12 of the band, whatever the hyphen
            // count.
            for (int x = 0; x < width; x += 12)
                p.fillRect(x, kSeparatorBand / 2 - 1, 8, 2, Qt::black);
            parts.append(band);
        } else {
            QImage band(width, kFeedLine * b.lines, QImage::Format_RGB32);
            band.fill(Qt::white);
            parts.append(band);
        }
    }
    // The final feed has no part of its own; it is the white left at the bottom. A 100-row raster,
    // a separator and a final feed of 4 give 100 + 24 + 96 = 220.
    int height = kFeedLine * ticket.finalFeed;
    for (const QImage& part : parts) height += part.height();
    // At least one row, because an image of height 0 is null and cannot be painted on.
    QImage out(width, std::max(1, height), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    int y = 0;
    for (const QImage& part : parts) {
        // Parts are drawn from the left edge whatever their alignDigit, and one wider than the
        // first raster is clipped.
        p.drawImage(0, y, part);
        y += part.height();
    }
    return out;
}

}  // namespace test
