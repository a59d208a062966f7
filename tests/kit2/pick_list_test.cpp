/*
 * Tests the searching pick list in single mode, where one choice is shown as the field's text, and
 * in multi mode, where choices are shown as chips. Typing starts a search in FakeSearch after a
 * pause, the answer fills the suggestions, and a pick goes through onChanged into a record of
 * calls. The helpers suggest() and pick() run that path and let the window settle. Many tests
 * check that the record stays empty, because searching, refused picks and selections set from
 * outside must not be reported.
 */
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QToolButton>

#include "app/core/widgets/drop_lists/multi_select_drop_list.h"
#include "app/core/widgets/text_fields/custom_text_form_field.h"
#include "kit2_support.h"

namespace {
using kit2::FakeSearch;
using kit2::Item;

const Item A{"a", "Alpha"};
const Item B{"b", "Beta"};
const Item C{"c", "Gamma"};

class PickList : public kit2::Kit2Test {
protected:
    // A max of 1 gives single mode and an empty one gives no limit. Without a key, items are told
    // apart by their own equality.
    CustomMultiSelectDropList<Item>* make(std::optional<int> max, std::optional<std::vector<Item>> initial = {},
                                          std::function<QVariant(const Item&)> key = {}) {
        // The list's search function points at this same object and copies its items on each call,
        // so a test may swap them after make() and the next search sees the change.
        search.items = {A, B, C};
        return put(new CustomMultiSelectDropList<Item>({.label = "Items",
                                                         .maxSelection = max,
                                                         .initialSelectedItems = initial,
                                                         .itemLabel = [](const Item& i) { return i.name; },
                                                         .onChanged =
                                                             [this](const std::vector<Item>& s) { calls.push_back(s); },
                                                         .onSearch = search.fn(),
                                                         .itemKey = key}));
    }
    // Runs a search for `text` and waits for its suggestions.
    QStringList suggest(CustomMultiSelectDropList<Item>* list, const QString& text) {
        list->lineEdit()->clear();
        kit2::typeText(list->lineEdit(), text.isEmpty() ? QString(" ") : text);
        // Clearing a field from code sends no textEdited signal. A space typed and then deleted
        // gives a real edit that ends in empty text.
        if (text.isEmpty()) QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
        // Counted after the typing and before the wait. This relies on the typing pause: a search
        // started at once would already be in the count, and the wait would look for one more.
        const int before = static_cast<int>(search.asked.size());
        EXPECT_TRUE(test::waitUntil([&] { return search.asked.size() > before; }));
        settle();
        return list->suggestionLabels();
    }
    void pick(CustomMultiSelectDropList<Item>* list, const QString& text, const QString& label) {
        const QStringList shown = suggest(list, text);
        // The row is looked up by its label, so a test does not depend on the order of the
        // results.
        list->pickSuggestion(static_cast<int>(shown.indexOf(label)));
        settle();
    }
    static QStringList chipTexts(MultiSelectDropListCore* list) {
        QStringList out;
        for (QWidget* chip : list->chipWidgets()) out.append(chip->findChild<QLabel*>()->text());
        return out;
    }

    FakeSearch search;
    std::vector<std::vector<Item>> calls;
};

TEST_F(PickList, SingleModeReplacesTheChoiceAndShowsItsLabel) {
    auto* list = make(1, std::vector<Item>{A});
    EXPECT_EQ(list->lineEdit()->text(), "Alpha");
    pick(list, "Be", "Beta");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<Item>{B});
    EXPECT_EQ(list->lineEdit()->text(), "Beta");
    EXPECT_FALSE(list->chipsArea()->isVisible());
    EXPECT_TRUE(list->chipWidgets().isEmpty());
}

