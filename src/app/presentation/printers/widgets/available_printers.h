#pragma once

#include <QFrame>
#include <functional>

class QLabel;
class QVBoxLayout;

// One found printer of the list; its border shows whether it is chosen.
class AvailablePrinterTile : public QFrame {
    Q_OBJECT
public:
    AvailablePrinterTile(const QString& name, bool chosen, std::function<void()> onTap,
                         QWidget* parent = nullptr);
    bool chosen() const { return chosen_; }
    QString name() const;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool chosen_;
    QLabel* name_;
    std::function<void()> onTap_;
};

// The printers a scan found, to pick one from. The chosen position is kept
// only while the list of names stays the same, so a list that grows or
// reorders during a scan never shows another printer as chosen.
class AvailablePrinters : public QWidget {
    Q_OBJECT
public:
    using OnSelected = std::function<void(const QString& name)>;
    explicit AvailablePrinters(OnSelected onSelected, QWidget* parent = nullptr);
    void setNames(const QStringList& names);
    int chosenIndex() const { return chosen_; }
    QList<AvailablePrinterTile*> tiles() const;
    void choose(int index);

protected:
    void changeEvent(QEvent* e) override;

private:
    void rebuild();
    OnSelected onSelected_;
    QStringList names_;
    int chosen_ = -1;
    QLabel* title_;
    QVBoxLayout* list_;
};
