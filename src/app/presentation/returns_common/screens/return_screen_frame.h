#pragma once

#include <QMargins>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

// The frame of every return screen: it builds its body again when the layout,
// the language or the shape of its controller's data changes (cards keep
// their own figures up to date in between, so a counter tap never rebuilds
// the list under it). Each feature's screen base owns the controller and
// calls onChanged when it changes.
class ReturnScreenFrame : public QWidget {
    Q_OBJECT
public:
    bool isMobileLayout() const { return mobile_; }

protected:
    explicit ReturnScreenFrame(QWidget* parent);
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void rebuild();
    void onChanged();
    virtual QWidget* buildBody() = 0;
    // What decides whether the body must be built again.
    virtual QString shape() const = 0;

private:
    QPointer<QWidget> body_;
    QString shape_;
    bool mobile_ = false;
};

// A plain column of `spacing` inside `margins`, handed back with its layout.
QWidget* returnScreenColumn(QVBoxLayout** layout, QMargins margins, int spacing);

// A body named `name` with a plain column, without margins or spacing.
QWidget* returnScreenBody(const QString& name, QVBoxLayout** col);

// What a return screen rebuilds on: the number of return lines, whether the
// history failed to load (when the controller can tell) and which earlier
// returns there are.
template <typename Controller>
QString returnDataShape(const Controller& c) {
    QStringList parts{QString::number(c.returnItems().size())};
    if constexpr (requires { c.historyFailed(); })
        parts << (c.historyFailed() ? QStringLiteral("failed") : QString());
    for (const auto& r : c.returnHistory()) parts << QString::number(r.id);
    return parts.join(u',');
}
