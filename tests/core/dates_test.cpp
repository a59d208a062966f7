/*
 * Checks how dates are written and read, and how typed digits are turned into ASCII ones. The date
 * tests cover the long display form in both languages, the ISO text and its way back to local
 * time, and the upload date, with one test for a day that has no midnight. The digit tests use the
 * input filter inside a line edit, call its `validate` directly, and try the separate
 * `decimalCharactersOnly`.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "helper/dates.h"
#include "helper/english_digits_validator.h"
#include "support/test_helpers.h"

namespace {

// 15:07 makes the display turn the hour into 3 and choose the afternoon word.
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
    // Zero milliseconds are still written, as `.000`, and single digits are padded.
    EXPECT_EQ(toIsoString(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::LocalTime)),
              "2025-01-02T03:04:05.000");
}

TEST(Dates, IsoReadsCommonForms) {
    auto micro = parseIsoDateTime(QStringLiteral("2025-03-05 23:59:00.123456"));
    ASSERT_TRUE(micro);
    // A space may stand in for the `T`, and the digits beyond milliseconds are lost, since QTime
    // does not hold them.
    EXPECT_EQ(micro->time(), QTime(23, 59, 0, 123));

    // The same instant, turned into local time (these tests run in more than one zone).
    auto utc = parseIsoDateTime(QStringLiteral("2025-03-05T23:59:00Z"));
    ASSERT_TRUE(utc);
    // QDateTime compares instants, so this holds in whichever zone the test runs; that the result
    // is local time is checked apart.
    EXPECT_EQ(*utc, QDateTime(QDate(2025, 3, 5), QTime(23, 59), Qt::UTC));
    EXPECT_EQ(utc->timeSpec(), Qt::LocalTime);

    auto offset = parseIsoDateTime(QStringLiteral("2025-03-05T23:59:00+03:00"));
    ASSERT_TRUE(offset);
    // 23:59 at three hours ahead of UTC is 20:59 UTC.
    EXPECT_EQ(*offset, QDateTime(QDate(2025, 3, 5), QTime(20, 59), Qt::UTC));
    EXPECT_EQ(offset->timeSpec(), Qt::LocalTime);

    EXPECT_FALSE(parseIsoDateTime(QStringLiteral("yesterday")));
    // A day that does not exist is refused, not carried over into March.
    EXPECT_FALSE(parseIsoDateTime(QStringLiteral("2025-02-30T00:00:00")));
}

TEST(Dates, UploadDate) {
    // One minute before midnight shows that the local day is used: in a zone behind UTC, a
    // conversion to UTC would give the next day.
    EXPECT_EQ(toUploadDate(QDateTime(QDate(2025, 3, 5), QTime(23, 59), Qt::LocalTime)), "2025-03-05");
}

// Africa/Cairo, 25 April 2025: the clock jumps from 00:00 to 01:00.
TEST(Dates, DayWithoutMidnight) {
    test::ScopedLocalZone cairo("Africa/Cairo");
    const QDate jump(2025, 4, 25);
    const QDateTime handMade(jump, QTime(0, 0), Qt::LocalTime);
    // Without this check the test would prove nothing if the zone had not taken effect, as
    // midnight would then be valid.
    ASSERT_FALSE(handMade.isValid()) << "the zone did not switch";
    // The first moment of that day that exists is 01:00.
    EXPECT_EQ(jump.startOfDay().time(), QTime(1, 0, 0, 0));
    EXPECT_EQ(jump.endOfDay().time(), QTime(23, 59, 59, 999));

    // Texts of the skipped hour name a real instant, moved on by the jump.
    const struct {
        const char* text;
        QTime expected;
    } cases[] = {{"2025-04-25", QTime(1, 0)},
                 {"2025-04-25T00:00:00.000", QTime(1, 0)},
                 {"2025-04-25 00:30:15", QTime(1, 30, 15)},
                 {"2025-04-25T01:00:00", QTime(1, 0)},
                 {"2025-04-24T23:59:59.999", QTime(23, 59, 59, 999)}};
    // 00:30:15 lies in the skipped hour and becomes 01:30:15, whereas 01:00:00 exists and stays,
    // as does the last millisecond of the day before.
    for (const auto& c : cases) {
        const auto parsed = parseIsoDateTime(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_TRUE(parsed->isValid()) << c.text;
        // The first ten characters are the date; moving the time on must not change the day.
        EXPECT_EQ(parsed->date(),
                  QDate::fromString(QString::fromLatin1(c.text).left(10), Qt::ISODate))
            << c.text;
        EXPECT_EQ(parsed->time(), c.expected) << c.text;
    }
    // A hand-made midnight of that day still names it.
    EXPECT_EQ(toUploadDate(handMade), "2025-04-25");
    EXPECT_EQ(toUploadDate(jump.startOfDay()), "2025-04-25");
    // A default QDateTime has no date and gives an empty text. `handMade` is invalid too but has a
    // date, so isValid() alone cannot decide this.
    EXPECT_EQ(toUploadDate(QDateTime()), "");
}

TEST(DigitFilter, TypingArabicDigits) {
    QLineEdit edit;
    EnglishDigitsInputFormatter filter;
    // The line edit asks the filter at each key, and the filter rewrites the text in place.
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
    // The cursor stood at 3, after the Arabic digit; because the text was changed, it moves to the
    // end.
    EXPECT_EQ(pos, 5);
    QString persian = QStringLiteral("۱۲");
    filter.validate(persian, pos);
    // Persian digits have code points of their own, apart from the Arabic ones, and the filter
    // leaves them alone.
    EXPECT_EQ(persian, QStringLiteral("۱۲"));
}

TEST(DigitFilter, DecimalCharactersOnlyDropsTheRestAndKeepsTheCursor) {
    const auto [text, cursor] = decimalCharactersOnly(QStringLiteral("1a٢.5x"), 4);
    EXPECT_EQ(text, "12.5");
    // Of the four characters before the cursor the `a` is dropped, so the cursor moves from 4 to 3
    // and stays behind the point.
    EXPECT_EQ(cursor, 3);
    // The minus sign and the comma are dropped, so the comma does not act as a decimal point: the
    // result is 30, not 3.0.
    EXPECT_EQ(decimalCharactersOnly(QStringLiteral("-3,0"), 4).first, "30");
}

}  // namespace
