#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/i18n/locale_settings.h"
#include "app/core/utils/cubit.h"
#include "app/core/utils/provider.h"
#include "app/core/utils/toasts.h"
#include "app/core/widgets/buttons/primary_button.h"
#include "app/presentation/main/ui/open_screen.h"
#include "app/presentation/returns_common/controller/return_cubit_base.h"
#include "app/presentation/returns_common/screens/return_invoice_body.h"
#include "app/presentation/returns_common/screens/return_processing_parts.h"
#include "app/presentation/returns_common/screens/return_screen_frame.h"
#include "app/service_registry.h"
#include "helper/async.h"
#include "helper/text_forms.h"

// The screens of a return feature over its controller: they share it (the
// one handed in, else the registered one), offer it to their children, close
// it when they go and rebuild their body when it changes shape.
template <typename Controller>
class ReturnScreenOf : public ReturnScreenFrame {
public:
    ~ReturnScreenOf() override { controller_->close(); }
    const std::shared_ptr<Controller>& controller() const { return controller_; }

protected:
    ReturnScreenOf(std::shared_ptr<Controller> controller, QWidget* parent)
        : ReturnScreenFrame(parent),
          controller_(controller ? std::move(controller) : ::find<Controller>()) {
        provide<Controller>(this, controller_);
        connect(controller_.get(), &Cubit::changed, this, &ReturnScreenOf::onChanged);
    }
    QString shape() const override { return returnDataShape(*controller_); }

    // Names the screen, builds its body, then runs the controller task
    // `task` makes (logged as "<name>.<step>" should it fail).
    template <typename MakeTask>
    void start(const QString& name, MakeTask task, const char* step) {
        setObjectName(name);
        rebuild();
        detach(keepingAlive(controller_, task()), name + u'.' + QLatin1String(step));
    }

    std::shared_ptr<Controller> controller_;
};

// The first screen of a return: the document's lines with what remains
// returnable and the choice of a full or a partial return.
template <typename Controller, typename Document>
class ReturnInvoiceScreenOf : public ReturnScreenOf<Controller> {
public:
    const Document& document() const { return document_; }
    PrimaryButton* fullButton() const { return full_; }
    PrimaryButton* partialButton() const { return partial_; }

protected:
    ReturnInvoiceScreenOf(Document document, std::shared_ptr<Controller> controller,
                          QWidget* parent)
        : ReturnScreenOf<Controller>(std::move(controller), parent),
          document_(std::move(document)) {}

    // Names the screen, builds its body and has the controller take the
    // document's lines, none of them returned yet.
    void startOnDocument(const QString& name) {
        this->start(
            name, [this] { return this->controller_->initialize(document_, false); }, "initialize");
    }

    // A body named `name` as `params` describe it; its two buttons are kept
    // and, when asked for, all it made handed back in `made`.
    QWidget* invoiceBody(const QString& name, const ReturnInvoiceBodyParams& params,
                         ReturnInvoiceBody* made = nullptr) {
        QVBoxLayout* col;
        QWidget* body = returnScreenBody(name, &col);
        const ReturnInvoiceBody parts = addReturnInvoiceBody(col, this->isMobileLayout(), params);
        full_ = parts.full;
        partial_ = parts.partial;
        if (made) *made = parts;
        return body;
    }

    // The box of `lines` as the cards `card` makes.
    template <typename Line, typename MakeCard>
    QWidget* returnableItems(const QList<Line>& lines, MakeCard card) const {
        QLayout* layout;
        QWidget* inner = returnableItemsBox(this->isMobileLayout(), &layout);
        for (const Line& line : lines)
            layout->addWidget(card(this->controller_, line, this->isMobileLayout()));
        return inner;
    }

    // A gate the return quantities open only past, such as an open session.
    using OpenGate = QCoro::Task<bool> (*)();

