/*
 * Tests the date field, the calendar picker and the invoice filter dialog with the clock fixed, so
 * that "now" is a known value. Most tests swap the picker for answer(), which records the bounds
 * it was asked with and returns nextPick at once. One test calls the real calendar directly.
 * Filter builds on the same fixture and collects what the dialog hands over, along with whether it
 * was still open at that moment. Picked days are expected as the first valid moment of the day,
 * also where the clock skips midnight.
 */
#include <QCalendarWidget>
#include <QComboBox>
#include <QToolButton>

#include "app/core/widgets/buttons/primary_button.h"
#include "app/core/widgets/choice_elements.h"
#include "app/core/widgets/date_fields/custom_date_picker_field.h"
#include "app/core/widgets/date_fields/date_picker.h"
#include "app/presentation/common/widgets/invoices_filter_dialog.h"
#include "helper/clock.h"
#include "kit2_support.h"

namespace {

// The time is not midnight, so an emitted "now" can be told from the start of a picked day.
const QDateTime kNow(QDate(2024, 3, 5), QTime(15, 7));

class KitDates : public kit2::Kit2Test {
protected:
    // The clock is fixed before any widget exists, because the field takes its first date from it
    // when shown.
    void SetUp() override {
        Kit2Test::SetUp();
        Clock::fix(kNow);
        setDatePicker([this](QDate start, QDate first, QDate last) { return answer(this, start, first, last); });
    }
    void TearDown() override {
        // The installed picker holds a pointer to this fixture, and both it and the fixed clock
        // are global, so they have to be undone before the next test.
        setDatePicker(nullptr);
        while (dialogs()->hasDialog()) dialogs()->closeTop();
        settle();
        Clock::reset();
        Kit2Test::TearDown();
    }
    // A static coroutine that takes the fixture as a parameter: parameters are copied into the
    // coroutine frame, while the captures of a lambda coroutine would live only as long as the
    // lambda.
    static QCoro::Task<std::optional<QDate>> answer(KitDates* self, QDate start, QDate first,
                                                    QDate last) {
        self->asked.push_back({start, first, last});
        co_return self->nextPick;
    }
    struct Ask {
        QDate start, first, last;
    };
    std::vector<Ask> asked;
    // The fake picker's next answer; empty stands for a picker closed without a choice. It stays
    // in force until changed, so set it before each tap.
    std::optional<QDate> nextPick;
    std::vector<QDateTime> emitted;
};

TEST_F(KitDates, TheFieldEmitsNowOnceAfterItIsShown) {
    auto* field = new CustomDatePickerField({.label = "Date", .onDateSelected = [this](const QDateTime& d) {
                                                 emitted.push_back(d);
                                             }});
    // Building the field must not call back; the one emission comes once put() has shown it.
    EXPECT_TRUE(emitted.empty());
    put(field);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0], kNow);
    EXPECT_EQ(field->dateLabel()->text(), "5 March 2024");
    EXPECT_EQ(field->box()->height(), 50);
}

TEST_F(KitDates, APickEmitsTheDaysStartAndTheLastDateBoundsThePicker) {
    CustomDatePickerFieldParams p{.label = "Date",
                                  .onDateSelected = [this](const QDateTime& d) { emitted.push_back(d); },
                                  .lastDate = kNow};
    auto* field = put(new CustomDatePickerField(p));
    // This day lies after lastDate. The fake ignores the bounds, and the field passes on what the
    // picker returns without checking it again.
    nextPick = QDate(2024, 3, 10);
    tap(field->box());
    ASSERT_EQ(asked.size(), 1u);
    // With no initial date the picker starts on the current day, and its upper bound is the day of
    // lastDate.
    EXPECT_EQ(asked[0].start, QDate(2024, 3, 5));
    EXPECT_EQ(asked[0].first, QDate(1900, 1, 1));
    EXPECT_EQ(asked[0].last, QDate(2024, 3, 5));
    // The first entry is the emission on show, so the pick is the second.
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_EQ(emitted[1], QDate(2024, 3, 10).startOfDay());
    // A dismissed picker adds no emission, so the count stays at 2.
    nextPick.reset();
    tap(field->box());
    EXPECT_EQ(emitted.size(), 2u);
}

