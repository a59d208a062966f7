/*
 * Pins down the bytes sent to thermal printers. The first half covers functions that work on a
 * finished payload: one splits it into chunks for the network, the other removes the line feed
 * that follows a raster image. The second half covers EscPosTicket, which writes the commands.
 * Both rest on the GS v 0 header: 1D 76 30, a mode byte, the width in bytes and the height in
 * rows, each low byte first, then width × height data bytes.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

#include "app/printing/escpos/esc_pos_bytes.h"
#include "app/printing/escpos/esc_pos_ticket.h"

namespace {

QByteArray hex(const char* text) {
    // fromHex() skips characters that are not hex digits, so a mistyped literal gives fewer bytes
    // instead of an error.
    return QByteArray::fromHex(text);
}

// 1B 40, a raster block of width 2 and height 3, then 0A 0A 41.
QByteArray resetBlockAndTail() {
    return hex("1B40") + hex("1D76300002000300") + QByteArray(6, '\x55') + hex("0A0A41");
}

TEST(EscPosBytes, BlockTravelsAloneWithOneLineFeed) {
    const QByteArray bytes = resetBlockAndTail();
    const QList<QByteArray> chunks = splitEscPosPayloadForNetworkSend(bytes);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0], hex("1B40"));
    // From offset 2: 8 header bytes, 2 × 3 = 6 data bytes and one line feed make 15. The second
    // line feed belongs to the next chunk.
    EXPECT_EQ(chunks[1], bytes.mid(2, 15));
    EXPECT_EQ(chunks[2], hex("0A41"));
    EXPECT_TRUE(escpos::isRasterChunk(chunks[1]));
    EXPECT_FALSE(escpos::isRasterChunk(chunks[0]));

    // The first 16 bytes are the reset and the block; the line feed at index 16 is dropped and the
    // second one stays.
    EXPECT_EQ(stripEscPosTrailingLfAfterGsV0Raster(bytes), bytes.left(16) + hex("0A41"));
}

TEST(EscPosBytes, PlainBytesGoInChunksOf1024) {
    const QByteArray plain(2100, 'x');
    const QList<QByteArray> chunks = splitEscPosPayloadForNetworkSend(plain);
    ASSERT_EQ(chunks.size(), 3);
    EXPECT_EQ(chunks[0].size(), 1024);
    EXPECT_EQ(chunks[1].size(), 1024);
    EXPECT_EQ(chunks[2].size(), 52);
    EXPECT_EQ(chunks.join(), plain);
}

// The two functions differ here. The block finder rejects a width of 0, so the splitter sees plain
// bytes, but the stripper counts 0 × 3 = 0 data bytes and drops the line feed right after the
// header.
TEST(EscPosBytes, ZeroWidthHeaderIsPlainForTheSplitterButStrippedAfter) {
    const QByteArray bytes = hex("1D76300000000300") + hex("0A41");
    EXPECT_EQ(escpos::_gsV0RasterBlockEnd(bytes, 0), std::nullopt);
    EXPECT_EQ(splitEscPosPayloadForNetworkSend(bytes), QList<QByteArray>{bytes});
    EXPECT_EQ(stripEscPosTrailingLfAfterGsV0Raster(bytes), hex("1D76300000000300") + hex("41"));
}

TEST(EscPosBytes, HeaderRunningPastTheEndIsPlainForBoth) {
    // The header promises 2 × 3 = 6 data bytes and 5 follow, so there is no complete block and the
    // final 0A must stay.
    const QByteArray bytes = hex("1D76300002000300") + QByteArray(4, '\x01') + hex("0A");
    EXPECT_EQ(escpos::_gsV0RasterBlockEnd(bytes, 0), std::nullopt);
    EXPECT_EQ(splitEscPosPayloadForNetworkSend(bytes), QList<QByteArray>{bytes});
    EXPECT_EQ(stripEscPosTrailingLfAfterGsV0Raster(bytes), bytes);
    // A header cut short (fewer than 8 bytes) as well.
    EXPECT_EQ(stripEscPosTrailingLfAfterGsV0Raster(hex("1D7630")), hex("1D7630"));
    EXPECT_EQ(escpos::_gsV0RasterBlockEnd(hex("1D76300001"), 0), std::nullopt);
}

// The rule applies to each block anew: the first loses one of its two line feeds, the second its
// single one.
TEST(EscPosBytes, OnlyTheFirstLineFeedAfterABlockIsDropped) {
    const QByteArray block = hex("1D76300001000100") + hex("FF");
    EXPECT_EQ(stripEscPosTrailingLfAfterGsV0Raster(block + hex("0A0A") + block + hex("0A")),
              block + hex("0A") + block);
}

TEST(EscPosBytes, AnyBytesSplitLosslesslyAndStripOnlyDropsLineFeeds) {
    // Random streams rich in raster headers, LFs and short or overlong blocks.
    QRandomGenerator random(18);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        while (bytes.size() < 3000) {
            switch (random.bounded(4)) {
                case 0: bytes += hex("1D7630"); break;
                case 1: bytes += '\n'; break;
                // Values from 0 to 3 right after a header give it sizes small enough to form
                // complete blocks.
                case 2: bytes += char(random.bounded(4)); break;  // small widths and heights
                default: bytes += QByteArray(random.bounded(40), char(random.bounded(256)));
            }
        }
        const QList<QByteArray> chunks = splitEscPosPayloadForNetworkSend(bytes);
        EXPECT_EQ(chunks.join(), bytes);
        for (const QByteArray& chunk : chunks) {
            EXPECT_FALSE(chunk.isEmpty());
            // The 1024 limit holds for plain chunks. A complete raster block travels whole,
            // however long it is.
            if (!escpos::isRasterChunk(chunk) || !escpos::_gsV0RasterBlockEnd(chunk, 0)) {
                EXPECT_LE(chunk.size(), 1024);
            }
        }
        const QByteArray stripped = stripEscPosTrailingLfAfterGsV0Raster(bytes);
        EXPECT_LE(stripped.size(), bytes.size());
        // With the line feeds taken out of both, equal bytes prove that nothing else was removed.
        EXPECT_EQ(QByteArray(stripped).replace('\n', ""), QByteArray(bytes).replace('\n', ""));
    }
}

TEST(EscPosBytes, DrawerKickIsTheListedTwelveBytes) {
    // A reset, then ESC p for output 0 and again for output 1, both with the pulse times 19 FA: 2
    // + 5 + 5 bytes.
    EXPECT_EQ(escpos::_drawerKickBytes(), hex("1B401B700019FA1B700119FA"));
}

QImage whiteImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(EscPosTicket, FreshTicketStartsWithReset) {
    EscPosTicket ticket(ThermalPaper::mm80);
    ticket.reset();
    EXPECT_EQ(ticket.bytes(), hex("1B40"));
}

struct ImageCase {
    ThermalPaper paper;
    // Low byte of the row width in bytes: 0x48 is 72, or 576 dots; 0x40 is 64, or 512; 0x30 is 48,
    // or 384.
    int xL;
};

class EscPosTicketImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(EscPosTicketImage, HeaderDataAndLineFeed) {
    const auto [paper, xL] = GetParam();
    EscPosTicket ticket(paper);
    ticket.image(whiteImage(paper.widthDots(), 3), RasterAlign::left);
    const QByteArray& b = ticket.bytes();
    // Three bytes of alignment and the eight-byte raster header, with height 3 as 03 00. The data
    // therefore starts at offset 11.
    const QByteArray head = hex("1B61301D763000") + QByteArray(1, char(xL)) + hex("000300");
    EXPECT_EQ(b.left(11), head);
    EXPECT_EQ(b.size(), 11 + xL * 3 + 1);
    EXPECT_EQ(b.back(), '\n');
    // White pixels leave their bits at 0.
    EXPECT_EQ(b.mid(11, xL * 3), QByteArray(xL * 3, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Papers, EscPosTicketImage,
                         ::testing::Values(ImageCase{ThermalPaper::mm80, 0x48},
                                           ImageCase{ThermalPaper::mm72, 0x40},
                                           ImageCase{ThermalPaper::mm58, 0x30}));

TEST(EscPosTicket, AlignmentDigitsAndWrongWidthRefused) {
    EscPosTicket ticket(ThermalPaper::mm58);
    ticket.image(whiteImage(384, 1), RasterAlign::center);
    ticket.image(whiteImage(384, 1), RasterAlign::right);
    EXPECT_EQ(ticket.bytes().mid(0, 3), hex("1B6131"));
    // The first image takes 11 + 48 + 1 = 60 bytes, so the second one starts at offset 60.
    EXPECT_EQ(ticket.bytes().mid(60, 3), hex("1B6132"));
    // One pixel short of the paper's 384 is refused, not padded.
    EXPECT_THROW(ticket.image(whiteImage(383, 1), RasterAlign::left), std::invalid_argument);
}

TEST(EscPosTicket, ThresholdAndBitOrder) {
    // Dots where luminance is below 128, leftmost pixel in the top bit.
    QImage image = whiteImage(16, 1);
    image.setPixel(0, 0, qRgb(127, 127, 127));
    image.setPixel(1, 0, qRgb(128, 128, 128));
    image.setPixel(7, 0, qRgb(0, 0, 0));
    image.setPixel(9, 0, qRgb(0, 0, 0));
    // Pixel 0 at 127 sets 0x80 and pixel 7 sets 0x01, which gives 81; pixel 1 at 128 stays white.
    // Pixel 9 is the second bit of the next byte, 40.
    EXPECT_EQ(EscPosTicket::rasterData(image), hex("8140"));

    // A transparent pixel is paper.
    QImage alpha(8, 1, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so ignoring alpha would print the whole row.
    alpha.fill(Qt::transparent);
    alpha.setPixel(3, 0, qRgba(0, 0, 0, 255));
    EXPECT_EQ(EscPosTicket::rasterData(alpha), hex("10"));
}

TEST(EscPosTicket, FeedOnlyWithinOneTo255) {
    EscPosTicket ticket(ThermalPaper::mm80);
    ticket.feed(1);
    ticket.feed(255);
    // The count is a single byte, so 0, 300 and -1 write nothing at all instead of being wrapped
    // or clamped.
    ticket.feed(0);
    ticket.feed(300);
    ticket.feed(-1);
    ticket.cut();
    EXPECT_EQ(ticket.bytes(), hex("1B64011B64FF1D5630"));
}

TEST(EscPosTicket, SeparatorResetsStylesThenFillsThePaper) {
    for (const auto& [paper, count] :
         {std::pair{ThermalPaper::mm58, 32}, std::pair{ThermalPaper::mm72, 42},
          std::pair{ThermalPaper::mm80, 48}}) {
        EscPosTicket ticket(paper);
        ticket.separator();
        // Alignment, size and the text styles go back to plain first, so the line comes out the
        // same after any earlier text. One dash per character column then fills the paper.
        EXPECT_EQ(ticket.bytes(), hex("1B61301B4D001D21001C2E1B45001B56001D42001B2D00") +
                                      QByteArray(count, '-') + hex("0A"));
    }
}

TEST(EscPosTicket, VeryTallImageIsSplitIntoBlocksTheHeaderCanHold) {
    EscPosTicket ticket(ThermalPaper::mm58);
    // The height field has two bytes, so 70000 rows become 65535 + 4465.
    ticket.image(whiteImage(384, 70000), RasterAlign::left);
    const QByteArray& b = ticket.bytes();
    // Each block adds 12 bytes around its data: 3 for alignment, 8 for the header and 1 line feed.
    ASSERT_EQ(b.size(), 2 * 12 + 48 * 70000);
    EXPECT_EQ(b.mid(9, 2), hex("FFFF"));
    const qsizetype second = 12 + 48 * 65535;
    // 4465 is 0x1171, stored low byte first as 71 11.
    EXPECT_EQ(b.mid(second, 11), hex("1B61301D7630003000") + hex("7111"));
}

}  // namespace
