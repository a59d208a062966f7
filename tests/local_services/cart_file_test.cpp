/*
 * Exercises how CartLocalService stores a list of carts as JSON in carts.json: loading, saving,
 * setting bad files aside and failing without harm to the previous file. The fixture pairs a
 * temporary folder with a service pointed at it, so a test can plant raw bytes, call the service,
 * then read the folder back independently. Calls return futures that test::await resolves, and
 * save errors surface there as exceptions. Load errors instead show up as an empty list, a log
 * line and a renamed file. Some tests alter folder permissions or process limits and must restore
 * them before making their final checks.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <csignal>
#include <random>

#include "app/services/local/cart_local_service.h"
#include "helper/clock.h"
#include "local_db.h"

namespace localtest {

namespace {

// GoogleTest builds a new fixture object for each test, so carts.json and its .bad names do not
// carry over from one test to the next.
class CartFile : public ::testing::Test {
protected:
    QString path() const { return dir.file("carts.json"); }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir.file(name));
        // A fatal assertion here returns from this helper only; the calling test records the
        // failure but keeps running. On success, f's destructor closes the file, so the bytes are
        // written out before the service looks at them.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile(const QString& name) const {
        QFile f(dir.file(name));
        // A missing file and an empty one both give an empty array, so tests that care about the
        // difference also ask QFileInfo::exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Fills in optional parts as well as items, in two languages, so that a field lost or altered
    // by the round trip shows up. It is built from fixed values, which lets a test call it again
    // to get the expected cart.
    static CashierCartModel fullCart() {
        CashierCartModel cart;
        // The 120 ms part makes the openAt comparison after loading sensitive to a format that
        // drops fractions of a second.
        cart.openAt = QDateTime(QDate(2026, 3, 1), QTime(9, 15, 30, 120));
        cart.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 20));
        CashierCartItem first = cartLine(1, 12.5, 2, "Tea", "شاي");
        first.priceTypeKey = "retail";
        CashierCartItem second = cartLine(2, 4, 3, "Cake", "كيك");
        second.priceTypeKey = "wholesale";
        cart.items = {first, second};
        ClientModel client;
        client.id = -1;
        client.name = "عميل";
        client.phone = "0555";
        cart.client = client;
        EmployeeModel employee;
        employee.id = 4;
        employee.name = "Ali";
        // A recognisable value: its first eight characters are searched for in the saved bytes to
        // show that it never reaches the file.
        employee.password = "5e8d4429dcf0d91fefd5339ec971b1781d339b12122d5eebe1fdfa6b2e1a61e7";
        cart.employee = employee;
        OrderTypeModel orderType;
        orderType.id = 2;
        orderType.nameAr = "سفري";
        orderType.nameEn = "Take away";
        cart.orderType = orderType;
        cart.discountType = DiscountType::percentage;
        cart.discountValue = Num(10);
        cart.tableId = 7;
        return cart;
    }

    // Must stay declared before service, whose initializer calls dir.path(); members are
    // constructed in declaration order.
    test::TempDir dir;
    CartLocalService service{dir.path()};
};

}  // namespace

TEST_F(CartFile, NoFileGivesNoCartsAndNoError) {
    LogCapture log;
    EXPECT_TRUE(test::await(service.loadCarts()).isEmpty());
    EXPECT_EQ(log.countStarting("CartLocalService.loadCarts: Error loading carts: "), 0);
    EXPECT_EQ(log.countStarting("CartLocalService.loadCarts: Loading carts from: " + path()), 1);
    EXPECT_EQ(log.countStarting("CartLocalService._getFile: Carts file directory: " + dir.path()),
              1);
}

TEST_F(CartFile, EmptyListBothWays) {
    writeFile("carts.json", "[]");
    EXPECT_TRUE(test::await(service.loadCarts()).isEmpty());
    // Starts from a non-empty list so that the "[]" read back can only come from the save, not
    // from the earlier write.
    writeFile("carts.json", "[1]");
    test::await(service.saveCarts({}));
    EXPECT_EQ(readFile("carts.json"), "[]");
}

TEST_F(CartFile, CartComesBackAsSavedWithoutCreationTime) {
    LogCapture log;
    test::await(service.saveCarts({fullCart(), CashierCartModel()}));
    EXPECT_EQ(log.countStarting("CartLocalService.saveCarts: Carts saved: 2"), 1);

    const QList<CashierCartModel> carts = test::await(service.loadCarts());
    ASSERT_EQ(carts.size(), 2);
    const CashierCartModel& cart = carts[0];
    const CashierCartModel saved = fullCart();
    EXPECT_EQ(cart.openAt, saved.openAt);
    // createdAt was set in fullCart, so its absence here shows that the save and load pair does
    // not carry it.
    EXPECT_FALSE(cart.createdAt);
    EXPECT_EQ(cart.client, saved.client);
    EXPECT_EQ(cart.orderType, saved.orderType);
    ASSERT_TRUE(cart.employee);
    EXPECT_EQ(cart.employee->id, 4);
    // The employee survives with its id, but the password comes back empty because it is left out
    // of the file.
    EXPECT_EQ(cart.employee->password, "");
    ASSERT_EQ(cart.items.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(cart.items[i].quantity, saved.items[i].quantity);
        EXPECT_EQ(cart.items[i].variable.id, saved.items[i].variable.id);
        EXPECT_EQ(cart.items[i].variable.priceDetails, saved.items[i].variable.priceDetails);
        EXPECT_EQ(cart.items[i].priceTypeKey, saved.items[i].priceTypeKey);
    }
    EXPECT_EQ(cart.discountType, DiscountType::percentage);
    EXPECT_EQ(cart.tableId, 7);
}

TEST_F(CartFile, FileHoldsDoubleEncodedCartsWithoutPasswords) {
    test::await(service.saveCarts({fullCart()}));
    const QByteArray bytes = readFile("carts.json");
    EXPECT_FALSE(bytes.contains("\"password\""));
    // These characters need no JSON escaping, so the search finds them however deeply the employee
    // is nested in encoded strings.
    EXPECT_FALSE(bytes.contains("5e884898"));
    EXPECT_TRUE(bytes.contains("سفري"));  // raw UTF-8, not escaped
    const Json list = parseJson(QString::fromUtf8(bytes));
    ASSERT_TRUE(list.is_array());
    // The outer list holds plain objects, but items, client and order_type are themselves JSON
    // text stored as strings. A reader has to parse twice, as done below for the first item.
    ASSERT_TRUE(list[0]["items"].is_string());
    EXPECT_TRUE(list[0]["client"].is_string());
    EXPECT_TRUE(list[0]["order_type"].is_string());
    const Json line = parseJson(QString::fromStdString(list[0]["items"].get<std::string>()))[0];
    for (const char* key : {"localId", "productId", "quantity", "varId", "product", "variable"})
        EXPECT_TRUE(line.contains(key)) << key;
}

TEST_F(CartFile, UnknownDiscountTypeReadsAsAmount) {
    test::await(service.saveCarts({fullCart()}));
    Json list = parseJson(QString::fromUtf8(readFile("carts.json")));
    // Changes one field of an otherwise valid file, so the result depends on the discount type
    // alone: the cart is kept and falls back to amount rather than being rejected.
    list[0]["discount_type"] = "x";
    writeFile("carts.json", QByteArray::fromStdString(dumpJson(list)));
    auto carts = test::await(service.loadCarts());
    ASSERT_EQ(carts.size(), 1);
    EXPECT_EQ(carts[0].discountType, DiscountType::amount);
}

TEST_F(CartFile, UnreadableFileIsMovedAsideUnderAFreeName) {
    test::await(service.saveCarts({fullCart()}));
    const QByteArray whole = readFile("carts.json");
    // Half of the text leaves the outer array unclosed, so the parser must fail.
    const QByteArray cut = whole.left(whole.size() / 2);
    writeFile("carts.json", cut);

    LogCapture log;
    EXPECT_TRUE(test::await(service.loadCarts()).isEmpty());
    EXPECT_EQ(log.countStarting("CartLocalService.loadCarts: Error loading carts: "), 1);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(readFile("carts.json.bad"), cut);

    // Well-formed JSON of the wrong shape counts as unreadable too. Since carts.json.bad is taken,
    // this one goes to carts.json.bad.1 and the earlier copy stays untouched.
    writeFile("carts.json", "{\"not\": \"a list\"}");
    EXPECT_TRUE(test::await(service.loadCarts()).isEmpty());
    EXPECT_EQ(readFile("carts.json.bad"), cut);
    EXPECT_EQ(readFile("carts.json.bad.1"), "{\"not\": \"a list\"}");

    // A cart that cannot be read drops the whole file too.
    writeFile("carts.json", "[{\"open_at\": \"yesterday\", \"items\": \"[]\"}]");
    EXPECT_TRUE(test::await(service.loadCarts()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.file("carts.json.bad.2")));
    // The same LogCapture has been listening since the first load, so the count is cumulative: one
    // error for each of the three bad files.
    EXPECT_EQ(log.countStarting("CartLocalService.loadCarts: Error loading carts: "), 3);

    test::await(service.saveCarts({fullCart()}));
    EXPECT_EQ(test::await(service.loadCarts()).size(), 1);
}

// A hostile file is set aside whole: past the size cap unread, below it at
// the parser's first error. How quickly is measured by bench_carts.
TEST_F(CartFile, HostileFilesAreSetAsideWhole) {
    test::await(service.saveCarts({fullCart()}));
    const QByteArray valid = readFile("carts.json");
    const qint64 cap = CartLocalService::kMaxCartsFileBytes;
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    QByteArray noise(32 << 20, Qt::Uninitialized);
    for (char& c : noise) c = char(rng());
    QByteArray longList = "[";
    while (longList.size() < (8 << 20)) longList += "1,";
    QByteArray cutList = "[";
    while (cutList.size() < (1 << 20)) cutList += "{\"a\":[1,2],\"b\":\"x\"},";
    // The two padded cases pin the limit. Trailing spaces are legal JSON, so only length decides:
    // 4194304 bytes still load, 4194305 are refused. The nested and 1 MB cases lie below the cap
    // and therefore must fail in the parser, as their json.exception prefix shows.
    const struct {
        const char* name;
        QByteArray bytes;
        int carts;  // -1: set aside
        const char* why;
    } cases[] = {
        {"32 MB of noise", noise, -1, "the file is larger than 4194304 bytes (33554432)"},
        {"8 MB list cut short", longList, -1, "the file is larger than"},
        {"8 MB unterminated string", "[\"" + QByteArray(8 << 20, 'a'), -1,
         "the file is larger than"},
        {"valid past the cap", valid + QByteArray(cap + 1 - valid.size(), ' '), -1,
         "the file is larger than 4194304 bytes (4194305)"},
        {"valid at the cap", valid + QByteArray(cap - valid.size(), ' '), 1, nullptr},
        {"too deep", QByteArray(100000, '[') + QByteArray(100000, ']'), -1, "[json.exception"},
        {"1 MB list cut short", cutList, -1, "[json.exception"},
    };
    // Counts the files set aside so far, which gives the next expected name: 0 means
    // carts.json.bad, 1 means carts.json.bad.1. A case that loads must not advance it.
    int setAside = 0;
    for (const auto& c : cases) {
        writeFile("carts.json", c.bytes);
        LogCapture log;
        EXPECT_EQ(test::await(service.loadCarts()).size(), std::max(c.carts, 0)) << c.name;
        if (c.carts >= 0) {
            EXPECT_EQ(readFile("carts.json"), c.bytes) << c.name;
            // Skips the checks below, which would otherwise use this case's null why.
            continue;
        }
        EXPECT_EQ(log.countStarting(QStringLiteral("CartLocalService.loadCarts: Error loading "
                                                   "carts: ") +
                                    QLatin1String(c.why)),
                  1)
            << c.name;
        EXPECT_FALSE(QFileInfo::exists(path())) << c.name;
        const QString aside = setAside == 0 ? QStringLiteral("carts.json.bad")
                                            : QStringLiteral("carts.json.bad.%1").arg(setAside);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of content.
        EXPECT_TRUE(readFile(aside) == c.bytes) << c.name;
        ++setAside;
    }
}

TEST_F(CartFile, OverlappingSavesLeaveTheLastCallsCarts) {
    QList<CashierCartModel> many;
    for (int i = 0; i < 200; ++i) many.append(fullCart());
    CashierCartModel last;
    last.openAt = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
    // The three calls are started before any is awaited. The first save is far larger, so if the
    // second could overtake it, 200 carts would remain; the load must also see the second save's
    // single cart.
    auto first = service.saveCarts(many);
    auto second = service.saveCarts({last});
    auto load = service.loadCarts();
    test::await(std::move(first));
    test::await(std::move(second));
    auto loaded = test::await(std::move(load));
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].openAt, last.openAt);
    EXPECT_TRUE(parseJson(QString::fromUtf8(readFile("carts.json"))).is_array());
    // No temporary or set-aside file may remain beside carts.json.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"carts.json"});
}

TEST_F(CartFile, FailedSaveReachesTheCallerAndKeepsTheOldFile) {
    test::await(service.saveCarts({fullCart()}));
    const QByteArray before = readFile("carts.json");
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Some users, such as root, can write despite the permission bits. If the probe opens, the
    // save could not be made to fail this way, so the test removes it, restores the folder and
    // skips.
    QFile probe(dir.file("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "folder permissions are not enforced for this user";
    }
    EXPECT_THROW(test::await(service.saveCarts({})), std::runtime_error);
    // Restored before the last check; EXPECT_THROW does not leave the test on failure, so this
    // line is still reached.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readFile("carts.json"), before);
}

// A file past the cap would be set aside, carts and all, at the next start:
// such a save is refused and the last good file stays, and still loads.
TEST_F(CartFile, SaveOverTheCapIsRefusedAndKeepsTheLastGoodFile) {
    test::await(service.saveCarts({fullCart()}));
    const QByteArray before = readFile("carts.json");
    CashierCartModel huge = fullCart();
    // The name alone is as long as the cap, so with the JSON around it the file must exceed the
    // limit.
    huge.items.front().product.nameEn =
        QString(int(CartLocalService::kMaxCartsFileBytes), QLatin1Char('x'));

    EXPECT_THROW(test::await(service.saveCarts({fullCart(), huge})), CartsTooLarge);

    EXPECT_EQ(readFile("carts.json"), before);
    EXPECT_EQ(test::await(service.loadCarts()).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.file("carts.json.bad")));
    // Back within the cap, it saves.
    huge.items.front().product.nameEn = QStringLiteral("Tea");
    EXPECT_NO_THROW(test::await(service.saveCarts({fullCart(), huge})));
    EXPECT_EQ(test::await(service.loadCarts()).size(), 2);
}

TEST_F(CartFile, SaveThatRunsOutOfSpaceKeepsTheOldFile) {
    test::await(service.saveCarts({fullCart()}));
    const QByteArray before = readFile("carts.json");
    QList<CashierCartModel> many;
    for (int i = 0; i < 50; ++i) many.append(fullCart());

    // A file-size limit below the new content stands in for a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an error
    // that the service can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again without privileges. One cart plus
    // 100 bytes fits under it, fifty carts do not.
    small.rlim_cur = static_cast<rlim_t>(before.size()) + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    try {
        test::await(service.saveCarts(many));
    } catch (const std::runtime_error&) {
        failed = true;
    }
    // The limit covers the whole process, so it is lifted before the checks below; the outcome is
    // kept in failed until then.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(failed);
    EXPECT_EQ(readFile("carts.json"), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"carts.json"});
}

TEST_F(CartFile, SaveIntoAMissingFolderFails) {
    // Constructing the service on a folder that does not exist is accepted; the save is what
    // fails, even with an empty list, because the folder is not created for it.
    CartLocalService elsewhere(dir.file("missing"));
    EXPECT_THROW(test::await(elsewhere.saveCarts({})), std::runtime_error);
}

}  // namespace localtest