    // The body's number, date and full / partial buttons: a button opens the
    // return quantities, Screen in the desktop shell or Route on a page,
    // once `gate` (when given) lets it.
    template <typename Screen, typename Route>
    ReturnInvoiceBodyParams bodyParams(QString code, QString date, OpenGate gate = nullptr) {
        ReturnInvoiceBodyParams params;
        params.code = std::move(code);
        params.date = std::move(date);
        QPointer<ReturnInvoiceScreenOf> self(this);
        const QString source = this->objectName() + QStringLiteral(".open");
        params.open = [self, gate, source](bool full) {
            if (self) detach(openProcessing<Screen, Route>(self, full, gate), source);
        };
        return params;
    }

    // Once they close with a stored return the lines start again as a
    // partial return, with what now remains.
    template <typename Screen, typename Route>
    static QCoro::Task<> openProcessing(QPointer<ReturnInvoiceScreenOf> self, bool full,
                                        OpenGate gate) {
        if (gate) {
            const bool open = co_await gate();
            if (!open || !self) co_return;
        }
        if (!self) co_return;
        const Document document = self->document_;
        std::shared_ptr<Controller> controller = self->controller_;
        auto pushed = openScreen(self, !self->isMobileLayout(),
                                 std::make_shared<Screen>(document, full), Route(document, full));
        const std::optional<QVariant> result = co_await std::move(pushed);
        if (!self || !result || !result->toBool()) co_return;
        co_await keepingAlive(controller, controller->initialize(document, false));
    }

    const Document document_;
    QPointer<PrimaryButton> full_;
    QPointer<PrimaryButton> partial_;
};

// The return quantities of each line, the running total and the save.
template <typename Controller, typename Document>
class ReturnProcessingScreenOf : public ReturnScreenOf<Controller> {
public:
    const Document& document() const { return document_; }
    bool isFullyReturn() const { return full_; }
    PrimaryButton* returnButton() const { return returnButton_; }
    QLabel* totalLabel() const { return total_; }

protected:
    // Stores the chosen return of `document` through `controller`: true once
    // stored.
    using StoreReturn = QCoro::Task<bool> (*)(Controller& controller, const Document& document);
    // What a tap on Return does while a save runs: nothing, ask the user to
    // wait, or go on to the controller (which refuses it its own way).
    enum class WhileSaving { ignore, warn, pass };

    ReturnProcessingScreenOf(Document document, bool isFullyReturn,
                             std::shared_ptr<Controller> controller, QWidget* parent,
                             StoreReturn store, WhileSaving whileSaving)
        : ReturnScreenOf<Controller>(std::move(controller), parent),
          document_(std::move(document)),
          full_(isFullyReturn),
          store_(store),
          whileSaving_(whileSaving) {}

    // Names the screen, builds its body, keeps the total in step with the
    // controller and starts the controller on the document's lines.
    void startProcessing(const QString& name) {
        this->setObjectName(name);
        this->rebuild();
        QObject::connect(this->controller_.get(), &Cubit::changed, this,
                         &ReturnProcessingScreenOf::refreshTotal);
        detach(keepingAlive(this->controller_, this->controller_->initialize(document_, full_)),
               name + QStringLiteral(".initialize"));
    }

    // "Return the full invoice" or "Partial return of the invoice".
    QString kindTitle() const {
        return full_ ? t.returnTheFullInvoice : t.partialReturnOfTheInvoice;
    }

    // The Return button, which saves, and the panel with the total: both
    // kept for the screen's later updates.
    QFrame* addSaveParts(PrimaryButton** button) {
        QPointer<ReturnProcessingScreenOf> self(this);
        const QString source = this->objectName() + QStringLiteral(".save");
        returnButton_ = *button = returnSaveButton(this->isMobileLayout(), [self, source] {
            if (self) detach(save(self), source);
        });
        QLabel* total;
        QFrame* panel = returnTotalPanel(this->controller_->totalReturnAmount(),
                                         this->isMobileLayout(), &total);
        total_ = total;
        return panel;
    }