// Africa/Cairo, 25 April 2025: the clock jumps from 00:00 to 01:00, so the
// picked day starts at 01:00.
TEST_F(KitDates, APickedDayWithoutMidnightIsValid) {
    test::ScopedLocalZone cairo("Africa/Cairo");
    // A precondition: if the machine's zone data lacks this jump, the day starts at 00:00 and the
    // checks below would fail for the wrong reason.
    ASSERT_FALSE(QDateTime(QDate(2025, 4, 25), QTime(0, 0), Qt::LocalTime).isValid());
    auto* field = put(new CustomDatePickerField(
        {.label = "Date", .onDateSelected = [this](const QDateTime& d) { emitted.push_back(d); }}));
    nextPick = QDate(2025, 4, 25);
    tap(field->box());
    ASSERT_EQ(emitted.size(), 2u);
    ASSERT_TRUE(emitted[1].isValid());
    EXPECT_EQ(emitted[1].date(), QDate(2025, 4, 25));
    EXPECT_EQ(emitted[1].time(), QTime(1, 0));
    EXPECT_EQ(field->dateLabel()->text(), "25 April 2025");
}

TEST_F(KitDates, OnlyADifferentInitialDateEmits) {
    const QDateTime first(QDate(2024, 1, 1), QTime(9, 0));
    CustomDatePickerFieldParams p{.label = "Date",
                                  .onDateSelected = [this](const QDateTime& d) { emitted.push_back(d); },
                                  .initialDate = first};
    auto* field = put(new CustomDatePickerField(p));
    // The same initial date given again is silent, so a parent may redraw freely without setting
    // off its own callback.
    field->setParams(p);
    EXPECT_EQ(emitted, std::vector<QDateTime>{first});
    p.initialDate = first.addDays(1);
    field->setParams(p);
    // An initial date is emitted with its time, here 09:00, and not cut to the day's start as a
    // pick is.
    EXPECT_EQ(emitted.back(), first.addDays(1));
    EXPECT_EQ(emitted.size(), 2u);
}

TEST_F(KitDates, DateTextsFollowTheLanguage) {
    // No callback is given, so showing the field must work without one.
    auto* field = put(new CustomDatePickerField({.label = "Date", .onDateSelected = {}}));
    EXPECT_EQ(field->dateLabel()->text(), "5 March 2024");
    test::await(LocaleSettings::setLocale(AppLocale::ar));
    settle();
    // Only the month name changes; the digits stay Western.
    EXPECT_EQ(field->dateLabel()->text(), QStringLiteral("5 مارس 2024"));
}

TEST_F(KitDates, TheRealCalendarStopsAtTheLastDateAndPicksADay) {
    // The start lies after the last allowed day and is pulled back to 5 March 2024. The task is
    // kept and not awaited yet, since it ends only when a day is clicked or the dialog is
    // dismissed.
    auto task = showCalendarPicker(QDate(2030, 1, 1), firstPickableDate(), Clock::now().date());
    settle();
    auto* calendar = dialogs()->topPanel()->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->maximumDate(), QDate(2024, 3, 5));
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    // Emitting the signal stands in for a click on a day cell, whose position depends on style and
    // locale.
    emit calendar->clicked(QDate(2024, 3, 1));
    EXPECT_EQ(test::await(std::move(task)), QDate(2024, 3, 1));

    auto dismissed = showCalendarPicker(QDate(2024, 3, 1), firstPickableDate(), lastPickableDate());
    settle();
    QTest::keyClick(dialogs(), Qt::Key_Escape);
    EXPECT_EQ(test::await(std::move(dismissed)), std::nullopt);
}

class Filter : public KitDates {
protected:
    // Overwrites the caller's branches and onApply but keeps other parameters, such as a
    // preselected branch.
    InvoicesFilterDialog* open(InvoicesFilterDialogParams p = {}) {
        p.branches = {BranchModel{.id = 1, .name = "North"}, BranchModel{.id = 2, .name = "South"}};
        p.onApply = [this](std::optional<qint64> b, std::optional<QDateTime> f, std::optional<QDateTime> t) {
            // Asks hasDialog() during the callback, because that is the only moment that shows
            // whether closing or handing over came first.
            applied.push_back({b, f, t, dialogs()->hasDialog()});
        };
        pending = InvoicesFilterDialog::show(std::move(p));
        settle();
        return dialogs()->topPanel()->findChild<InvoicesFilterDialog*>();
    }
    void pickInto(FilterDateBox* box, QDate day) {
        // The tap makes the picker answer from nextPick, so the day must be set first.
        nextPick = day;
        tap(box->box(), QPoint(20, 20));
    }
    struct Applied {
        std::optional<qint64> branch;
        std::optional<QDateTime> from, to;
        bool dialogOpen;
    };
    std::vector<Applied> applied;
    // Keeps the dialog's coroutine beyond open(). Opening again replaces it.
    std::optional<QCoro::Task<std::optional<QVariant>>> pending;
};