TEST_F(PickList, SingleModeTypingOnlySearches) {
    auto* list = make(1, std::vector<Item>{A});
    // With all text selected, the first key replaces "Alpha". After the Backspace the field holds
    // "Ga", yet the selection must still be Alpha.
    list->lineEdit()->selectAll();
    kit2::typeText(list->lineEdit(), "Gam");
    QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(test::waitUntil([&] { return !search.asked.isEmpty(); }));
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(list->selection(), std::vector<Item>{A});
}

TEST_F(PickList, APickPastTheLimitWarnsAndKeepsTheChips) {
    auto* list = make(2, std::vector<Item>{A, B});
    suggest(list, "Gam");
    // Makes sure the field holds text before the refused pick, so that the empty field below is
    // the work of the pick. setText sends no textEdited signal.
    list->lineEdit()->setText("Gam");
    list->pickSuggestion(0);
    settle();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, ToastKind::warning);
    EXPECT_EQ(toasts[0].text, "Maximum selection reached 2");
    EXPECT_TRUE(list->lineEdit()->text().isEmpty());
    EXPECT_EQ(chipTexts(list), (QStringList{"Alpha", "Beta"}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PickList, MultiModeOffersOnlyWhatIsNotSelected) {
    auto* list = make(std::nullopt, std::vector<Item>{A});
    // All three names contain an "a"; Alpha is left out because it is already selected.
    EXPECT_EQ(suggest(list, "a"), (QStringList{"Beta", "Gamma"}));
    pick(list, "a", "Gamma");
    EXPECT_EQ(chipTexts(list), (QStringList{"Alpha", "Gamma"}));
    EXPECT_TRUE(list->lineEdit()->text().isEmpty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (std::vector<Item>{A, C}));
}

TEST_F(PickList, ItemKeyMakesTwoObjectsOneIdentity) {
    const Item a1{"a", "Alpha one"};
    const Item a2{"a", "Alpha two"};
    const auto byId = [](const Item& i) { return QVariant(i.id); };
    auto* list = make(std::nullopt, std::vector<Item>{a1}, byId);
    // Replaces the items set by make(). The offered a2 shares the key "a" with the selected a1, so
    // only Beta may appear.
    search.items = {a2, B};
    EXPECT_EQ(suggest(list, ""), QStringList{"Beta"});
    list->setInitialSelectedItems(std::vector<Item>{a1, a2});
    settle();
    EXPECT_EQ(chipTexts(list), (QStringList{"Alpha one", "Alpha two"}));
    // Both chips have the key "a", so closing one removes both, and the change is reported once
    // with an empty selection.
    QTest::mouseClick(list->chipCloseButton(0), Qt::LeftButton);
    settle();
    EXPECT_TRUE(list->chipWidgets().isEmpty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].empty());
}

TEST_F(PickList, PickingAnItemOfASelectedIdentityDoesNothing) {
    // Single mode offers every result, so the twin can be picked there.
    const Item a2{"a", "Alpha two"};
    auto* list = make(1, std::vector<Item>{A}, [](const Item& i) { return QVariant(i.id); });
    search.items = {a2};
    pick(list, "Alpha", "Alpha two");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(list->selection(), std::vector<Item>{A});
}

