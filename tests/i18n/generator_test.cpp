/*
 * Runs the string table generator as a separate process on small English and Arabic JSON tables
 * and checks its exit code, its standard error and the files it leaves. The bad tables drive one
 * parameterised test, in which each row must fail and name the offending key; two plain tests
 * cover the project's real tables and the escaping of special characters. The input files have to
 * be written before the generator starts, and its output lands in an i18n folder below the output
 * directory it is given.
 */
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "support/test_helpers.h"

namespace {

struct GeneratorRun {
    int exitCode = -1;
    QString errors;
};

GeneratorRun runGenerator(const QString& en, const QString& ar, const QString& outDir) {
    QProcess process;
    process.start(QStringLiteral(TOVAN_STRINGS_GEN), {en, ar, outDir});
    process.waitForFinished(30000);
    // A crashed process has no meaningful exit code, so it is reported as -1, which is never
    // mistaken for the 0 of a successful run.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    // ASSERT_TRUE returns from this helper only: after a failed open the calling test goes on,
    // already marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed by its destructor on return, so the text is flushed before the generator
    // reads it.
    file.write(text);
}

struct BadTable {
    const char* name;
    const char* en;
    const char* ar;
    const char* key;  // the key the message must name
};

// Duplicates are tried once in the English file and once in the Arabic one. ParameterInGroup and
// KeyNotAnIdentifier have the same entry in both files, so comparing the languages cannot find
// them: the parameter inside a group and the hyphen in the key must be refused by themselves.
const BadTable kBadTables[] = {
    {"KeyInOneFileOnly", R"({"save": "Save", "extra": "Extra"})", R"({"save": "حفظ"})", "extra"},
    {"GroupKeyInOneFileOnly", R"({"main": {"save": "Save", "open": "Open"}})", R"({"main": {"save": "حفظ"}})",
     "main.open"},
    {"DuplicateRootKey", R"({"save": "Save", "save": "Save again"})", R"({"save": "حفظ"})", "save"},
    {"DuplicateGroupKey", R"({"main": {"save": "Save"}})", R"({"main": {"save": "حفظ", "save": "حفظ"}})",
     "main.save"},
    {"EmptyValue", R"({"save": ""})", R"({"save": "حفظ"})", "save"},
    {"NotAString", R"({"save": 5})", R"({"save": "حفظ"})", "save"},
    {"ParameterNamesDiffer", R"({"progress": "${percent}%"})", R"({"progress": "${count}%"})", "progress"},
    {"ParameterInOneLanguageOnly", R"({"progress": "${percent}%"})", R"({"progress": "%"})", "progress"},
    {"MalformedParameter", R"({"progress": "${per cent}%"})", R"({"progress": "${percent}%"})", "progress"},
    {"TwoParameters", R"({"progress": "${a} ${b}"})", R"({"progress": "${a}"})", "progress"},
    {"ParameterInGroup", R"({"main": {"progress": "${percent}%"}})", R"({"main": {"progress": "${percent}%"}})",
     "main.progress"},
    {"KeyNotAnIdentifier", R"({"save-all": "Save"})", R"({"save-all": "حفظ"})", "save-all"},
};

class GeneratorRejects : public ::testing::TestWithParam<BadTable> {};

TEST_P(GeneratorRejects, NamingTheKey) {
    const BadTable& row = GetParam();
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("en.json")), row.en);
    writeFile(dir.file(QStringLiteral("ar.json")), row.ar);
    const auto run = runGenerator(dir.file(QStringLiteral("en.json")), dir.file(QStringLiteral("ar.json")),
                                  dir.file(QStringLiteral("out")));
    EXPECT_NE(run.exitCode, 0);
    // The quotes are part of the match: for the key save, a message that names only "main.save"
    // does not pass.
    EXPECT_TRUE(run.errors.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(row.key))))
        << run.errors.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("out/i18n/translations.h"))));
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(StringTableGenerator, GeneratorRejects, ::testing::ValuesIn(kBadTables),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringTableGenerator, GeneratesTheRealTablesCleanly) {
    test::TempDir dir;
    const auto run = runGenerator(QStringLiteral(TOVAN_I18N_DIR "/en.json"), QStringLiteral(TOVAN_I18N_DIR "/ar.json"),
                                  dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Even a run that succeeds must print nothing to standard error, so a mere warning fails here.
    EXPECT_TRUE(run.errors.isEmpty());
    for (const char* name : {"translations.h", "translations_lookup.cpp", "translations_en.cpp", "translations_ar.cpp"})
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("i18n/") + QString::fromLatin1(name)))) << name;
}

TEST(StringTableGenerator, EscapesQuotesBackslashesAndControlCharacters) {
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("en.json")), R"({"odd": "say \"hi\" \\ now\nnext\u0001"})");
    writeFile(dir.file(QStringLiteral("ar.json")), R"({"odd": "قل"})");
    const auto run = runGenerator(dir.file(QStringLiteral("en.json")), dir.file(QStringLiteral("ar.json")), dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QFile source(dir.file(QStringLiteral("i18n/translations_en.cpp")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The control character must come out as \001: an octal escape ends after three digits, so a
    // digit that follows it in a text stays separate.
    EXPECT_TRUE(source.readAll().contains(R"(QStringLiteral(u"say \"hi\" \\ now\nnext\001"))"));
}

}  // namespace
