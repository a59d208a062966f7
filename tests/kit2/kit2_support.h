#pragma once

#include <QCoroTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <vector>

#include "app/core/widgets/toast_layer.h"
#include "kit/kit_test_support.h"

namespace kit2 {

// The kit fixture with toasts recorded: the window's toast layer installs its
// own sink when it is built, so the recorder goes in after it.
class Kit2Test : public kit::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        setToastSink([this](ToastKind k, const QString& s) { toasts.push_back({k, s}); });
    }
    // The text and colour of the snack bar shown, if any.
    QString snackText() const {
        QWidget* bar = host->toasts()->current();
        if (!bar) return {};
        QStringList texts;
        for (QLabel* l : bar->findChildren<QLabel*>()) texts.append(l->text());
        return texts.join(QLatin1Char(' ')).trimmed();
    }
};

struct Item {
    QString id;
    QString name;
    bool operator==(const Item&) const = default;
};

// A search over a fixed list, recording each text it was asked for; a delay
// per call makes answers arrive out of order.
struct FakeSearch {
    std::vector<Item> items;
    QStringList asked;
    QList<int> delaysMs;
    bool fail = false;

    std::function<QCoro::Task<std::vector<Item>>(QString)> fn() {
        return [this](QString q) { return run(this, std::move(q)); };
    }
    static QCoro::Task<std::vector<Item>> run(FakeSearch* self, QString q) {
        const int call = static_cast<int>(self->asked.size());
        self->asked.append(q);
        const int delay = call < self->delaysMs.size() ? self->delaysMs[call] : 0;
        const std::vector<Item> all = self->items;
        const bool fail = self->fail;
        if (delay > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(delay);
            co_await timer;
        }
        if (fail) throw std::runtime_error("search down");
        std::vector<Item> out;
        for (const Item& i : all)
            if (i.name.contains(q, Qt::CaseInsensitive)) out.push_back(i);
        co_return out;
    }
};

// Types into the field as a user would (each key an edit).
inline void typeText(QLineEdit* line, const QString& text) {
    line->setFocus();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(line, text);
        return;
    }
    // QTest types ASCII only; an input method commits other scripts whole.
    line->insert(text);
    emit line->textEdited(line->text());
}

}  // namespace kit2
