// The database open on damaged files: random bytes and random pages, a real
// file cut short or with its header overwritten, and version numbers of every
// kind. The open
// either succeeds or fails with DatabaseError; a file refused for its version
// is left exactly as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "app/data/database/app_database.h"
#include "app/data/database/database_check.h"
#include "fuzz.h"
#include "support/test_helpers.h"

namespace {

// The file's layout: a 100-byte header (the version at byte 60, big-endian)
// at the start of the first page; the engine's default page size.
constexpr qsizetype kHeaderSize = 100;
constexpr qsizetype kVersionOffset = 60;
constexpr qsizetype kPageSize = 4096;

QByteArray databaseOpenTestReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A real file of the current version with a few rows, made once.
const QByteArray& realFile() {
    static const QByteArray bytes = [] {
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("app_database.db"));
        {
            auto db = test::await(AppDatabase::openAt(path));
            test::await(
                db->execute("INSERT INTO brands (id, name_ar, name_en) VALUES (1, 'أ', 'A')"));
            test::await(db->execute(
                "INSERT INTO product_variables (id, product_id, branch_id, name_ar, name_en) "
                "VALUES (1, 1, 1, 'a', 'b')"));
        }
        return databaseOpenTestReadAll(path);
    }();
    return bytes;
}

QByteArray withVersion(QByteArray bytes, qint32 version) {
    qToBigEndian(version, bytes.data() + kVersionOffset);
    return bytes;
}

// One folder per target; every iteration starts from its bytes alone, with no
// journal left by the one before.
class DamagedFile {
public:
    QString path() const { return dir_.file(QStringLiteral("app_database.db")); }

    // Writes the bytes as the program's file and opens it. Gives the open's
    // DatabaseError text, or nothing when it opened; any other failure
    // escapes to fuzz::run.
    std::optional<std::string> open(const QByteArray& bytes) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path() + suffix);
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        try {
            test::await(AppDatabase::openAt(path()));
            return std::nullopt;
        } catch (const DatabaseError& e) {
            return std::string(e.what());
        }
    }

    // A refusal for the version comes before any write: the file is as it
    // was and no journal holds anything.
    void expectUntouchedWhenRefused(const std::optional<std::string>& error,
                                    const QByteArray& bytes, const std::string& where) {
        if (!error || error->rfind("Unsupported database version: ", 0) != 0) return;
        EXPECT_EQ(databaseOpenTestReadAll(path()), bytes) << where;
        for (const char* suffix : {"-journal", "-wal"})
            EXPECT_EQ(QFileInfo(path() + suffix).size(), 0) << where << " " << suffix;
    }

private:
    test::TempDir dir_;
};

}  // namespace

TEST(DatabaseOpen, RandomBytesAndPagesOpenOrFailTyped) {
    DamagedFile target;
    const std::uint64_t seed = 11;
    ASSERT_EQ(qFromBigEndian<quint16>(realFile().constData() + 16), kPageSize);
    fuzz::run("random bytes", seed, 90, [&](fuzz::Gen& gen, int i) {
        QByteArray bytes;
        switch (gen.range(0, 2)) {
            case 0: bytes = gen.bytes(8192); break;
            // A real header, so the engine reads on into the random pages.
            case 1: bytes = realFile().left(kHeaderSize) + gen.bytes(3 * kPageSize); break;
            // A real file with one page, the first included, made random.
            default: {
                bytes = realFile();
                const qsizetype page = gen.range(0, bytes.size() / kPageSize - 1);
                const qsizetype from = page * kPageSize + (page == 0 ? kHeaderSize : 0);
                for (qsizetype at = from; at < (page + 1) * kPageSize; ++at)
                    bytes[at] = char(gen.range(0, 255));
            }
        }
        const auto error = target.open(bytes);
        target.expectUntouchedWhenRefused(error, bytes, fuzz::where("random bytes", seed, i));
    });
}

TEST(DatabaseOpen, ARealFileCutShortOpensOrFailsTyped) {
    DamagedFile target;
    const std::uint64_t seed = 12;
    const QByteArray& whole = realFile();
    fuzz::run("truncated", seed, 80, [&](fuzz::Gen& gen, int i) {
        // Page edges and their neighbours are the interesting cuts.
        const qsizetype cut =
            gen.chance(30) ? kPageSize * gen.range(0, whole.size() / kPageSize) + gen.range(-1, 1)
                           : gen.range(0, whole.size() - 1);
        const QByteArray bytes = whole.left(std::clamp<qsizetype>(cut, 0, whole.size() - 1));
        const auto error = target.open(bytes);
        target.expectUntouchedWhenRefused(error, bytes, fuzz::where("truncated", seed, i));
    });
}

