#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "helper/dates.h"
#include "helper/english_digits_validator.h"

namespace {

const QDateTime kMarch5(QDate(2025, 3, 5), QTime(15, 7), Qt::LocalTime);

TEST(Dates, MainFormatEnglish) {
    EXPECT_EQ(toMainFormat(kMarch5, AppLocale::en), "5 March 2025 - 3:07 PM");
    EXPECT_EQ(formatDateTime(kMarch5, AppLocale::en), "5 March 2025 - 3:07 PM");
}

TEST(Dates, MainFormatArabicUsesAsciiDigitsAndWholeWords) {
    const QString text = toMainFormat(kMarch5, AppLocale::ar);
    EXPECT_TRUE(text.contains(QStringLiteral("مارس"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("5 مارس 2025 - 3:07"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("مساءً"))) << text.toStdString();
    const QDateTime morning(QDate(2025, 3, 5), QTime(9, 5), Qt::LocalTime);
    EXPECT_TRUE(toMainFormat(morning, AppLocale::ar).endsWith(QStringLiteral("صباحًا")));
    // formatTime keeps the one-letter day period.
    EXPECT_TRUE(formatTime(kMarch5, AppLocale::ar).endsWith(QStringLiteral("م")));
}

TEST(Dates, IsoRoundTripsToTheMillisecond) {
    const QDateTime t(QDate(2025, 3, 5), QTime(23, 59, 0, 123), Qt::LocalTime);
    EXPECT_EQ(toIsoString(t), "2025-03-05T23:59:00.123");
    EXPECT_EQ(parseIsoDateTime(toIsoString(t)), t);
    EXPECT_EQ(toIsoString(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::LocalTime)),
              "2025-01-02T03:04:05.000");
}

TEST(Dates, IsoReadsCommonForms) {
    auto micro = parseIsoDateTime(QStringLiteral("2025-03-05 23:59:00.123456"));
    ASSERT_TRUE(micro);
    EXPECT_EQ(micro->time(), QTime(23, 59, 0, 123));

    // Tests run in Asia/Riyadh (UTC+3).
    auto utc = parseIsoDateTime(QStringLiteral("2025-03-05T23:59:00Z"));
    ASSERT_TRUE(utc);
    EXPECT_EQ(*utc, QDateTime(QDate(2025, 3, 6), QTime(2, 59), Qt::LocalTime));

    auto offset = parseIsoDateTime(QStringLiteral("2025-03-05T23:59:00+03:00"));
    ASSERT_TRUE(offset);
    EXPECT_EQ(*offset, QDateTime(QDate(2025, 3, 5), QTime(23, 59), Qt::LocalTime));

    EXPECT_FALSE(parseIsoDateTime(QStringLiteral("yesterday")));
    EXPECT_FALSE(parseIsoDateTime(QStringLiteral("2025-02-30T00:00:00")));
}

TEST(Dates, UploadDate) {
    EXPECT_EQ(toUploadDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59), Qt::LocalTime)), "2025-03-05");
}

TEST(DigitFilter, TypingArabicDigits) {
    QLineEdit edit;
    EnglishDigitsInputFormatter filter;
    edit.setValidator(&filter);
    edit.show();
    // keyClicks only knows ASCII keys; send the typed text as a keyboard would.
    for (QChar c : QStringLiteral("١٢٣"))
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    EXPECT_EQ(edit.text(), "123");
    EXPECT_EQ(edit.cursorPosition(), 3);
}

TEST(DigitFilter, PasteMovesCursorToEndAndKeepsPersianDigits) {
    EnglishDigitsInputFormatter filter;
    QString text = QStringLiteral("12٤34");
    int pos = 3;
    EXPECT_EQ(filter.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, "12434");
    EXPECT_EQ(pos, 5);
    QString persian = QStringLiteral("۱۲");
    filter.validate(persian, pos);
    EXPECT_EQ(persian, QStringLiteral("۱۲"));
}

}  // namespace