TEST_F(Filter, AStartAfterTheEndIsRefused) {
    auto* d = open();
    pickInto(d->fromBox(), QDate(2024, 3, 10));
    pickInto(d->toBox(), QDate(2024, 3, 5));
    tap(d->applyButton());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, "Start date must be before end date");
    // A refused filter leaves the dialog open for correction and does not run the callback.
    EXPECT_TRUE(dialogs()->hasDialog());
    EXPECT_TRUE(applied.empty());
}

TEST_F(Filter, ApplyClosesFirstThenHandsOverTheFilter) {
    auto* d = open();
    // pick() takes a position, not an id: entry 1 is South, whose id is 2.
    d->branchList()->pick(1);
    pickInto(d->fromBox(), QDate(2024, 3, 5));
    // The same day at both ends is accepted. The end is handed over as that day's start too, so it
    // does not itself cover the hours of the day.
    pickInto(d->toBox(), QDate(2024, 3, 5));
    tap(d->applyButton());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].branch, 2);
    EXPECT_EQ(applied[0].from, QDate(2024, 3, 5).startOfDay());
    EXPECT_EQ(applied[0].to, QDate(2024, 3, 5).startOfDay());
    EXPECT_FALSE(applied[0].dialogOpen);
    // Lets the coroutine finish before the fixture goes away; a task can only be moved, not
    // copied.
    test::await(std::move(*pending));
}

TEST_F(Filter, ADayWithoutMidnightIsHandedOverValid) {
    test::ScopedLocalZone cairo("Africa/Cairo");
    auto* d = open();
    pickInto(d->fromBox(), QDate(2025, 4, 25));
    pickInto(d->toBox(), QDate(2025, 4, 25));
    EXPECT_EQ(d->fromBox()->valueLabel()->text(), "25 April 2025");
    tap(d->applyButton());
    ASSERT_EQ(applied.size(), 1u);
    // Both ends fell on the day without midnight, so both must be 01:00 and not an invalid 00:00.
    for (const auto& end : {applied[0].from, applied[0].to}) {
        ASSERT_TRUE(end && end->isValid());
        EXPECT_EQ(end->date(), QDate(2025, 4, 25));
        EXPECT_EQ(end->time(), QTime(1, 0));
    }
    test::await(std::move(*pending));
}

TEST_F(Filter, OneEndAloneIsAccepted) {
    // The branch comes from the parameter alone, without a pick. The order check needs both ends,
    // so a missing start passes and stays empty.
    auto* d = open({.selectedBranchId = 1});
    pickInto(d->toBox(), QDate(2024, 3, 5));
    tap(d->applyButton());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].branch, 1);
    EXPECT_EQ(applied[0].from, std::nullopt);
    EXPECT_EQ(applied[0].to, QDate(2024, 3, 5).startOfDay());
}

TEST_F(Filter, ResetHandsOverNothingThenCloses) {
    auto* d = open();
    tap(d->resetButton());
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].branch, std::nullopt);
    EXPECT_EQ(applied[0].from, std::nullopt);
    EXPECT_EQ(applied[0].to, std::nullopt);
    // The reverse of apply: reset calls back while the dialog is still open and closes it
    // afterwards.
    EXPECT_TRUE(applied[0].dialogOpen);
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(Filter, CloseChangesNothing) {
    auto* d = open();
    // Choices live in the dialog until apply, so closing discards them.
    d->branchList()->pick(0);
    pickInto(d->fromBox(), QDate(2024, 3, 1));
    tap(d->closeButton());
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(dialogs()->hasDialog());
}

TEST_F(Filter, DateBoxesAndWidth) {
    auto* d = open();
    EXPECT_EQ(dialogs()->topPanel()->width(), 420);
    EXPECT_EQ(d->fromBox()->valueLabel()->text(), "Select date");
    EXPECT_TRUE(d->fromBox()->calendarIcon()->isVisible());
    EXPECT_FALSE(d->fromBox()->clearButton()->isVisible());
    EXPECT_EQ(d->branchList()->combo()->placeholderText(), "All branches");
    pickInto(d->fromBox(), QDate(2024, 3, 5));
    EXPECT_EQ(d->fromBox()->valueLabel()->text(), "5 March 2024");
    EXPECT_TRUE(d->fromBox()->clearButton()->isVisible());
    // Clearing brings back the hint text, as if no day had been picked.
    tap(d->fromBox()->clearButton());
    EXPECT_EQ(d->fromBox()->valueLabel()->text(), "Select date");
    // The old dialog must go before the resize, so that the width read below belongs to one opened
    // in the narrow window: 360 of 400 pixels.
    dialogs()->closeTop();
    resizeWindow({400, 800});
    open();
    EXPECT_EQ(dialogs()->topPanel()->width(), 360);
}

}  // namespace