TEST(DatabaseOpen, AnOverwrittenHeaderOpensOrFailsTyped) {
    DamagedFile target;
    const std::uint64_t seed = 13;
    fuzz::run("header", seed, 80, [&](fuzz::Gen& gen, int i) {
        QByteArray bytes = realFile();
        const auto changes = gen.range(1, 8);
        for (std::int64_t c = 0; c < changes; ++c)
            bytes[qsizetype(gen.range(0, kHeaderSize - 1))] = char(gen.range(0, 255));
        const auto error = target.open(bytes);
        target.expectUntouchedWhenRefused(error, bytes, fuzz::where("header", seed, i));
    });
}

TEST(DatabaseOpen, AVersionThisProgramDoesNotWriteIsRefused) {
    DamagedFile target;
    const std::uint64_t seed = 14;
    constexpr auto lowest = std::numeric_limits<qint32>::min();
    constexpr auto highest = std::numeric_limits<qint32>::max();
    fuzz::run("user_version", seed, 120, [&](fuzz::Gen& gen, int i) {
        qint32 version = 0;
        switch (gen.range(0, 3)) {
            case 0: version = qint32(gen.range(lowest, -1)); break;
            case 1: version = qint32(gen.range(AppDatabase::kVersion + 1, highest)); break;
            case 2: version = qint32(gen.range(0, AppDatabase::kVersion)); break;
            default:
                version = gen.pick(std::vector<qint32>{lowest, -1, 0, AppDatabase::kVersion,
                                                       AppDatabase::kVersion + 1, highest});
        }
        const std::string where =
            fuzz::where("user_version", seed, i) + ", version " + std::to_string(version);
        const QByteArray bytes = withVersion(realFile(), version);
        const auto error = target.open(bytes);
        if (version < 0 || version > AppDatabase::kVersion) {
            ASSERT_TRUE(error) << where << ": the open succeeded";
            EXPECT_EQ(*error, "Unsupported database version: " + std::to_string(version)) << where;
            target.expectUntouchedWhenRefused(error, bytes, where);
        }
        // The versions below are steps over tables already in today's layout:
        // they may pass or fail, but only as an engine error.
    });
}

// The damage check reads every page the open may never reach: each damaged
// copy gets a report of one of its kinds (a damage with the engine's words),
// nothing escapes, and the check writes no byte of the file.
TEST(DatabaseCheckFuzz, DamagedPagesGetAReportAndKeepTheirBytes) {
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("app_database.db"));
    const std::uint64_t seed = 15;
    const QByteArray& whole = realFile();
    fuzz::run("check", seed, 120, [&](fuzz::Gen& gen, int i) {
        const std::string where = fuzz::where("check", seed, i);
        QByteArray bytes = whole;
        if (gen.chance(20)) {
            bytes = bytes.left(gen.range(0, bytes.size() - 1));
        } else {
            const auto pages = gen.range(1, 3);
            for (std::int64_t p = 0; p < pages; ++p) {
                const qsizetype page = gen.range(0, bytes.size() / kPageSize - 1);
                const qsizetype from = page * kPageSize + (page == 0 ? kHeaderSize : 0);
                const qsizetype length = gen.chance(50) ? gen.range(1, 16) : kPageSize;
                const qsizetype start = gen.range(from, (page + 1) * kPageSize - 1);
                for (qsizetype at = start; at < std::min(start + length, (page + 1) * kPageSize); ++at)
                    bytes[at] = char(gen.range(0, 255));
            }
        }
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(path + suffix);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << where;
        file.write(bytes);
        file.close();

        const DatabaseCheckReport report = DatabaseCheck::runNow(path);

        if (report.outcome != DatabaseCheckReport::Outcome::whole)
            EXPECT_FALSE(report.details.isEmpty()) << where;
        EXPECT_LE(report.details.size(), DatabaseCheck::kMaxProblems) << where;
        EXPECT_EQ(databaseOpenTestReadAll(path), bytes) << where;
    });
}