TEST_F(PickList, ReplacesTheSelectionOnlyForOtherIdentities) {
    auto* list = make(std::nullopt, std::vector<Item>{A, B});
    // Adds a choice that the initial items do not have. It shows below whether the selection was
    // kept or reset.
    pick(list, "Gam", "Gamma");
    calls.clear();
    // The same two identities as at the start, in another order, so the picked Gamma survives.
    list->setInitialSelectedItems(std::vector<Item>{B, A});
    settle();
    EXPECT_EQ(chipTexts(list), (QStringList{"Alpha", "Beta", "Gamma"}));
    list->setInitialSelectedItems(std::vector<Item>{C});
    // After the frame, not at once.
    EXPECT_EQ(chipTexts(list).size(), 3);
    settle();
    EXPECT_EQ(chipTexts(list), QStringList{"Gamma"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(PickList, DebouncesTypingAndDropsAStaleAnswer) {
    auto* list = make(std::nullopt);
    kit2::typeText(list->lineEdit(), "Gam");
    EXPECT_TRUE(test::waitUntil([&] { return !search.asked.isEmpty(); }));
    // Leaves time for searches that single keys might have started; the record must still hold
    // just "Gam".
    QTest::qWait(400);
    EXPECT_EQ(search.asked, QStringList{"Gam"});

    // FakeSearch takes its delay by the number of texts recorded so far. Without this clear, the
    // next call would be number 1 and get 0 ms instead of 600.
    search.asked.clear();
    search.delaysMs = {600, 0};
    list->lineEdit()->clear();
    kit2::typeText(list->lineEdit(), "a");
    EXPECT_TRUE(test::waitUntil([&] { return search.asked.size() == 1; }));
    kit2::typeText(list->lineEdit(), "l");
    EXPECT_TRUE(test::waitUntil([&] { return search.asked.size() == 2; }));
    settle();
    EXPECT_EQ(list->suggestionLabels(), QStringList{"Alpha"});
    // Outlasts the 600 ms of the first search. Its answer for "a" would list all three items, so a
    // stale answer would be plain to see.
    QTest::qWait(700);
    EXPECT_EQ(list->suggestionLabels(), QStringList{"Alpha"});
}

TEST_F(PickList, EmptyOrFailedSearchShowsTheNotFoundRow) {
    auto* list = make(std::nullopt);
    EXPECT_EQ(list->lineEdit()->placeholderText(), "Select");
    EXPECT_EQ(suggest(list, "zzz"), QStringList{"No items found"});
    // The not-found row is an ordinary list item, so it must be disabled or it could be picked.
    EXPECT_FALSE(list->suggestionsBox()->item(0)->flags() & Qt::ItemIsEnabled);
    // The search now throws, and the list must show the same row as for an empty answer.
    search.fail = true;
    EXPECT_EQ(suggest(list, "a"), QStringList{"No items found"});
    search.fail = false;
    search.items.clear();
    for (int i = 0; i < 30; ++i) search.items.push_back({QString::number(i), "Row " + QString::number(i)});
    suggest(list, "Row");
    EXPECT_LE(list->suggestionsBox()->height(), 200);
    EXPECT_EQ(list->suggestionsBox()->y(), list->outline()->mapTo(host.get(), QPoint(0, list->outline()->height() + 4)).y());

    test::await(LocaleSettings::setLocale(AppLocale::ar));
    EXPECT_EQ(suggest(list, "zzz"), QStringList{QStringLiteral("لم يتم العثور على عناصر")});
}

}  // namespace

namespace {
class PickListMouse : public kit2::Kit2Test {};

TEST_F(PickListMouse, AClickOnASuggestionPicksItAndAClickBesideClosesTheBox) {
    FakeSearch search;
    search.items = {A, B, C};
    std::vector<std::vector<Item>> calls;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* list = new CustomMultiSelectDropList<Item>({.label = "Items",
                                                      .itemLabel = [](const Item& i) { return i.name; },
                                                      .onChanged = [&](const std::vector<Item>& s) { calls.push_back(s); },
                                                      .onSearch = search.fn()});
    auto* beside = new QPushButton("Beside");
    // Placed above the list, so the suggestions that open below the field do not cover the button.
    col->addWidget(beside);
    col->addWidget(list);
    put(page);
    kit2::typeText(list->lineEdit(), "Be");
    ASSERT_TRUE(test::waitUntil([&] { return list->suggestionsBox() && list->suggestionsBox()->isVisible(); }));
    QListWidget* box = list->suggestionsBox();
    // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and not
    // to the list widget.
    tap(box->viewport(), box->visualItemRect(box->item(0)).center());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<Item>{B});
    kit2::typeText(list->lineEdit(), "a");
    ASSERT_TRUE(test::waitUntil([&] { return box->isVisible(); }));
    tap(beside);
    EXPECT_FALSE(box->isVisible());
}
}  // namespace