    // A body named `name`: on the mobile layout what `mobileHead` adds (the
    // bar and what follows it), the lines and, at the foot, the total and the
    // Return button; on the desktop the shared layout. `lines(mobile)` makes
    // the lines.
    template <typename MakeLines>
    QWidget* processingBody(const QString& name,
                            const std::function<void(QVBoxLayout*)>& mobileHead, MakeLines lines) {
        QVBoxLayout* col;
        QWidget* body = returnScreenBody(name, &col);
        PrimaryButton* button;
        QFrame* panel = addSaveParts(&button);
        if (this->isMobileLayout()) {
            mobileHead(col);
            col->addWidget(lines(true), 1);
            QVBoxLayout* foot;
            QWidget* footer = returnScreenColumn(&foot, {16, 8, 16, 12}, 8);
            foot->addWidget(panel);
            foot->addWidget(button);
            col->addWidget(footer);
            return body;
        }
        addDesktopReturnProcessing(
            col, kindTitle(), button, [lines] { return lines(false); }, panel);
        return body;
    }

    // Saves with the button busy meanwhile; a stored return closes the
    // screen with true.
    static QCoro::Task<> save(QPointer<ReturnProcessingScreenOf> self) {
        if (!self) co_return;
        std::shared_ptr<Controller> controller = self->controller_;
        if (controller->isSaving() && self->whileSaving_ != WhileSaving::pass) {
            if (self->whileSaving_ == WhileSaving::warn)
                setWarningMassage(t.main.pleaseWaitForProcessing);
            co_return;
        }
        if (self->returnButton_) self->returnButton_->setLoading(true);
        const bool saved =
            co_await keepingAlive(controller, self->store_(*controller, self->document_));
        if (!self) co_return;
        if (self->returnButton_) self->returnButton_->setLoading(false);
        if (!saved) co_return;
        closeScreen(self, !self->isMobileLayout(), QVariant(true));
    }

private:
    void refreshTotal() {
        if (total_) total_->setText(toPrice(this->controller_->totalReturnAmount()));
    }

    const Document document_;
    const bool full_;
    const StoreReturn store_;
    const WhileSaving whileSaving_;
    QPointer<PrimaryButton> returnButton_;
    QPointer<QLabel> total_;
};

// What a feature's return screens do their own way: their names, which task
// starts them, their bodies, how a return is stored and what a tap does
// while a save runs. Each feature specialises it for its controller in the
// .cpp that instantiates its screens (see return_screens_impl.h).
template <typename Controller>
struct ReturnScreenSteps;

// A feature's first return screen (its steps build the body).
template <typename Controller, typename Document>
class ReturnInvoiceScreen : public ReturnInvoiceScreenOf<Controller, Document> {
    friend struct ReturnScreenSteps<Controller>;

public:
    explicit ReturnInvoiceScreen(Document document,
                                 std::shared_ptr<Controller> controller = nullptr,
                                 QWidget* parent = nullptr);
    // The mobile link to the earlier returns, where the feature keeps it.
    QWidget* previousReturnsLink() const { return link_; }

protected:
    QWidget* buildBody() override;

private:
    QPointer<QWidget> link_;
};

// A feature's return quantities screen.
template <typename Controller, typename Document>
class ReturnProcessingScreen : public ReturnProcessingScreenOf<Controller, Document> {
    friend struct ReturnScreenSteps<Controller>;

public:
    ReturnProcessingScreen(Document document, bool isFullyReturn,
                           std::shared_ptr<Controller> controller = nullptr,
                           QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;
};

// The earlier returns of a document number, on a screen of their own.
template <typename Controller>
class PreviousReturnsScreen : public ReturnScreenOf<Controller> {
    friend struct ReturnScreenSteps<Controller>;

public:
    explicit PreviousReturnsScreen(QString invoiceNumber,
                                   std::shared_ptr<Controller> controller = nullptr,
                                   QWidget* parent = nullptr);

protected:
    QWidget* buildBody() override;

private:
    QString invoiceNumber_;
};
