/*
 * Feeds damaged, retyped, random and oversized carts files to CartLocalService and checks how each
 * load ends. SetUp saves the sample carts through the service itself and keeps the bytes, from
 * which the flipped, cut and retyped variants are made. Each variant goes through loadChecked,
 * which writes it into a fresh folder, loads it and judges by the files left there. The seeds are
 * fixed and go into the failure text with the iteration number, so a failing case can be run
 * again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "app/models/local_setting_model.h"
#include "app/services/local/cart_local_service.h"
#include "fuzz.h"
#include "support/log_capture.h"
#include "support/test_helpers.h"

// The open-carts file is read at every start: whatever it holds, a load
// either reads it or sets it aside whole as "carts.json.bad" and starts with
// no carts. Nothing is lost and nothing escapes.

namespace {

// The ids are kept consistent: line, product and variable all derive from id, so id 5 gives
// variable 50. The key is used for both the price detail and the line, so the line's price type
// has a matching price.
CashierCartItem cartLine(qint64 id, double price, qint64 quantity, const char* key) {
    CashierCartItem item;
    item.productId = id;
    item.varId = id * 10;
    item.quantity = quantity;
    item.product.id = id;
    item.product.nameAr = QStringLiteral("شاي");
    item.product.nameEn = QStringLiteral("Tea");
    item.variable.id = item.varId;
    item.variable.productId = id;
    VariablePriceDetail detail;
    detail.key = QString::fromLatin1(key);
    detail.isDefault = true;
    detail.priceWithOutAnyTax = Num(price);
    item.variable.priceDetails = {detail};
    item.priceTypeKey = QString::fromLatin1(key);
    return item;
}

// Three carts that differ in what they leave out: one with client, employee, order type, discount
// and table, one without lines, and one with a chosen price type and a quantity of 1000. The saved
// file so holds both filled and missing members.
QList<CashierCartModel> sampleCarts() {
    CashierCartModel full;
    full.openAt = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 30, 120));
    full.items = {cartLine(1, 12.5, 2, "retail"), cartLine(2, 4, 3, "wholesale")};
    ClientModel client;
    client.id = 3;
    client.name = QStringLiteral("عميل");
    full.client = client;
    EmployeeModel employee;
    employee.id = 4;
    employee.name = QStringLiteral("Ali");
    full.employee = employee;
    OrderTypeModel orderType;
    orderType.id = 2;
    orderType.nameEn = QStringLiteral("Take away");
    full.orderType = orderType;
    full.discountType = DiscountType::percentage;
    full.discountValue = Num(10);
    full.tableId = 7;
    CashierCartModel empty;
    empty.openAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0));
    CashierCartModel priced;
    priced.openAt = QDateTime(QDate(2026, 3, 2), QTime(11, 0));
    priced.selectedPriceTypeKey = QStringLiteral("wholesale");
    priced.items = {cartLine(5, 0.5, 1000, "wholesale")};
    return {full, empty, priced};
}

// A file that cannot be opened gives the same empty result as an empty file. SetUp's check that
// the saved bytes are not empty covers both.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CartsFileFuzz : public ::testing::Test {
protected:
    void SetUp() override {
        test::TempDir dir;
        CartLocalService service(dir.path());
        test::await(service.saveCarts(sampleCarts()));
        valid = readAll(dir.file(QStringLiteral("carts.json")));
        ASSERT_FALSE(valid.isEmpty());
    }

    // Writes `bytes` as the carts file of a fresh folder and loads it. The
    // outcome is a read file left as it was, or the same bytes set aside and
    // no carts. Returns whether it was read.
    bool loadChecked(const QByteArray& bytes, const std::string& where) {
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("carts.json"));
        {
            // The inner block closes the file, which flushes it to disk before the service reads
            // it.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << where;
            EXPECT_EQ(file.write(bytes), bytes.size()) << where;
        }
        CartLocalService service(dir.path());
        QList<CashierCartModel> carts;
        {
            test::LogCapture quiet;
            carts = test::await(service.loadCarts());
        }
        // The whole folder is listed, so a leftover file of some other name fails the check too.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // The file's own name tells the outcome: still there means it was read, gone means it was
        // set aside.
        if (QFileInfo::exists(path)) {
            EXPECT_EQ(files, QStringList{QStringLiteral("carts.json")}) << where;
            EXPECT_TRUE(readAll(path) == bytes) << where << ": a read file changed";
            // What the point of sale computes at once must stay defined.
            for (const CashierCartModel& cart : carts) {
                (void)cart.getTotal();
                (void)cart.totalAfterDiscount();
                (void)cart.getTax();
                (void)cart.totalItemsCount();
            }
            return true;
        }
        // Carts from a file that was set aside would mean a partial load, with the rest dropped
        // unseen.
        EXPECT_TRUE(carts.isEmpty()) << where << ": a set-aside file gave carts";
        EXPECT_EQ(files, QStringList{QStringLiteral("carts.json.bad")}) << where;
        EXPECT_TRUE(readAll(dir.file(QStringLiteral("carts.json.bad"))) == bytes)
            << where << ": the set-aside file differs from what was written";
        return false;
    }

    // The bytes of carts.json as the service wrote them. Tests copy them before changing anything.
    QByteArray valid;
};

TEST_F(CartsFileFuzz, ValidFileIsRead) {
    EXPECT_TRUE(loadChecked(valid, "valid"));
}

TEST_F(CartsFileFuzz, ByteFlips) {
    const std::uint64_t seed = 11;
    int read = 0;
    fuzz::run("carts.flips", seed, 1000, [&](fuzz::Gen& gen, int i) {
        QByteArray bytes = valid;
        const auto flips = gen.range(1, 8);
        // A position can be drawn twice and a new byte can equal the old one, so now and then the
        // file changes less than the count suggests, or not at all.
        for (std::int64_t f = 0; f < flips; ++f)
            bytes[qsizetype(gen.range(0, bytes.size() - 1))] = char(gen.range(0, 255));
        if (loadChecked(bytes, fuzz::where("carts.flips", seed, i))) ++read;
    });
    // Most flips break the text; some land inside names and still read.
    EXPECT_GT(read, 0);
    // With the bound above, this proves that the run met both outcomes and not just one of them.
    EXPECT_LT(read, 1000);
}

TEST_F(CartsFileFuzz, CutShortIsAlwaysSetAside) {
    const std::uint64_t seed = 12;
    fuzz::run("carts.truncated", seed, 300, [&](fuzz::Gen& gen, int i) {
        // The length runs from 0 to one byte less than the whole, so the list's closing bracket is
        // missing in each case and the intact file is never drawn.
        const QByteArray cut = valid.left(qsizetype(gen.range(0, valid.size() - 1)));
        EXPECT_FALSE(loadChecked(cut, fuzz::where("carts.truncated", seed, i)));
    });
}

// Values of every awkward type in place of the carts' members, and in the
// lines nested as text inside them.
TEST_F(CartsFileFuzz, RetypedMembers) {
    const std::uint64_t seed = 13;
    const Json base = parseJson(valid);
    fuzz::run("carts.members", seed, 1000, [&](fuzz::Gen& gen, int i) {
        Json list = base;
        Json& cart = list[std::size_t(gen.range(0, std::int64_t(list.size()) - 1))];
        // Half of the cases change the cart itself, the other half one of its lines.
        if (gen.chance(50)) {
            cart = gen.mutate(cart);
        } else {
            // The lines are stored as JSON text inside the JSON, so they have to be parsed,
            // changed and written back as text. Mutating the outer list alone would not reach
            // them.
            Json lines = parseJson(cart["items"].get<std::string>());
            // One sample cart has no lines, and for an empty list the index range would end at -1.
            if (!lines.empty()) {
                Json& item = lines[std::size_t(gen.range(0, std::int64_t(lines.size()) - 1))];
                item = gen.mutate(item);
                // The mutation above may have removed the variable or turned the item into
                // something else, so it is looked for again.
                if (gen.chance(50) && item.contains("variable"))
                    item["variable"] = gen.mutate(item["variable"]);
            }
            // In about one case in ten the lines go in as a real array where text is expected.
            cart["items"] = gen.chance(90) ? Json(dumpJson(lines)) : Json(lines);
        }
        // The returned outcome is left open, since some mutations still read. The checks inside
        // loadChecked decide.
        loadChecked(QByteArray::fromStdString(dumpJson(list)),
                    fuzz::where("carts.members", seed, i));
    });
}

TEST_F(CartsFileFuzz, NoiseAndJsonishText) {
    const std::uint64_t seed = 14;
    fuzz::run("carts.binary", seed, 500, [&](fuzz::Gen& gen, int i) {
        const QByteArray bytes =
            gen.chance(50) ? gen.bytes(4096) : QByteArray::fromStdString(gen.jsonishText(4096));
        loadChecked(bytes, fuzz::where("carts.binary", seed, i));
    });
}

// Past the size cap nothing is read, however the file looks; below it a
// hostile file still fails fast.
TEST_F(CartsFileFuzz, HugeFiles) {
    const std::uint64_t seed = 15;
    const qint64 cap = CartLocalService::kMaxCartsFileBytes;
    fuzz::run("carts.huge", seed, 8, [&](fuzz::Gen& gen, int i) {
        // Half of the files lie above the cap, up to three times its size, the rest between half
        // the cap and the cap. A file of exactly the cap counts as allowed, so it falls in the
        // lower group.
        const qint64 size = gen.chance(50) ? gen.range(cap + 1, 3 * cap) : gen.range(cap / 2, cap);
        QByteArray bytes;
        switch (gen.range(0, 3)) {
            case 0: bytes = QByteArray::fromStdString(fuzz::deepArray(int(size / 2))); break;
            // Opens a list and a string and closes neither. The two opening characters and size -
            // 2 letters make up the full size.
            case 1: bytes = "[\"" + QByteArray(size - 2, 'a'); break;
            // Real carts without the closing bracket, filled up with spaces: the text looks right
            // for its whole useful length and turns out unfinished at the end.
            case 2: bytes = valid.left(valid.size() - 1).leftJustified(size, ' '); break;
            default: {
                bytes.resize(size);
                // Fills the buffer in words of 8 bytes. The copy length is cut for the last one,
                // so a size of 20 gets 8, 8 and 4 and nothing is written past the end.
                for (qsizetype at = 0; at < size; at += 8) {
                    const std::uint64_t word = gen.next();
                    std::memcpy(bytes.data() + at, &word,
                                std::size_t(std::min<qint64>(8, size - at)));
                }
            }
        }
        // How quickly is measured by bench_carts, not here.
        EXPECT_FALSE(loadChecked(bytes, fuzz::where("carts.huge", seed, i)));
    });
}

}  // namespace
